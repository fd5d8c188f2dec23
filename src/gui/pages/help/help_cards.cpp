/*
 * Builds the two kinds of card for the help page: a numbered step, which is fixed once built, and
 * a question that shows or hides its answer on a click. The question's button text holds both the
 * open or closed mark and the question itself, so each click strips the old mark before adding the
 * new one.
 */
#include "gui/pages/help/help_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc::gui {

namespace {

// bare_question must be able to strip every character used in these two prefixes; a new symbol
// here has to be added there as well.
const QString COLLAPSED_PREFIX = QStringLiteral("  ");
const QString EXPANDED_PREFIX = QStringLiteral("▼ ");

QLabel* wrapped_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

StepCard::StepCard(int number, const QString& title, const QString& description, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("stepCard"));
    // Selected by object name because QLabel is also a QFrame, and a plain QFrame rule would draw
    // the border around the labels inside.
    setStyleSheet(QStringLiteral(
        "QFrame#stepCard { background-color: #1e1e2e; border: 1px solid #2d2d41; border-radius: 8px; padding: 4px; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);

    auto* badge = new QLabel(QString::number(number), this);
    // A radius of 18 in the style below is half of this side length, which makes the square a
    // circle; change both together.
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background-color: #89b4fa; color: #1e1e2e; border-radius: 18px; "
                                        "font-size: 16px; font-weight: 700;"));
    layout->addWidget(badge, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(wrapped_label(title, QStringLiteral("font-size: 14px; font-weight: 600; color: #cdd6f4;"), this));
    column->addWidget(wrapped_label(description, QStringLiteral("font-size: 12px; font-weight: 400; color: #9399c2;"), this));
    // The stretch factor gives the text all the width left by the badge, so long descriptions wrap
    // there.
    layout->addLayout(column, 1);
}

FAQItem::FAQItem(const QString& question, const QString& answer, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("faqItem"));
    setStyleSheet(QStringLiteral(
        "QFrame#faqItem { background-color: #1e1e2e; border: 1px solid #2d2d41; border-radius: 6px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(0);

    button_ = new QPushButton(COLLAPSED_PREFIX + question, this);
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; font-size: 13px; font-weight: 600; color: #cdd6f4; border: none; "
        "background: transparent; padding: 4px 0; }"
        "QPushButton:hover { color: #89b4fa; }"));
    connect(button_, &QPushButton::clicked, this, &FAQItem::_toggle);
    layout->addWidget(button_);

    answer_ = wrapped_label(answer, QStringLiteral("color: #9399c2; font-size: 12px; font-weight: 400; "
                                                   "padding-top: 4px; padding-left: 16px;"),
                            this);
    // Starts hidden to match the collapsed prefix on the button; a hidden widget takes no room in
    // the layout.
    answer_->hide();
    layout->addWidget(answer_);
}

// Skips leading spaces and ▼ marks in any mix: "▼ Why?" starts at index 2 and gives "Why?". A text
// made only of these gives an empty string, and a question's own leading spaces are lost too.
QString FAQItem::bare_question(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && (text[start] == QLatin1Char(' ') || text[start] == QChar(0x25BC))) ++start;
    return text.mid(start);
}

void FAQItem::_toggle() {
    // Flipped first, since both the answer's visibility and the prefix are taken from the new
    // value.
    expanded_ = !expanded_;
    answer_->setVisible(expanded_);
    // Without stripping the old prefix, every click would put another one in front of the
    // question.
    button_->setText((expanded_ ? EXPANDED_PREFIX : COLLAPSED_PREFIX) + bare_question(button_->text()));
}

}  // namespace qc::gui
