// Platform task records: reading rules, stored form, paths and status mapping.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "materials/material_library.h"
#include "publishing/platform_task.h"
#include "queue_fixture.h"

using namespace qc;
namespace fs = std::filesystem;

// Checks the platform task record on its way from JSON to a publishing job.
// PlatformTask::from_dict validates and fills in defaults, to_dict gives the stored form, and
// write_platform_task and load_platform_task carry it to disk and back. to_publish_task then joins
// the record with the material library, and platform_status_from_result turns the outcome of a run
// into the smaller set of statuses a task file may hold.
TEST(PlatformTaskRecord, ReadsDefaultsFromTheMaterialKey) {
    PlatformTask task = PlatformTask::from_dict(Json{{"platform", "douyin"}, {"material_key", "2.3"}, {"extra", 1}});
    EXPECT_EQ(task.video_id, "2.3");
    EXPECT_EQ(task.material_key, "2.3");
    EXPECT_EQ(task.task_id, "douyin-2.3");
    EXPECT_EQ(task.status, "pending");
    EXPECT_FALSE(task.error.has_value());
    // The unknown key "extra" is dropped, and an absent error is stored as null, so a plain record
    // has eight keys.
    EXPECT_EQ(task.to_dict(), (Json{{"task_id", "douyin-2.3"}, {"platform", "douyin"}, {"video_id", "2.3"},
                                    {"video_path", ""}, {"material_key", "2.3"}, {"status", "pending"},
                                    {"error", nullptr}, {"message", ""}}));
}

TEST(PlatformTaskRecord, EmptyValuesFallBackLikeAbsentOnes) {
    PlatformTask task = PlatformTask::from_dict(
        Json{{"platform", "kuaishou"}, {"video_id", "1.4"}, {"material_key", ""}, {"task_id", ""}, {"error", "E"}});
    // The fallback works both ways: here the material key comes from the video id, while in the
    // test above the video id came from the material key.
    EXPECT_EQ(task.material_key, "1.4");
    EXPECT_EQ(task.task_id, "kuaishou-1.4");
    EXPECT_EQ(task.error, "E");
}

// One refused record with the exact message expected. The name becomes part of the test's name, so
// GoogleTest needs it unique and made of letters, digits or underscores.
struct Refusal {
    const char* name;
    Json data;
    const char* message;
};

