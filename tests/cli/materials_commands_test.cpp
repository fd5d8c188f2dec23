// init, validate-json and the materials commands, run through the real executable.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "core/asset_path.h"

using qc::testing::CliOutcome;
using qc::testing::CliWorkspace;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Checks the commands that set up a workspace and that read, update, import and convert episode
// texts, by their exit codes, their output and the files they leave. Each test writes its own
// input, runs commands through run() or ok(), and looks at the folder again. ok() expects exit
// code 0 and returns the parsed payload, while many refusals are compared as whole text with
// error_payload(). Several tests run commands one after another on the same files, so later
// expectations depend on what earlier steps wrote.
const char* const FIVE_TAGS = "#甲 #乙 #丙 #丁 #戊";

// Builds one episode in the layout the import reads. For 2 and "发芽" it gives the lines 第2集, 标题：发芽,
// 简介：发芽的简介 and the tags. The final newline matters when episodes are joined, because the next
// marker must begin its own line.
std::string episode_text(int number, const std::string& title, const std::string& tags = FIVE_TAGS) {
    return "第" + std::to_string(number) + "集\n标题：" + title + "\n简介：" + title + "的简介\n话题：" + tags + "\n";
}

// Gives the exact bytes of a refusal. Json sorts its keys, so the order is code, error, status
// however they are listed here, and the output ends with a newline.
std::string error_payload(int code, const std::string& message) {
    return Json{{"code", code}, {"error", message}, {"status", "error"}}.dump(2) + "\n";
}

class MaterialsCommands : public ::testing::Test {
protected:
    CliOutcome run(std::vector<std::string> args) { return ws_.run(args); }
    std::string materials() const { return ws_.path("materials").string(); }

    // The JSON payload of a run that is expected to succeed.
    Json ok(const std::vector<std::string>& args) {
        CliOutcome out = ws_.run(args);
        // This check does not stop the helper. If the output is not JSON either, the parse below
        // throws, which also fails the test.
        EXPECT_EQ(out.exit_code, 0) << out.out << out.err;
        return Json::parse(out.out);
    }

    // The defaults give a valid episode with the tags t0 to t4. Tests spoil it with a blank
    // description or a tag count of 4. The file holds no id of its own, so its name has to supply
    // it.
    void write_episode(const std::string& id, const std::string& description = "简介", int tag_count = 5) {
        Json tags = Json::array();
        for (int i = 0; i < tag_count; ++i) tags.push_back("t" + std::to_string(i));
        ws_.write("materials/" + id + ".json",
                  Json{{"title", "标题"}, {"description", description}, {"tags", tags}}.dump());
    }

    CliWorkspace ws_;
};

