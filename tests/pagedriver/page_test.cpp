// Page operations against the shared browser, over both transports.

#include <fstream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;

namespace {

// SharedBrowserTest opens a new page for each test and closes it afterwards, but the browser
// context behind it is shared by the tests of one transport. A test can rely on a new page, not on
// an untouched context.
class PageTest : public SharedBrowserTest {};

// A port that accepts connections but never answers: navigations hang.
class SilentServer {
public:
    // The kernel completes connections from the listen backlog by itself. Since accept() is not
    // called and nothing is written, a client connects at once and then waits for a reply that
    // does not come.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Value-initialised, so sin_port is 0 and bind() lets the kernel pick a free port. Tests
        // need no agreed port number.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        // getsockname() reads the size as the room available and writes back what it used. It has
        // to follow bind(), since the port is not known before.
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        // The port is held in network byte order and must be converted before it goes into the
        // address text.
        port_ = ntohs(address.sin_port);
    }
    // The server has to outlive the navigation under test: closing the socket would end the
    // pending connection instead of leaving it hanging.
    ~SilentServer() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/never"; }

private:
    int fd_;
    int port_;
};

TEST_P(PageTest, GotoWaitsForTheDocumentAndReportsAddressAndTitle) {
    page().goto_url(page_url("actions.html"));
    EXPECT_EQ(page().url(), page_url("actions.html"));
    EXPECT_EQ(page().title(), "Actions");
    // The new document's scripts have run by DOMContentLoaded.
    EXPECT_EQ(page().evaluate("window.pageSecret"), "from the page world");
    // A second navigation on the same page must report the new document's title, not one kept from
    // the first.
    page().goto_url(page_url("selectors.html"));
    EXPECT_EQ(page().title(), "Selectors");
}

TEST_P(PageTest, GotoToAnUnreachableAddressIsANavigationError) {
    // Port 9 on the loopback refuses connections.
    EXPECT_THROW(page().goto_url("http://127.0.0.1:9/"), NavigationError);
}