// Found by GoogleTest through argument-dependent lookup; failures then show the short name instead
// of the raw bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class PlatformTaskRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PlatformTaskRefusal, IsAValidationErrorNamingTheFault) {
    try {
        PlatformTask::from_dict(GetParam().data);
        FAIL() << "expected a ValidationError";
    } catch (const ValidationError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// Messages are compared whole, so they also fix which check comes first. NoIds ends in a bare
// colon and space because both ids are empty after the fallback, and that empty text is what the
// id check reports.
INSTANTIATE_TEST_SUITE_P(
    Files, PlatformTaskRefusal,
    ::testing::Values(
        Refusal{"UnknownStatus", Json{{"platform", "douyin"}, {"video_id", "1.2"}, {"status", "done"}},
                "unsupported platform task status: done"},
        // The status is checked before the ids.
        Refusal{"StatusFirst", Json{{"status", "published"}}, "unsupported platform task status: published"},
        Refusal{"NoIds", Json{{"platform", "douyin"}}, "video id must use <season>.<episode>: "},
        Refusal{"LeadingZero", Json{{"platform", "douyin"}, {"video_id", "01.2"}},
                "video id must use <season>.<episode>: 01.2"},
        Refusal{"BadMaterialKey", Json{{"platform", "douyin"}, {"video_id", "1.2"}, {"material_key", "1.x"}},
                "video id must use <season>.<episode>: 1.x"},
        Refusal{"UnknownPlatform", Json{{"platform", "youtube"}, {"video_id", "1.2"}},
                "'youtube' is not a valid PublishPlatform"},
        Refusal{"NoPlatform", Json{{"video_id", "1.2"}},
                "platform is required in a platform task file; use one of bilibili, douyin, kuaishou, "
                "xiaohongshu, wechat_channels"},
        Refusal{"TaskIdWithSeparator", Json{{"platform", "douyin"}, {"video_id", "1.2"}, {"task_id", "../x"}},
                "invalid task_id: ../x (it must not contain /, \\ or : and must not be . or ..)"},
        Refusal{"NotAnObject", Json::array({1}), "a platform task must be a JSON object, not array"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformTaskFile, StoredFormIsSortedIndentedAndKeepsNonAscii) {
    fixtures::QueueWorkspace ws;
    fs::path path = platform_task_path(ws.root(), "douyin", "1.2");
    // The dot of the id turns into a dash in the file name only; the task_id inside the file keeps
    // it, as in douyin-1.2.
    EXPECT_EQ(path, ws.root() / "platforms" / "douyin" / "tasks" / "douyin-1-2.json");

    // The path holds both backslashes and non-ASCII text: the first must be escaped in the file,
    // the second written as it is.
    PlatformTask task = PlatformTask::create(PublishPlatform::DOUYIN, "1.2", "D:\\视频\\1.2.mp4");
    write_platform_task(path, task);
    // The file is read as raw bytes, so the expected text is first given the line ends of the
    // platform the test runs on.
    EXPECT_EQ(fixtures::read_bytes(path), native_line_ends("{\n"
                                                          "  \"error\": null,\n"
                                                          "  \"material_key\": \"1.2\",\n"
                                                          "  \"message\": \"\",\n"
                                                          "  \"platform\": \"douyin\",\n"
                                                          "  \"status\": \"pending\",\n"
                                                          "  \"task_id\": \"douyin-1.2\",\n"
                                                          "  \"video_id\": \"1.2\",\n"
                                                          "  \"video_path\": \"D:\\\\视频\\\\1.2.mp4\"\n"
                                                          "}\n"));
    EXPECT_EQ(fixtures::file_names(path.parent_path()), std::vector<std::string>{"douyin-1-2.json"})
        << "no temporary file is left";
    PlatformTask again = load_platform_task(path);
    EXPECT_EQ(again.to_dict(), task.to_dict());
}

TEST(PlatformTaskFile, PathRefusesNamesThatCouldLeaveTheQueue) {
    EXPECT_THROW(platform_task_path("/r", "../douyin", "1.2"), ValidationError);
    EXPECT_THROW(platform_task_path("/r", "douyin", "../1.2"), ValidationError);
    // Underscores in the platform name stay; 3.10 becomes 3-10.
    EXPECT_EQ(platform_task_path("/r", "wechat_channels", "3.10").filename(), "wechat_channels-3-10.json");
}

TEST(PlatformTaskFile, BrokenFilesAreValidationErrors) {
    fixtures::QueueWorkspace ws;
    fs::path path = ws.root() / "t.json";
    fixtures::write_bytes(path, "{\"platform\": ");
    EXPECT_THROW(load_platform_task(path), ValidationError);
    // The byte FF never occurs in UTF-8, so this file is well formed except for its encoding.
    fixtures::write_bytes(path, "{\"platform\": \"douyin\", \"video_id\": \"\xff\"}");
    EXPECT_THROW(load_platform_task(path), ValidationError);
    // A missing file has its own error type, so callers can tell it from a broken one.
    EXPECT_THROW(load_platform_task(ws.root() / "missing.json"), NotFoundError);
}

TEST(PlatformTaskStatus, MapsEveryTaskStatus) {
    const std::pair<TaskStatus, const char*> cases[] = {
        {TaskStatus::PUBLISHED, "success"},      {TaskStatus::DRAFTED, "success"},
        {TaskStatus::WAITING_USER, "waiting_user"}, {TaskStatus::RUNNING, "running"},
        {TaskStatus::PENDING, "pending"},        {TaskStatus::FAILED, "failed"},
        {TaskStatus::CANCELLED, "failed"},
    };
    // Seven statuses map to five: published and drafted both become success, and cancelled becomes
    // failed, which the queue runs again.
    for (const auto& [status, expected] : cases) EXPECT_EQ(platform_status_from_result(status), expected) << to_text(status);
}

TEST(PlatformTaskJob, TakesTextFromTheMaterialEntry) {
    fixtures::QueueWorkspace ws;
    ws.add_episode("1.2", "第二集");
    auto library = materials::MaterialLibrary::load(ws.materials());
    // The two ids differ on purpose: the task id must come from 9.9 and the texts from the entry
    // 1.2.
    PlatformTask task = PlatformTask::from_dict(
        Json{{"platform", "xiaohongshu"}, {"video_id", "9.9"}, {"material_key", "1.2"}, {"video_path", "/v/9.9.mp4"}});
    PublishTask job = task.to_publish_task(library);
    EXPECT_EQ(job.task_id, "xiaohongshu-9.9");
    EXPECT_EQ(job.platform, PublishPlatform::XIAOHONGSHU);
    EXPECT_EQ(job.video_path, "/v/9.9.mp4");
    EXPECT_EQ(job.title, "第二集");
    EXPECT_EQ(job.description, "简介");
    EXPECT_EQ(job.tags, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(job.status, TaskStatus::PENDING);
    EXPECT_FALSE(job.cover_path.has_value());

    // The key is looked up at conversion, so a well-formed key without an entry fails here and not
    // when the record is read.
    task.material_key = "4.4";
    EXPECT_THROW(task.to_publish_task(library), KeyNotFoundError);
}

TEST(PlatformTaskJob, CarriesAScheduleOnlyWhenTheFileHasOne) {
    fixtures::QueueWorkspace ws;
    ws.add_episode("1.2", "第二集");
    auto library = materials::MaterialLibrary::load(ws.materials());
    const Json plain = {{"platform", "douyin"}, {"video_id", "1.2"}, {"video_path", "/v/1.2.mp4"}};
    // Null and an empty string both count as no schedule, and the key is then left out of the
    // stored form instead of being written as null.
    for (const Json& absent : {Json(nullptr), Json("")}) {
        Json data = plain;
        data["scheduled_at"] = absent;
        PlatformTask task = PlatformTask::from_dict(data);
        EXPECT_FALSE(task.to_dict().contains("scheduled_at")) << absent.dump();
        EXPECT_EQ(task.to_dict().size(), 8u);
        EXPECT_FALSE(task.to_publish_task(library).scheduled_at.has_value());
    }

    Json scheduled = plain;
    scheduled["scheduled_at"] = "2026-12-20T18:00:00+08:00";
    const fs::path file = ws.root() / "platforms" / "douyin" / "tasks" / "douyin-1-2.json";
    write_platform_task(file, PlatformTask::from_dict(scheduled));
    PlatformTask loaded = load_platform_task(file);
    EXPECT_EQ(loaded.scheduled_at, "2026-12-20T18:00:00+08:00");
    // The eight usual keys plus scheduled_at.
    EXPECT_EQ(loaded.to_dict().size(), 9u);
    // The time is carried as text, with its offset unchanged, from the file to the job.
    EXPECT_EQ(loaded.to_publish_task(library).scheduled_at, "2026-12-20T18:00:00+08:00");
}