TEST_F(MaterialsCommands, InitPrintsTheTenPathsAndResetsTheConfig) {
    CliOutcome first = run({"init"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // The text output has a fixed order, so the expected lines come from a vector of pairs and not
    // from a sorted map: the root first, then nine folders.
    std::string expected = "root: " + ws_.root().string() + "\n";
    for (const auto& [name, folder] : std::vector<std::pair<std::string, std::string>>{
             {"config", "config"}, {"tasks", "tasks"}, {"results", "results"}, {"logs", "logs"},
             {"evidence", "evidence"}, {"browser_profile", "browser-profile"}, {"handoff", "handoff"},
             {"handoff_incoming", "handoff/incoming"}, {"handoff_outgoing", "handoff/outgoing"}})
        expected += name + ": " + ws_.path(folder).string() + "\n";
    EXPECT_EQ(first.out, expected);
    for (const char* folder : {"tasks", "results", "logs", "evidence", "browser-profile", "handoff/incoming",
                               "handoff/outgoing"})
        EXPECT_TRUE(fs::is_directory(ws_.path(folder))) << folder;
    std::string defaults = ws_.read("config/config.json");

    // Puts a changed setting in place to show that a second init does not keep it: the file must
    // return to the same bytes as the first init wrote.
    ws_.write("config/config.json", "{\"default_video_dir\": \"E:\\\\mine\"}\n");
    Json again = ok({"init", "--json"});
    EXPECT_EQ(again["status"], "ok");
    EXPECT_EQ(again["config_path"], ws_.path("config/config.json").string());
    EXPECT_EQ(again["paths"]["handoff_outgoing"], ws_.path("handoff/outgoing").string());
    EXPECT_EQ(ws_.read("config/config.json"), defaults);
    EXPECT_EQ(Json::parse(defaults)["default_video_dir"], "D:\\videos");
}

// What killed commands left is cleared by init once stale (held locks are
// covered by the core tests, with a live holder).
TEST_F(MaterialsCommands, InitRemovesStaleTemporariesAndFreeOldLockFiles) {
    ASSERT_EQ(run({"init"}).exit_code, 0);
    // The clock is the one file times use, so the value can be set directly. 61 minutes must count
    // as stale, while the files written just before the second init must count as young.
    const auto hour_and_more = fs::file_time_type::clock::now() - std::chrono::minutes(61);
    for (const char* leftover : {"tasks/t1.json.tmp", "results/t1.result.json.zzzzzza1b2c3.tmp", "tasks/t1.json.lock"}) {
        ws_.write(leftover, "");
        // The time is set after the write, because writing would make the file young again.
        fs::last_write_time(ws_.path(leftover), hour_and_more);
    }
    ws_.write("tasks/t2.json.zzzzzza1b2c3.tmp", "");  // young, its writer unknown: kept
    ws_.write("tasks/t2.json.lock", "");              // young: kept

    ASSERT_EQ(run({"init"}).exit_code, 0);
    EXPECT_FALSE(fs::exists(ws_.path("tasks/t1.json.tmp")));
    EXPECT_FALSE(fs::exists(ws_.path("results/t1.result.json.zzzzzza1b2c3.tmp")));
    EXPECT_FALSE(fs::exists(ws_.path("tasks/t1.json.lock")));
    EXPECT_TRUE(fs::exists(ws_.path("tasks/t2.json.zzzzzza1b2c3.tmp")));
    EXPECT_TRUE(fs::exists(ws_.path("tasks/t2.json.lock")));
}

// A description that mentions another episode is part of its episode: the
// whole text imports, one file per marker line.
TEST_F(MaterialsCommands, ImportKeepsAMentionOfAnotherEpisodeInItsDescription) {
    // The first line gives season 1, so the episodes become 1.2 and 1.3. The mention of 第5集 stands
    // in the middle of a description line.
    ws_.write("season.txt", "第一季\n" + episode_text(2, "发芽") +
                                "第3集\n标题：浇水\n简介：接上回第5集的内容，继续浇水\n话题：" + FIVE_TAGS + "\n");
    Json payload = ok({"import-materials", "--materials-dir", materials(), "--text-file", ws_.path("season.txt").string()});
    // Had the mention been taken for a marker, there would be a third episode, and the description
    // of 1.3 would be cut short.
    ASSERT_EQ(payload["total"], 2) << payload.dump();
    EXPECT_EQ(Json::parse(ws_.read("materials/1.3.json"))["description"], "接上回第5集的内容，继续浇水");
    EXPECT_FALSE(fs::exists(ws_.path("materials/1.5.json")));
}

TEST_F(MaterialsCommands, ValidateJsonChecksWithoutStoring) {
    ws_.write("video.mp4", "v");
    // The input has no status. The payload must show "pending", so the command returns the task as
    // completed by the reader and not just the text it was given.
    Json task = {{"task_id", "j-1"}, {"platform", "xiaohongshu"}, {"title", "标题"},
                 {"video_path", ws_.path("video.mp4").string()}};
    ws_.write("task.json", task.dump());
    Json payload = ok({"validate-json", ws_.path("task.json").string()});
    EXPECT_EQ(payload["status"], "ok");
    EXPECT_EQ(payload["task"]["platform"], "xiaohongshu");
    EXPECT_EQ(payload["task"]["status"], "pending");
    EXPECT_FALSE(fs::exists(ws_.path("tasks/j-1.json")));

    // Only the path changes from here on, so the different results come from the path check alone.
    task["video_path"] = "D:\\videos\\1.1.mp4";
    ws_.write("task.json", task.dump());
    EXPECT_EQ(run({"validate-json", ws_.path("task.json").string()}).exit_code, 2);
    // On Windows the drive-letter path is a local one, and it does not exist.
    EXPECT_EQ(run({"validate-json", ws_.path("task.json").string(), "--windows-paths-ok"}).exit_code,
              qc::is_windows() ? 2 : 0);

    // This path has the local form but no file behind it, and the error must name it in full.
    task["video_path"] = ws_.path("gone.mp4").string();
    ws_.write("task.json", task.dump());
    CliOutcome missing_video = run({"validate-json", ws_.path("task.json").string()});
    EXPECT_EQ(missing_video.exit_code, 2);
    EXPECT_EQ(missing_video.out, error_payload(2, "local file does not exist: " + ws_.path("gone.mp4").string()));
}

TEST_F(MaterialsCommands, InputFilesMissingOrBrokenGiveTheirExitCodes) {
    ws_.write("broken.json", "{\"title\": ");
    // The first byte, 0xb5, can only continue a UTF-8 character and not begin one, so the text is
    // invalid from its start.
    ws_.write("latin1.txt", "\xb5\xda\x31\xbc\xaf");
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const std::string missing = ws_.path("missing.txt").string();
    // A missing file gives 4, and a file that is there but cannot be understood gives 2. The last
    // row has both a missing file and a bad season and expects 2, so the season must be checked
    // before the file is opened.
    const std::vector<Case> cases = {
        {{"validate-json", missing}, 4},
        {{"validate-content", missing}, 4},
        {{"update-materials", "--materials-dir", materials(), "--message-file", missing}, 4},
        {{"import-materials", "--materials-dir", materials(), "--text-file", missing}, 4},
        {{"validate-json", ws_.path("broken.json").string()}, 2},
        {{"validate-content", ws_.path("broken.json").string()}, 2},
        {{"update-materials", "--materials-dir", materials(), "--message-file", ws_.path("latin1.txt").string()}, 2},
        {{"import-materials", "--materials-dir", materials(), "--text-file", ws_.path("latin1.txt").string()}, 2},
        {{"import-materials", "--materials-dir", materials(), "--text-file", missing, "--season", "two"}, 2},
    };
    for (const auto& c : cases) {
        CliOutcome out = run(c.args);
        EXPECT_EQ(out.exit_code, c.code) << c.args[0] << " " << c.args.back() << "\n" << out.out << out.err;
        // The error type is looked for only where the file is missing. The other rows are told
        // apart by their exit code alone.
        if (c.code == 4) {
            EXPECT_NE(out.out.find("\"error\": \"NotFoundError: "), std::string::npos) << out.out;
        }
    }
    // Several rows name this folder as their target, and a refused command must not even create
    // it.
    EXPECT_FALSE(fs::exists(ws_.path("materials")));
}

TEST_F(MaterialsCommands, ValidateContentReportsTheSeriesOrItsFirstFault) {
    // The tags go in as one text with # marks and must come back as a list of five without them.
    Json episode = {{"episode", 1}, {"title", "t"}, {"description", "d"}, {"tags", "#a #b #c #d #e"}};
    Json series = {{"series_id", "s1"}, {"series_name", "番茄"}, {"episodes", {episode}}};
    ws_.write("series.json", series.dump());
    Json payload = ok({"validate-content", ws_.path("series.json").string()});
    EXPECT_EQ(payload["series"]["episode_count"], 1);
    EXPECT_EQ(payload["series"]["content_type"], "video_metadata_series");
    EXPECT_EQ(payload["series"]["episodes"][0]["tags"], Json({"a", "b", "c", "d", "e"}));

    // The same episode a second time repeats the number 1, which must refuse the whole series even
    // though each entry is valid by itself.
    series["episodes"].push_back(episode);
    ws_.write("series.json", series.dump());
    CliOutcome duplicate = run({"validate-content", ws_.path("series.json").string()});
    EXPECT_EQ(duplicate.exit_code, 2);
    EXPECT_EQ(duplicate.out, error_payload(2, "duplicate episode: 1"));
}

TEST_F(MaterialsCommands, ValidateMaterialsOfAnEmptyFolder) {
    // Nothing has created the folder at this point. A missing folder counts as an empty one and is
    // no error.
    CliOutcome out = run({"validate-materials", materials()});
    ASSERT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.out, "{\n  \"materials\": {\n    \"count\": 0,\n    \"keys\": []\n  },\n  \"status\": \"ok\"\n}\n");

    // Asking for one episode is stricter than listing: a key that is not there gives 4, even
    // though the folder itself passes.
    CliOutcome missing_key = run({"validate-materials", materials(), "--video-id", "1.1", "--json"});
    EXPECT_EQ(missing_key.exit_code, 4);
    EXPECT_EQ(missing_key.out, error_payload(4, "KeyNotFoundError: material key not found: 1.1"));
}

TEST_F(MaterialsCommands, ValidateMaterialsListsKeysAndOneItem) {
    // The ids are chosen for their order. As text, 1.10 would come before 1.2, but the keys must
    // be sorted by number: 1.2, 1.10, 2.1.
    for (const char* id : {"1.10", "1.2", "2.1"}) write_episode(id);
    Json payload = ok({"validate-materials", materials(), "--video-id", "1.10"});
    EXPECT_EQ(payload["materials"], (Json{{"count", 3}, {"keys", {"1.2", "1.10", "2.1"}}}));
    EXPECT_EQ(payload["item"], (Json{{"video_id", "1.10"}, {"title", "标题"}, {"description", "简介"},
                                     {"tags", {"t0", "t1", "t2", "t3", "t4"}}}));
    // An empty --video-id asks for no item.
    EXPECT_FALSE(ok({"validate-materials", materials(), "--video-id", ""}).contains("item"));

    // A description of one space counts as missing, and one such file makes the check of the whole
    // folder fail.
    write_episode("1.3", " ");
    CliOutcome invalid = run({"validate-materials", materials()});
    EXPECT_EQ(invalid.exit_code, 2);
    EXPECT_EQ(invalid.out, error_payload(2, "description is required: 1.3"));
}

TEST_F(MaterialsCommands, UpdateWritesTheEpisodeEvenWhenAnotherIsInvalid) {
    // The message mixes forms a person might type. 第二季 and 十二 must become 2.12, and the second
    // colon must stay in the description. The tags are split at spaces: "# 种植" and "##基地" lose
    // their marks, and "a,b" stays one tag, which makes five.
    ws_.write("update.txt", "【内容更新】\r\n平台：B站\r\n季数：第二季\r\n集数：十二\r\n标题：新标题\r\n"
                            "简介：第一部分：第二部分\r\n话题：#番茄 # 种植 #实验 ##基地 a,b\r\n");
    Json payload = ok({"update-materials", "--materials-dir", materials(), "--message-file",
                       ws_.path("update.txt").string()});
    EXPECT_EQ(payload["message"], "已更新");
    EXPECT_EQ(payload["video_id"], "2.12");
    EXPECT_EQ(payload["materials"], (Json{{"count", 1}, {"keys", {"2.12"}}}));
    // The whole file is compared, so the order of its fields, the indentation, the unescaped
    // Chinese text and the final newline are all fixed.
    EXPECT_EQ(ws_.read("materials/2.12.json"),
              "{\n  \"video_id\": \"2.12\",\n  \"title\": \"新标题\",\n  \"description\": \"第一部分：第二部分\",\n"
              "  \"tags\": [\n    \"番茄\",\n    \"种植\",\n    \"实验\",\n    \"基地\",\n    \"a,b\"\n  ]\n}\n");

    // Episode 1.1 has only four tags. The update for 1.3 is valid and is written first. The check
    // of the folder then fails on 1.1, so the command ends with 2 although the new file stays.
    write_episode("1.1", "简介", 4);
    // Plain colons, digits and tags without # are accepted as well.
    ws_.write("update.txt", "平台:抖音\n季数:1\n集数:3\n标题:t\n简介:d\n话题:a b c d e\n");
    CliOutcome refused = run({"update-materials", "--materials-dir", materials(), "--message-file",
                              ws_.path("update.txt").string()});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, error_payload(2, "exactly 5 tags are required: 1.1"));
    EXPECT_TRUE(fs::exists(ws_.path("materials/1.3.json")));

    // Both absent fields must be named in one message. Episode 1.1 is still invalid here, yet the
    // error is about the fields, so they are checked before the folder.
    ws_.write("update.txt", "季数:1\n集数:3\n标题:t\n简介:d\n");
    EXPECT_EQ(run({"update-materials", "--materials-dir", materials(), "--message-file",
                   ws_.path("update.txt").string()})
                  .out,
              error_payload(2, "missing content update fields: 平台, 话题"));
}

