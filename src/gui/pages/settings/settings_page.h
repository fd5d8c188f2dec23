#pragma once
// The settings page: the workspace's folders, their disk use (summed on a
// DiskUsageWorker), cleaning old logs and all screenshots, facts about the
// computer (gathered on a worker thread) and the about text.

#include <QMap>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "gui/pages/settings/disk_usage.h"
#include "gui/pages/settings/system_info.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace qc::gui {

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
    ~SettingsPage() override;

    // PUBLISHER_LOCAL_HOME when set, else the desktop data root; read afresh.
    static std::filesystem::path _get_data_root();
    static QString _fmt_size(double bytes) { return format_size(bytes); }

    // Starts a new disk-usage computation; its result replaces what is shown.
    void _calc_disk_usage();
    void _clean_logs();
    void _clean_screenshots();

    // The storage row labels by key ("videos" ... "profiles").
    QLabel* size_label(const QString& key) const { return size_labels_.value(key); }
    QLabel* total_label() const { return total_label_; }
    QLabel* free_label() const { return free_label_; }
    // The folder rows' path fields, in row order.
    const std::vector<QLineEdit*>& folder_fields() const { return folder_fields_; }
    // The system-information entries as shown (empty until gathered).
    const std::vector<SystemInfoEntry>& system_entries() const { return system_entries_; }
    bool disk_usage_running() const { return disk_serial_ != shown_serial_; }
    bool system_info_loading() const { return system_entries_.empty(); }
    QPushButton* refresh_button() const { return refresh_button_; }
    QPushButton* clean_logs_button() const { return clean_logs_button_; }
    QPushButton* clean_screenshots_button() const { return clean_screenshots_button_; }
    QScrollArea* scroll_area() const { return scroll_; }

private:
    QWidget* build_folders_group(const std::filesystem::path& root, QWidget* parent);
    QWidget* build_storage_group(QWidget* parent);
    QWidget* build_system_group(const std::filesystem::path& root, QWidget* parent);
    QWidget* build_about_group(QWidget* parent);

    void show_sizes(int serial, const SizeMap& sizes);
    void show_free_space(int serial, const QString& drive, qint64 bytes, bool known);
    void show_system_info(std::vector<SystemInfoEntry> entries);

    QScrollArea* scroll_ = nullptr;
    std::vector<QLineEdit*> folder_fields_;
    QMap<QString, QLabel*> size_labels_;
    QLabel* total_label_ = nullptr;
    QLabel* free_label_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QPushButton* clean_logs_button_ = nullptr;
    QPushButton* clean_screenshots_button_ = nullptr;
    QGridLayout* system_grid_ = nullptr;
    QLabel* system_pending_ = nullptr;
    std::vector<SystemInfoEntry> system_entries_;
    // Serial of the latest computation and of the one on show.
    int disk_serial_ = 0;
    int shown_serial_ = 0;
};

}  // namespace qc::gui
