/*
 * Gives each adapter test a temporary workspace and a simulated Bilibili site, and reaches the
 * code under test through environment variables that name both. A test sets the site's scenario,
 * runs the adapter or the executable, then reads back the JSON line logs and the site's own
 * events. A login can be played by a background thread that watches for a condition and then
 * changes the scenario; that thread uses the site, so teardown joins it before the site goes.
 */
#include "site_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "adapters/bilibili_browser.h"
#include "browser_processes.h"
#include "core/local_paths.h"

namespace qc::testing {

namespace fs = std::filesystem;

// Running out of lines gives nullopt, so a further question sees the end of input instead of
// blocking.
std::optional<std::string> ScriptedInput::read_line() {
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
}

void SiteRunTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "quillcast-adapters-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string holds the real folder name only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    workspace_ = pattern;
    // Child processes that take over this environment work in the same folder as code running
    // inside the test.
    setenv("PUBLISHER_LOCAL_HOME", workspace_.c_str(), 1);
    fs::create_directories(workspace_ / "config");
    Json config = {{"platform_upload_urls", {{"bilibili", SIM_BILIBILI_UPLOAD_URL}}}};
    write_file_atomic(workspace_ / "config" / "config.json", stored_json_text(config));

    site_ = std::make_unique<sites::SiteServer>(sites::site_folder("bilibili"));
    setenv("PUBLISHER_BROWSER_ARGS", site_->browser_args().c_str(), 1);
}

void SiteRunTest::TearDown() {
    // The thread calls site_ and sets scanned_, so it has to end before either is used or released
    // below.
    if (scanner_.joinable()) {
        scanner_stop_ = true;
        scanner_.join();
        EXPECT_TRUE(scanned_) << "the run never waited for the login";
    }
    site_.reset();
    std::error_code ec;
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    fs::remove_all(workspace_, ec);
}

PublishTask SiteRunTest::make_task(const std::string& task_id, const std::string& folder) {
    fs::path video = workspace_ / folder / "clip.mp4";
    fs::create_directories(video.parent_path());
    // The literal is split because "f" is a hex digit and would join the \x18 escape. The length
    // 12 keeps the leading zero bytes; with the padding the file has 2060 bytes.
    std::ofstream(video, std::ios::binary) << std::string("\x00\x00\x00\x18" "ftypmp42", 12) << std::string(2048, '\0');
    PublishTask task;
    task.task_id = task_id;
    task.platform = PublishPlatform::BILIBILI;
    task.video_path = video.string();
    task.title = "第1集 晨光里的旧城";
    task.description = "第一行简介\n第二行：拍摄于 2024 年";
    // Untidy on purpose of coverage: a leading hash sign, outer spaces and a tag that is nothing
    // but hash signs.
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
        // A broken line fails the test but is left out of the result, so callers only handle
        // parsed records.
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
    // The failure is recorded without ending the test, and the caller goes on with a null value.
    ADD_FAILURE() << "no " << event << " record";
    return nullptr;
}

PublishResult SiteRunTest::run_bilibili_adapter(const PublishTask& task) {
    BilibiliBrowserAdapter adapter;
    adapter.set_console(&console_);
    adapter.set_prompt_input(&non_interactive_);
    return adapter.run(task, false);
}

bool SiteRunTest::site_saw(const std::string& event) const {
    auto events = site_->events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

std::string SiteRunTest::step_story(const std::vector<Json>& records) {
    std::string text;
    for (const auto& record : records) {
        Json data = record;
        // Event and status are printed in front instead; the rest of each record is cut to 200
        // bytes to keep failure messages readable.
        for (const char* key : {"ts", "task_id", "platform", "event", "status"}) data.erase(key);
        text += record.value("event", "") + " " + record.value("status", "") + " " + data.dump().substr(0, 200) + "\n";
    }
    return text;
}

size_t SiteRunTest::site_event_count(const std::string& event) const {
    auto events = site_->events();
    return static_cast<size_t>(std::count(events.begin(), events.end(), event));
}

bool SiteRunTest::kill_browser_on_profile(const fs::path& profile_dir) {
    bool killed = false;
    for (long long pid : sites::browser_processes_on(profile_dir, true))
        killed = ::kill(static_cast<pid_t>(pid), SIGKILL) == 0 || killed;
    return killed;
}

void SiteRunTest::expect_no_cookie_values(const std::string& text, const std::string& where) const {
    for (const auto& value : site_->login_cookie_values())
        EXPECT_EQ(text.find(value), std::string::npos) << where << " contains a login cookie value";
}

// Opens the log anew on each call, so it can be polled while a run is still writing, and a log not
// yet created simply holds nothing.
bool SiteRunTest::log_holds(const fs::path& log, const std::function<bool(const Json&)>& matches) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        Json record = Json::parse(line, nullptr, false);  // a line being written is skipped
        if (!record.is_discarded() && matches(record)) return true;
    }
    return false;
}

void SiteRunTest::scan_qr_when_asked(Json scenario, const fs::path& log) {
    scan_qr_when(
        [log] { return log_holds(log, [](const Json& record) { return record.value("event", "") == "login_required"; }); },
        std::move(scenario));
}

void SiteRunTest::scan_qr_when(std::function<bool()> waiting, Json scenario) {
    // Set before the thread starts, so the site has this scenario when the run begins; the later
    // scan only adds a key to the same copy.
    scenario["qr_scan_when_asked"] = true;
    site_->set_scenario(scenario);
    // The condition and scenario are moved or copied in because the thread outlives this call.
    scanner_ = std::thread([this, waiting = std::move(waiting), scenario]() mutable {
        for (;;) {
            // The flag is read before the condition. If it were read afterwards, a login request
            // logged between the two steps could be missed at the end of the run.
            const bool last_look = scanner_stop_;  // asked once more after the run ended
            if (waiting()) {
                scenario["qr_scan_now"] = true;
                site_->set_scenario(scenario);
                scanned_ = true;
                return;
            }
            if (last_look) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

std::string SharedConsole::text() const {
    std::lock_guard<std::mutex> lock(buffer_.mutex);
    return buffer_.text;
}

SharedConsole::Buffer::int_type SharedConsole::Buffer::overflow(int_type c) {
    // An end-of-file value carries no character, so nothing is stored and success is reported.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::lock_guard<std::mutex> lock(mutex);
    text.push_back(traits_type::to_char_type(c));
    return c;
}

std::streamsize SharedConsole::Buffer::xsputn(const char* s, std::streamsize n) {
    // One lock covers the whole chunk, so text() never sees half of it and other writers cannot
    // split it.
    std::lock_guard<std::mutex> lock(mutex);
    text.append(s, static_cast<size_t>(n));
    return n;
}

}  // namespace qc::testing
