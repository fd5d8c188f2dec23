#pragma once
// The history page: the stored results of past runs in a table, filtered by
// platform and outcome; a double click shows one result in detail. It reads
// files only, on a worker thread, and never writes.

#include <QWidget>
#include <filesystem>
#include <vector>

#include "core/json_files.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qc::gui {

class HistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPage(QWidget* parent = nullptr);
    ~HistoryPage() override;

    // DATA_ROOT: the desktop data root the results are read from.
    static std::filesystem::path data_root();

    // Reads the records again and refills the table when they arrive.
    void refresh();
    // True while a reading is under way.
    bool is_loading() const { return loading_; }

    QTableWidget* table() const { return table_; }
    QComboBox* platform_filter() const { return platform_filter_; }
    QComboBox* status_filter() const { return status_filter_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QPushButton* open_folder_button() const { return open_folder_button_; }
    // The records of the rows on show; the index is the row number.
    const std::vector<OrderedJson>& records() const { return records_; }

    // Opens the detail dialog of a row's record (a row double click).
    void _show_detail(int row);
    // Opens the data root in the file manager.
    void _open_data_root();

private:
    QWidget* build_action_row();
    void build_table();
    void fill_table(const std::vector<OrderedJson>& records);

    QTableWidget* table_ = nullptr;
    QComboBox* platform_filter_ = nullptr;
    QComboBox* status_filter_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QPushButton* open_folder_button_ = nullptr;
    QLabel* loading_label_ = nullptr;
    std::vector<OrderedJson> records_;
    bool loading_ = false;
    // Serial of the latest reading; older results are dropped.
    int load_serial_ = 0;
};

}  // namespace qc::gui
