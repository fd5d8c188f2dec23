/*
 * Feeds pasted Chinese season text to the parser and the importer and checks the ids, labels and
 * files that result. labels and block assemble the text, and the parser turns it into episode
 * records without touching the disk. The import tests pass the same kind of text with a scratch
 * folder and then look at both the returned outcomes and the JSON files left there. Parsing is
 * lenient about missing labels and repeated markers, while the import refuses an episode with a
 * bad id or the wrong number of tags.
 */
#include <gtest/gtest.h>

#include "materials/season_import.h"
#include "test_support.h"

namespace qm = qc::materials;
using materials_test::expect_refusal;
using materials_test::read_text;
using materials_test::ScratchFolder;
using Tags = std::vector<std::string>;

namespace {

// Five tags are given because the import refuses any other number. The description is derived from
// the title, so "二" gives "二的简介" and a test can tell which block a record came from.
std::string labels(const std::string& title) {
    return "标题：" + title + "\n简介：" + title + "的简介\n话题：#a #b #c #d #e\n\n";
}

std::string block(const std::string& marker, const std::string& title) { return marker + "\n" + labels(title); }

// The season comes from "第二季" in the heading. The "1-10 集" after it must not count as an episode,
// and the three markers differ in blanks and a leading zero yet must give 2.1, 2.2 and 2.3.
const std::string kSeasonText = "番茄种植 第二季 1-10 集\n\n" + block("第 1 集", "一") + block("第2集", "二") + block("第03集", "三");

}  // namespace

TEST(SeasonImport, ParsesHeadingMarkersAndLabels) {
    auto episodes = qm::parse_season_episodes(kSeasonText);
    ASSERT_EQ(episodes.size(), 3u);
    EXPECT_EQ(episodes[0].video_id, "2.1");
    EXPECT_EQ(episodes[1].video_id, "2.2");
    EXPECT_EQ(episodes[2].video_id, "2.3");
    EXPECT_EQ(episodes[1].title, "二");
    EXPECT_EQ(episodes[1].description, "二的简介");
    EXPECT_EQ(episodes[1].tags, (Tags{"a", "b", "c", "d", "e"}));
}

// Without a heading the text names no season, so the caller has to supply one. A supplied season
// also beats the heading: kSeasonText says season 2, but passing 5 gives 5.1.
TEST(SeasonImport, GivenSeasonWinsAndMissingSeasonIsRefused) {
    const std::string text = block("第 1 集", "一") + block("第2集", "二");
    expect_refusal([&] { qm::parse_season_episodes(text); }, "无法自动识别季数，请用 --season 参数指定");
    auto episodes = qm::parse_season_episodes(text, 2);
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(episodes[0].video_id, "2.1");
    EXPECT_EQ(episodes[1].video_id, "2.2");
    EXPECT_EQ(qm::parse_season_episodes(kSeasonText, 5)[0].video_id, "5.1");
}

// Each line has a different oddity: a byte order mark, full-width digits, ideographic blanks
// around the marker and the colon, an ASCII colon, and U+2028 as the only break between
// description and tags. In "# 实验" the blank after the hash must not split off an empty tag, or
// there would be more than five.
TEST(SeasonImport, UnicodeTextFromChatApps) {
    const std::string text =
        "\uFEFF第３季\r\n"
        "第\u3000１\u3000集\r\n"
        "标题\u3000：\u3000番茄\u3000\r\n"
        "简介:说明\u2028"
        "话题：#番茄\u3000#种植\u3000# 实验 #基地 #vlog\r\n";
    auto episodes = qm::parse_season_episodes(text);
    ASSERT_EQ(episodes.size(), 1u);
    EXPECT_EQ(episodes[0].video_id, "3.1");
    EXPECT_EQ(episodes[0].title, "番茄");
    EXPECT_EQ(episodes[0].description, "说明");
    EXPECT_EQ(episodes[0].tags, (Tags{"番茄", "种植", "实验", "基地", "vlog"}));
}

