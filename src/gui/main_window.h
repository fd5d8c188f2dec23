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
    // history, help, settings.
    const std::vector<std::pair<QString, QWidget*>>& pages() const { return pages_; }
    QWidget* page(const QString& page_id) const override;
    void _switch_page(const QString& page_id) override;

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

private:
    QWidget* build_sidebar(QWidget* parent);
    void add_page(const QString& page_id, QWidget* page);

    QWidget* sidebar_ = nullptr;
    PageStack* stack_ = nullptr;
    std::vector<std::pair<QString, QWidget*>> pages_;
    std::vector<std::pair<QString, QPushButton*>> nav_buttons_;
};

}  // namespace qc::gui
