// The publish page's 定时发布 control, the checks of a cover and a time
// against each ticked platform before a run, and the episode cover that
// 使用素材封面 puts into the cover field.

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QtTest>
#include <fstream>

#include "core/schedule_time.h"
#include "gui/pages/history/history_records.h"
#include "gui/pages/publish/material_picker.h"
#include "gui/pages/publish/platform_card.h"
#include "gui/pages/publish/publish_page.h"
#include "gui/pages/publish/schedule_field.h"
#include "modal_catcher.h"
#include "test_workspace.h"

using namespace qc::gui;
using qc::PublishPlatform;

namespace {

// Creates missing parent folders and replaces the file. Binary mode keeps the \r\n inside a PNG
// signature as it is on each system, and the temporary stream closes at the end of its statement,
// so the bytes are there for the next check.
void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The eight-byte PNG signature followed by filler. It is no picture that could be decoded: the
// cover lookup has to accept it by its leading bytes.
const std::string PNG_BYTES = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// A local time (TZ where set) `minutes` from now on a whole minute, for the
// date-time field.
QDateTime minutes_ahead(int minutes) { return typed_local_time(qc::local_wall_text_ahead(minutes * 60 + 60)); }

}  // namespace

class ScheduleFieldTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A fixed zone makes the "+08:00" expected below hold whatever zone the machine is in.
        // tzset() then makes the C library read the changed variable, and both come before the
        // first test converts a time.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void gives_the_stored_form_of_the_local_time_only_when_ticked() {
        ScheduleField field;
        QVERIFY(!field.time_edit()->isEnabled());
        QVERIFY(!field.scheduled_at().has_value());
        field.checkbox()->setChecked(true);
        QVERIFY(field.time_edit()->isEnabled());
        field.time_edit()->setDateTime(QDateTime(QDate(2026, 12, 20), QTime(18, 0)));
        // The typed 18:00 is kept as local wall time with its offset added, not shifted to UTC,
        // where it would read 10:00.
        QCOMPARE(field.scheduled_at().value(), QStringLiteral("2026-12-20T18:00:00+08:00"));
    }

    // The time offered when 定时发布 is ticked is read in the same zone it
    // was shown in, so every platform takes it.
    void offered_time_is_inside_every_platforms_window() {
        ScheduleField field;
        field.checkbox()->setChecked(true);
        const QStringList errors = cover_and_schedule_errors(
            std::nullopt, field.scheduled_at(),
            {PublishPlatform::BILIBILI, PublishPlatform::DOUYIN, PublishPlatform::KUAISHOU,
             PublishPlatform::XIAOHONGSHU, PublishPlatform::WECHAT_CHANNELS});
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    void names_each_ticked_platform_that_refuses_the_time_or_cover() {
        TestWorkspace workspace;
        ScheduleField field;
        field.checkbox()->setChecked(true);
        // minutes_ahead(90) asks for 90 * 60 + 60 = 5460 seconds, one minute more, so cutting to a
        // whole minute leaves it no earlier than 90 minutes ahead.
        field.time_edit()->setDateTime(minutes_ahead(90));  // Kuaishou takes it, Douyin wants 120 minutes
        const QStringList errors = cover_and_schedule_errors(
            std::nullopt, field.scheduled_at(), {PublishPlatform::DOUYIN, PublishPlatform::KUAISHOU});
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("抖音: ")) && errors[0].contains(QStringLiteral("too early")),
                 qPrintable(errors[0]));

        const auto text_file = workspace.root() / "cover.png";
        // The name ends in .png but the content is text, so the refusal must come from the bytes.
        // Both platforms report the one bad file, each in an entry of its own.
        write_bytes(text_file, "not an image");
        const QStringList cover_errors = cover_and_schedule_errors(
            QString::fromStdString(text_file.string()), std::nullopt, {PublishPlatform::BILIBILI, PublishPlatform::XIAOHONGSHU});
        QCOMPARE(cover_errors.size(), 2);
        QVERIFY(cover_errors[1].contains(QStringLiteral("not a PNG or JPEG")));
    }

    void publish_page_refuses_a_time_outside_a_ticked_platforms_window() {
        TestWorkspace workspace;
        PublishPage page;
        page.video_edit()->setText(QString::fromStdString(workspace.make_file("videos/1.1.mp4").string()));
        page.title_edit()->setText(QStringLiteral("标题"));
        for (PlatformCard* card : page.cards())
            card->checkbox()->setChecked(card->platform() == PublishPlatform::DOUYIN);
        page.schedule_field()->checkbox()->setChecked(true);
        page.schedule_field()->time_edit()->setDateTime(minutes_ahead(30));

        // The catcher has to exist before the call, because a refusal opens a modal box that would
        // otherwise wait for a click and block the test.
        ModalCatcher catcher;
        QVERIFY(!page._validate_required().has_value());
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("无法发布"));
        QVERIFY2(catcher.boxes[0].text.contains(QStringLiteral("抖音")), qPrintable(catcher.boxes[0].text));

        // 180 minutes clears Douyin's minimum of 120, and the same page with the same fields now
        // passes, so the time alone caused the refusal.
        page.schedule_field()->time_edit()->setDateTime(minutes_ahead(180));
        QVERIFY(page._validate_required().has_value());
    }

    void episode_cover_is_a_png_or_jpeg_from_covers_then_materials() {
        TestWorkspace workspace;
        const auto root = workspace.root();
        write_bytes(root / "covers" / "3.1.png", PNG_BYTES);
        // 3.2 has a .jpg in covers that is really text, so the lookup passes it over and goes on
        // to the PNG in materials. 3.3 has a .webp alone, which counts as no cover.
        write_bytes(root / "covers" / "3.2.jpg", "text named like an image");
        write_bytes(root / "materials" / "3.2.png", PNG_BYTES);
        write_bytes(root / "covers" / "3.3.webp", "RIFF....WEBP");
        QCOMPARE(episode_cover_path(root, QStringLiteral("3.1")).value(),
                 QString::fromStdString((root / "covers" / "3.1.png").string()));
        QCOMPARE(episode_cover_path(root, QStringLiteral("3.2")).value(),
                 QString::fromStdString((root / "materials" / "3.2.png").string()));
        QVERIFY(!episode_cover_path(root, QStringLiteral("3.3")).has_value());
        QVERIFY(!episode_cover_path(root, QStringLiteral("../3.1")).has_value());
    }

    void material_picker_leaves_the_cover_alone_unless_asked() {
        MaterialPickerDialog dialog({});
        QVERIFY(!dialog.use_cover_box()->isChecked());
        QVERIFY(!dialog.use_cover());
        dialog.use_cover_box()->setChecked(true);
        QVERIFY(dialog.use_cover());

        TestWorkspace workspace;
        write_bytes(workspace.root() / "covers" / "3.1.png", PNG_BYTES);
        PublishPage page;
        // Without the second argument the cover field stays empty, although a matching cover
        // exists in the workspace.
        page.apply_material({QStringLiteral("3.1"), QStringLiteral("标题"), {}, {}});
        QVERIFY(page.cover_edit()->text().isEmpty());
        page.apply_material({QStringLiteral("3.1"), QStringLiteral("标题"), {}, {}}, true);
        QCOMPARE(page.cover_edit()->text(), QString::fromStdString((workspace.root() / "covers" / "3.1.png").string()));
    }

    void history_shows_the_time_a_scheduled_publish_was_submitted_for() {
        // The record has no field for the time: the row takes "2026-12-20 18:00" out of the
        // message, so the wording written there and the row's reading of it have to change
        // together.
        qc::OrderedJson scheduled = {{"status", "published"},
                                     {"message", "已提交定时发布，将于 2026-12-20 18:00 发布。Manual result recorded: published."}};
        QCOMPARE(history_row(scheduled).status, QStringLiteral("published（定时 2026-12-20 18:00）"));
        qc::OrderedJson plain = {{"status", "published"}, {"message", "Manual result recorded: published."}};
        QCOMPARE(history_row(plain).status, QStringLiteral("published"));
    }
};

QTEST_MAIN(ScheduleFieldTest)
#include "schedule_field_test.moc"
