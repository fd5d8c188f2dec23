/*
 * Checks how a material folder is loaded into three maps (titles, descriptions and tags, keyed by
 * id) and how that library is queried, summarised and validated. Loading prefers episode files,
 * falls back to the three legacy files when there are none, and otherwise gives an empty library.
 * Loading does not check the content; validate() is a separate call. Two orders matter: the
 * summary sorts ids by number, while validation visits them by code point, which decides the error
 * reported first.
 */
#include <gtest/gtest.h>

#include "materials/episode.h"
#include "materials/json_maps.h"
#include "materials/material_library.h"
#include "test_support.h"

namespace qm = qc::materials;
using materials_test::episode_json;
using materials_test::expect_error;
using materials_test::expect_refusal;
using materials_test::ScratchFolder;
using materials_test::write_text;

namespace {

void write_legacy(const std::filesystem::path& folder, const std::string& titles, const std::string& descriptions,
                  const std::string& tags) {
    write_text(folder / "titles.json", titles);
    write_text(folder / "desc.json", descriptions);
    write_text(folder / "tags.json", tags);
}

// Returns the ids in the order the summary lists them, so comparisons with it test the sorting as
// well as the content.
std::vector<std::string> summary_keys(const qm::MaterialLibrary& library) {
    return library.to_summary()["keys"].get<std::vector<std::string>>();
}

}  // namespace

TEST(MaterialLibrary, LoadsEpisodeFilesInVideoIdOrder) {
    ScratchFolder scratch;
    for (const char* id : {"1.10", "1.2", "2.1"}) write_text(scratch.path() / (std::string(id) + ".json"), episode_json(id));
    // None of these texts is JSON, so opening one of the files would make the load fail. They are
    // passed over by name alone: a leading zero, an upper-case extension, and a temporary suffix.
    write_text(scratch.path() / "01.3.json", "not read");
    write_text(scratch.path() / "1.4.JSON", "not read");
    write_text(scratch.path() / "1.5.json.tmp", "not read");
    // The name is a valid episode file name, but a folder must be skipped too.
    std::filesystem::create_directories(scratch.path() / "1.6.json");
    auto library = qm::MaterialLibrary::load(scratch.path());
    EXPECT_EQ(summary_keys(library), (std::vector<std::string>{"1.2", "1.10", "2.1"}));
    EXPECT_EQ(library.to_summary()["count"], 3);
    EXPECT_EQ(library.to_summary().begin().key(), "count");
    EXPECT_NO_THROW(library.validate());
}

// The file name 1.2 wins over the "3.4" stored inside, so a copied or renamed file is found under
// its new name and the inner id is unknown to the library.
TEST(MaterialLibrary, IdComesFromTheFileName) {
    ScratchFolder scratch;
    write_text(scratch.path() / "1.2.json", episode_json("3.4", "第二集"));
    auto library = qm::MaterialLibrary::load(scratch.path());
    auto item = library.get("1.2");
    EXPECT_EQ(item["video_id"], "1.2");
    EXPECT_EQ(item["title"], "第二集");
    EXPECT_EQ(item["tags"].size(), 5u);
    expect_error<qc::KeyNotFoundError>([&] { library.get("3.4"); }, "material key not found: 3.4");
}

// The library is empty, so neither id exists. The malformed one is still reported as a format
// error, which keeps a mistyped id apart from a missing episode.
TEST(MaterialLibrary, GetChecksTheIdFormatBeforeTheKey) {
    qm::MaterialLibrary library;
    expect_refusal([&] { library.get("1.02"); }, "video id must use <season>.<episode>: 1.02");
    expect_error<qc::KeyNotFoundError>([&] { library.get("1.1"); }, "material key not found: 1.1");
}

