// A platform card's badge, name, initial state and status texts.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QtTest>

#include "gui/pages/publish/platform_card.h"
#include "gui/pages/publish/platform_card_grid.h"

using namespace qc::gui;
using qc::PublishPlatform;

// Checks PlatformCard alone and then several cards inside a PlatformCardGrid. The card tests drive
// one card through its setters and read back texts, style sheet and geometry; set_status runs once
// for each row of set_status_data, which QtTest pairs with it by name. The grid test derives its
// widths from the grid's own minimum size and spacing, so it holds for whatever card size the
// fonts and style give.
class PlatformCardTest : public QObject {
    Q_OBJECT
private slots:
    void badges_in_platform_order() {
        // The order must match qc::ALL_PLATFORMS, so reordering that list breaks this test.
        const QStringList expected = {QStringLiteral("B"), QStringLiteral("抖"), QStringLiteral("快"),
                                      QStringLiteral("红"), QStringLiteral("视")};
        QStringList badges;
        for (PublishPlatform platform : qc::ALL_PLATFORMS) badges << PlatformCard::badge_text(platform);
        QCOMPARE(badges, expected);
    }

    void new_card_is_ticked_and_ready() {
        PlatformCard card(PublishPlatform::XIAOHONGSHU);
        QCOMPARE(card.objectName(), QStringLiteral("platformCard"));
        QVERIFY(card.checkbox()->isChecked());
        QCOMPARE(card.status_text(), QStringLiteral("就绪"));
        QCOMPARE(card.height(), 56);
        // The labels are collected from the card's children, so the test does not depend on where
        // the name and the badge sit. Calling the lambda at once lets the list be const.
        const QStringList texts = [&] {
            QStringList all;
            for (QLabel* label : card.findChildren<QLabel*>()) all << label->text();
            return all;
        }();
        QVERIFY(texts.contains(QStringLiteral("小红书")));
        QVERIFY(texts.contains(QStringLiteral("红")));
    }

    void account_choice_shows_only_with_named_accounts_and_keeps_the_choice() {
        PlatformCard card(PublishPlatform::BILIBILI);
        card.show();
        // Before any accounts are set, the box may either not exist yet or exist hidden; both
        // count as not shown.
        QVERIFY(!card.account_box() || card.account_box()->isHidden());
        QCOMPARE(card.account(), std::string());
        card.set_accounts({});
        QVERIFY(!card.account_box() || card.account_box()->isHidden());
        card.set_accounts({"main", "剪辑号"});
        QVERIFY(!card.account_box()->isHidden());
        // Lays the card out at once, so the geometry compared next is current without running the
        // event loop.
        card.layout()->activate();
        QVERIFY(card.account_box()->geometry().right() < card.status_label()->geometry().left());
        // Two named accounts plus the default entry at index 0.
        QCOMPARE(card.account_box()->count(), 3);
        QCOMPARE(card.account_box()->itemText(0), QStringLiteral("默认账号"));
        QCOMPARE(card.account(), std::string());  // the default account is preselected
        // Index 2 is the second named account, since the default entry takes index 0.
        card.account_box()->setCurrentIndex(2);
        QCOMPARE(card.account(), std::string("剪辑号"));
        // The chosen name moves from index 2 to index 1 here, so the choice has to be restored by
        // name and not by position.
        card.set_accounts({"剪辑号", "新号"});
        QCOMPARE(card.account(), std::string("剪辑号"));  // still there: stays chosen
        card.set_accounts({"新号"});
        QCOMPARE(card.account(), std::string());  // removed: back to the default account
        card.set_accounts({});
        QVERIFY(card.account_box()->isHidden());
    }

    void set_status_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::newRow("publishing") << QStringLiteral("publishing") << 3.0 << QStringLiteral("发布中...")
                                    << QStringLiteral("#89b4fa");
        // Elapsed time is shown with one decimal: 12.34 becomes 12.3, and 0.06 in the next row
        // rounds up to 0.1.
        QTest::newRow("published") << QStringLiteral("published") << 12.34 << QStringLiteral("✓ 成功 12.3s")
                                   << QStringLiteral("#a6e3a1");
        QTest::newRow("failed") << QStringLiteral("failed") << 0.06 << QStringLiteral("✗ 失败 0.1s")
                                << QStringLiteral("#f38ba8");
        // The elapsed 5.0 must not appear, because the ready text carries no time.
        QTest::newRow("ready") << QStringLiteral("ready") << 5.0 << QStringLiteral("就绪") << QStringLiteral("#585b70");
        // A key the card does not know is shown unchanged, in the same colour as the ready state.
        QTest::newRow("other key") << QStringLiteral("queued") << 0.0 << QStringLiteral("queued")
                                   << QStringLiteral("#585b70");
    }
    void set_status() {
        QFETCH(QString, key);
        QFETCH(double, elapsed);
        QFETCH(QString, text);
        QFETCH(QString, color);
        PlatformCard card(PublishPlatform::BILIBILI);
        card.set_status(key, elapsed);
        QCOMPARE(card.status_text(), text);
        QVERIFY(card.status_label()->styleSheet().contains(QStringLiteral("color: ") + color));
        QVERIFY(card.status_label()->styleSheet().contains(QStringLiteral("font-weight: 600")));
    }

    void grid_wraps_cards_that_do_not_fit() {
        PlatformCardGrid grid;
        for (PublishPlatform platform : qc::ALL_PLATFORMS) grid.add_card(new PlatformCard(platform));
        // The grid's minimum width is that of a single card, so n columns need n cards and n - 1
        // gaps.
        const int card = grid.minimumSizeHint().width();
        const int gap = PlatformCardGrid::SPACING;
        QCOMPARE(grid.columns_for_width(5 * card + 4 * gap), 5);
        // One pixel short of five columns must drop to four.
        QCOMPARE(grid.columns_for_width(5 * card + 4 * gap - 1), 4);
        QCOMPARE(grid.columns_for_width(3 * card + 2 * gap), 3);
        // Even a width too small for one card gives one column, never zero, and a very large width
        // gives no more columns than the five cards added.
        QCOMPARE(grid.columns_for_width(card - 1), 1);
        QCOMPARE(grid.columns_for_width(100 * card), 5);

        grid.resize(3 * card + 2 * gap, 200);
        grid.show();
        // Lets the pending show and resize events reach the grid before its columns are read.
        QCoreApplication::processEvents();
        QCOMPARE(grid.columns(), 3);
        const auto cards = grid.findChildren<PlatformCard*>();
        QCOMPARE(cards.size(), 5);
        // Each pair is compared once, which makes ten comparisons for five cards.
        for (int i = 0; i < cards.size(); ++i)
            for (int j = i + 1; j < cards.size(); ++j) QVERIFY(!cards[i]->geometry().intersects(cards[j]->geometry()));
    }
};

QTEST_MAIN(PlatformCardTest)
#include "platform_card_test.moc"
