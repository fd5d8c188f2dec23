// The application font names an installed Simplified Chinese family: Chinese
// text is drawn from it, Latin text keeps the default family, and the pages'
// own font sizes keep the family.

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QTextLayout>
#include <QtTest>

#include "gui/chinese_font.h"

using namespace qc::gui;

namespace {

// The family the text is actually drawn from, at 14 px in `font`.
QString drawn_family(const QString& text, QFont font) {
    font.setPixelSize(14);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? QString() : runs.first().rawFont().familyName();
}

}  // namespace

class ChineseFontTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The test machine installs Noto CJK (scripts/setup-deps.sh).
        QCOMPARE(installed_chinese_family(), QStringLiteral("Noto Sans CJK SC"));
    }

    void chinese_text_from_the_chinese_family_latin_unchanged() {
        const QString latin_before = drawn_family(QStringLiteral("Quillcast"), QApplication::font());
        prefer_chinese_font(*qApp);
        prefer_chinese_font(*qApp);  // a second call adds nothing
        const QStringList families = QApplication::font().families();
        QCOMPARE(families.count(QStringLiteral("Noto Sans CJK SC")), 1);
        QCOMPARE(families.last(), QStringLiteral("Noto Sans CJK SC"));

        QCOMPARE(drawn_family(QStringLiteral("一键发布"), QApplication::font()), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(drawn_family(QStringLiteral("Quillcast"), QApplication::font()), latin_before);
        QVERIFY(latin_before != QStringLiteral("Noto Sans CJK SC"));
    }

    void style_sheet_sizes_keep_the_family() {
        prefer_chinese_font(*qApp);
        QLabel label(QStringLiteral("账号管理"));
        label.setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700;"));
        label.ensurePolished();
        QCOMPARE(label.font().pixelSize(), 24);
        QCOMPARE(drawn_family(label.text(), label.font()), QStringLiteral("Noto Sans CJK SC"));
    }
};

QTEST_MAIN(ChineseFontTest)
#include "chinese_font_test.moc"
