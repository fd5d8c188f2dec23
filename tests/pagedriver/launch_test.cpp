// Launching, profiles, closing and a browser that dies: each test owns its
// browser.

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;

namespace {

class LaunchTest : public testing::TestWithParam<Transport> {};

// Gathering the names in a set makes count() return 0 or 1, even when two cookies share a name
// under different paths.
std::set<std::string> cookie_names(BrowserContext& context, const std::string& url) {
    std::set<std::string> names;
    for (const auto& cookie : context.cookies(url)) names.insert(cookie.name);
    return names;
}

TEST_P(LaunchTest, PersistentCookiesSurviveARelaunchOnTheSameProfile) {
    auto profile = fresh_folder("relaunch");
    {
        // The inner block destroys the first context before the second launch, because a profile
        // that is still held makes launch throw ProfileInUseError.
        auto context = BrowserContext::launch(test_options(profile, GetParam()));
        context->pages().front()->goto_url(page_url("cookies.html"));
        // Checking the cookie before the relaunch separates a page that never set it from a
        // profile that lost it.
        EXPECT_EQ(cookie_names(*context, server_url() + "/").count("persistent"), 1u);
        context->close();
    }
    auto context = BrowserContext::launch(test_options(profile, GetParam()));
    auto names = cookie_names(*context, server_url() + "/");
    EXPECT_EQ(names.count("persistent"), 1u);
    EXPECT_EQ(names.count("session_id"), 0u) << "a session cookie must not survive";
}

TEST_P(LaunchTest, ASecondLaunchOnAHeldProfileFailsClearly) {
    auto profile = fresh_folder("held");
    auto first = BrowserContext::launch(test_options(profile, GetParam()));
    // A try block is used instead of EXPECT_THROW because the error's kind and text are checked
    // too. The text has to name the profile folder.
    try {
        auto second = BrowserContext::launch(test_options(profile, GetParam()));
        FAIL() << "the second launch attached to a held profile";
    } catch (const ProfileInUseError& error) {
        EXPECT_EQ(error.kind(), "ProfileInUseError");
        EXPECT_NE(std::string(error.what()).find(profile.string()), std::string::npos) << error.what();
    }
    // The first browser is untouched.
    first->pages().front()->goto_url(page_url("selectors.html"));
    EXPECT_EQ(first->pages().front()->title(), "Selectors");
}

TEST_P(LaunchTest, CloseEndsEveryBrowserProcessAndLaterCallsFail) {
    auto profile = fresh_folder("close");
    auto context = BrowserContext::launch(test_options(profile, GetParam()));
    Page* page = context->pages().front();
    // A count above zero shows that the profile path does find this browser's processes; without
    // it the zero after close() would prove nothing.
    EXPECT_GT(processes_mentioning(profile.string()), 0);
    context->close();
    EXPECT_TRUE(context->is_closed());
    EXPECT_EQ(processes_mentioning(profile.string()), 0);
    // The page pointer was taken before close() and is used after it, while the context object is
    // still alive. The call must throw, not hang or crash.
    EXPECT_THROW(page->goto_url(page_url("selectors.html")), BrowserClosedError);
    EXPECT_THROW(context->new_page(), BrowserClosedError);
    context->close();  // idempotent
}

TEST_P(LaunchTest, AKilledBrowserFailsThePendingWaitInsteadOfLettingItRunOut) {
    auto profile = fresh_folder("killed");
    auto context = BrowserContext::launch(test_options(profile, GetParam()));
    Page* page = context->pages().front();
    page->goto_url(page_url("selectors.html"));
    // The 800 ms pause gives the main thread time to enter the wait, so the kill meets a call
    // already pending. The pattern includes this test's profile folder, which keeps browsers on
    // other profiles out of it.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        kill_processes_mentioning("--user-data-dir=" + profile.string());
    });
    try {
        // Far longer than the test may take: only the browser's death ends it.
        page->wait_for_selector("#never", WaitState::Visible, 600000);
        FAIL() << "the wait ended without an error";
    } catch (const BrowserClosedError& error) {
        EXPECT_EQ(error.kind(), "BrowserClosedError");
        EXPECT_NE(std::string(error.what()).find("closed or has crashed"), std::string::npos) << error.what();
    }
    killer.join();
    // A call made after the death must throw as well, not just the one that was pending when it
    // happened.
    EXPECT_THROW(page->title(), BrowserClosedError);
    // The context is destroyed without close(), so its destructor alone must leave no process
    // behind.
    context.reset();
    EXPECT_EQ(processes_mentioning(profile.string()), 0);
}

