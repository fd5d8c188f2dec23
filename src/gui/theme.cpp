/*
 * Gives the application its dark look in two layers: a palette made from the named colours, and a
 * style sheet with its hex values written out. apply_dark_theme installs both and also stores four
 * colours as properties on the application object. The style sheet does not read the colour
 * constants, so a changed constant moves the palette and the properties while the style sheet
 * rules keep the old value until they are edited too.
 */
#include "gui/theme.h"

#include <QApplication>
#include <QPalette>

namespace qc::gui {

// Each role is set without naming a colour group, so the active, inactive and disabled states get
// the same colour. A disabled widget therefore looks dimmed only where a style sheet rule says so,
// as for primaryButton.
QPalette dark_palette() {
    using namespace colors;
    // Roles that are not set below, such as Light, Mid and Shadow, are left to Qt's defaults.
    QPalette palette;
    palette.setColor(QPalette::Window, BG_DARK);
    // Dark on purpose: selected text lies on Highlight, which is the light accent colour, and
    // light text would hardly show there.
    palette.setColor(QPalette::HighlightedText, BG_DARK);
    // Darker than Base, so with alternating colours every second row recedes: 45, 45, 65 against
    // 60, 60, 85.
    palette.setColor(QPalette::AlternateBase, BG_MID);
    palette.setColor(QPalette::ToolTipBase, BG_MID);
    palette.setColor(QPalette::Button, BG_MID);
    // The lightest of the three backgrounds, which sets input fields off from the window; it
    // equals the #3c3c55 that the style sheet gives to line edits and combo boxes.
    palette.setColor(QPalette::Base, BG_LIGHT);
    palette.setColor(QPalette::BrightText, ACCENT);
    palette.setColor(QPalette::Link, ACCENT);
    palette.setColor(QPalette::Highlight, ACCENT);
    palette.setColor(QPalette::LinkVisited, ACCENT_HOVER);
    palette.setColor(QPalette::WindowText, TEXT_PRIMARY);
    palette.setColor(QPalette::ToolTipText, TEXT_PRIMARY);
    palette.setColor(QPalette::Text, TEXT_PRIMARY);
    palette.setColor(QPalette::ButtonText, TEXT_PRIMARY);
    // Dimmer than Text, so that the hint in an empty field is not mistaken for typed content.
    palette.setColor(QPalette::PlaceholderText, TEXT_DIM);
    return palette;
}

// Rules with a # name reach only widgets whose object name is exactly that string; a misspelt name
// raises no error and leaves the widget with the general look. Rules with a bare type, such as
// QLineEdit, also reach its subclasses.
QString application_style_sheet() {
    // Order matters among rules of equal weight, because the last match wins. A checked navButton
    // under the mouse matches both :hover and :checked and shows #3d3d5c since :checked comes
    // later; swapped, it would fall back to #2d2d41. In the same way primaryButton lists :pressed
    // after :hover, as a pressed button is normally hovered too.
    return QStringLiteral(R"css(
QMainWindow, QStackedWidget { background-color: #1e1e2e; }
QTabWidget::pane { background-color: #1e1e2e; border: none; }

QPushButton#navButton {
    background-color: transparent; border: none; border-radius: 8px;
    padding: 12px 16px; text-align: left; color: #9399c2;
    font-size: 14px; font-weight: 500;
}
QPushButton#navButton:hover { background-color: #2d2d41; color: #cdd6f4; }
QPushButton#navButton:checked {
    background-color: #3d3d5c; color: #89b4fa; border-left: 3px solid #89b4fa;
}

QTabBar::tab {
    background-color: #2d2d41; color: #9399c2; padding: 8px 20px;
    border-top-left-radius: 6px; border-top-right-radius: 6px; margin-right: 2px;
}
QTabBar::tab:selected { background-color: #3d3d5c; color: #89b4fa; }

QLineEdit, QTextEdit, QPlainTextEdit {
    background-color: #3c3c55; border: 1px solid #464664; border-radius: 6px;
    padding: 8px 12px; color: #cdd6f4;
    selection-background-color: #89b4fa; selection-color: #1e1e2e;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1px solid #89b4fa; }

QComboBox {
    background-color: #3c3c55; border: 1px solid #464664; border-radius: 6px;
    padding: 8px 12px; color: #cdd6f4;
    selection-background-color: #89b4fa; selection-color: #1e1e2e;
}
QComboBox:hover, QComboBox:focus { border: 1px solid #89b4fa; }
QComboBox::drop-down { border: none; width: 30px; }
QComboBox QAbstractItemView {
    background-color: #2d2d41; color: #cdd6f4; border: 1px solid #464664;
    selection-background-color: #89b4fa; selection-color: #1e1e2e;
}

QPushButton#primaryButton {
    background-color: #89b4fa; color: #1e1e2e; border: none; border-radius: 8px;
    padding: 10px 24px; font-size: 14px; font-weight: 600;
}
QPushButton#primaryButton:hover { background-color: #a6c8ff; }
QPushButton#primaryButton:pressed { background-color: #7ba8f0; }
QPushButton#primaryButton:disabled { background-color: #464664; color: #6c7086; }

QPushButton#secondaryButton {
    background-color: transparent; color: #89b4fa; border: 1px solid #89b4fa;
    border-radius: 8px; padding: 10px 24px; font-size: 14px;
}
QPushButton#secondaryButton:hover { background-color: #2d2d41; }

QProgressBar {
    background-color: #2d2d41; border: none; border-radius: 4px; height: 8px;
    text-align: center; color: #cdd6f4;
}
QProgressBar::chunk { background-color: #89b4fa; border-radius: 4px; }

QScrollBar:vertical { width: 10px; background: #1e1e2e; border-radius: 5px; margin: 0; }
QScrollBar:horizontal { height: 10px; background: #1e1e2e; border-radius: 5px; margin: 0; }
QScrollBar::handle:vertical { background: #464664; border-radius: 5px; min-height: 30px; }
QScrollBar::handle:horizontal { background: #464664; border-radius: 5px; min-width: 30px; }
QScrollBar::handle:vertical:hover { background: #585880; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QTableWidget, QTableView {
    background-color: #1e1e2e; gridline-color: #2d2d41; border: none; color: #cdd6f4;
}
QTableWidget::item, QTableView::item { padding: 8px; }
QTableWidget::item:selected, QTableView::item:selected { background-color: #3d3d5c; }
QHeaderView::section {
    background-color: #2d2d41; color: #9399c2; padding: 8px; border: none;
    border-bottom: 1px solid #464664; font-weight: 600;
}

QCheckBox { color: #cdd6f4; spacing: 8px; }
QCheckBox::indicator {
    width: 20px; height: 20px; border-radius: 4px;
    border: 2px solid #464664; background-color: #3c3c55;
}
QCheckBox::indicator:checked { background-color: #89b4fa; border: 2px solid #89b4fa; }

QLabel#statusSuccess { color: #a6e3a1; font-weight: 600; }
QLabel#statusError { color: #f38ba8; font-weight: 600; }
QLabel#statusWarning { color: #f9e2af; font-weight: 600; }

QGroupBox {
    color: #9399c2; border: 1px solid #2d2d41; border-radius: 8px;
    margin-top: 12px; padding-top: 16px; font-weight: 600;
}
QGroupBox::title { subcontrol-origin: margin; left: 16px; padding: 0 8px; }

QToolTip {
    background-color: #2d2d41; color: #cdd6f4; border: 1px solid #464664;
    border-radius: 4px; padding: 6px;
}
)css");
}

// Calling this again replaces the palette, the style sheet and the properties, and does not add to
// them.
void apply_dark_theme(QApplication& app) {
    app.setPalette(dark_palette());
    app.setStyleSheet(application_style_sheet());
    // These are dynamic properties, so code holding the application object can read a colour by
    // name, as in property("color_accent").value<QColor>(), without including the theme header. A
    // misspelt name compiles and yields an invalid QVariant. setProperty returns false for such
    // undeclared names even though the value is stored.
    app.setProperty("color_accent", colors::ACCENT);
    app.setProperty("color_success", colors::SUCCESS);
    app.setProperty("color_error", colors::DANGER);
    app.setProperty("color_warning", colors::WARNING);
}

}  // namespace qc::gui
