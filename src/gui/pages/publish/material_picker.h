#pragma once
// Picking one episode's materials to fill the publish form.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

class QCheckBox;
class QTableWidget;

namespace qc::gui {

// One materials file as the picker lists it.
struct MaterialEntry {
    QString video_id;
    QString title;
    QString description;
    QStringList tags;
};

// Every *.json file directly in `folder`, in file-name order, read as an
// episode record of the materials library (tags normalised the library's way);
// files that cannot be read or parsed as an episode object are left out.
std::vector<MaterialEntry> load_material_entries(const std::filesystem::path& folder);

// The modal "从素材库选择" dialog: a table of the entries, "取消" and "确定";
// a double click on a row accepts like "确定".
class MaterialPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit MaterialPickerDialog(std::vector<MaterialEntry> entries, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    // The entry of the first selected row, if any.
    std::optional<MaterialEntry> selected_entry() const;
    // 使用素材封面: put the episode's cover into the cover field (off by default).
    QCheckBox* use_cover_box() const { return use_cover_box_; }
    bool use_cover() const;

private:
    void fill_table();

    std::vector<MaterialEntry> entries_;
    QTableWidget* table_ = nullptr;
    QCheckBox* use_cover_box_ = nullptr;
};

}  // namespace qc::gui