TEST_P(LaunchTest, AbortFromAnotherThreadFailsThePendingCall) {
    auto profile = fresh_folder("abort");
    auto context = BrowserContext::launch(test_options(profile, GetParam()));
    Page* page = context->pages().front();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        context->abort();
    });
    // The wait asks for ten minutes and the abort comes after 800 ms, so the exception can only be
    // due to the abort.
    EXPECT_THROW(page->wait_for_timeout(600000), BrowserClosedError);
    // EXPECT_THROW records a failure without leaving the test, so the join is reached either way.
    // A std::thread destroyed while still joinable would end the program.
    canceller.join();
    context->close();
    EXPECT_EQ(processes_mentioning(profile.string()), 0);
}

// Each TEST_P above runs once per transport, so the five tests become ten runs.
INSTANTIATE_TEST_SUITE_P(Transports, LaunchTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

// A stand-in browser that fails the way a real one does, with its reason on
// standard error.
std::filesystem::path failing_browser(const std::string& reason) {
    auto path = fresh_folder("fake-browser") / "browser";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before it is made executable and run. The reason stands between single quotes in the
    // shell line and must not contain one itself.
    std::ofstream(path) << "#!/bin/sh\necho '" << reason << "' >&2\nexit 21\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(LaunchFailure, CarriesTheBrowsersOwnReason) {
    for (Transport transport : {Transport::Pipe, Transport::WebSocket}) {
        auto options = test_options(fresh_folder("fail"), transport);
        options.executable_path = failing_browser("Profile was created by a newer version: too new");
        try {
            BrowserContext::launch(options);
            FAIL() << "the launch succeeded";
        } catch (const LaunchError& error) {
            EXPECT_EQ(error.kind(), "LaunchError");
            std::string text = error.what();
            EXPECT_NE(text.find("too new"), std::string::npos) << text;
            // The 21 is the script's own exit status. The error has to carry both what the browser
            // printed and how it ended.
            EXPECT_NE(text.find("exit code 21"), std::string::npos) << text;
        }
    }
}

TEST(LaunchFailure, AMissingExecutableIsALaunchError) {
    auto options = test_options(fresh_folder("missing"), Transport::Pipe);
    options.executable_path = "/nonexistent/chrome";
    EXPECT_THROW(BrowserContext::launch(options), LaunchError);
}

TEST(LaunchArguments, FollowTheOptionsAndTheEnvironment) {
    auto options = test_options(fresh_folder("args"), Transport::Pipe);
    // With this set, the variables below take part in the launch: HEADLESS=1 wins over headless =
    // false, as the --headless=new check shows.
    options.read_environment = true;
    options.headless = false;
    ::setenv("PUBLISHER_BROWSER_HEADLESS", "1", 1);
    ::setenv("PUBLISHER_BROWSER_ARGS", "--lang=zh-CN \"--host-resolver-rules=MAP *.example.com 127.0.0.1\"", 1);
    auto context = BrowserContext::launch(options);
    ::unsetenv("PUBLISHER_BROWSER_HEADLESS");
    ::unsetenv("PUBLISHER_BROWSER_ARGS");
    const auto& args = context->arguments();
    // Whole arguments are compared, so the resolver rule passes only if its quotes were removed
    // and its spaces did not split it into several arguments.
    auto has = [&](const std::string& arg) { return std::find(args.begin(), args.end(), arg) != args.end(); };
    EXPECT_TRUE(has("--headless=new"));
    EXPECT_TRUE(has("--lang=zh-CN"));
    EXPECT_TRUE(has("--host-resolver-rules=MAP *.example.com 127.0.0.1"));
    EXPECT_TRUE(has("--start-maximized"));
    EXPECT_TRUE(has("--window-size=1920,1080"));
    EXPECT_TRUE(has("--remote-debugging-pipe"));
    EXPECT_TRUE(has("--user-data-dir=" + options.user_data_dir.string()));
    // The flag is expected exactly when the tests run as root, where Chromium refuses to start
    // with its sandbox on. For other users its presence is a failure.
    EXPECT_EQ(has("--no-sandbox"), ::geteuid() == 0);
    EXPECT_NE(context->browser_version().find("Chrome/"), std::string::npos);
    // The viewport is 1920x1080.
    auto size = context->pages().front()->evaluate("() => [innerWidth, innerHeight]");
    EXPECT_EQ(size, nlohmann::json::array({1920, 1080}));
}

}  // namespace
