#pragma once
// The main window: side navigation on the left, one page at a time on the right.

#include <QMainWindow>
#include <QString>
#include <filesystem>
#include <utility>
#include <vector>

#include "gui/page_host.h"

class QPushButton;

namespace qc::gui {

class PageStack;

class MainWindow : public QMainWindow, public PageHost {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Page ids and pages in navigation order: publish, accounts, materials,
    // history, help, settings. Builds any page not built yet.
    const std::vector<std::pair<QString, QWidget*>>& pages() const;
    // The page with that id, built first if it was not yet; null for an
    // unknown id.
    QWidget* page(const QString& page_id) const override;
    void _switch_page(const QString& page_id) override;
    // How many pages are built so far.
    int built_page_count() const;

    // Navigation buttons with their page ids, in side-bar order.
    const std::vector<std::pair<QString, QPushButton*>>& nav_buttons() const { return nav_buttons_; }
    QWidget* current_page() const;
    QWidget* sidebar() const { return sidebar_; }

    QPushButton* _make_nav_button(const QString& page_id, const QString& label, const QString& icon);

    // Shows the first-run welcome box unless the marker file exists, then
    // creates the marker.
    void _show_startup_messages();
    // Microsoft Edge at one of the two system-wide install paths.
    bool _check_edge_browser() const;

    // The first-run marker: ~/.quillcast/.welcomed.
    static std::filesystem::path welcome_marker_path();
    // The welcome text, with the installation paragraph when Edge is missing
    // and the data folder note (data_root_fallback_notice()) when there is one.
    static QString welcome_text(bool edge_found, const QString& data_root_notice = {});
    // The welcome text off Windows, where any of Chrome, Chromium and Edge
    // will do: it names `browser` (see browser_description), or, when that is
    // empty, asks for one with the packages to install.
    static QString welcome_text_any_browser(const QString& browser);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A page of the navigation table; `widget` is null until it is built.
    struct PageSlot {
        QString id;
        QWidget* (*make)(QWidget* parent);
        QWidget* widget = nullptr;
    };

    QWidget* build_sidebar(QWidget* parent);
    // Builds the page into its place in the stack unless it exists.
    QWidget* ensure_page(PageSlot& slot);
    // Builds the first page not built yet and, while any is left, asks for
    // the next on a later turn of the event loop.
    void build_next_page();

    QWidget* sidebar_ = nullptr;
    PageStack* stack_ = nullptr;
    std::vector<PageSlot> slots_;
    // The built pages in navigation order (the view pages() returns).
    std::vector<std::pair<QString, QWidget*>> pages_;
    std::vector<std::pair<QString, QPushButton*>> nav_buttons_;
    bool first_frame_painted_ = false;
};

}  // namespace qc::gui
