#pragma once
// The fixed texts of the help page: quick-start steps, platform rules,
// questions with answers and the version history.

#include <QString>
#include <QStringList>
#include <vector>

namespace qc::gui {

struct HelpStep {
    QString title;
    QString description;
};

struct HelpQuestion {
    QString question;
    QString answer;
};

struct Release {
    QString version;
    QString date;
    QStringList items;
};

// The quick-start steps, numbered from 1 in this order.
const std::vector<HelpStep>& quick_start_steps();
// The per-platform publishing rules, one line each, then the general rule.
QString platform_rules_text();
// The frequently asked questions in order.
const std::vector<HelpQuestion>& help_questions();
// CHANGELOG: the releases, newest first.
const std::vector<Release>& changelog();

}  // namespace qc::gui