// The three vectors run in parallel, one entry per episode. The test compares only the length of
// video_ids with the result and then indexes all three, so a shorter titles or descriptions would
// be read past its end.
struct SeasonTextCase {
    const char* name;
    std::string text;
    std::vector<std::string> video_ids;
    std::vector<std::string> titles;
    std::vector<std::string> descriptions;
};

// Every well-formed way of writing a season: each text must give exactly these
// episodes, all with their five tags.
const std::vector<SeasonTextCase>& season_text_cases() {
    // Leading zeros are dropped but trailing ones kept, so "第010集" is episode 10 and gives 1.10.
    // Markers may be wrapped in heading signs, brackets or asterisks, or be followed by text such
    // as "：收获", which does not become the title.
    static const std::vector<SeasonTextCase> cases = {
        {"markers with and without blanks", "第一季\n" + block("第 1 集", "一") + block("第2集", "二") + block("第  3  集", "三"),
         {"1.1", "1.2", "1.3"}, {"一", "二", "三"}, {"一的简介", "二的简介", "三的简介"}},
        {"leading zeros", "第一季\n" + block("第01集", "一") + block("第010集", "十"), {"1.1", "1.10"}, {"一", "十"},
         {"一的简介", "十的简介"}},
        {"heading lines", "# 番茄种植 第二季（1-10 集）\n\n" + block("## 第1集", "一") + block("【第2集】", "二") +
                              block("**第3集**", "三") + block("  \u3000第4集：收获", "四"),
         {"2.1", "2.2", "2.3", "2.4"}, {"一", "二", "三", "四"}, {"一的简介", "二的简介", "三的简介", "四的简介"}},
        {"a description that mentions another episode",
         "第一季\n第3集\n标题：三\n简介：接上回第5集的内容，继续浇水\n话题：#a #b #c #d #e\n" + block("第4集", "四"),
         {"1.3", "1.4"}, {"三", "四"}, {"接上回第5集的内容，继续浇水", "四的简介"}},
        {"a title that mentions episodes", "第一季\n第1集\n标题：第1集到第 2 集的回顾\n简介：d\n话题：a b c d e\n", {"1.1"},
         {"第1集到第 2 集的回顾"}, {"d"}},
        {"Windows and Unicode line breaks", "第一季\r\n第1集\r\n标题：一\r\n简介：d\r\n话题：a b c d e\r\n第2集\u2028标题：二\u2028"
                                              "简介：d\u2028话题：a b c d e",
         {"1.1", "1.2"}, {"一", "二"}, {"d", "d"}},
    };
    return cases;
}

TEST(SeasonImport, MarkersCountOnlyAtTheStartOfALine) {
    for (const SeasonTextCase& c : season_text_cases()) {
        SCOPED_TRACE(c.name);
        auto episodes = qm::parse_season_episodes(c.text);
        // A failed ASSERT leaves the whole test, so the cases after it do not run, and the loop
        // below never indexes past video_ids.
        ASSERT_EQ(episodes.size(), c.video_ids.size());
        for (size_t i = 0; i < episodes.size(); ++i) {
            EXPECT_EQ(episodes[i].video_id, c.video_ids[i]);
            EXPECT_EQ(episodes[i].title, c.titles[i]);
            EXPECT_EQ(episodes[i].description, c.descriptions[i]);
            EXPECT_EQ(episodes[i].tags.size(), 5u);
        }
    }
}

// If "第5集" inside the description were taken for a marker, episode 3 would lose its tags and the
// import would refuse it. The test therefore looks for the full sentence in 1.3.json and for the
// absence of 1.5.json.
TEST(SeasonImport, EpisodeWhoseDescriptionMentionsAnotherEpisodeImportsWhole) {
    ScratchFolder scratch;
    const std::string text =
        "第一季\n" + block("第2集", "二") + "第3集\n标题：三\n简介：接上回第5集的内容，继续浇水\n话题：#a #b #c #d #e\n";
    auto outcomes = qm::import_season_episodes(scratch.path(), text);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1]["video_id"], "1.3");
    EXPECT_NE(read_text(scratch.path() / "1.3.json").find("接上回第5集的内容，继续浇水"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "1.5.json"));
}

