// The configuration file and the JSON file helpers.
#include <gtest/gtest.h>

#include <fstream>

#include <QTemporaryDir>

#include "core/errors.h"
#include "core/json_files.h"
#include "core/local_config.h"

using namespace qc;
namespace fs = std::filesystem;

namespace {

// Gives each test its own empty workspace, since googletest builds a new fixture per test. The
// member dir_ must stay declared before paths_, whose initializer reads it.
class ConfigFile : public ::testing::Test {
protected:
    void write(const std::string& text) {
        // The config folder is made here because working out the paths creates nothing on disk.
        fs::create_directories(paths_.config);
        // Binary mode keeps the bytes exactly as given, without line-end translation on Windows.
        std::ofstream(config_path(paths_), std::ios::binary) << text;
    }
    std::string read() {
        return read_file_bytes(config_path(paths_));
    }
    QTemporaryDir dir_;
    LocalPaths paths_ = get_local_paths(dir_.path().toStdString());
};

}  // namespace

TEST_F(ConfigFile, MissingFileGivesDefaultsAndWritesNothing) {
    LocalConfig config = load_config(paths_);
    // The map stays unset when no file gave one; upload_url then falls back to the built-in
    // address.
    EXPECT_FALSE(config.platform_upload_urls.has_value());
    EXPECT_EQ(config.upload_url(PublishPlatform::DOUYIN), "https://creator.douyin.com/creator-micro/content/upload");
    EXPECT_FALSE(fs::exists(paths_.config));
}

TEST_F(ConfigFile, MergesPartialMapsAndTheOlderBilibiliKey) {
    // The input mixes a partial map, a platform name that is not known, the separate Bilibili key
    // and an unrelated key, so one load covers all the merging rules.
    write(R"({"platform_upload_urls": {"douyin": "https://d.example/up", "bilibili": "https://b1", "youtube": "x"},
              "bilibili_upload_url": "https://b2", "manual_confirm_required": "no", "extra": 1})");
    LocalConfig config = load_config(paths_);
    EXPECT_EQ(config.upload_url(PublishPlatform::DOUYIN), "https://d.example/up");
    EXPECT_EQ(config.upload_url(PublishPlatform::BILIBILI), "https://b2");
    // A platform missing from the file's map keeps its default.
    EXPECT_EQ(config.upload_url(PublishPlatform::KUAISHOU), DEFAULT_PLATFORM_UPLOAD_URLS().at(PublishPlatform::KUAISHOU));
    EXPECT_TRUE(config.manual_confirm_required) << "a non-empty text is true";

    save_config(config, paths_);
    // The ordered reader keeps the keys as they stand in the file, so the order written can be
    // checked.
    OrderedJson saved = read_ordered_json_file(config_path(paths_));
    std::vector<std::string> keys;
    for (auto it = saved.begin(); it != saved.end(); ++it) keys.push_back(it.key());
    // Saving writes five fixed keys in this order. The separate Bilibili key and "extra" are not
    // carried over.
    EXPECT_EQ(keys, (std::vector<std::string>{"default_video_dir", "manual_confirm_required", "platform_upload_urls",
                                              "browser_profile_dir", "openclaw_handoff_dir"}));
    // The map is written complete, one entry per platform, and "youtube" is gone.
    EXPECT_EQ(saved["platform_upload_urls"].size(), 5u);
    EXPECT_EQ(saved["platform_upload_urls"].begin().key(), "bilibili");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(paths_.config)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"config.json"}) << "no temporary file is left";
}

TEST_F(ConfigFile, DefaultFileHasTheExactForm) {
    save_config(LocalConfig{}, paths_);
    std::string text = read();
    // The four backslashes here are two in the file, which JSON reads as one: the value is
    // D:\videos.
    const std::string head = "{\n  \"default_video_dir\": \"D:\\\\videos\",\n  \"manual_confirm_required\": true,\n";
    // A search from the end limited to position 0 succeeds only if the text starts with the head.
    EXPECT_EQ(text.rfind(native_line_ends(head), 0), 0u) << text;
    EXPECT_NE(text.find(native_line_ends("\"openclaw_handoff_dir\": null\n}\n")), std::string::npos) << text;
}

TEST_F(ConfigFile, TruthOfManualConfirm) {
    // Each text is raw JSON. An empty string or list is false, but the string "false" is true
    // because it is not empty; only the bare word false is the boolean.
    const std::pair<const char*, bool> cases[] = {{"false", false}, {"0", false}, {"null", false}, {"\"\"", false},
                                                  {"[]", false},    {"\"false\"", true}, {"1", true}, {"{\"a\":1}", true}};
    for (auto [value, truth] : cases) {
        write(std::string("{\"manual_confirm_required\": ") + value + "}");
        EXPECT_EQ(load_config(paths_).manual_confirm_required, truth) << value;
    }
}

TEST_F(ConfigFile, BrokenFileIsAValidationError) {
    // The text stops where a value should follow, as a file cut short would.
    write("{\"default_video_dir\": ");
    EXPECT_THROW(load_config(paths_), ValidationError);
}

TEST(JsonFiles, ReaderRefusesBadUtf8AndAcceptsBom) {
    // C3 opens a two-byte character, but 28 is not a continuation byte.
    EXPECT_THROW(parse_json_text("{\"a\": \"\xC3\x28\"}", "x"), ValidationError);
    // These three bytes would encode U+D800.
    EXPECT_THROW(parse_json_text("{\"a\": \"\xED\xA0\x80\"}", "x"), ValidationError) << "surrogates are not UTF-8";
    EXPECT_EQ(parse_json_text("\xEF\xBB\xBF{\"a\": \"视频\"}", "x")["a"], "视频");
}

TEST(JsonFiles, AtomicWriteReplacesTheTargetAndLeavesNoTemporary) {
    QTemporaryDir dir;
    fs::path target = fs::path(dir.path().toStdString()) / "deep" / "t.json";
    // The "deep" folder does not exist yet, so the writer has to create it.
    write_file_atomic(target, "old");
    write_file_atomic(target, "new");
    EXPECT_EQ(read_file_bytes(target), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
    // A folder in the target's place: the rename fails, the temporary file is
    // removed again and the folder stays.
    fs::path blocked = target.parent_path() / "blocked.json";
    // The inner folder gives the blocked target some content, whose survival is checked after the
    // failed write.
    fs::create_directories(blocked / "inside");
    EXPECT_THROW(write_file_atomic(blocked, "newer"), FileSystemError);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // The two entries are t.json and the blocked folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 2);
}

TEST(JsonFiles, OneLineFormUsesCommaBlankAndColonBlank) {
    // The inner list of pairs becomes an object and {1, 2} an array. Keys are given out of order
    // on purpose: the output has them sorted.
    Json event = {{"b", {1, 2}}, {"a", "视"}, {"c", {{"y", nullptr}, {"x", true}}}};
    EXPECT_EQ(one_line_json(event), R"({"a": "视", "b": [1, 2], "c": {"x": true, "y": null}})");
    EXPECT_EQ(stored_json_text(Json{{"k", Json::array()}}), native_line_ends("{\n  \"k\": []\n}\n"));
}
