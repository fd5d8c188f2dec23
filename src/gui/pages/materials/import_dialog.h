#pragma once
// The "导入素材" dialog: season text, one typed episode or ready JSON files
// into the materials folder. The import itself runs on a worker thread; the
// dialog ends as accepted only after something was imported.

#include <QDialog>
#include <QStringList>
#include <filesystem>

#include "gui/pages/materials/material_import.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace qc::gui {

enum ImportMode { IMPORT_SEASON_TEXT = 0, IMPORT_MANUAL = 1, IMPORT_JSON_FILES = 2 };

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(std::filesystem::path materials_dir, QWidget* parent = nullptr);
    ~ImportDialog() override;

    // Delay between a successful import and the dialog closing.
    static constexpr int CLOSE_DELAY_MS = 1500;

    QComboBox* mode_box() const { return mode_box_; }
    QWidget* panel(int mode) const { return panels_[mode]; }
    QPlainTextEdit* season_text() const { return season_text_; }
    QSpinBox* season_box() const { return season_box_; }
    QSpinBox* manual_season() const { return manual_season_; }
    QSpinBox* manual_episode() const { return manual_episode_; }
    QLineEdit* manual_title() const { return manual_title_; }
    QTextEdit* manual_description() const { return manual_description_; }
    QLineEdit* manual_tags() const { return manual_tags_; }
    QLabel* files_label() const { return files_label_; }
    QLabel* result_label() const { return result_label_; }
    QPushButton* import_button() const { return import_button_; }
    const QStringList& chosen_files() const { return chosen_files_; }
    bool is_importing() const { return importing_; }

    // Remembers the files of the JSON mode (a non-empty choice replaces the list).
    void set_chosen_files(const QStringList& files);
    // "导入": checks the current mode's input and starts the import.
    void _do_import();

private:
    QWidget* build_text_panel();
    QWidget* build_manual_panel();
    QWidget* build_json_panel();
    void show_mode(int mode);
    void choose_files();
    void finish_import(const ImportOutcome& outcome);

    std::filesystem::path materials_dir_;
    QComboBox* mode_box_ = nullptr;
    QWidget* panels_[3] = {};
    QPlainTextEdit* season_text_ = nullptr;
    QSpinBox* season_box_ = nullptr;
    QSpinBox* manual_season_ = nullptr;
    QSpinBox* manual_episode_ = nullptr;
    QLineEdit* manual_title_ = nullptr;
    QTextEdit* manual_description_ = nullptr;
    QLineEdit* manual_tags_ = nullptr;
    QLabel* files_label_ = nullptr;
    QLabel* result_label_ = nullptr;
    QPushButton* import_button_ = nullptr;
    QStringList chosen_files_;
    bool importing_ = false;
};

}  // namespace qc::gui