// One episode file is enough to hide the legacy layout; the two are not merged, so 9.9 is absent.
TEST(MaterialLibrary, EpisodeFilesHideTheLegacyLayout) {
    ScratchFolder scratch;
    write_legacy(scratch.path(), R"({"9.9": "t"})", R"({"9.9": "d"})", R"({"9.9": "a b c d e"})");
    write_text(scratch.path() / "1.1.json", episode_json("1.1"));
    EXPECT_EQ(summary_keys(qm::MaterialLibrary::load(scratch.path())), (std::vector<std::string>{"1.1"}));
}

TEST(MaterialLibrary, ReadsTheLegacyLayoutWhenAllThreeFilesExist) {
    ScratchFolder scratch;
    write_legacy(scratch.path(), R"({"1.10": "十", "1.2": "二"})", R"({"1.10": "d", "1.2": "d"})",
                 R"({"1.10": "#a #b #c #d #e", "1.2": ["a", "b", "c", "d", "e"]})");
    // String and list tags must load to the same vector, with the # marks removed.
    auto library = qm::MaterialLibrary::load(scratch.path());
    EXPECT_EQ(summary_keys(library), (std::vector<std::string>{"1.2", "1.10"}));
    EXPECT_EQ(library.tags.at("1.10"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_NO_THROW(library.validate());
}

TEST(MaterialLibrary, IncompleteLegacyLayoutOrMissingFolderIsEmpty) {
    ScratchFolder scratch;
    write_text(scratch.path() / "titles.json", R"({"1.1": "t"})");
    write_text(scratch.path() / "desc.json", R"({"1.1": "d"})");
    // Two of the three legacy files are ignored rather than read in part. An empty library is a
    // valid one, and so is that of a missing folder.
    EXPECT_TRUE(qm::MaterialLibrary::load(scratch.path()).titles.empty());
    auto missing = qm::MaterialLibrary::load(scratch.path() / "absent");
    EXPECT_EQ(missing.to_summary().dump(), R"({"count":0,"keys":[]})");
    EXPECT_NO_THROW(missing.validate());
}

// The same file is bad in three ways: valid JSON that is not an object, a byte that is not UTF-8,
// and text cut off in the middle. The load throws in each case instead of skipping the file.
TEST(MaterialLibrary, UnreadableFilesStopTheLoad) {
    ScratchFolder scratch;
    const auto array_file = scratch.path() / "1.1.json";
    write_text(array_file, "[1, 2]");
    expect_refusal([&] { qm::MaterialLibrary::load(scratch.path()); },
                   "expected object: " + array_file.string());
    write_text(array_file, "{\"title\": \"\xff\"}");
    EXPECT_THROW(qm::MaterialLibrary::load(scratch.path()), qc::ValidationError);
    write_text(array_file, "{\"title\": ");
    EXPECT_THROW(qm::MaterialLibrary::load(scratch.path()), qc::ValidationError);
}

TEST(MaterialLibrary, ByteOrderMarkedEpisodeFileIsRead) {
    ScratchFolder scratch;
    // These three bytes are the UTF-8 byte-order mark, which has to be dropped before the JSON is
    // parsed.
    write_text(scratch.path() / "1.1.json", "\xEF\xBB\xBF" + episode_json("1.1"));
    EXPECT_EQ(qm::MaterialLibrary::load(scratch.path()).titles.at("1.1"), "标题");
}

TEST(MaterialLibrary, ValidationMessagesInCodePointOrder) {
    struct Case {
        const char* name;
        qm::MaterialLibrary library;
        const char* message;
    };
    using Tags = std::vector<std::string>;
    const Tags five = {"a", "b", "c", "d", "e"};
    // The braces fill titles, descriptions and tags in that order. In the last case both titles
    // are blank, and "1.10" is reported because '1' sorts before '2' in the third character,
    // although 1.2 is the earlier episode.
    const Case cases[] = {
        {"keys differ", {{{"1.1", "t"}}, {}, {{"1.1", five}}}, "titles, descriptions, and tags must contain the same keys"},
        {"bad id", {{{"01.1", "t"}}, {{"01.1", "d"}}, {{"01.1", five}}}, "video id must use <season>.<episode>: 01.1"},
        {"blank title", {{{"1.1", "\u3000"}}, {{"1.1", "d"}}, {{"1.1", five}}}, "title is required: 1.1"},
        {"blank description", {{{"1.1", "t"}}, {{"1.1", " "}}, {{"1.1", five}}}, "description is required: 1.1"},
        {"four tags", {{{"1.1", "t"}}, {{"1.1", "d"}}, {{"1.1", Tags{"a", "b", "c", "d"}}}}, "exactly 5 tags are required: 1.1"},
        {"blank tag", {{{"1.1", "t"}}, {{"1.1", "d"}}, {{"1.1", Tags{"a", "b", "c", "d", "\u3000"}}}}, "tags must not be empty: 1.1"},
        {"1.10 before 1.2",
         {{{"1.2", ""}, {"1.10", ""}}, {{"1.2", "d"}, {"1.10", "d"}}, {{"1.2", five}, {"1.10", five}}},
         "title is required: 1.10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refusal([&] { c.library.validate(); }, c.message);
    }
    // With no titles validation passes at once, before the keys are compared, so the blank
    // description of 1.1 is not reported.
    qm::MaterialLibrary no_titles{{}, {{"1.1", ""}}, {}};
    EXPECT_NO_THROW(no_titles.validate());
}

// Both files load although each is invalid: 1.2 has a blank title and 1.10 has four tags. The
// error names 1.10, so validation does not follow the numeric order of the summary.
TEST(MaterialLibrary, ValidationCatchesEpisodeFilesVisitedFirstByCodePoint) {
    ScratchFolder scratch;
    write_text(scratch.path() / "1.2.json", R"({"title": "", "description": "d", "tags": "a b c d e"})");
    write_text(scratch.path() / "1.10.json", R"({"title": "t", "description": "d", "tags": "a b c d"})");
    auto library = qm::MaterialLibrary::load(scratch.path());
    expect_refusal([&] { library.validate(); }, "exactly 5 tags are required: 1.10");
}

TEST(MaterialLibrary, StringAndTagMapsRequireObjects) {
    ScratchFolder scratch;
    const auto file = scratch.path() / "titles.json";
    // A number as a value is turned into its text, so 5 becomes "5". The tag map is stricter and
    // refuses a number.
    write_text(file, R"({"1.1": 5, "1.2": "t"})");
    EXPECT_EQ(qm::load_string_map(file), (std::map<std::string, std::string>{{"1.1", "5"}, {"1.2", "t"}}));
    write_text(file, R"("text")");
    expect_refusal([&] { qm::load_string_map(file); }, "expected object: " + file.string());
    write_text(file, R"({"1.1": 3})");
    expect_refusal([&] { qm::load_tags_map(file); }, "tags must be a list or string");
    // A missing file and a path that cannot be read as a file raise different error types, so
    // callers can tell them apart.
    EXPECT_THROW(qm::load_string_map(scratch.path() / "absent.json"), qc::NotFoundError);
    std::filesystem::create_directories(scratch.path() / "folder.json");
    EXPECT_THROW(qm::load_string_map(scratch.path() / "folder.json"), qc::FileSystemError);
}

// An unvalidated legacy library may hold ids of no season.episode form; its
// summary still lists every id, those after the ordered ones.
TEST(MaterialLibrary, SummaryListsMalformedIdsLast) {
    // "01.5" is malformed for validation but still has two numbers, so it sorts as 1.5, before
    // 1.10. "abc" has none and goes last. The summary is built here from titles alone, with the
    // other maps empty.
    qm::MaterialLibrary library{{{"abc", "t"}, {"2.1", "t"}, {"1.10", "t"}, {"01.5", "t"}}, {}, {}};
    EXPECT_EQ(summary_keys(library), (std::vector<std::string>{"01.5", "1.10", "2.1", "abc"}));
}
