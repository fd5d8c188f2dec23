/*
 * Serves the test pages from a python3 child process and lends each browser test a page in a
 * browser that is reused between tests. A global googletest environment creates the temporary
 * folder and starts the server, whose printed port becomes the base of the page addresses.
 * Browsers are launched on first demand, one per transport, and replaced when found closed. This
 * state lives in a single Fixture, so install_environment() has to be called before the tests run.
 */
#include "test_support.h"

#include <csignal>
#include <dirent.h>
#include <unistd.h>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include <QProcess>
#include <QTemporaryDir>

namespace pagedriver_test {

namespace {

// The browsers' profiles lie inside temp, so browsers is declared after it: members are destroyed
// in reverse order, and the folder outlasts the programs using it.
struct Fixture {
    QProcess server;
    std::string url;
    std::unique_ptr<QTemporaryDir> temp;
    std::map<pagedriver::Transport, std::unique_ptr<pagedriver::BrowserContext>> browsers;
    int folders = 0;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void start_server() {
    Fixture& f = fixture();
    f.server.setProgram("python3");
    // -u turns off Python's output buffering. Its output goes to a pipe here, so the line with the
    // port could otherwise sit in the buffer until the wait below gives up.
    f.server.setArguments({"-u", QString::fromStdString(PAGEDRIVER_TEST_SERVER),
                           QString::fromStdString(PAGEDRIVER_TEST_PAGES)});
    // Keeps the server's error output apart from the text searched for the port.
    f.server.setProcessChannelMode(QProcess::SeparateChannels);
    f.server.start();
    // ASSERT_TRUE returns from the function on failure, which is why start_server() must return
    // void.
    ASSERT_TRUE(f.server.waitForStarted(10000)) << "python3 is needed to serve the test pages";
    std::string output;
    std::smatch port;
    static const std::regex serving(R"(port (\d+))");
    while (!std::regex_search(output, port, serving)) {
        // The 20 seconds apply to each wait for more output, not to the whole start.
        ASSERT_TRUE(f.server.waitForReadyRead(20000)) << "the page server did not start: " << output;
        output += f.server.readAllStandardOutput().toStdString();
    }
    f.url = "http://127.0.0.1:" + port[1].str();
}

class Environment : public testing::Environment {
public:
    void SetUp() override {
        fixture().temp = std::make_unique<QTemporaryDir>();
        start_server();
    }
    void TearDown() override {
        // The browsers go first, while their server and profile folders still exist. The folder is
        // removed last, once the server has been given up to 5 seconds to end.
        fixture().browsers.clear();
        fixture().server.kill();
        fixture().server.waitForFinished(5000);
        fixture().temp.reset();
    }
};

}  // namespace

// googletest takes ownership of the environment and deletes it, so it must be created with new and
// not deleted here.
void install_environment() { testing::AddGlobalTestEnvironment(new Environment); }

std::string server_url() { return fixture().url; }

std::string page_url(const std::string& name) { return fixture().url + "/" + name; }

// The counter is shared by all names: "shots" may become shots-1 and the next folder, whatever its
// name, ends in -2. Asking twice for one name gives two folders.
std::filesystem::path fresh_folder(const std::string& name) {
    auto path = std::filesystem::path(fixture().temp->path().toStdString()) /
                (name + "-" + std::to_string(++fixture().folders));
    std::filesystem::create_directories(path);
    return path;
}

pagedriver::LaunchOptions test_options(const std::filesystem::path& profile, pagedriver::Transport transport) {
    pagedriver::LaunchOptions options;
    options.user_data_dir = profile;
    options.executable_path = "/usr/bin/chromium";
    options.headless = true;
    options.read_environment = false;
    options.transport = transport;
    options.downloads_dir = profile / "downloads";
    options.launch_timeout_ms = 60000;
    for (const char* arg : {"--disable-gpu", "--disable-background-networking", "--disable-component-update",
                            "--disable-sync", "--disable-dev-shm-usage", "--password-store=basic",
                            "--use-mock-keychain", "--site-per-process",
                            // A second host name for the test server: pages there are another site,
                            // which site isolation puts in a process of its own.
                            "--host-resolver-rules=MAP frames.test 127.0.0.1"})
        options.args.push_back(arg);
    return options;
}

pagedriver::BrowserContext& shared_context(pagedriver::Transport transport) {
    // operator[] adds an empty pointer for a transport not seen before, so a first launch and a
    // replacement take the same path. The fixture keeps ownership; a reference returned earlier
    // ends when its browser is replaced.
    auto& browser = fixture().browsers[transport];
    if (!browser || browser->is_closed())
        browser = pagedriver::BrowserContext::launch(test_options(fresh_folder("shared-profile"), transport));
    return *browser;
}

namespace {

// Process folders in /proc are the ones with numeric names. Arguments in cmdline are separated by
// NUL bytes, so text containing a space is not found across two arguments. A process that ends
// during the scan reads as empty and does not match.
std::vector<int> pids_mentioning(const std::string& text) {
    std::vector<int> pids;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline");
        std::stringstream content;
        content << file.rdbuf();
        if (content.str().find(text) != std::string::npos) pids.push_back(std::atoi(entry->d_name));
    }
    closedir(proc);
    return pids;
}

}  // namespace

int processes_mentioning(const std::string& text) { return static_cast<int>(pids_mentioning(text).size()); }

void kill_processes_mentioning(const std::string& text) {
    for (int pid : pids_mentioning(text))
        if (pid != ::getpid()) ::kill(pid, SIGKILL);
}

// googletest accepts only letters, digits and underscores in these names.
std::string transport_name(const testing::TestParamInfo<pagedriver::Transport>& info) {
    return info.param == pagedriver::Transport::Pipe ? "Pipe" : "WebSocket";
}

// The context owns the page; page_ only points to it.
void SharedBrowserTest::SetUp() { page_ = &shared_context(GetParam()).new_page(); }

void SharedBrowserTest::TearDown() {
    if (HasFailure()) {
        std::string output = shared_context(GetParam()).browser_output();
        // Prints at most the last 3000 characters: from 2000 on for an output of 5000. The size
        // check keeps the unsigned subtraction from wrapping when there is less.
        std::cerr << "Browser output (last part):\n" << output.substr(output.size() > 3000 ? output.size() - 3000 : 0) << "\n";
    }
    // A test may have closed its page itself. An error while closing is dropped, so that cleaning
    // up does not fail a test that passed.
    if (page_ && !page_->is_closed()) {
        try {
            page_->close();
        } catch (const pagedriver::Error&) {
        }
    }
}

}  // namespace pagedriver_test