TEST_F(MaterialsCommands, ImportSkipsExistingEpisodesUnlessOverwriting) {
    // The text starts with a UTF-8 byte order mark and a heading that gives the season and a range
    // of episodes. The mark must not hide the season, and the range must not count as an episode:
    // the total stays 3.
    ws_.write("season.txt", "\xEF\xBB\xBF第二季 1-3集\r\n" + episode_text(1, "一") + episode_text(2, "二") +
                                episode_text(3, "三"));
    // This file has another title than the text's second episode, so keeping it and replacing it
    // can be told apart.
    write_episode("2.2");
    std::string kept = ws_.read("materials/2.2.json");
    const std::vector<std::string> import = {"import-materials", "--materials-dir", materials(), "--text-file",
                                             ws_.path("season.txt").string()};

    Json payload = ok(import);
    EXPECT_EQ(payload["total"], 3);
    EXPECT_EQ(payload["created"], 2);
    EXPECT_EQ(payload["skipped"], 1);
    // The entry is compared as a whole, so a skipped episode carries exactly these four fields.
    EXPECT_EQ(payload["episodes"][1], (Json{{"video_id", "2.2"},
                                            {"path", ws_.path("materials/2.2.json").string()},
                                            {"created", false},
                                            {"message", "已存在，跳过（用 --overwrite 覆盖）"}}));
    EXPECT_EQ(payload["episodes"][2]["title"], "三");
    EXPECT_EQ(ws_.read("materials/2.2.json"), kept);

    // Overwritten files count as created, so the same text now gives 3 where the first import gave
    // 2. The season given here equals the one in the heading.
    std::vector<std::string> overwrite = import;
    overwrite.insert(overwrite.end(), {"--overwrite", "--season", "2"});
    EXPECT_EQ(ok(overwrite)["created"], 3);
    EXPECT_EQ(Json::parse(ws_.read("materials/2.2.json"))["title"], "二");
}

