// The publish form's text rules: short-title preview, tag counter, task tags,
// log lines and the texts of the two boxes.

#include <QtTest>

#include "gui/pages/publish/publish_form_rules.h"

using namespace qc::gui;

// Checks the free functions that turn form input into texts, counts and tag lists, without
// building a page. Most tests come as a data slot and a test slot that QtTest joins by name, and
// the test slot runs once per row. The count shown to the user and the tags given to a task follow
// different splitting rules, so the same text appears in both tables with different results.
class PublishFormRulesTest : public QObject {
    Q_OBJECT
private slots:
    void short_title_preview_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preview");
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
        QTest::newRow("two ascii words") << QStringLiteral("hello world") << QStringLiteral("helloworld");
        // Ten characters fit and nothing has to be removed, so the preview would only repeat the
        // title and is left empty.
        QTest::newRow("ten ideographs") << QStringLiteral("一二三四五六七八九十") << QString();
        // Twelve characters are cut to the first ten.
        QTest::newRow("twelve ideographs") << QStringLiteral("一二三四五六七八九十百千")
                                           << QStringLiteral("一二三四五六七八九十");
        QTest::newRow("punctuation removed") << QStringLiteral("番茄，种植！") << QStringLiteral("番茄种植");
        // The full-width digit goes while the ASCII letters stay.
        QTest::newRow("full-width digits removed") << QStringLiteral("第１集abc") << QStringLiteral("第集abc");
        QTest::newRow("emoji removed") << QStringLiteral("番茄\U0001F345") << QStringLiteral("番茄");
        QTest::newRow("only punctuation") << QStringLiteral("!!") << QString();
    }
    void short_title_preview() {
        QFETCH(QString, title);
        QFETCH(QString, preview);
        // The full qualification is needed: inside the class, the slot of the same name hides the
        // free function. The same holds for count_tags, tag_counter_look and task_tags below.
        QCOMPARE(qc::gui::short_title_preview(title), preview);
    }

    void count_tags_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("separators only") << QStringLiteral(" ,，  ") << 0;
        // Spaces and both kinds of comma separate here, giving a, b, c and d. task_tags makes only
        // three tags of the same text, because it keeps "a b" whole.
        QTest::newRow("space inside a tag splits it") << QStringLiteral("a b,c，d") << 4;
        // The lone ## is empty once its hashes are stripped, so it is not counted.
        QTest::newRow("hash stripped") << QStringLiteral("#番茄 ## #种植") << 2;
        QTest::newRow("ideographic space splits") << QStringLiteral("甲\u3000乙") << 2;
        QTest::newRow("tabs and newlines split") << QStringLiteral("a\tb\nc") << 3;
    }
    void count_tags() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(qc::gui::count_tags(text), count);
    }

    void tag_counter_look_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("min_width");
        QTest::newRow("0") << 0 << QStringLiteral("0 个") << QStringLiteral("#585b70") << 36;
        QTest::newRow("1") << 1 << QStringLiteral("1 个") << QStringLiteral("#a6e3a1") << 36;
        QTest::newRow("4") << 4 << QStringLiteral("4 个") << QStringLiteral("#a6e3a1") << 36;
        // Five is a step of its own between the normal colour for 1 to 4 and the over-limit colour
        // from 6 on. The longer text also needs the wider minimum of 60.
        QTest::newRow("5") << 5 << QStringLiteral("5 个 (快手限4)") << QStringLiteral("#f9e2af") << 60;
        QTest::newRow("6") << 6 << QStringLiteral("6 个 (超限!)") << QStringLiteral("#f38ba8") << 60;
        QTest::newRow("9") << 9 << QStringLiteral("9 个 (超限!)") << QStringLiteral("#f38ba8") << 60;
    }
    void tag_counter_look() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QFETCH(int, min_width);
        const TagCounterLook look = qc::gui::tag_counter_look(count);
        QCOMPARE(look.text, text);
        // QColor::name() returns lower-case #rrggbb, so the colours in the table must be written
        // that way.
        QCOMPARE(look.color.name(), color);
        QCOMPARE(look.min_width, min_width);
    }

    void task_tags_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("inner space kept, full-width comma splits")
            << QStringLiteral("a b,c，d") << QStringList{QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("d")};
        QTest::newRow("hash kept") << QStringLiteral("#番茄, 种植")
                                   << QStringList{QStringLiteral("#番茄"), QStringLiteral("种植")};
        QTest::newRow("spaces do not split") << QStringLiteral("a b c") << QStringList{QStringLiteral("a b c")};
        // Pieces are trimmed before the empty ones are dropped, so only x is left.
        QTest::newRow("empty pieces dropped") << QStringLiteral(",, x ,，") << QStringList{QStringLiteral("x")};
        QTest::newRow("nothing") << QString() << QStringList{};
    }
    void task_tags() {
        QFETCH(QString, text);
        QFETCH(QStringList, tags);
        QCOMPARE(qc::gui::task_tags(text), tags);
    }

    void preview_text_counts_characters_not_code_units() {
        // Each emoji takes two UTF-16 code units in a QString, so this text has 60 characters but
        // a size of 120. Cutting by size would keep only 30 of them.
        const QString sixty_emoji = QString(QStringLiteral("\U0001F345")).repeated(60);
        QCOMPARE(preview_text(sixty_emoji, 60), sixty_emoji);
        // One character over the limit: the 60 emoji stay whole and only the a gives way to the
        // dots.
        QCOMPARE(preview_text(sixty_emoji + QStringLiteral("a"), 60), sixty_emoji + QStringLiteral("..."));
        QCOMPARE(preview_text(QStringLiteral("abc"), 2), QStringLiteral("ab..."));
        QCOMPARE(character_count(QStringLiteral("番茄\U0001F345")), 3);
    }

    void log_line_has_two_digit_time() {
        QCOMPARE(log_line(QStringLiteral("开始"), QTime(7, 5, 3)), QStringLiteral("[07:05:03] 开始"));
        QCOMPARE(log_line(QStringLiteral("x"), QTime(23, 59, 0)), QStringLiteral("[23:59:00] x"));
    }

    void box_texts() {
        // Items are numbered from 1 and indented, with a blank line on either side of the list.
        QCOMPARE(blocked_message({QStringLiteral("未选择视频文件"), QStringLiteral("未输入视频标题")}),
                 QStringLiteral("以下信息未填写，无法发布：\n\n  1. 未选择视频文件\n  2. 未输入视频标题\n\n请补充后再试。"));
        QCOMPARE(preflight_message({QStringLiteral("w")}),
                 QStringLiteral("发布前检查发现以下情况：\n\n  1. w\n\n是否继续发布？"));
    }

    void video_size_text_of_file_and_missing_path() {
        QTemporaryDir dir;
        const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "v.mp4";
        {
            // The inner block closes the file, so all its bytes are written before the size is
            // read.
            QFile out(QString::fromStdString(file.string()));
            QVERIFY(out.open(QIODevice::WriteOnly));
            // 104858 bytes are just over a tenth of 1048576, so the size comes to 1.1 MB after
            // rounding to one decimal.
            out.write(QByteArray(1048576 + 104858, 'x'));
        }
        QCOMPARE(video_size_text(file), QStringLiteral("1.1 MB"));
        QCOMPARE(video_size_text(file.parent_path() / "missing.mp4"), QString());
        // A directory exists but is no video file, so it gives an empty text just as a missing
        // path does.
        QCOMPARE(video_size_text(file.parent_path()), QString());
    }
};

// No widget is created here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(PublishFormRulesTest)
#include "publish_form_rules_test.moc"
