// The dark theme: palette roles, colour properties and the style sheet's
// rules for the object names the pages use.

#include <QApplication>
#include <QPalette>
#include <QtTest>

#include "gui/theme.h"

using namespace qc::gui;

// Each slot applies the theme itself, so the slots can run alone or in another order.
class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void palette_roles() {
        apply_dark_theme(*qApp);
        const QPalette palette = QApplication::palette();
        const std::pair<QPalette::ColorRole, const char*> roles[] = {
            {QPalette::Window, "#1e1e2e"},      {QPalette::HighlightedText, "#1e1e2e"},
            {QPalette::AlternateBase, "#2d2d41"}, {QPalette::ToolTipBase, "#2d2d41"},
            {QPalette::Button, "#2d2d41"},      {QPalette::Base, "#3c3c55"},
            {QPalette::BrightText, "#89b4fa"},  {QPalette::Link, "#89b4fa"},
            {QPalette::Highlight, "#89b4fa"},   {QPalette::LinkVisited, "#a6c8ff"},
            {QPalette::WindowText, "#cdd6f4"},  {QPalette::ToolTipText, "#cdd6f4"},
            {QPalette::Text, "#cdd6f4"},        {QPalette::ButtonText, "#cdd6f4"},
            {QPalette::PlaceholderText, "#6c7086"},
        };
        // QColor::name() gives lower-case "#rrggbb", so the table must be written in that form.
        // QCOMPARE leaves the slot at the first mismatch, and the roles after it are then not
        // compared.
        for (const auto& [role, hex] : roles) QCOMPARE(palette.color(role).name(), QString::fromLatin1(hex));
    }

    void colour_properties() {
        apply_dark_theme(*qApp);
        // A property that was never set converts to an invalid QColor, whose name is "#000000", so
        // a missing property fails here just as a wrong colour does.
        QCOMPARE(qApp->property("color_accent").value<QColor>().name(), QStringLiteral("#89b4fa"));
        QCOMPARE(qApp->property("color_success").value<QColor>().name(), QStringLiteral("#a6e3a1"));
        QCOMPARE(qApp->property("color_error").value<QColor>().name(), QStringLiteral("#f38ba8"));
        QCOMPARE(qApp->property("color_warning").value<QColor>().name(), QStringLiteral("#f9e2af"));
    }

    void style_sheet_styles_every_object_name() {
        apply_dark_theme(*qApp);
        const QString sheet = qApp->styleSheet();
        // The search is for plain text, so "#navButton" is also found inside "#navButton:checked";
        // the longer entries are what pin the state rules. QVERIFY2 prints the name that was not
        // found.
        for (const char* name : {"#navButton", "#navButton:checked", "#primaryButton", "#primaryButton:disabled",
                                 "#secondaryButton", "#statusSuccess", "#statusError", "#statusWarning"})
            QVERIFY2(sheet.contains(QString::fromLatin1(name)), name);
        // The border repeats the color_accent value, so a change of accent has to reach both the
        // property and the sheet.
        QVERIFY(sheet.contains(QStringLiteral("border-left: 3px solid #89b4fa")));
    }
};

// QTEST_MAIN creates the application object that qApp refers to. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