// The first marker is followed directly by another one, so its record has an empty title instead
// of being dropped or merged. Both records get the id 1.1, as the parser does not remove
// duplicates.
TEST(SeasonImport, RepeatedMarkersGiveTwoRecordsAndMissingLabelsAreEmpty) {
    auto episodes = qm::parse_season_episodes("第1集\n第1集\n标题：x\n", 1);
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(episodes[0].title, "");
    EXPECT_EQ(episodes[1].video_id, "1.1");
    EXPECT_EQ(episodes[1].title, "x");
    // A season without any episode marker is an empty result, not a refusal.
    EXPECT_TRUE(qm::parse_season_episodes("第一季 没有集", std::nullopt).empty());
}

TEST(SeasonImport, WritesEpisodesAndSkipsExistingOnes) {
    ScratchFolder scratch;
    const auto folder = scratch.path() / "materials";
    // The materials folder does not exist yet, so this import has to create it. It also plants
    // 2.2.json with the title "旧", which the next import must leave alone.
    auto first = qm::import_season_episodes(folder, block("第2集", "旧"), 2);
    ASSERT_EQ(first.size(), 1u);
    const std::string before = read_text(folder / "2.2.json");

    auto outcomes = qm::import_season_episodes(folder, kSeasonText);
    ASSERT_EQ(outcomes.size(), 3u);
    // Comparing dumped text checks the order of the keys as well as their values. A created
    // episode reports its title, a skipped one a message in its place.
    EXPECT_EQ(outcomes[0].dump(), qc::OrderedJson({{"video_id", "2.1"},
                                                   {"path", (folder / "2.1.json").string()},
                                                   {"created", true},
                                                   {"title", "一"}})
                                      .dump());
    EXPECT_EQ(outcomes[1].dump(), qc::OrderedJson({{"video_id", "2.2"},
                                                   {"path", (folder / "2.2.json").string()},
                                                   {"created", false},
                                                   {"message", "已存在，跳过（用 --overwrite 覆盖）"}})
                                      .dump());
    EXPECT_EQ(read_text(folder / "2.2.json"), before);

    // std::nullopt leaves the season to the heading; the last argument turns on overwriting, so
    // 2.2.json now changes.
    auto overwritten = qm::import_season_episodes(folder, kSeasonText, std::nullopt, true);
    EXPECT_EQ(overwritten[1]["created"], true);
    EXPECT_NE(read_text(folder / "2.2.json"), before);
}

// Episodes are checked and written one at a time. Episode 2 has no tag line and is refused with 0
// tags, by which time 1.1.json is already on disk and is not rolled back; episode 3 is never
// reached.
TEST(SeasonImport, FirstInvalidEpisodeStopsAndEarlierFilesStay) {
    ScratchFolder scratch;
    const std::string text = block("第1集", "一") + "第2集\n标题：二\n简介：d\n" + block("第3集", "三");
    expect_refusal([&] { qm::import_season_episodes(scratch.path(), text, 1); },
                   "话题 must contain exactly 5 tags: 1.2 (got 0)");
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "1.1.json"));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "1.2.json"));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "1.3.json"));
}

// A given season of 0 still counts as given. Otherwise this text, which has no heading, would
// bring the message about the missing season instead of the one about the id.
TEST(SeasonImport, SeasonZeroIsRefusedByTheIdCheck) {
    ScratchFolder scratch;
    expect_refusal([&] { qm::import_season_episodes(scratch.path(), block("第1集", "一"), 0); },
                   "video id must use <season>.<episode>: 0.1");
}
