// The queue's materials cache: every change of the folder is seen.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "publishing/material_library_cache.h"
#include "queue_fixture.h"

using namespace qc;
namespace fs = std::filesystem;

// Takes one cache through adding, editing, breaking and removing material files, calling current()
// after each change to see that it matches the folder.
TEST(MaterialLibraryCache, SeesEveryChangeOfTheFolder) {
    fixtures::QueueWorkspace ws;
    MaterialLibraryCache cache(ws.materials());
    EXPECT_TRUE(cache.current().titles.empty()) << "a missing folder is an empty library";

    ws.add_episode("1.1", "一");
    EXPECT_EQ(cache.current().titles.at("1.1"), "一");

    // Same size, only the modification time tells the edit apart.
    fs::path file = ws.materials() / "1.1.json";
    auto stamp = fs::last_write_time(file);
    ws.add_episode("1.1", "二");
    // Set explicitly, because two quick writes could otherwise get the same time stamp.
    fs::last_write_time(file, stamp + std::chrono::seconds(2));
    EXPECT_EQ(cache.current().titles.at("1.1"), "二");

    ws.add_episode("1.2", "三");
    EXPECT_EQ(cache.current().titles.size(), 2u);

    fixtures::write_bytes(ws.materials() / "1.3.json", R"({"title": "t", "description": "d", "tags": []})");
    // The failure is not kept: once the bad file is gone, the same cache serves the two good
    // entries again.
    EXPECT_THROW(cache.current(), ValidationError);
    fs::remove(ws.materials() / "1.3.json");
    EXPECT_EQ(cache.current().titles.size(), 2u);

    fs::remove_all(ws.materials());
    EXPECT_TRUE(cache.current().titles.empty());
}
