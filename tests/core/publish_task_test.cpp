// Building tasks from JSON objects and writing them back.
#include <gtest/gtest.h>

#include <regex>

#include "core/errors.h"
#include "core/publish_result.h"
#include "core/publish_task.h"

using namespace qc;

namespace {

// Gives the text of a ValidationError, or "(accepted)" when a task was built. Another exception
// type, such as TypeError, passes through and fails the calling test.
std::string validation_message(const Json& data) {
    try {
        PublishTask::from_dict(data);
    } catch (const ValidationError& error) {
        return error.what();
    }
    return "(accepted)";
}

}  // namespace

TEST(PublishTaskFromDict, AppliesDefaults) {
    // Only the id is known to the task here, so each field checked below comes from a default.
    PublishTask task = PublishTask::from_dict(Json{{"task_id", "a.b"}, {"priority", 5}});
    EXPECT_EQ(task.platform, PublishPlatform::BILIBILI);
    EXPECT_EQ(task.status, TaskStatus::PENDING);
    EXPECT_EQ(task.publish_mode, PublishMode::MANUAL_CONFIRM);
    EXPECT_FALSE(task.cover_path.has_value());
    // The generated time is in UTC, to the second, with the offset written as "+00:00" and not as
    // "Z".
    EXPECT_TRUE(std::regex_match(task.created_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00)")));
    Json back = task.to_dict();
    // Without an account or a schedule the record has thirteen keys; those two are added only when
    // they have a value.
    EXPECT_EQ(back.size(), 13u);
    EXPECT_FALSE(back.contains("priority")) << "unknown keys are dropped";
    // An unset cover is written as null and not left out, unlike the account.
    EXPECT_TRUE(back["cover_path"].is_null());
}

TEST(PublishTaskFromDict, RefusesInvalidEnumerationsWithExactMessages) {
    // Names are matched by exact case. The message quotes a text value but shows a number bare, so
    // a status of 3 is told apart from "3".
    const std::pair<Json, std::string> cases[] = {
        {{{"platform", "Bilibili"}}, "'Bilibili' is not a valid PublishPlatform"},
        {{{"publish_mode", "auto"}}, "'auto' is not a valid PublishMode"},
        {{{"status", "done"}}, "'done' is not a valid TaskStatus"},
        {{{"status", 3}}, "3 is not a valid TaskStatus"},
    };
    for (const auto& [data, message] : cases) EXPECT_EQ(validation_message(data), message) << data.dump();
}

TEST(PublishTaskFromDict, SplitsTagStringsAtAsciiCommasOnly) {
    // A string is cut at ASCII commas, each piece is trimmed (the ideographic space too) and empty
    // pieces are dropped, so "a, b,,c " gives three tags. A list is taken as it is: " a " keeps
    // its blanks, an empty entry stays, and the number 1 becomes the text "1".
    const std::pair<Json, std::vector<std::string>> cases[] = {
        {"a, b,,c ", {"a", "b", "c"}},
        {"a，b", {"a，b"}},
        {"\u3000x\u3000,y", {"x", "y"}},
        {Json::array({" a ", ""}), {" a ", ""}},
        {Json::array({1, "b"}), {"1", "b"}},
    };
    for (const auto& [tags, expected] : cases)
        EXPECT_EQ(PublishTask::from_dict(Json{{"tags", tags}}).tags, expected) << tags.dump();
}

TEST(PublishTaskFromDict, KeepsGivenTimestampsAndRenewsEmptyOnes) {
    // A given timestamp is not checked for its form; any non-empty text is kept. Empty text and
    // null both count as not given and are replaced by a new time.
    PublishTask task = PublishTask::from_dict(Json{{"created_at", "yesterday"}, {"updated_at", ""}});
    EXPECT_EQ(task.created_at, "yesterday");
    EXPECT_NE(task.updated_at, "");
    // 25 is the length of a generated time such as 2026-03-14T01:15:02+00:00.
    EXPECT_EQ(PublishTask::from_dict(Json{{"created_at", nullptr}}).created_at.size(), 25u);
}

TEST(PublishTaskFromDict, RefusesUnsafeTaskIds) {
    // Separators and the colon are refused anywhere in an id, even at its end, and so are the two
    // special folder names. The message must contain the id.
    for (const char* id : {"../x", "a\\b", "c:d", ".", "..", "x/"})
        EXPECT_NE(validation_message(Json{{"task_id", id}}).find(id), std::string::npos) << id;
    // Dots alone are no reason to refuse: three of them name no special folder. An empty id is
    // accepted too.
    for (const char* id : {"", "a.b", "...", "视频-1"})
        EXPECT_EQ(validation_message(Json{{"task_id", id}}), "(accepted)") << id;
}

TEST(PublishTaskFromDict, RefusesNonObjects) {
    // A value that is not an object is a TypeError, kept apart from the ValidationError for a bad
    // field inside an object.
    EXPECT_THROW(PublishTask::from_dict(Json::array()), TypeError);
    EXPECT_THROW(PublishTask::from_dict(Json(5)), TypeError);
}

TEST(PublishResult, WritesTenKeysWithNulls) {
    // Only the four constructor arguments are set, so the other six keys show what an untouched
    // result writes.
    PublishResult result("t", PublishPlatform::WECHAT_CHANNELS, TaskStatus::FAILED, "m");
    Json data = result.to_dict();
    EXPECT_EQ(data.size(), 10u);
    EXPECT_EQ(data["platform"], "wechat_channels");
    EXPECT_TRUE(data["result_url"].is_null());
    EXPECT_TRUE(data["error"].is_null());
    // Evidence without entries is an empty list, not null, so a reader can loop over it without a
    // check.
    EXPECT_EQ(data["evidence_paths"], Json::array());
}

// A task of the default account is stored exactly as before accounts
// existed; a named account's task carries "account" and reads back the same.
TEST(PublishTaskAccount, RecordRoundTripWithAndWithoutAccount) {
    // Both timestamps are fixed, because generated ones would change the stored bytes from run to
    // run.
    const Json base = {{"task_id", "t1"},          {"platform", "douyin"},
                       {"video_path", "/v/1.1.mp4"}, {"title", "标题"},
                       {"tags", Json::array({"a", "b"})}, {"created_at", "2026-03-14T01:15:02+00:00"},
                       {"updated_at", "2026-03-14T01:15:02+00:00"}};
    // This text is the reference for the empty account below as well.
    const std::string default_record = stored_json_text(PublishTask::from_dict(base).to_dict());
    EXPECT_EQ(default_record,
              native_line_ends("{\n  \"category\": \"\",\n  \"cover_path\": null,\n  \"created_at\": \"2026-03-14T01:15:02+00:00\",\n"
              "  \"description\": \"\",\n  \"platform\": \"douyin\",\n  \"publish_mode\": \"manual_confirm\",\n"
              "  \"status\": \"pending\",\n  \"subcategory\": \"\",\n  \"tags\": [\n    \"a\",\n    \"b\"\n  ],\n"
              "  \"task_id\": \"t1\",\n  \"title\": \"标题\",\n  \"updated_at\": \"2026-03-14T01:15:02+00:00\",\n"
              "  \"video_path\": \"/v/1.1.mp4\"\n}\n"));
    Json empty_account = base;
    empty_account["account"] = "";
    EXPECT_EQ(stored_json_text(PublishTask::from_dict(empty_account).to_dict()), default_record)
        << "an empty account is the default account and is not written";

    Json named = base;
    named["account"] = "剪辑号";
    PublishTask task = PublishTask::from_dict(named);
    EXPECT_EQ(task.account, "剪辑号");
    Json written = task.to_dict();
    EXPECT_EQ(written["account"], "剪辑号");
    // The record goes through its stored text, not just the Json object, so writing and parsing
    // the non-ASCII name are covered too.
    PublishTask again = PublishTask::from_dict(parse_json_text(stored_json_text(written), "record"));
    EXPECT_EQ(again.account, "剪辑号");
    // Comparing the whole text also catches a change in a field other than the account.
    EXPECT_EQ(stored_json_text(again.to_dict()), stored_json_text(written));

    Json bad = base;
    // The account is checked while the task is built, so a name with a separator never gets into a
    // task.
    bad["account"] = "a/b";
    EXPECT_THROW(PublishTask::from_dict(bad), ValidationError);
}
