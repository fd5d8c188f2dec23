#include "site_run.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "core/local_paths.h"

namespace qc::testing {

namespace fs = std::filesystem;

std::optional<std::string> ScriptedInput::read_line() {
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
}

void SiteRunTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "quillcast-adapters-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    workspace_ = pattern;
    setenv("PUBLISHER_LOCAL_HOME", workspace_.c_str(), 1);
    fs::create_directories(workspace_ / "config");
    Json config = {{"platform_upload_urls", {{"bilibili", SIM_BILIBILI_UPLOAD_URL}}}};
    write_file_atomic(workspace_ / "config" / "config.json", stored_json_text(config));

    site_ = std::make_unique<sites::SiteServer>(sites::site_folder("bilibili"));
    setenv("PUBLISHER_BROWSER_ARGS", site_->browser_args().c_str(), 1);
}

void SiteRunTest::TearDown() {
    site_.reset();
    std::error_code ec;
    fs::remove_all(workspace_, ec);
}

PublishTask SiteRunTest::make_task(const std::string& task_id, const std::string& folder) {
    fs::path video = workspace_ / folder / "clip.mp4";
    fs::create_directories(video.parent_path());
    std::ofstream(video, std::ios::binary) << std::string("\x00\x00\x00\x18" "ftypmp42", 12) << std::string(2048, '\0');
    PublishTask task;
    task.task_id = task_id;
    task.platform = PublishPlatform::BILIBILI;
    task.video_path = video.string();
    task.title = "第1集 晨光里的旧城";
    task.description = "第一行简介\n第二行：拍摄于 2024 年";
    task.tags = {"#旧城", " 纪录片 ", "##"};
    return task;
}

std::vector<Json> SiteRunTest::read_records(const fs::path& log_path) {
    std::vector<Json> records;
    std::ifstream in(log_path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        Json record = Json::parse(line, nullptr, false);
        EXPECT_FALSE(record.is_discarded()) << "not a JSON line in " << log_path << ": " << line;
        if (!record.is_discarded()) records.push_back(record);
    }
    return records;
}

std::vector<std::string> SiteRunTest::event_names(const std::vector<Json>& records) {
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record.value("event", ""));
    return names;
}

Json SiteRunTest::first_event(const std::vector<Json>& records, const std::string& event) {
    for (const auto& record : records)
        if (record.value("event", "") == event) return record;
    ADD_FAILURE() << "no " << event << " record";
    return nullptr;
}

bool SiteRunTest::kill_browser_on_profile(const fs::path& profile_dir) {
    const std::string marker = "--user-data-dir=" + profile_dir.string();
    bool killed = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t i = 0; i <= cmdline.size(); ++i)
            if (i == cmdline.size() || cmdline[i] == '\0') {
                args.push_back(cmdline.substr(start, i - start));
                start = i + 1;
            }
        bool on_profile = false;
        bool child = false;
        for (const auto& arg : args) {
            if (arg == marker) on_profile = true;
            if (arg.rfind("--type=", 0) == 0) child = true;
        }
        if (on_profile && !child) killed = ::kill(std::stoi(name), SIGKILL) == 0 || killed;
    }
    return killed;
}

void SiteRunTest::expect_no_cookie_values(const std::string& text, const std::string& where) const {
    for (const auto& value : site_->login_cookie_values())
        EXPECT_EQ(text.find(value), std::string::npos) << where << " contains a login cookie value";
}

}  // namespace qc::testing
