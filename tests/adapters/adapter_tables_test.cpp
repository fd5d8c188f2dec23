// The adapters' tables as data: the built-in documents, the workspace's
// override files and how an adapter reads them.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "adapters/adapter_tables.h"
#include "adapters/bilibili_browser.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "publishing/adapter_registry.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using Kind = AdapterTables::Kind;

// A temporary default workspace (PUBLISHER_LOCAL_HOME) for one test.
class WorkspaceTablesTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so a test works in the redirected
    // workspace or not at all.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = fs::path(dir_.path().toStdString());
        const char* previous = std::getenv("PUBLISHER_LOCAL_HOME");
        // Copied into a string before the setenv below, because the pointer from getenv may no
        // longer be valid once the environment changes.
        if (previous) previous_home_ = previous;
        setenv("PUBLISHER_LOCAL_HOME", root_.c_str(), 1);
    }
    void TearDown() override {
        // A variable that was unset before is unset again rather than left as an empty text, so
        // later tests in the process see the environment as it was.
        if (previous_home_)
            setenv("PUBLISHER_LOCAL_HOME", previous_home_->c_str(), 1);
        else
            unsetenv("PUBLISHER_LOCAL_HOME");
    }

    // Writes the file an override is read from, for example config/adapters/bilibili.json under
    // the temporary root. A second call for the same platform truncates it, so earlier overrides
    // are gone, not merged. The returned path lets a test look for it in an error message.
    fs::path write_override(const std::string& bytes, PublishPlatform platform = PublishPlatform::BILIBILI) {
        fs::path file = root_ / "config" / "adapters" / (to_text(platform) + ".json");
        fs::create_directories(file.parent_path());
        // Binary mode keeps the bytes unchanged, including a byte order mark or invalid UTF-8. The
        // unnamed stream closes at the end of the statement, so the content is written before a
        // load reads it.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // Removes the directory when the fixture object is destroyed; GoogleTest makes a new object
    // for each test, so no override file carries over.
    QTemporaryDir dir_;
    fs::path root_;
    std::optional<std::string> previous_home_;
};

// ---- the built-in documents ----

TEST(BuiltInTablesTest, EveryPlatformDocumentIsValidAndComplete) {
    const auto platforms = AdapterTables::built_in_platforms();
    ASSERT_FALSE(platforms.empty());
    // Fatal, because the loop below measures the other platforms against this document.
    ASSERT_EQ(platforms.front(), PublishPlatform::BILIBILI) << "the base adapter's document is missing";
    const AdapterTables base = AdapterTables::built_in(PublishPlatform::BILIBILI);

    for (auto platform : platforms) {
        SCOPED_TRACE(to_text(platform));
        const AdapterTables tables = AdapterTables::built_in(platform);  // throws on a malformed document
        // Every table the base adapter reads, of the base's kind.
        for (const auto& name : base.names()) {
            // The comparison goes one way: a platform may add tables of its own but may not lack
            // one of the base's.
            ASSERT_TRUE(tables.has(name)) << "missing table " << name;
            EXPECT_EQ(tables.kind(name), base.kind(name)) << name;
        }
        for (const auto& name : tables.names()) {
            // The suffix is 10 characters long. The length test comes first because size() - 10
            // would wrap around for a shorter name; for "TITLE_SELECTORS", with 15 characters, the
            // comparison starts at index 5.
            if (name.size() > 10 && name.compare(name.size() - 10, 10, "_SELECTORS") == 0) {
                EXPECT_EQ(tables.kind(name), Kind::Strings) << name;
                for (const auto& selector : tables.strings(name)) EXPECT_FALSE(selector.empty()) << name;
            }
        }
        // The same lower bound that loading enforces on an override file, so the round trip below
        // depends on it.
        EXPECT_GE(tables.integer("PUBLISH_VERIFY_POLL_INTERVAL_SECONDS"), 1);
        EXPECT_FALSE(tables.strings("LOGIN_REQUIRED_COOKIES").empty());
        EXPECT_FALSE(tables.strings("LOGIN_COOKIE_DOMAINS").empty());
        EXPECT_FALSE(tables.strings("VIDEO_INPUT_SELECTORS").empty());
        // The document is a valid override of itself.
        QTemporaryDir workspace;
        // The workspace is passed explicitly, since this test does not use the fixture that
        // redirects the default one.
        fs::path file = AdapterTables::override_path(platform, workspace.path().toStdString());
        fs::create_directories(file.parent_path());
        std::ofstream(file) << tables.to_json().dump(2);
        const AdapterTables reloaded = AdapterTables::load(platform, workspace.path().toStdString());
        EXPECT_EQ(reloaded.to_json(), tables.to_json());
        // A table counts as overridden when the file names it, even if its value equals the
        // built-in one, so a full dump lists all names.
        EXPECT_EQ(reloaded.overridden(), tables.names());
        // A built browser adapter of the platform reads its values from it.
        std::unique_ptr<PublishAdapter> made;
        try {
            made = make_adapter(browser_adapter_name(platform));
        } catch (const ValidationError&) {
            continue;  // the platform's adapter is not built yet
        }
        // The cast gives null for an adapter that does not derive from the Bilibili one; the fatal
        // assertion then stops before the pointer is used.
        auto* adapter = dynamic_cast<BilibiliBrowserAdapter*>(made.get());
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->platform(), platform);
        EXPECT_EQ(adapter->TITLE_SELECTORS(), tables.strings("TITLE_SELECTORS"));
        EXPECT_EQ(adapter->PUBLISH_BUTTON_SELECTORS(), tables.strings("PUBLISH_BUTTON_SELECTORS"));
        EXPECT_EQ(adapter->PUBLISH_VERIFY_TIMEOUT_SECONDS(), tables.integer("PUBLISH_VERIFY_TIMEOUT_SECONDS"));
    }
}

