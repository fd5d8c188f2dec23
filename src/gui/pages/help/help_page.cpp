/*
 * Builds the whole help page in the constructor: a heading that stays in place, and below it a
 * scroll area with one column of four framed groups. The build_ methods make their frame with
 * help_group, fill it from the fixed texts of help_texts and hand it back, so the order of the
 * calls in the constructor is the order on screen. Widgets belong to their Qt parents, so nothing
 * here is deleted by hand.
 */
#include "gui/pages/help/help_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/pages/help/help_cards.h"
#include "gui/pages/help/help_texts.h"

namespace qc::gui {

namespace {

// The group comes back without a layout, and the caller installs one before adding content. The
// title is positioned in the margin box, so the 12px top margin is the room it is drawn in.
QGroupBox* help_group(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setStyleSheet(QStringLiteral(
        "QGroupBox { color: #cdd6f4; border: 1px solid #2d2d41; border-radius: 8px; margin-top: 12px; "
        "padding: 20px 16px 16px 16px; font-weight: 600; font-size: 14px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 16px; padding: 0 8px; }"));
    return group;
}

QLabel* wrapped_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

HelpPage::HelpPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);
    auto* heading = new QLabel(QStringLiteral("帮助与说明"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: #cdd6f4;"));
    layout->addWidget(heading);

    scroll_ = new QScrollArea(this);
    // The content follows the width of the viewport, so the wrapped labels reflow when the window
    // changes size.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Placed before it is filled: moving a filled tree restyles all of it.
    auto* content = new QWidget(scroll_);
    scroll_->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(16);
    column->addWidget(build_steps_group(content));
    column->addWidget(build_rules_group(content));
    column->addWidget(build_questions_group(content));
    column->addWidget(build_changelog_group(content));
    // Takes up spare height at the bottom; without it a tall window would spread the groups apart.
    column->addStretch(1);
    layout->addWidget(scroll_, 1);
}

QWidget* HelpPage::build_steps_group(QWidget* parent) {
    auto* group = help_group(QStringLiteral("快速上手"), parent);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(8);
    int number = 0;
    // The counter is raised before use, so the first card shows 1 and three steps give 1, 2, 3.
    for (const HelpStep& step : quick_start_steps()) layout->addWidget(new StepCard(++number, step.title, step.description, group));
    return group;
}

QWidget* HelpPage::build_rules_group(QWidget* parent) {
    auto* group = help_group(QStringLiteral("各平台发布规则"), parent);
    auto* layout = new QVBoxLayout(group);
    auto* rules = wrapped_label(platform_rules_text(),
                                QStringLiteral("color: #a6adc8; font-size: 12px; font-weight: 400;"), group);
    rules->setObjectName(QStringLiteral("platformRules"));
    layout->addWidget(rules);
    return group;
}

QWidget* HelpPage::build_questions_group(QWidget* parent) {
    auto* group = help_group(QStringLiteral("常见问题"), parent);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(6);
    for (const HelpQuestion& item : help_questions()) layout->addWidget(new FAQItem(item.question, item.answer, group));
    return group;
}

QWidget* HelpPage::build_changelog_group(QWidget* parent) {
    auto* group = help_group(QStringLiteral("版本更新"), parent);
    auto* layout = new QVBoxLayout(group);
    for (const Release& release : changelog()) {
        // Both values go in with one arg() call, giving "version  (date)"; a "%2" inside the
        // version text would not be replaced by a second pass.
        layout->addWidget(wrapped_label(
            QStringLiteral("%1  (%2)").arg(release.version, release.date),
            QStringLiteral("font-size: 13px; font-weight: 700; color: #89b4fa; margin-top: 4px;"), group));
        for (const QString& item : release.items)
            layout->addWidget(wrapped_label(QStringLiteral("  • ") + item,
                                            QStringLiteral("font-size: 12px; font-weight: 400; color: #a6adc8;"),
                                            group));
    }
    return group;
}

}  // namespace qc::gui
