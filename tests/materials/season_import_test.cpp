#include <gtest/gtest.h>

#include "materials/season_import.h"
#include "test_support.h"

namespace qm = qc::materials;
using materials_test::expect_refusal;
using materials_test::read_text;
using materials_test::ScratchFolder;
using Tags = std::vector<std::string>;

namespace {

std::string block(const std::string& marker, const std::string& title) {
    return marker + "\n标题：" + title + "\n简介：" + title + "的简介\n话题：#a #b #c #d #e\n\n";
}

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

TEST(SeasonImport, GivenSeasonWinsAndMissingSeasonIsRefused) {
    const std::string text = block("第 1 集", "一") + block("第2集", "二");
    expect_refusal([&] { qm::parse_season_episodes(text); }, "无法自动识别季数，请用 --season 参数指定");
    auto episodes = qm::parse_season_episodes(text, 2);
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(episodes[0].video_id, "2.1");
    EXPECT_EQ(episodes[1].video_id, "2.2");
    EXPECT_EQ(qm::parse_season_episodes(kSeasonText, 5)[0].video_id, "5.1");
}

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

TEST(SeasonImport, MarkerInsideADescriptionStartsANewBlock) {
    const std::string text = "第一季\n第1集\n标题：一\n简介：前情，见第5集的内容\n话题：a b c d e\n";
    auto episodes = qm::parse_season_episodes(text);
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(episodes[0].description, "前情，见");
    EXPECT_TRUE(episodes[0].tags.empty());
    EXPECT_EQ(episodes[1].video_id, "1.5");
    EXPECT_EQ(episodes[1].tags, (Tags{"a", "b", "c", "d", "e"}));
}

TEST(SeasonImport, RepeatedMarkersGiveTwoRecordsAndMissingLabelsAreEmpty) {
    auto episodes = qm::parse_season_episodes("第1集\n第1集\n标题：x\n", 1);
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(episodes[0].title, "");
    EXPECT_EQ(episodes[1].video_id, "1.1");
    EXPECT_EQ(episodes[1].title, "x");
    EXPECT_TRUE(qm::parse_season_episodes("第一季 没有集", std::nullopt).empty());
}

TEST(SeasonImport, WritesEpisodesAndSkipsExistingOnes) {
    ScratchFolder scratch;
    const auto folder = scratch.path() / "materials";
    auto first = qm::import_season_episodes(folder, block("第2集", "旧"), 2);
    ASSERT_EQ(first.size(), 1u);
    const std::string before = read_text(folder / "2.2.json");

    auto outcomes = qm::import_season_episodes(folder, kSeasonText);
    ASSERT_EQ(outcomes.size(), 3u);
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

    auto overwritten = qm::import_season_episodes(folder, kSeasonText, std::nullopt, true);
    EXPECT_EQ(overwritten[1]["created"], true);
    EXPECT_NE(read_text(folder / "2.2.json"), before);
}

TEST(SeasonImport, FirstInvalidEpisodeStopsAndEarlierFilesStay) {
    ScratchFolder scratch;
    const std::string text = block("第1集", "一") + "第2集\n标题：二\n简介：d\n" + block("第3集", "三");
    expect_refusal([&] { qm::import_season_episodes(scratch.path(), text, 1); },
                   "话题 must contain exactly 5 tags: 1.2 (got 0)");
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "1.1.json"));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "1.2.json"));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "1.3.json"));
}

TEST(SeasonImport, SeasonZeroIsRefusedByTheIdCheck) {
    ScratchFolder scratch;
    expect_refusal([&] { qm::import_season_episodes(scratch.path(), block("第1集", "一"), 0); },
                   "video id must use <season>.<episode>: 0.1");
}