TEST(BuiltInTablesTest, BilibiliDocumentHoldsTheBaseTables) {
    const AdapterTables tables = AdapterTables::built_in(PublishPlatform::BILIBILI);
    // A size of 0 still requires the table to exist, as a missing table is an error and not an
    // empty list. The 13 tag selectors return as the 13 attempts counted in the site test for a
    // form without a tag input.
    const std::pair<const char*, size_t> sizes[] = {
        {"VIDEO_INPUT_SELECTORS", 3},         {"TITLE_SELECTORS", 8},
        {"DESCRIPTION_SELECTORS", 11},        {"TAG_SELECTORS", 13},
        {"PUBLISH_BUTTON_SELECTORS", 12},     {"PUBLISH_SUCCESS_URL_KEYWORDS", 2},
        {"PUBLISH_SUCCESS_TEXT_KEYWORDS", 4}, {"PUBLISH_FAILURE_TEXT_KEYWORDS", 4},
        {"PUBLISH_FORM_DISAPPEAR_SELECTORS", 3}, {"PUBLISH_SUCCESS_APPEAR_SELECTORS", 0},
        {"LOGIN_COOKIE_DOMAINS", 4},          {"LOGIN_REQUIRED_COOKIES", 3},
    };
    for (const auto& [name, size] : sizes) EXPECT_EQ(tables.strings(name).size(), size) << name;
    EXPECT_EQ(tables.names().front(), "VIDEO_INPUT_SELECTORS");  // the document's order is kept
    EXPECT_EQ(tables.strings("PUBLISH_BUTTON_SELECTORS").front(), "text=立即投稿");
    EXPECT_EQ(tables.strings("TITLE_SELECTORS").back(), "div[contenteditable='true'][placeholder*='标题']");
    EXPECT_EQ(tables.text("AUTO_PUBLISH_ENV"), "PUBLISHER_BILIBILI_AUTO_PUBLISH");
    EXPECT_EQ(tables.text("UPLOAD_URL"), "");
    EXPECT_EQ(tables.integer("PUBLISH_VERIFY_TIMEOUT_SECONDS"), 30);
    EXPECT_EQ(tables.integer("PUBLISH_VERIFY_POLL_INTERVAL_SECONDS"), 3);
    EXPECT_EQ(tables.strings("LOGIN_REQUIRED_COOKIES"), (std::vector<std::string>{"SESSDATA", "bili_jct", "DedeUserID"}));
}

TEST(BuiltInTablesTest, ReadingATableAsAnotherKindOrAMissingTableIsAnError) {
    const AdapterTables tables = AdapterTables::built_in(PublishPlatform::BILIBILI);
    // The getters do not convert between lists and integers, in either direction. An integer may
    // be read as a number, though, which turns 30 into 30.0 below.
    EXPECT_THROW(tables.strings("PUBLISH_VERIFY_TIMEOUT_SECONDS"), Error);
    EXPECT_THROW(tables.integer("TITLE_SELECTORS"), Error);
    EXPECT_THROW(tables.text("NO_SUCH_TABLE"), Error);
    EXPECT_DOUBLE_EQ(tables.number("PUBLISH_VERIFY_TIMEOUT_SECONDS"), 30.0);  // a whole number is a number
}

// ---- overrides in the workspace ----

TEST_F(WorkspaceTablesTest, AbsentOverrideFileLeavesTheBuiltInTables) {
    const AdapterTables tables = AdapterTables::load(PublishPlatform::BILIBILI);
    EXPECT_TRUE(tables.overridden().empty());
    // The path is reported even though no file exists there.
    EXPECT_EQ(tables.override_file(), root_ / "config" / "adapters" / "bilibili.json");
    EXPECT_EQ(tables.to_json(), AdapterTables::built_in(PublishPlatform::BILIBILI).to_json());
}

