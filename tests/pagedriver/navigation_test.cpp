// Pages that navigate by themselves, as single-page creator sites do: server
// and script redirects, meta refresh, history changes, and calls that meet a
// navigation under way. Over both transports.

#include <fstream>

#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;

namespace {

class NavigationTest : public SharedBrowserTest {};

struct Redirect {
    const char* name;
    const char* start;        // address asked for, relative to the server
    const char* final_path;   // where the page ends up
    bool final_at_return;     // goto already returns on the final document
};

const Redirect kRedirects[] = {
    {"head script location.replace", "/nav-head-redirect.html", "/nav-target.html", true},
    {"three server redirects", "/redirect?n=3&to=%2Fnav-target.html", "/nav-target.html", true},
    {"body script after a delay", "/nav-body-redirect.html", "/nav-target.html", false},
    {"meta refresh", "/nav-meta-refresh.html", "/nav-target.html", false},
    {"history.pushState", "/nav-push-state.html", "/nav-pushed?step=1", true},
};

TEST_P(NavigationTest, GotoFollowsThePageToItsCurrentDocument) {
    for (const auto& redirect : kRedirects) {
        SCOPED_TRACE(redirect.name);
        // A wait on a replaced document would run out this time-out.
        ASSERT_NO_THROW(page().goto_url(server_url() + redirect.start, 10000));
        if (redirect.final_at_return) {
            EXPECT_EQ(page().url(), server_url() + redirect.final_path);
        }
        // Locators made while the page is still on its way wait for the new
        // document instead of failing on the old one.
        page().locator("#arrived").wait_for(WaitState::Attached, 10000);
        EXPECT_EQ(page().url(), server_url() + redirect.final_path);
        EXPECT_EQ(page().evaluate("document.readyState == 'loading' ? 'loading' : 'parsed'"), "parsed");
        EXPECT_NO_THROW(page().wait_for_load_state(LoadState::Load, 10000));
    }
}

TEST_P(NavigationTest, HistoryChangesKeepTheDocumentAndItsState) {
    page().goto_url(page_url("nav-push-state.html"));
    page().evaluate("() => { window.kept = 'same document'; history.pushState({}, '', 'second'); }");
    EXPECT_EQ(page().url(), server_url() + "/second");
    page().goto_url(server_url() + "/second#section", 5000);  // a fragment only: no new document
    EXPECT_EQ(page().evaluate("window.kept"), "same document");
    page().wait_for_load_state(LoadState::DomContentLoaded, 1000);
}

TEST_P(NavigationTest, AnEvaluationWhoseDocumentIsReplacedRunsOnTheNewOne) {
    page().goto_url(page_url("actions.html"));
    // The script sends the page away while it waits; on the document that
    // takes its place it only waits and answers.
    auto answer = page().evaluate(R"(() => {
        if (location.pathname.endsWith('actions.html')) setTimeout(() => location.href = 'nav-target.html', 50);
        return new Promise((done) => setTimeout(() => done(location.pathname + ' ' + document.title), 1000));
    })");
    EXPECT_EQ(answer, "/nav-target.html Target");
}

TEST_P(NavigationTest, ScreenshotCookiesAndAddressDuringANavigationAnswer) {
    page().goto_url(page_url("cookies.html"));
    // The next document sends the page on before it paints, to an address
    // that answers after two seconds: captures of it never come back.
    page().evaluate("() => { location.href = 'nav-head-redirect-slow.html'; }");
    page().wait_for_timeout(300);
    std::string now = page().url();
    EXPECT_NE(now.find("127.0.0.1"), std::string::npos) << now;
    EXPECT_FALSE(page().context().cookies(server_url() + "/").empty());

    auto path = fresh_folder("navigating") / "shot.png";
    page().screenshot(path, 15000);
    std::ifstream file(path, std::ios::binary);
    std::string header(4, '\0');
    file.read(header.data(), 4);
    EXPECT_EQ(header.substr(1, 3), "PNG");
    // The capture waited for the document that replaced the unpainted one.
    EXPECT_EQ(page().url(), server_url() + "/slow?ms=2000&page=nav-target.html");
    EXPECT_EQ(page().title(), "Target");
}

TEST_P(NavigationTest, WaitForLoadStateThatNeverComesTimesOutNamingTheState) {
    // The server holds the answer for longer than the wait.
    page().goto_url(page_url("actions.html"));
    page().evaluate("() => { location.href = '/slow?ms=3000&page=nav-target.html'; }");
    page().wait_for_timeout(300);
    try {
        page().wait_for_load_state(LoadState::Load, 700);
        FAIL() << "expected a time-out while the navigation is under way";
    } catch (const TimeoutError& error) {
        std::string text = error.what();
        EXPECT_NE(text.find("700ms"), std::string::npos) << text;
        EXPECT_NE(text.find("\"load\""), std::string::npos) << text;
    }
    page().wait_for_load_state(LoadState::Load, 10000);
    EXPECT_EQ(page().title(), "Target");
}

INSTANTIATE_TEST_SUITE_P(Transports, NavigationTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

}  // namespace
