#pragma once
// Shared pieces of the pagedriver tests: the local page server, launch
// options for the test browser and one shared browser per transport.

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "pagedriver/pagedriver.h"

namespace pagedriver {
// Readable parameter names in test output.
inline void PrintTo(Transport transport, std::ostream* out) {
    *out << (transport == Transport::Pipe ? "Pipe" : "WebSocket");
}
}  // namespace pagedriver

namespace pagedriver_test {

// Base address of the local server that serves tests/pagedriver/pages,
// e.g. "http://127.0.0.1:40123".
std::string server_url();
std::string page_url(const std::string& name);

// A fresh, empty folder under the test run's temporary folder.
std::filesystem::path fresh_folder(const std::string& name);

// Headless Debian Chromium with switches that keep it off the network.
pagedriver::LaunchOptions test_options(const std::filesystem::path& profile, pagedriver::Transport transport);

// One browser per transport, shared by the tests of a suite and closed when
// the test program ends.
pagedriver::BrowserContext& shared_context(pagedriver::Transport transport);

// Number of running processes whose command line mentions text.
int processes_mentioning(const std::string& text);
// Sends SIGKILL to those processes (the test's own browser, found by its
// unique profile path).
void kill_processes_mentioning(const std::string& text);

std::string transport_name(const testing::TestParamInfo<pagedriver::Transport>& info);

// A test on a fresh page of the shared browser of its transport.
class SharedBrowserTest : public testing::TestWithParam<pagedriver::Transport> {
protected:
    void SetUp() override;
    void TearDown() override;
    pagedriver::Page& page() { return *page_; }
    pagedriver::Page* page_ = nullptr;
};

// Registers the server and shared-browser lifetime with GoogleTest.
void install_environment();

}  // namespace pagedriver_test