TEST_F(WorkspaceTablesTest, OverrideReplacesNamedTablesWholeAndNamesThem) {
    // Starts with a UTF-8 byte order mark, which loading has to accept in front of the JSON. The
    // timeout stands first here but last in the expected list of overridden names.
    write_override(
        "\xEF\xBB\xBF{\"PUBLISH_VERIFY_TIMEOUT_SECONDS\": 0, \"TITLE_SELECTORS\": [\".title-editor\"], "
        "\"PUBLISH_SUCCESS_TEXT_KEYWORDS\": []}");
    const AdapterTables tables = AdapterTables::load(PublishPlatform::BILIBILI);
    const AdapterTables base = AdapterTables::built_in(PublishPlatform::BILIBILI);
    // The list is replaced, not extended: none of the 8 built-in title selectors remains beside
    // the new one.
    EXPECT_EQ(tables.strings("TITLE_SELECTORS"), std::vector<std::string>{".title-editor"});
    // An empty list is a valid override and differs from no override, just like the timeout of 0
    // below.
    EXPECT_TRUE(tables.strings("PUBLISH_SUCCESS_TEXT_KEYWORDS").empty());
    EXPECT_EQ(tables.integer("PUBLISH_VERIFY_TIMEOUT_SECONDS"), 0);
    // In document order, whatever the file's order.
    EXPECT_EQ(tables.overridden(), (std::vector<std::string>{"TITLE_SELECTORS", "PUBLISH_SUCCESS_TEXT_KEYWORDS",
                                                             "PUBLISH_VERIFY_TIMEOUT_SECONDS"}));
    for (const auto& name : base.names()) {
        if (tables.is_overridden(name)) continue;
        EXPECT_EQ(tables.value(name), base.value(name)) << name;
    }
}

struct BadOverride {
    const char* bytes;
    const char* key;     // the key the message must name ("" when none)
    const char* reason;  // a part of the message that says what is wrong
};

