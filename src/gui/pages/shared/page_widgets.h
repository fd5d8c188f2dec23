#pragma once
// Small widget builders shared by the materials, history and settings pages.

#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace qc::gui {

// The 24px page heading.
QLabel* page_heading(const QString& text, QWidget* parent);
// A label with its own style rules.
QLabel* styled_label(const QString& text, const QString& style, QWidget* parent);
// A `secondaryButton` with the pointing-hand cursor.
QPushButton* secondary_button(const QString& text, QWidget* parent);
// A `secondaryButton` of an action row: at least 36px high, 13px text.
QPushButton* row_button(const QString& text, QWidget* parent);

// The look of the pages' record tables: dark background, alternating rows,
// whole-row selection, cells that cannot be edited.
void style_record_table(QTableWidget* table);

// Asks the operating system to open a folder (the file manager on Windows).
void open_folder(const QString& path);

}  // namespace qc::gui
