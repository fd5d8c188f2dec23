/*
 * Builds labels and buttons and styles tables and buttons with style sheets set on the widget
 * itself, which Qt ranks above the application's style sheet. A new widget belongs to the parent
 * passed in; with a null parent the caller must delete it. page_heading goes through styled_label
 * and row_button through secondary_button, so a change to either base reaches both.
 */
#include "gui/pages/shared/page_widgets.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

namespace qc::gui {

QLabel* page_heading(const QString& text, QWidget* parent) {
    return styled_label(text, QStringLiteral("font-size: 24px; font-weight: 700; color: #cdd6f4;"), parent);
}

QLabel* styled_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QPushButton* secondary_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // The application style sheet finds the button by this exact name; without it the outlined
    // look is lost.
    button->setObjectName(QStringLiteral("secondaryButton"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* row_button(const QString& text, QWidget* parent) {
    QPushButton* button = secondary_button(text, parent);
    button->setMinimumHeight(36);
    // Overrides just these two properties; border, colours and the 10px 24px padding still come
    // from the application's #secondaryButton rule.
    button->setStyleSheet(QStringLiteral("#secondaryButton { font-size: 13px; border-radius: 8px; }"));
    return button;
}

void style_record_table(QTableWidget* table) {
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setStyleSheet(QStringLiteral(
        "QTableWidget { background-color: #181825; border: 1px solid #2d2d41; border-radius: 6px; "
        "gridline-color: #2d2d41; color: #cdd6f4; font-size: 13px; alternate-background-color: #1e1e2e; }"
        "QTableWidget::item { padding: 6px; }"
        "QTableWidget::item:selected { background-color: #313244; }"
        "QHeaderView::section { background-color: #1e1e2e; color: #9399c2; font-size: 12px; font-weight: 600; "
        "padding: 6px; border: 1px solid #2d2d41; }"));
}

// fromLocalFile adds the file scheme, so a Windows drive letter is not taken for one.
void open_folder(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace qc::gui
