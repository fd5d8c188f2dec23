// Output forms and exit-code mapping of the command line.
#include <gtest/gtest.h>

#include <regex>

#include "cli/exit_codes.h"
#include "cli/handlers.h"
#include "cli/output.h"

using namespace qc;
using namespace qc::cli;

// Checks by direct calls, without a workspace or a process, how a payload becomes text, how a task
// status becomes an exit code, and how a default task id is formed. For text, an id with a status
// gives one line, a "paths" object gives one line for each path, and other payloads become
// indented JSON.
TEST(Humanize, FollowsTheFirstRuleThatApplies) {
    EXPECT_EQ(humanize(Json{{"task_id", "t"}, {"status", "pending"}}), "t pending:");
    EXPECT_EQ(humanize(Json{{"task_id", "t"}, {"status", "failed"}, {"message", " 失败 "}}), "t failed:  失败") << "only the ends of the whole line are trimmed";
    // The ordered type is needed here: a plain Json would sort "a" before "z" and hide whether the
    // order is kept.
    OrderedJson paths = {{"paths", {{"z", "/z"}, {"a", "/a"}}}};
    EXPECT_EQ(humanize(paths), "z: /z\na: /a") << "paths keep their record order";
    // Here the input is ordered too, but the JSON form must sort the keys at both levels and leave
    // "é" unescaped.
    EXPECT_EQ(humanize(OrderedJson{{"b", 1}, {"a", {{"d", 1}, {"c", "é"}}}}),
              "{\n  \"a\": {\n    \"c\": \"é\",\n    \"d\": 1\n  },\n  \"b\": 1\n}");
    EXPECT_EQ(humanize(Json{{"items", Json::array()}, {"m", Json::object()}}), "{\n  \"items\": [],\n  \"m\": {}\n}");
}

TEST(ExitForStatus, MapsEveryStatus) {
    const std::pair<TaskStatus, int> cases[] = {
        {TaskStatus::PENDING, 0},   {TaskStatus::RUNNING, 0}, {TaskStatus::WAITING_USER, 3}, {TaskStatus::PUBLISHED, 0},
        {TaskStatus::DRAFTED, 0},   {TaskStatus::FAILED, 4},  {TaskStatus::CANCELLED, 4},
    };
    for (auto [status, code] : cases) EXPECT_EQ(exit_for_status(status), code) << to_text(status);
}

// Only the shape can be compared, because the clock moves on: eight digits, a dash and six digits
// after the prefix. A platform that is not known gets "task".
TEST(DefaultTaskId, UsesThePlatformPrefixAndLocalTime) {
    const std::pair<const char*, const char*> cases[] = {
        {"bilibili", "bili"}, {"douyin", "douyin"}, {"kuaishou", "kuaishou"},
        {"xiaohongshu", "xhs"}, {"wechat_channels", "wechat"}, {"other", "task"},
    };
    for (auto [platform, prefix] : cases)
        EXPECT_TRUE(std::regex_match(default_task_id(platform), std::regex(std::string(prefix) + R"(-\d{8}-\d{6})")))
            << platform;
}
