// The help page: every group with its fixed texts in order, questions that
// open and close, and one scroll area under the title.

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include "gui/pages/help/help_cards.h"
#include "gui/pages/help/help_page.h"
#include "gui/pages/help/help_texts.h"
#include "gui/theme.h"

using namespace qc::gui;

namespace {

// Searches at any depth and keeps the order of the object tree, so the index checks below depend
// on the order in which the page parents its labels.
QStringList label_texts(const QWidget* parent) {
    QStringList texts;
    for (const QLabel* label : parent->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

// Titles must match exactly. Callers use the result without a null check, so a renamed group needs
// its string changed in the tests too.
QGroupBox* group_titled(const HelpPage& page, const QString& title) {
    for (QGroupBox* group : page.findChildren<QGroupBox*>())
        if (group->title() == title) return group;
    return nullptr;
}

}  // namespace

// Each test that needs a page builds its own, so a question opened in one test can't change what
// another sees.
class HelpPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apply_dark_theme(*qApp); }

    void groups_in_order_inside_the_scroll_area() {
        HelpPage page;
        QStringList titles;
        for (QGroupBox* group : page.findChildren<QGroupBox*>()) {
            titles << group->title();
            QVERIFY(page.scroll_area()->widget()->isAncestorOf(group));
        }
        // Comparing the whole list checks order and number at once: an extra group, even a nested
        // one, would fail here.
        QCOMPARE(titles, (QStringList{QStringLiteral("快速上手"), QStringLiteral("各平台发布规则"),
                                      QStringLiteral("常见问题"), QStringLiteral("版本更新")}));
        // The page title stays above the scroll area, outside it.
        auto* heading = page.findChildren<QLabel*>().first();
        QCOMPARE(heading->text(), QStringLiteral("帮助与说明"));
        QVERIFY(!page.scroll_area()->isAncestorOf(heading));
        // Without this flag the scroll area would leave its content at its own size instead of
        // fitting it to the viewport.
        QVERIFY(page.scroll_area()->widgetResizable());
    }

    void quick_start_steps_are_numbered_cards() {
        HelpPage page;
        const auto cards = group_titled(page, QStringLiteral("快速上手"))->findChildren<StepCard*>();
        // QCOMPARE leaves the test when it fails, so the loop can't index past the three expected
        // titles.
        QCOMPARE(cards.size(), 3);
        const QStringList expected_titles = {QStringLiteral("登录平台账号"), QStringLiteral("准备素材"),
                                             QStringLiteral("一键发布")};
        for (int i = 0; i < cards.size(); ++i) {
            QCOMPARE(cards[i]->objectName(), QStringLiteral("stepCard"));
            const QStringList texts = label_texts(cards[i]);
            // value() gives an empty string for a missing label, so a card with too few labels
            // fails the comparison instead of reading out of range.
            QCOMPARE(texts.value(0), QString::number(i + 1));
            QCOMPARE(texts.value(1), expected_titles[i]);
        }
        QCOMPARE(label_texts(cards[0]).value(2),
                 QStringLiteral("在「账号管理」中扫码登录各平台账号，登录状态会自动保持，无需重复操作"));
    }

    void platform_rules_name_every_platform_then_the_general_rule() {
        HelpPage page;
        const QStringList lines =
            page.findChild<QLabel*>(QStringLiteral("platformRules"))->text().split(QLatin1Char('\n'));
        // Five platform lines at 0 to 4, an empty line at 5 and the general rule at 6 make seven.
        QCOMPARE(lines.size(), 7);
        const QStringList prefixes = {QStringLiteral("B站："), QStringLiteral("抖音："), QStringLiteral("快手："),
                                      QStringLiteral("小红书："), QStringLiteral("视频号：")};
        for (int i = 0; i < prefixes.size(); ++i) QVERIFY2(lines[i].startsWith(prefixes[i]), qPrintable(lines[i]));
        QCOMPARE(lines[3], QStringLiteral("小红书：标签用 #tag[话题]# 格式，自动检查原创声明"));
        QCOMPARE(lines[5], QString());
        QCOMPARE(lines[6], QStringLiteral("通用规则：各平台标签格式自动适配，无需手动调整"));
    }

    void questions_start_closed_and_toggle_without_piling_up_marks() {
        HelpPage page;
        const auto items = page.findChildren<FAQItem*>();
        QCOMPARE(items.size(), 4);
        QStringList questions;
        for (FAQItem* item : items) {
            QCOMPARE(item->objectName(), QStringLiteral("faqItem"));
            // The page is never shown, so isVisible() would be false for open answers too;
            // isHidden() tells the two states apart.
            QVERIFY(item->answer_label()->isHidden());
            questions << item->button()->text();
        }
        QCOMPARE(questions, (QStringList{QStringLiteral("  发布失败怎么办？"), QStringLiteral("  支持哪些视频格式？"),
                                         QStringLiteral("  发布后可以修改吗？"), QStringLiteral("  数据安全吗？")}));

        FAQItem* item = items[1];
        // Three rounds, because a mark added without removing the old one would only show from the
        // second opening on, as "▼ ▼ ...".
        for (int round = 0; round < 3; ++round) {
            QTest::mouseClick(item->button(), Qt::LeftButton);
            QCOMPARE(item->button()->text(), QStringLiteral("▼ 支持哪些视频格式？"));
            QVERIFY(!item->answer_label()->isHidden());
            QTest::mouseClick(item->button(), Qt::LeftButton);
            QCOMPARE(item->button()->text(), QStringLiteral("  支持哪些视频格式？"));
            QVERIFY(item->answer_label()->isHidden());
        }
        QVERIFY(item->answer_label()->text().endsWith(QStringLiteral("\n建议视频大小不超过 4GB，时长不超过 60 分钟。")));
    }

    void bare_question_strips_blanks_and_marks() {
        // Only the front is stripped, through mixed marks and blanks; the mark after the text
        // stays.
        QCOMPARE(FAQItem::bare_question(QStringLiteral("▼ ▼   问题 ▼")), QStringLiteral("问题 ▼"));
        QCOMPARE(FAQItem::bare_question(QStringLiteral("  问题")), QStringLiteral("问题"));
        QCOMPARE(FAQItem::bare_question(QString()), QString());
    }

    void changelog_heading_and_items() {
        HelpPage page;
        const QStringList texts = label_texts(group_titled(page, QStringLiteral("版本更新")));
        // One heading and four items. The group's own title isn't counted, since QGroupBox draws
        // it without a QLabel.
        QCOMPARE(texts.size(), 5);
        QCOMPARE(texts[0], QStringLiteral("v1.0.0  (2026-06-28)"));
        QCOMPARE(texts[1], QStringLiteral("  • 5平台发布引擎全面通过验证（B站/抖音/快手/小红书/视频号）"));
        QCOMPARE(texts[3], QStringLiteral("  • 单集素材JSON管理"));
        QCOMPARE(texts[4], QStringLiteral("  • 15/15 自动化发布测试全绿"));
    }
};

// Supplies main() and the application object that initTestCase reaches through qApp.
QTEST_MAIN(HelpPageTest)
#include "help_page_test.moc"