TEST_F(MaterialsCommands, ImportStopsAtTheFirstInvalidEpisodeKeepingEarlierFiles) {
    // No line names a season, and the middle episode has four tags. The first fault stops the
    // first run, the second fault the next one.
    ws_.write("season.txt", episode_text(1, "一") + episode_text(2, "二", "#a #b #c #d") + episode_text(3, "三"));
    std::vector<std::string> args = {"import-materials", "--materials-dir", materials(), "--text-file",
                                     ws_.path("season.txt").string()};
    CliOutcome no_season = run(args);
    EXPECT_EQ(no_season.exit_code, 2);
    EXPECT_EQ(no_season.out, error_payload(2, "无法自动识别季数，请用 --season 参数指定"));

    // With the season supplied, the ids become 4.1 to 4.3 and the import gets as far as the tags
    // of 4.2.
    args.insert(args.end(), {"--season", "4"});
    CliOutcome stopped = run(args);
    EXPECT_EQ(stopped.exit_code, 2);
    EXPECT_EQ(stopped.out, error_payload(2, "话题 must contain exactly 5 tags: 4.2 (got 4)"));
    // Episodes are written one by one and not taken back: 4.1 stays, the faulty 4.2 is not
    // written, and 4.3 is not reached although it is valid.
    EXPECT_TRUE(fs::exists(ws_.path("materials/4.1.json")));
    EXPECT_FALSE(fs::exists(ws_.path("materials/4.2.json")));
    EXPECT_FALSE(fs::exists(ws_.path("materials/4.3.json")));
}

