#pragma once
// The materials page: the episode files of the materials folder as a table
// with marks for an existing video and cover; importing (dialog or dropped
// JSON files), deleting, and sending one episode to the publish page. The
// folder is read on a worker thread.

#include <QWidget>
#include <vector>

#include "gui/pages/materials/material_rows.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qc::gui {

class MaterialsPage : public QWidget {
    Q_OBJECT
public:
    explicit MaterialsPage(QWidget* parent = nullptr);
    ~MaterialsPage() override;

    // The folders under the desktop data root.
    static MaterialFolders folders();

    // Reads the folder again and rebuilds the table when the rows arrive.
    void refresh();
    bool is_loading() const { return loading_; }

    QTableWidget* table() const { return table_; }
    QLabel* count_label() const { return count_label_; }
    QPushButton* import_button() const { return import_button_; }
    QPushButton* new_button() const { return new_button_; }
    QPushButton* send_button() const { return send_button_; }
    // 使用素材封面: sending also puts the episode's cover into the cover field.
    QCheckBox* use_cover_box() const { return use_cover_box_; }
    QPushButton* delete_button() const { return delete_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    // The records of the rows on show; the index is the row number.
    const std::vector<MaterialRow>& rows() const { return rows_; }

    void _open_import(int mode);
    void _send_to_publish();
    void _delete_selected();
    // Copies the ".json" files among `paths` into the materials folder and
    // shows how many were imported; returns that text.
    QString _import_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* build_heading_row();
    QWidget* build_button_row();
    void build_table();
    void fill_table(MaterialsSnapshot snapshot);
    // Row numbers of the selected cells, ascending.
    std::vector<int> selected_rows() const;

    QTableWidget* table_ = nullptr;
    QLabel* count_label_ = nullptr;
    QPushButton* import_button_ = nullptr;
    QPushButton* new_button_ = nullptr;
    QPushButton* send_button_ = nullptr;
    QCheckBox* use_cover_box_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    std::vector<MaterialRow> rows_;
    bool loading_ = false;
    int load_serial_ = 0;
};

}  // namespace qc::gui
