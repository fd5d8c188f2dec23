/*
 * Checks the move from the legacy layout, three JSON maps keyed by id, to one file per episode.
 * The tests write the three maps, run the migration, and then look at the returned ids and at what
 * is left on disk. Ids are checked roughly before the first write, the records are then validated
 * and written one by one in numeric order, and the legacy files are deleted last and only on
 * request. A failure therefore leaves the old data in place.
 */
#include <gtest/gtest.h>

#include "materials/legacy_migration.h"
#include "materials/material_library.h"
#include "test_support.h"

namespace qm = qc::materials;
namespace fs = std::filesystem;
using materials_test::expect_refusal;
using materials_test::read_text;
using materials_test::ScratchFolder;
using materials_test::write_text;
using Ids = std::vector<std::string>;

namespace {

// The arguments are raw JSON text, so a test can leave an id out of one map or give its tags as a
// string or a list.
void write_legacy(const fs::path& folder, const std::string& titles, const std::string& descriptions,
                  const std::string& tags) {
    write_text(folder / "titles.json", titles);
    write_text(folder / "desc.json", descriptions);
    write_text(folder / "tags.json", tags);
}

// True only when all three files remain, so losing even one of them after a failed migration is
// noticed.
bool has_legacy_files(const fs::path& folder) {
    return fs::exists(folder / "titles.json") && fs::exists(folder / "desc.json") && fs::exists(folder / "tags.json");
}

}  // namespace

TEST(LegacyMigration, WritesEpisodesInVideoIdOrder) {
    ScratchFolder scratch;
    // The titles decide which ids are migrated: 5.5 has only a description and gets no file. Both
    // forms of tags are used, and 1.10 is listed first to show that the result is sorted by
    // number.
    write_legacy(scratch.path(), R"({"1.10": "十", "1.2": "二"})", R"({"1.10": "d", "1.2": "d", "5.5": "orphan"})",
                 R"({"1.10": ["a", "b", "c", "d", "e"], "1.2": "#a #b #c #d #e"})");
    EXPECT_EQ(qm::migrate_legacy_format(scratch.path()), (Ids{"1.2", "1.10"}));
    EXPECT_TRUE(has_legacy_files(scratch.path()));
    EXPECT_FALSE(fs::exists(scratch.path() / "5.5.json"));
    EXPECT_NE(read_text(scratch.path() / "1.10.json").find("\"title\": \"十\""), std::string::npos);
    auto library = qm::MaterialLibrary::load(scratch.path());
    EXPECT_NO_THROW(library.validate());
    EXPECT_EQ(library.to_summary()["count"], 2);
}

TEST(LegacyMigration, DeletesLegacyFilesOnlyWhenAsked) {
    ScratchFolder scratch;
    write_legacy(scratch.path(), R"({"1.1": "t"})", R"({"1.1": "d"})", R"({"1.1": "a b c d e"})");
    EXPECT_EQ(qm::migrate_legacy_format(scratch.path(), true), (Ids{"1.1"}));
    EXPECT_FALSE(fs::exists(scratch.path() / "titles.json"));
    EXPECT_FALSE(fs::exists(scratch.path() / "desc.json"));
    EXPECT_FALSE(fs::exists(scratch.path() / "tags.json"));
    EXPECT_TRUE(fs::exists(scratch.path() / "1.1.json"));
}

// A complete set of files with no titles is a successful migration of nothing, so the files are
// still deleted.
TEST(LegacyMigration, EmptyTitlesWithDeleteRemovesTheFiles) {
    ScratchFolder scratch;
    write_legacy(scratch.path(), "{}", "{}", "{}");
    EXPECT_TRUE(qm::migrate_legacy_format(scratch.path(), true).empty());
    EXPECT_FALSE(fs::exists(scratch.path() / "titles.json"));
}

TEST(LegacyMigration, WithoutAllThreeFilesNothingHappens) {
    ScratchFolder scratch;
    write_text(scratch.path() / "titles.json", R"({"1.1": "t"})");
    write_text(scratch.path() / "desc.json", R"({"1.1": "d"})");
    // Deletion is requested, yet with tags.json missing the layout does not count as legacy and
    // the two existing files are left alone. A folder that does not exist gives an empty result
    // rather than an error.
    EXPECT_TRUE(qm::migrate_legacy_format(scratch.path(), true).empty());
    EXPECT_TRUE(fs::exists(scratch.path() / "titles.json"));
    EXPECT_FALSE(fs::exists(scratch.path() / "1.1.json"));
    EXPECT_TRUE(qm::migrate_legacy_format(scratch.path() / "absent").empty());
}

// "../x" has no season.episode form at all, so it is caught by the check over the ids before
// writing. Otherwise 1.1.json would already exist.
TEST(LegacyMigration, MalformedIdStopsBeforeAnyWrite) {
    ScratchFolder scratch;
    write_legacy(scratch.path(), R"({"1.1": "t", "../x": "t"})", R"({"1.1": "d"})", R"({"1.1": "a b c d e"})");
    expect_refusal([&] { qm::migrate_legacy_format(scratch.path(), true); },
                   "video id must use <season>.<episode>: ../x");
    EXPECT_FALSE(fs::exists(scratch.path() / "1.1.json"));
    EXPECT_TRUE(has_legacy_files(scratch.path()));
}

TEST(LegacyMigration, InvalidRecordStopsAfterEarlierWrites) {
    ScratchFolder scratch;
    // The order is 1.1, 1.2, 01.3. 1.2 has no description and stops the run, so 01.3 is never
    // reached and the message names 1.2. The file for 1.1 stays, and the legacy files survive
    // because deletion comes after the last write.
    write_legacy(scratch.path(), R"({"1.1": "t", "1.2": "t", "01.3": "t"})", R"({"1.1": "d", "01.3": "d"})",
                 R"({"1.1": "a b c d e", "1.2": "a b c d e", "01.3": "a b c d e"})");
    expect_refusal([&] { qm::migrate_legacy_format(scratch.path(), true); }, "简介 is required: 1.2");
    EXPECT_TRUE(fs::exists(scratch.path() / "1.1.json"));
    EXPECT_FALSE(fs::exists(scratch.path() / "1.2.json"));
    EXPECT_TRUE(has_legacy_files(scratch.path()));
}

// "01.3" passes the early check and sorts as 1.3, after 1.1, so 1.1.json is written before the
// refusal. In string order 01.3 would come first and nothing would be written.
TEST(LegacyMigration, LeadingZeroIdIsRefusedWhenItsTurnComes) {
    ScratchFolder scratch;
    write_legacy(scratch.path(), R"({"1.1": "t", "01.3": "t"})", R"({"1.1": "d", "01.3": "d"})",
                 R"({"1.1": "a b c d e", "01.3": "a b c d e"})");
    expect_refusal([&] { qm::migrate_legacy_format(scratch.path()); }, "video id must use <season>.<episode>: 01.3");
    EXPECT_TRUE(fs::exists(scratch.path() / "1.1.json"));
}
