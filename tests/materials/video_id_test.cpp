/*
 * Checks the rules for ids of the form season.episode, for the episode file names built from them,
 * and for their sort order. The published patterns are run beside the functions on the same
 * tables, so the two cannot drift apart unnoticed. Validation is strict, while the sort key
 * accepts looser spellings of the same number.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "materials/video_id.h"
#include "test_support.h"

namespace qm = qc::materials;
using materials_test::expect_refusal;

namespace {

struct IdCase {
    const char* text;
    bool valid;
};

// Both parts must be positive ASCII numbers without leading zeros. "1.2\n" is listed because a
// plain end-of-line anchor in a regular expression would accept a trailing newline.
const IdCase kIdCases[] = {
    {"1.1", true},     {"1.2", true},    {"3.10", true},   {"12.345", true}, {"01.2", false},
    {"1.02", false},   {"0.1", false},   {"1.0", false},   {"1", false},     {"1.", false},
    {".1", false},     {"1.2.3", false}, {"1..2", false},  {"a.b", false},   {"1.2\n", false},
    {" 1.2", false},   {"1.2 ", false},  {"１.２", false}, {"-1.2", false},  {"", false},
    {"1/2", false},    {"../1.2", false},
};

}  // namespace

TEST(VideoId, ValidationFollowsThePattern) {
    // The anchored form makes the pattern match the whole text, not just a part of it such as the
    // "1.2" in "1.2.3".
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(qm::VIDEO_ID_PATTERN)));
    for (const IdCase& c : kIdCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qm::is_video_id(c.text), c.valid);
        EXPECT_EQ(pattern.match(QString::fromUtf8(c.text)).hasMatch(), c.valid);
        if (c.valid)
            EXPECT_NO_THROW(qm::validate_video_id(c.text));
        else
            expect_refusal([&] { qm::validate_video_id(c.text); },
                           std::string("video id must use <season>.<episode>: ") + c.text);
    }
}

TEST(VideoId, EpisodeFileNamesFollowThePattern) {
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(qm::EPISODE_FILE_PATTERN)));
    // An empty id means that the name is not an episode file. Otherwise the pattern's first
    // capture group must equal the id.
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.json", "1.2"}, {"10.11.json", "10.11"}, {"01.2.json", ""}, {"1.2.JSON", ""},
        {"1.2.json.tmp", ""}, {"titles.json", ""},     {".json", ""},     {"1.2json", ""},
    };
    for (const auto& [name, id] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(qm::episode_file_id(name), id);
        auto match = pattern.match(QString::fromUtf8(name));
        EXPECT_EQ(match.hasMatch() ? match.captured(1).toStdString() : std::string(), id);
    }
}

// Sorted as text, "1.10" would come before "1.2" and "10.1" before "2.1".
TEST(VideoId, SortKeyOrdersNumerically) {
    std::vector<std::string> ids = {"2.1", "1.10", "10.1", "1.2", "9.99", "1.9"};
    std::sort(ids.begin(), ids.end(),
              [](const auto& a, const auto& b) { return qm::video_id_sort_key(a) < qm::video_id_sort_key(b); });
    EXPECT_EQ(ids, (std::vector<std::string>{"1.2", "1.9", "1.10", "2.1", "9.99", "10.1"}));
    // These episode numbers are near 10 to the 20th, too large for a 64-bit integer, and as plain
    // text the second would sort first.
    EXPECT_LT(qm::video_id_sort_key("1.99999999999999999999"), qm::video_id_sort_key("1.100000000000000000000"));
}

// Leading zeros and full-width digits give the same key as the plain form, though is_video_id
// refuses them. A lone "0" keeps its digit and does not become empty.
TEST(VideoId, SortKeyReadsLooseNumbersAndRefusesOtherForms) {
    EXPECT_EQ(qm::video_id_sort_key("01.2"), qm::video_id_sort_key("1.2"));
    EXPECT_EQ(qm::video_id_sort_key("１.２"), qm::video_id_sort_key("1.2"));
    EXPECT_EQ(qm::video_id_sort_key("0.1").season, "0");
    for (const char* bad : {"1.2.3", "a.1", "1", "1.", " 1.2", "1.-2", ""})
        expect_refusal([&] { qm::video_id_sort_key(bad); }, std::string("video id must use <season>.<episode>: ") + bad);
}

TEST(VideoId, EpisodeFilePathJoinsIdAndExtension) {
    EXPECT_EQ(qm::episode_file_path("materials", "1.2"), std::filesystem::path("materials") / "1.2.json");
}
