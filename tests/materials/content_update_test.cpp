/*
 * Checks how a labelled text message becomes an episode update and how that update is applied to a
 * material folder. One complete message serves as the base, and the helpers remove or replace
 * single fields to make the variants. Parsing is tested first, with its refusals, and then the
 * apply step, which writes an episode file and reports on the library as reloaded from the same
 * folder.
 */
#include <gtest/gtest.h>

#include "materials/content_update.h"
#include "materials/episode.h"
#include "test_support.h"

namespace qm = qc::materials;
using materials_test::expect_refusal;
using materials_test::ScratchFolder;

namespace {

// The values are awkward on purpose: the description holds a second full-width colon, "# c" has a
// space after its mark, and both numbers are Chinese numerals. 第三季 gives 3 and 十二 gives 12, hence
// the id "3.12".
const std::string kMessage =
    "【内容更新】\n平台：B站\n季数：第三季\n集数：十二\n标题：番茄\n简介：第一部分：第二部分\n话题：#a #b # c #d #e\n";

// rfind with position 0 matches only at the start of a line, so a label inside a value removes
// nothing. getline strips the line break and the loop adds it again, so kept lines end in a
// newline.
std::string without(const std::string& message, const std::string& label) {
    std::string out;
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(label, 0) != 0) out += line + "\n";
    return out;
}

// The new field goes to the end of the message, so these variants also depend on the parser
// accepting fields in any position.
std::string replaced(const std::string& message, const std::string& label, const std::string& value) {
    return without(message, label) + label + "：" + value + "\n";
}

}  // namespace

TEST(ContentUpdate, ParsesAllFields) {
    auto update = qm::parse_content_update(kMessage);
    EXPECT_EQ(update.platform, "B站");
    EXPECT_EQ(update.season, 3);
    EXPECT_EQ(update.episode, 12);
    EXPECT_EQ(update.video_id(), "3.12");
    EXPECT_EQ(update.title, "番茄");
    EXPECT_EQ(update.description, "第一部分：第二部分");
    EXPECT_EQ(update.tags, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(ContentUpdate, LeadingByteOrderMarkIsIgnored) {
    // Without the header line the mark stands directly before 平台; left in place, it would become
    // part of that label.
    EXPECT_EQ(qm::parse_content_update("\uFEFF" + without(kMessage, "【内容更新】")).platform, "B站");
}

TEST(ContentUpdate, CrLfAndFullWidthDigits) {
    std::string message = replaced(replaced(kMessage, "季数", "３"), "集数", "第1集");
    // After the insert the newline sits at at + 1, so the search resumes at at + 2. Resuming any
    // earlier would find the same newline again and never end.
    for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at + 2)) message.insert(at, "\r");
    EXPECT_EQ(qm::parse_content_update(message).video_id(), "3.1");
}

TEST(ContentUpdate, Refusals) {
    struct Case {
        const char* name;
        std::string message;
        std::string expected;
    };
    const Case cases[] = {
        {"missing labels in order", without(without(kMessage, "话题"), "平台"), "missing content update fields: 平台, 话题"},
        {"empty message", "", "missing content update fields: 平台, 季数, 集数, 标题, 简介, 话题"},
        {"bad season", replaced(kMessage, "季数", "百"), "cannot parse number: 百"},
        {"episode zero", replaced(kMessage, "集数", "0"), "video id must use <season>.<episode>: 3.0"},
        {"blank title", replaced(kMessage, "标题", ""), "标题 is required"},
        {"blank description", replaced(kMessage, "简介", "\u3000"), "简介 is required"},
        {"four tags", replaced(kMessage, "话题", "a b c d"), "话题 must contain exactly 5 tags"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refusal([&] { qm::parse_content_update(c.message); }, c.expected);
    }
}

TEST(ContentUpdate, ApplyWritesAndReportsTheLibrary) {
    ScratchFolder scratch;
    qm::write_episode_file(scratch.path(), {"3.2", "t", "d", {"a", "b", "c", "d", "e"}});
    auto outcome = qm::apply_content_update(scratch.path(), qm::parse_content_update(kMessage));
    // Comparing the dumped text pins the key order too. 3.2 comes before 3.12 because ids are
    // ordered by number; as strings they would be the other way round.
    EXPECT_EQ(outcome.dump(),
              R"({"video_id":"3.12","item":{"video_id":"3.12","title":"番茄","description":"第一部分：第二部分",)"
              R"("tags":["a","b","c","d","e"]},"materials":{"count":2,"keys":["3.2","3.12"]}})");
}

// The new file is written before the whole library is validated, so the old 1.1 makes the call
// fail while 3.12.json stays on disk.
TEST(ContentUpdate, ApplyKeepsTheFileWhenTheLibraryIsInvalid) {
    ScratchFolder scratch;
    materials_test::write_text(scratch.path() / "1.1.json", R"({"title": "t", "description": "", "tags": []})");
    expect_refusal([&] { qm::apply_content_update(scratch.path(), qm::parse_content_update(kMessage)); },
                   "description is required: 1.1");
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "3.12.json"));
}

// Once 3.12.json exists the folder counts as holding episode files, so the three legacy files are
// no longer read and 1.1 drops out of the report.
TEST(ContentUpdate, ApplyHidesLegacyEntries) {
    ScratchFolder scratch;
    materials_test::write_text(scratch.path() / "titles.json", R"({"1.1": "t"})");
    materials_test::write_text(scratch.path() / "desc.json", R"({"1.1": "d"})");
    materials_test::write_text(scratch.path() / "tags.json", R"({"1.1": "a b c d e"})");
    auto outcome = qm::apply_content_update(scratch.path(), qm::parse_content_update(kMessage));
    EXPECT_EQ(outcome["materials"]["keys"].dump(), R"(["3.12"])");
}