TEST_F(MaterialsCommands, MigrateMovesLegacyFilesToEpisodes) {
    // Having nothing to migrate is a success with its own message, so the command can be run again
    // without harm to a script that checks its exit code.
    CliOutcome nothing = run({"migrate-materials", "--materials-dir", materials()});
    EXPECT_EQ(nothing.exit_code, 0);
    EXPECT_EQ(nothing.out, "{\n  \"message\": \"未发现旧格式文件，无需迁移\",\n  \"status\": \"ok\"\n}\n");

    Json titles = Json::object(), descriptions = Json::object(), tags = Json::object();
    std::vector<std::string> ids;
    // Twelve episodes carry the numbers past 9, so the list of migrated ids must be in number
    // order. Sorted as text, 1.10 would follow 1.1.
    for (int episode = 1; episode <= 12; ++episode) {
        std::string id = "1." + std::to_string(episode);
        ids.push_back(id);
        titles[id] = "标题" + id;
        descriptions[id] = "简介";
        tags[id] = "#a #b #c #d #e";
    }
    // The old format keeps one file for each field, with the episode ids as keys. Migration has to
    // join the three entries of an id into one file.
    ws_.write("materials/titles.json", titles.dump());
    ws_.write("materials/desc.json", descriptions.dump());
    ws_.write("materials/tags.json", tags.dump());

    Json payload = ok({"migrate-materials", "--materials-dir", materials(), "--delete-legacy", "--json"});
    EXPECT_EQ(payload["message"], "已迁移 12 集到按集文件格式（旧文件已删除）");
    EXPECT_EQ(payload["migrated"], Json(ids));
    for (const char* legacy : {"titles.json", "desc.json", "tags.json"})
        EXPECT_FALSE(fs::exists(ws_.path(std::string("materials/") + legacy))) << legacy;
    EXPECT_EQ(Json::parse(ws_.read("materials/1.12.json"))["title"], "标题1.12");
    // The ordinary reader must accept what migration wrote, which also shows that each tag text
    // became five tags.
    EXPECT_EQ(ok({"validate-materials", materials()})["materials"]["count"], 12);
}

}  // namespace
