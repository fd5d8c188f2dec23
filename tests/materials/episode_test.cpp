/*
 * Checks the record of a single episode: its validation, its conversion to and from JSON, and its
 * file. Most tests start from valid_episode() and change one thing, so a refusal can be traced to
 * that change. Writing validates the record first and creates the folder only afterwards, while
 * reading from JSON fills in defaults and leaves validation to the caller.
 */
#include <gtest/gtest.h>

#include "core/json_files.h"
#include "materials/episode.h"
#include "test_support.h"

namespace qm = qc::materials;
using materials_test::expect_refusal;
using materials_test::ScratchFolder;

namespace {

qm::EpisodeData valid_episode(const std::string& id = "1.2") {
    return {id, "番茄种植", "第一集简介", {"番茄", "种植", "实验", "基地", "vlog"}};
}

}  // namespace

// The nested folder does not exist beforehand, so the write has to create both levels.
TEST(Episode, FileKeepsRecordOrderIndentAndNonAscii) {
    ScratchFolder scratch;
    const auto folder = scratch.path() / "nested" / "materials";
    auto path = qm::write_episode_file(folder, valid_episode());
    EXPECT_EQ(path, folder / "1.2.json");
    // The whole text is compared, which pins the field order, the two-space indent, the unescaped
    // Chinese text and the final newline. The expected text goes through native_line_ends because
    // line breaks in the file follow the system.
    EXPECT_EQ(materials_test::read_text(path), qc::native_line_ends(
              "{\n"
              "  \"video_id\": \"1.2\",\n"
              "  \"title\": \"番茄种植\",\n"
              "  \"description\": \"第一集简介\",\n"
              "  \"tags\": [\n"
              "    \"番茄\",\n"
              "    \"种植\",\n"
              "    \"实验\",\n"
              "    \"基地\",\n"
              "    \"vlog\"\n"
              "  ]\n"
              "}\n"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file was left: " << entry.path();
}

// A second write with the same id goes to the same path and must succeed although the file is
// already there.
TEST(Episode, WriteReplacesAnExistingFile) {
    ScratchFolder scratch;
    qm::write_episode_file(scratch.path(), valid_episode());
    auto changed = valid_episode();
    changed.title = "新标题";
    auto path = qm::write_episode_file(scratch.path(), changed);
    EXPECT_NE(materials_test::read_text(path).find("新标题"), std::string::npos);
}

TEST(Episode, ValidationOrderAndMessages) {
    struct Case {
        const char* name;
        qm::EpisodeData episode;
        const char* message;
    };
    // The first three records are also wrong in later fields, so their messages prove the order of
    // the checks: id, title, description, tags. "01.2" fails for its leading zero. Blank covers an
    // ideographic space and line breaks, not just an empty string.
    const Case cases[] = {
        {"bad id", {"01.2", "", "", {}}, "video id must use <season>.<episode>: 01.2"},
        {"blank title", {"1.2", "\u3000 ", "", {}}, "标题 is required: 1.2"},
        {"blank description", {"1.2", "t", "\r\n", {}}, "简介 is required: 1.2"},
        {"four tags", {"1.2", "t", "d", {"a", "b", "c", "d"}}, "话题 must contain exactly 5 tags: 1.2 (got 4)"},
        {"six tags", {"1.2", "t", "d", {"a", "b", "c", "d", "e", "f"}}, "话题 must contain exactly 5 tags: 1.2 (got 6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refusal([&] { c.episode.validate(); }, c.message);
    }
    EXPECT_NO_THROW(valid_episode().validate());
}

TEST(Episode, InvalidRecordWritesNothing) {
    ScratchFolder scratch;
    auto episode = valid_episode();
    episode.tags.pop_back();
    const auto folder = scratch.path() / "materials";
    expect_refusal([&] { qm::write_episode_file(folder, episode); }, "话题 must contain exactly 5 tags: 1.2 (got 4)");
    // The missing folder shows that validation came before any change to the disk.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(Episode, FromDictDefaultsAndNormalizesTags) {
    // Unknown keys such as "extra" are ignored and missing ones become empty. Two tags are
    // accepted here because from_dict does not apply the rule of five; validate() does.
    auto episode = qm::EpisodeData::from_dict(qc::Json::parse(R"({"title": "T", "tags": "#a # b", "extra": 1})"));
    EXPECT_EQ(episode.video_id, "");
    EXPECT_EQ(episode.title, "T");
    EXPECT_EQ(episode.description, "");
    EXPECT_EQ(episode.tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(qm::EpisodeData::from_dict(qc::Json::object()).tags.empty());
    // A missing "tags" key is an empty list, but a value of the wrong type is refused.
    expect_refusal([] { qm::EpisodeData::from_dict(qc::Json::parse(R"({"tags": 5})")); }, "tags must be a list or string");
}

TEST(Episode, ToDictRoundTrips) {
    // "3.10" must stay a string throughout; read as a number it would turn into 3.1, which is
    // another episode.
    auto episode = valid_episode("3.10");
    auto back = qm::EpisodeData::from_dict(qc::Json(episode.to_dict()));
    EXPECT_EQ(back.video_id, "3.10");
    EXPECT_EQ(back.tags, episode.tags);
    // Keys in alphabetical order would start with "description", so this shows that the record
    // order is kept.
    EXPECT_EQ(episode.to_dict().begin().key(), "video_id");
}