TEST_P(PageTest, GotoThatNeverLoadsTimesOutNamingTheTimeOut) {
    SilentServer silent;
    try {
        page().goto_url(silent.url(), 1500);
        // FAIL() records the failure and returns from the test, so the handler below only sees
        // errors raised by goto_url().
        FAIL() << "expected a time-out";
    } catch (const TimeoutError& error) {
        EXPECT_EQ(error.kind(), "TimeoutError");
        // The limit passed above has to come back in the message with its unit, as does the
        // address that was being loaded.
        EXPECT_NE(std::string(error.what()).find("1500ms"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(silent.url()), std::string::npos) << error.what();
    }
}

TEST_P(PageTest, EvaluateReturnsJsonValuesOfExpressionsAndFunctions) {
    page().goto_url(page_url("actions.html"));
    // Text that is a plain expression is evaluated as it stands, while the function texts below
    // are called and their result is returned.
    EXPECT_EQ(page().evaluate("1 + 2"), 3);
    EXPECT_EQ(page().evaluate("() => ({a: [1, 'x'], b: null})"), (nlohmann::json{{"a", {1, "x"}}, {"b", nullptr}}));
    // JSON has no undefined, so it arrives as null.
    EXPECT_TRUE(page().evaluate("() => undefined").is_null());
    // A returned promise is awaited: the result is its value, 50 ms later, not the promise object.
    EXPECT_EQ(page().evaluate("async () => { await new Promise(r => setTimeout(r, 50)); return 'later'; }"), "later");
    // 20 * 2 + 2 = 42. The two characters have a JavaScript length of 2 but take six bytes in
    // UTF-8, so text damaged on the way, or counted in bytes, would give another sum.
    EXPECT_EQ(page().evaluate("(arg) => arg.n * 2 + arg.s.length", {{"n", 20}, {"s", "标题"}}), 42);
    // The argument must arrive as data: a quote or a closing script tag in it may not end the text
    // that carries it.
    EXPECT_EQ(page().evaluate("x => x", "quote \" and </script>"), "quote \" and </script>");
}

TEST_P(PageTest, EvaluateThatThrowsIsAnEvaluationError) {
    try {
        page().evaluate("() => { throw new Error('broken on purpose'); }");
        FAIL() << "expected an evaluation error";
    } catch (const EvaluationError& error) {
        EXPECT_NE(std::string(error.what()).find("broken on purpose"), std::string::npos);
    }
}

TEST_P(PageTest, ScreenshotIsAViewportPngOf1920By1080) {
    page().goto_url(page_url("actions.html"));
    // fresh_folder() creates only the outer folder, so screenshot() has to create "nested" itself.
    auto path = fresh_folder("shots") / "nested" / "view.png";
    page().screenshot(path);
    std::ifstream file(path, std::ios::binary);
    // 24 bytes cover the 8-byte PNG signature, the length and type of the first chunk, then the
    // width at offset 16 and the height at offset 20, four bytes each.
    std::string header(24, '\0');
    file.read(header.data(), 24);
    // The signature's first byte is not a letter, so the name starts at index 1. A mismatch ends
    // the test here, before the sizes are read from something that is no PNG.
    ASSERT_EQ(header.substr(1, 3), "PNG");
    // PNG stores numbers with the high byte first. The casts prevent sign extension: 1920 is 00 00
    // 07 80, and 0x80 taken as a signed char would be -128 and turn the whole result negative.
    auto be32 = [&](int at) {
        return (static_cast<unsigned char>(header[at]) << 24) | (static_cast<unsigned char>(header[at + 1]) << 16) |
               (static_cast<unsigned char>(header[at + 2]) << 8) | static_cast<unsigned char>(header[at + 3]);
    };
    // The page is over 3000 px high; only the viewport is captured.
    EXPECT_EQ(be32(16), 1920);
    EXPECT_EQ(be32(20), 1080);
}

TEST_P(PageTest, MouseClickAtCoordinatesHitsTheElementThere) {
    page().goto_url(page_url("actions.html"));
    auto box = page().locator("#one").bounding_box();
    ASSERT_TRUE(box.has_value());
    // The middle of the box is used because a point on its edge could fall on a neighbour. A box
    // at x = 10 with width 40 is clicked at x = 30.
    page().mouse().click(box->x + box->width / 2, box->y + box->height / 2);
    EXPECT_EQ(page().evaluate("window.clicks"), nlohmann::json::array({"one"}));
}

TEST_P(PageTest, WaitForSelectorWaitsForAnElementThatAppearsLate) {
    page().goto_url(page_url("late.html?delay=1200"));
    // count() does not wait, so 0 here shows that the element is still missing and that the wait
    // below has something to wait for.
    EXPECT_EQ(page().locator("#late").count(), 0);
    page().wait_for_selector("#late", WaitState::Visible, 20000);
    EXPECT_EQ(page().locator("#late").count(), 1);
    // Detached is the opposite wait: it ends once no element matches.
    page().wait_for_selector("#overlay", WaitState::Detached, 20000);
}

TEST_P(PageTest, WaitForSelectorTimeOutNamesSelectorAndTimeOut) {
    page().goto_url(page_url("selectors.html"));
    try {
        page().wait_for_selector(".never-there", WaitState::Visible, 700);
        FAIL() << "expected a time-out";
    } catch (const TimeoutError& error) {
        std::string text = error.what();
        EXPECT_NE(text.find(".never-there"), std::string::npos) << text;
        EXPECT_NE(text.find("700ms"), std::string::npos) << text;
    }
}

TEST_P(PageTest, KeyboardChordsReachThePage) {
    page().goto_url(page_url("actions.html"));
    page().locator("#name").fill("some text");
    // The chord selects the whole text, so the single Backspace empties the field. Without the
    // selection it would remove one character at most.
    page().keyboard().press("Control+A");
    page().keyboard().press("Backspace");
    EXPECT_EQ(page().locator("#name").input_value(), "");
    page().keyboard().press("Escape");
    auto keys = page().evaluate("window.keys");
    EXPECT_NE(std::find(keys.begin(), keys.end(), "A+ctrl"), keys.end()) << keys.dump();
    // This must be read before the unknown key below is tried, while Escape is the last key
    // pressed.
    EXPECT_EQ(keys.back(), "Escape");
    EXPECT_THROW(page().keyboard().press("NoSuchKey"), Error);
}

TEST_P(PageTest, ContextListsPagesAndClosedPagesDropOut) {
    auto& context = page().context();
    // The context is shared and may hold other pages, so the counts below are compared with this
    // starting list and not with fixed numbers.
    auto listed = context.pages();
    EXPECT_NE(std::find(listed.begin(), listed.end(), &page()), listed.end());
    Page& extra = context.new_page();
    EXPECT_EQ(context.pages().size(), listed.size() + 1);
    // The reference stays usable after close(): the object still answers is_closed(), while calls
    // that need the page throw TargetClosedError.
    extra.close();
    EXPECT_TRUE(extra.is_closed());
    EXPECT_THROW(extra.title(), TargetClosedError);
    EXPECT_EQ(context.pages().size(), listed.size());
}

TEST_P(PageTest, CookiesSetByAPageAreReadForAnAddress) {
    page().goto_url(page_url("cookies.html"));
    auto names = [](const std::vector<Cookie>& cookies) {
        // A set makes the comparison independent of the order in which the cookies are returned.
        std::set<std::string> found;
        for (const auto& cookie : cookies) found.insert(cookie.name);
        return found;
    };
    auto root = page().context().cookies(server_url() + "/");
    EXPECT_EQ(names(root), (std::set<std::string>{"session_id", "persistent"}));
    auto sub = page().context().cookies(server_url() + "/sub/page");
    // The cookie limited to the sub path shows up only for an address below it, next to those that
    // hold for the whole host.
    EXPECT_EQ(names(sub), (std::set<std::string>{"session_id", "persistent", "only_sub"}));
    EXPECT_TRUE(page().context().cookies("http://other.example/").empty());
    // The name check on root above fails if either cookie is missing, so a skipped branch in this
    // loop cannot go unnoticed.
    for (const auto& cookie : root) {
        if (cookie.name == "session_id") {
            EXPECT_EQ(cookie.value, "abc123");
            // -1 stands for a cookie without an expiry date, one that ends with the browser
            // session.
            EXPECT_EQ(cookie.expires, -1);
        }
        if (cookie.name == "persistent") {
            EXPECT_GT(cookie.expires, 0);
        }
    }
}

// Each test runs once per transport, with the name as suffix, for example
// Transports/PageTest.KeyboardChordsReachThePage/Pipe.
INSTANTIATE_TEST_SUITE_P(Transports, PageTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

}  // namespace