TEST_F(WorkspaceTablesTest, MalformedOverrideIsAValidationErrorNamingFileAndKey) {
    // Bounds differ by table: a timeout may be 0 but not negative, while the poll interval starts
    // at 1. 4294967296 is 2 to the power of 32, one more than 32 unsigned bits can hold. List
    // items count from 1, so the 3 after "#tags input" is item 2. The UTF-8 case is an ordinary
    // literal because a raw one would not turn its escapes into bytes.
    const BadOverride cases[] = {
        {R"({"TITLE_SELECTORS": ".title-editor"})", "\"TITLE_SELECTORS\"", "must be a list of texts, not a text"},
        {R"({"TITEL_SELECTORS": [".title-editor"]})", "\"TITEL_SELECTORS\"", "unknown table"},
        {R"({"PUBLISH_VERIFY_TIMEOUT_SECONDS": -5})", "\"PUBLISH_VERIFY_TIMEOUT_SECONDS\"", "must not be negative"},
        {R"({"PUBLISH_VERIFY_TIMEOUT_SECONDS": "30"})", "\"PUBLISH_VERIFY_TIMEOUT_SECONDS\"",
         "must be a whole number, not a text"},
        {R"({"PUBLISH_VERIFY_TIMEOUT_SECONDS": 2.5})", "\"PUBLISH_VERIFY_TIMEOUT_SECONDS\"",
         "must be a whole number, not a number"},
        {R"({"PUBLISH_VERIFY_TIMEOUT_SECONDS": 4294967296})", "\"PUBLISH_VERIFY_TIMEOUT_SECONDS\"", "is too large"},
        {R"({"PUBLISH_VERIFY_POLL_INTERVAL_SECONDS": 0})", "\"PUBLISH_VERIFY_POLL_INTERVAL_SECONDS\"",
         "must be at least 1"},
        {R"({"TAG_SELECTORS": ["#tags input", 3]})", "\"TAG_SELECTORS\"", "item 2 is a whole number"},
        {R"({"UPLOAD_URL": null})", "\"UPLOAD_URL\"", "must be a text, not null"},
        {R"({"LOGIN_REQUIRED_COOKIES": true})", "\"LOGIN_REQUIRED_COOKIES\"", "not true or false"},
        {R"({"TITLE_SELECTORS": [".title-editor"],)", "", "invalid JSON"},
        {"{\"TITLE_SELECTORS\": [\"\xFF\xFE\"]}", "", "invalid UTF-8"},
        {R"([".title-editor"])", "", "must be a JSON object"},
    };
    const AdapterTables base = AdapterTables::built_in(PublishPlatform::BILIBILI);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Overwrites the file of the previous case, so the cases do not affect each other.
        const fs::path file = write_override(c.bytes);
        try {
            AdapterTables::load(PublishPlatform::BILIBILI);
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path_text(file)), std::string::npos) << message;
            // An empty key is found at position 0 of any text, so the cases without a key pass
            // this check.
            EXPECT_NE(message.find(c.key), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST_F(WorkspaceTablesTest, OverrideOfAnotherPlatformDoesNotApply) {
    // The same content is refused in the Bilibili file, so a load that looked at the wrong
    // platform's file would throw.
    write_override(R"({"TITLE_SELECTORS": ".title-editor"})", PublishPlatform::DOUYIN);
    EXPECT_NO_THROW(AdapterTables::load(PublishPlatform::BILIBILI));
}

// ---- the adapter reads its tables ----

TEST_F(WorkspaceTablesTest, AdapterReadsOverridesAndReloadsThemForTheNextRun) {
    write_override(R"({"TITLE_SELECTORS": [".title-editor"], "LOGIN_REQUIRED_COOKIES": ["SESSDATA"]})");
    BilibiliBrowserAdapter adapter;
    EXPECT_EQ(adapter.TITLE_SELECTORS(), std::vector<std::string>{".title-editor"});
    EXPECT_EQ(adapter.tables().overridden(), (std::vector<std::string>{"TITLE_SELECTORS", "LOGIN_REQUIRED_COOKIES"}));

    // Replaces the whole file, so both earlier overrides are gone from disk while the adapter
    // still holds them.
    write_override(R"({"PUBLISH_VERIFY_TIMEOUT_SECONDS": 12})");
    EXPECT_EQ(adapter.TITLE_SELECTORS(), std::vector<std::string>{".title-editor"});  // read once per run
    // After the reload the title list falls back to the built-in one, as the new file no longer
    // names it, and the timeout goes from 30 to 12.
    adapter.load_tables();
    EXPECT_EQ(adapter.TITLE_SELECTORS(), AdapterTables::built_in(PublishPlatform::BILIBILI).strings("TITLE_SELECTORS"));
    EXPECT_EQ(adapter.PUBLISH_VERIFY_TIMEOUT_SECONDS(), 12);
}

TEST_F(WorkspaceTablesTest, PageCheckRequiresOnlyTheTablesAPlatformFills) {
    BilibiliBrowserAdapter adapter;
    EXPECT_EQ(adapter.page_check_required_tables(),
              (std::vector<std::string>{"VIDEO_INPUT_SELECTORS", "TITLE_SELECTORS", "PUBLISH_BUTTON_SELECTORS"}));
    // A platform without a title field (or whose publish happens by script)
    // leaves the table empty; the check does not ask the page for it.
    write_override(R"({"TITLE_SELECTORS": []})");
    adapter.load_tables();
    EXPECT_EQ(adapter.page_check_required_tables(),
              (std::vector<std::string>{"VIDEO_INPUT_SELECTORS", "PUBLISH_BUTTON_SELECTORS"}));
}

TEST_F(WorkspaceTablesTest, RunWithAMalformedOverrideFailsBeforeAnyBrowserStarts) {
    write_override(R"({"PUBLISH_BUTTON_SELECTORS": "button.submit-v2"})");
    // For a video inside a "videos" folder the run keeps its files under platforms/bilibili beside
    // that folder, so the check for absent folders below looks in the right place.
    fs::path video = root_ / "videos" / "1.1.mp4";
    fs::create_directories(video.parent_path());
    std::ofstream(video) << "video";
    PublishTask task;
    task.task_id = "tables-1";
    task.platform = PublishPlatform::BILIBILI;
    task.video_path = video.string();
    task.title = "第1集";
    BilibiliBrowserAdapter adapter;
    // The error leaves run as an exception instead of being turned into a failed result, so there
    // is no return value to inspect.
    try {
        adapter.run(task, false);
        ADD_FAILURE() << "the run started";
    } catch (const ValidationError& error) {
        EXPECT_NE(std::string(error.what()).find("\"PUBLISH_BUTTON_SELECTORS\""), std::string::npos) << error.what();
    }
    // Holds the order of steps in place: the tables are read before the run creates folders.
    EXPECT_FALSE(fs::exists(root_ / "platforms" / "bilibili")) << "the run prepared its browser folders";
    try {
        adapter.ensure_login_only(root_);
        ADD_FAILURE() << "the login check started";
    } catch (const ValidationError&) {
    }
    // The login check takes the root directly and has to fail just as early, before the folder
    // that keeps the login exists.
    EXPECT_FALSE(fs::exists(root_ / "platforms" / "bilibili" / "profiles"));
}

}  // namespace
}  // namespace qc
