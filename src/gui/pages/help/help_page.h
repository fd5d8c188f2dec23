#pragma once
// The help page: quick start, platform rules, questions and version history
// in one scrolling column. Static: it reads no files and keeps no state.

#include <QWidget>

class QScrollArea;

namespace qc::gui {

class HelpPage : public QWidget {
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);

    QScrollArea* scroll_area() const { return scroll_; }

private:
    QWidget* build_steps_group(QWidget* parent);
    QWidget* build_rules_group(QWidget* parent);
    QWidget* build_questions_group(QWidget* parent);
    QWidget* build_changelog_group(QWidget* parent);

    QScrollArea* scroll_ = nullptr;
};

}  // namespace qc::gui
