#pragma once
// The two card widgets of the help page: a numbered quick-start step and a
// question whose answer opens and closes with a click.

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace qc::gui {

// A round number badge beside a title and a description.
class StepCard : public QFrame {
    Q_OBJECT
public:
    StepCard(int number, const QString& title, const QString& description, QWidget* parent = nullptr);
};

// A flat question button; the answer below it is hidden until clicked.
class FAQItem : public QFrame {
    Q_OBJECT
public:
    FAQItem(const QString& question, const QString& answer, QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }
    QLabel* answer_label() const { return answer_; }
    bool is_expanded() const { return expanded_; }

    // Opens or closes the answer and marks the question "▼ " while open.
    void _toggle();

    // The question without any leading blanks and "▼" marks.
    static QString bare_question(const QString& text);

private:
    QPushButton* button_ = nullptr;
    QLabel* answer_ = nullptr;
    bool expanded_ = false;
};

}  // namespace qc::gui
