/*
 * Starts a browser on a profile folder, talks to it over the DevTools protocol and tears it down
 * again. launch() spawns the process, connects by pipe or WebSocket, turns on automatic attachment
 * and waits for a first page; failures after the spawn go through fail_launch(), which collects
 * the browser's own output before throwing. Attach and detach events feed a mutex-guarded session
 * list, which pages(), new_page() and cookies() read. Shutdown has two stages: abort() cuts the
 * connection without waiting, and close() then waits for the process, kills what is left and shuts
 * down the transport.
 */
#include "pagedriver/browser_context.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif

#include <QStandardPaths>

#include "pagedriver/browser_process.h"
#include "pagedriver/connection.h"
#include "pagedriver/errors.h"
#include "pagedriver/page.h"
#include "pagedriver/page_session.h"
#include "pagedriver/pipe_transport.h"
#include "pagedriver/polling.h"
#include "pagedriver/profile_lock.h"
#include "pagedriver/websocket_transport.h"

namespace pagedriver {

namespace {

// Upper bound on how long close() waits for the browser to exit by itself before killing it.
constexpr int kGracefulExitMs = 10000;

// An unset variable and an empty one both give an empty string, so callers can't tell them apart.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Only the exact texts "0" and "false" switch a flag off; "FALSE" or "no" count as on.
bool environment_flag(const char* name) {
    std::string value = environment(name);
    return !value.empty() && value != "0" && value != "false";
}

// The last lines of the browser's own output, for failure messages.
std::string browser_reason(const std::string& output) {
    std::string text = output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Counts bytes, not lines, so the cut can fall inside a line: 2500 bytes become "..." plus the
    // last 2000.
    if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
    return text;
}

// Order matters at the end: the fixed switches come first, then the caller's, then those from the
// environment, and the start page last.
std::vector<std::string> browser_arguments(const LaunchOptions& options, Transport transport, bool headless) {
    std::vector<std::string> args = {
        "--user-data-dir=" + options.user_data_dir.string(),
        "--no-first-run",
        "--no-default-browser-check",
    };
    // Port 0 lets the browser pick a free port, which launch() then reads back from the profile
    // folder. The pipe variant needs no port.
    args.push_back(transport == Transport::Pipe ? "--remote-debugging-pipe" : "--remote-debugging-port=0");
    if (headless) args.push_back("--headless=new");
#if defined(__linux__)
    // Chromium refuses to run as root with its sandbox enabled, so without this switch a launch by
    // root would end at once.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
#endif
    args.insert(args.end(), options.args.begin(), options.args.end());
    if (options.read_environment) {
        auto extra = split_command_line(environment("PUBLISHER_BROWSER_ARGS"));
        args.insert(args.end(), extra.begin(), extra.end());
    }
    args.push_back("about:blank");
    return args;
}

// The DevTools address the browser writes to its profile when started with
// --remote-debugging-port=0: the port on the first line, the path on the
// second.
std::optional<std::string> read_devtools_address(const std::filesystem::path& profile) {
    std::ifstream file(profile / "DevToolsActivePort");
    std::string port, path;
    // A missing file, or one with just the port line, means the browser has not finished writing;
    // launch() treats the empty result as "try again".
    if (!std::getline(file, port) || !std::getline(file, path) || port.empty() || path.empty()) return std::nullopt;
    // The path line starts with its own slash, so it is appended directly to the port.
    return "ws://127.0.0.1:" + port + path;
}

}  // namespace

// Shared between the owner's calls and the connection's handlers, which hold a plain pointer to
// it. It therefore stays on the heap at one address while its ownership moves from launch() into
// the context.
struct BrowserContext::Impl {
    LaunchOptions options;
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::unique_ptr<BrowserProcess> process;
    std::shared_ptr<Connection> connection;

    // Guards the session list and pairs with the condition variable below.
    std::mutex mutex;
    std::condition_variable attached;
    std::vector<std::shared_ptr<PageSession>> sessions;     // attached page targets, in order
    std::map<std::string, std::unique_ptr<Page>> wrappers;  // by session id, owner thread only
    std::atomic<bool> aborted{false};
    // Separate from the session mutex because close() holds it through a wait of several seconds,
    // during which the connection's close handler may still need the session list.
    std::mutex close_mutex;
    bool closed = false;

    void on_browser_event(const std::string& method, const nlohmann::json& params);
    std::shared_ptr<PageSession> wait_for_page(const std::function<bool(const PageSession&)>& wanted, int timeout_ms);
    [[noreturn]] void fail_launch(const std::string& what);
};

void BrowserContext::Impl::on_browser_event(const std::string& method, const nlohmann::json& params) {
    if (method == "Target.attachedToTarget") {
        const auto& info = params["targetInfo"];
        std::string session_id = params.value("sessionId", "");
        if (info.value("type", "") != "page") {
            // Automatic attachment also reports targets that aren't pages, such as workers, and
            // they start paused. No session is kept for them, so they are released here; otherwise
            // they would stay suspended.
            connection->post("Runtime.runIfWaitingForDebugger", nlohmann::json::object(), session_id);
            return;
        }
        auto session = std::make_shared<PageSession>(connection, info.value("targetId", ""), session_id);
        // The handler holds the session weakly, so its registration with the connection does not
        // keep the session alive.
        std::weak_ptr<PageSession> weak = session;
        connection->set_event_handler(session_id, [weak](const std::string& event, const nlohmann::json& data) {
            if (auto alive = weak.lock()) alive->on_event(event, data);
        });
        // Initialization comes before the session enters the list, so a thread woken by the
        // notification never finds a page whose setup has not been started.
        session->initialize(options.viewport);
        std::lock_guard lock(mutex);
        sessions.push_back(session);
        attached.notify_all();
    } else if (method == "Target.detachedFromTarget") {
        std::string session_id = params.value("sessionId", "");
        connection->remove_event_handler(session_id);
        std::lock_guard lock(mutex);
        // A detached session is marked, not erased. Its Page wrapper also stays in the map, which
        // keeps pointers handed out earlier valid; pages() and cookies() skip it by its closed
        // state.
        for (auto& session : sessions)
            if (session->session_id() == session_id) session->mark_closed("The page has been closed.");
    }
}

// Returns null on timeout and also when the connection closes first, so callers must check which
// of the two happened. Sessions attached before the call count as well, since the condition is
// tested before any waiting.
std::shared_ptr<PageSession> BrowserContext::Impl::wait_for_page(
    const std::function<bool(const PageSession&)>& wanted, int timeout_ms) {
    std::unique_lock lock(mutex);
    std::shared_ptr<PageSession> found;
    attached.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        // The scan doesn't stop at the first hit, so with several matches the most recently
        // attached one is returned.
        for (auto& session : sessions)
            if (wanted(*session)) found = session;
        return found != nullptr || connection->closed();
    });
    return found;
}

void BrowserContext::Impl::fail_launch(const std::string& what) {
    // A browser that fails often exits by itself shortly afterwards. Waiting up to 3 seconds gets
    // its real exit status, which must be read before kill() below, or the message could report
    // our own signal instead.
    bool exited = process && process->wait_for_exit(3000);
    std::string exit = exited ? process->exit_description() : std::string();
    // Output may still be in transit after the process has ended, so the reader gets up to a
    // second to finish.
    if (exited) process->wait_for_error_output(1000);
    std::string output = process ? browser_reason(process->error_output()) : std::string();
    if (process) process->kill();
    if (connection) {
        connection->close("The browser failed to start.");
        connection->shutdown_transport();
    }
    std::string message = "Browser launch failed (" + executable.string() + "): " + what;
    if (!exit.empty()) message += " The browser ended with " + exit + ".";
    if (!output.empty()) message += "\nBrowser output:\n" + output;
    std::string lowered = output;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    // A browser that finds its profile taken says so in its output. Matching that text, in lower
    // case, turns a general launch failure into the more specific error, for cases the earlier
    // profile_holder() check did not catch.
    if (lowered.find("existing browser session") != std::string::npos ||
        lowered.find("profile appears to be in use") != std::string::npos) {
        throw ProfileInUseError("The browser profile " + options.user_data_dir.string() +
                                " is in use by another running browser; close that browser window and try again. " +
                                message);
    }
    throw LaunchError(message);
}

std::unique_ptr<BrowserContext> BrowserContext::launch(const LaunchOptions& options) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    if (options.user_data_dir.empty()) throw LaunchError("Browser launch needs a profile folder (user_data_dir)");
    bool headless = options.headless || (options.read_environment && environment_flag("PUBLISHER_BROWSER_HEADLESS"));
    Transport transport = options.transport.value_or(default_transport());

    if (!options.executable_path.empty()) {
        impl->executable = options.executable_path;
    } else if (auto found = resolve_executable(options.channel)) {
        impl->executable = *found;
    } else {
        throw LaunchError("No executable found for the browser channel \"" + channel_name(options.channel) +
                          "\"; install it, or name the executable (PUBLISHER_BROWSER_PATH for chromium)");
    }
    std::error_code error;
    std::filesystem::create_directories(options.user_data_dir, error);
    if (error)
        throw LaunchError("Could not create the browser profile folder " + options.user_data_dir.string() + ": " +
                          error.message());
    if (auto holder = profile_holder(options.user_data_dir))
        throw ProfileInUseError("The browser profile " + options.user_data_dir.string() +
                                " is in use by another running browser (" + *holder +
                                "); close that browser window and try again");
    // An address file left by an earlier run would be read by the polling loop below as if the new
    // browser had written it, so it goes before the process starts.
    if (transport == Transport::WebSocket) std::filesystem::remove(options.user_data_dir / "DevToolsActivePort", error);

    impl->arguments = browser_arguments(options, transport, headless);
    impl->process = std::make_unique<BrowserProcess>(impl->executable, impl->arguments, transport == Transport::Pipe);
    // One time budget covers the whole startup: each step below that takes a timeout from it gets
    // what the earlier ones left over.
    Deadline deadline(options.launch_timeout_ms);

    std::unique_ptr<MessageTransport> channel;
    if (transport == Transport::Pipe) {
        // Taking the descriptors clears them in the process object, so its destructor no longer
        // closes them.
        auto [write_fd, read_fd] = impl->process->take_pipe_fds();
        channel = std::make_unique<PipeTransport>(write_fd, read_fd);
    } else {
        std::optional<std::string> address;
        while (!(address = read_devtools_address(options.user_data_dir))) {
            // Checked on each round so that a browser that dies early is reported right away
            // instead of after the full timeout.
            if (!impl->process->running()) impl->fail_launch("the browser exited before accepting a connection.");
            if (deadline.expired())
                impl->fail_launch("the browser did not open its DevTools port within " +
                                  std::to_string(options.launch_timeout_ms) + " ms.");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        try {
            // Guarantees at least a second for connecting: if the port file appears with 300 ms
            // left, the timeout is still 1000.
            channel = std::make_unique<WebSocketTransport>(*address, std::max(deadline.remaining(), 1000));
        } catch (const LaunchError& failure) {
            impl->fail_launch(failure.what());
        }
    }
    impl->connection = std::make_shared<Connection>(std::move(channel));
    Impl* raw = impl.get();
    // A plain pointer suffices because Impl owns the connection; a shared one would make the two
    // keep each other alive.
    impl->connection->set_event_handler("", [raw](const std::string& method, const nlohmann::json& params) {
        raw->on_browser_event(method, params);
    });
    // Besides telling the sessions, this wakes wait_for_page(), whose condition also tests for a
    // closed connection. Without the notification a waiter would sleep until its timeout.
    impl->connection->set_close_handler([raw] {
        std::lock_guard lock(raw->mutex);
        for (auto& session : raw->sessions) session->notify_browser_closed();
        raw->attached.notify_all();
    });

    try {
        // Serves as a handshake: a reply proves that the browser speaks the protocol before
        // anything is configured. The lower bound keeps the timeout positive when the budget is
        // used up.
        impl->connection->send("Browser.getVersion", nlohmann::json::object(), {}, std::max(deadline.remaining(), 1));
        // New targets are held until they are told to run, which leaves time to set up a page
        // before it loads anything. Flat mode carries all sessions over this one connection, told
        // apart by session id.
        impl->connection->send("Target.setAutoAttach",
                               {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
        if (options.accept_downloads) {
            std::string folder = options.downloads_dir.string();
            if (folder.empty())
                folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
            nlohmann::json params = {{"behavior", "allow"}};
            if (!folder.empty()) params["downloadPath"] = folder;
            impl->connection->send("Browser.setDownloadBehavior", params);
        } else {
            impl->connection->send("Browser.setDownloadBehavior", {{"behavior", "deny"}});
        }
        // The start page from the command line normally attaches by itself. The wait is capped at
        // 5 seconds so that, with 30000 ms left, about 25000 remain for creating a page explicitly
        // below.
        auto page = impl->wait_for_page([](const PageSession&) { return true; }, std::min(deadline.remaining(), 5000));
        if (!page) {
            impl->connection->send("Target.createTarget", {{"url", "about:blank"}});
            page = impl->wait_for_page([](const PageSession&) { return true; }, std::max(deadline.remaining(), 1));
        }
        if (!page) impl->fail_launch("no page opened within " + std::to_string(options.launch_timeout_ms) + " ms.");
    } catch (const BrowserClosedError&) {
        impl->fail_launch("the browser closed the connection while starting.");
    } catch (const TimeoutError&) {
        impl->fail_launch("the browser did not answer within " + std::to_string(options.launch_timeout_ms) + " ms.");
    } catch (const ProtocolError& failure) {
        impl->fail_launch(failure.what());
    }
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<BrowserContext>(new BrowserContext(std::move(impl)));
}

BrowserContext::BrowserContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BrowserContext::~BrowserContext() {
    close();
    // Pages refer to their sessions; drop them before the connection.
    impl_->wrappers.clear();
}

std::vector<Page*> BrowserContext::pages() {
    impl_->connection->check_open();
    std::vector<std::shared_ptr<PageSession>> sessions;
    {
        // The list is copied so that the lock is not held while Page objects are built.
        std::lock_guard lock(impl_->mutex);
        sessions = impl_->sessions;
    }
    std::vector<Page*> pages;
    for (auto& session : sessions) {
        if (session->closed()) continue;
        // One wrapper per session id, created on first use, so repeated calls return the same Page
        // pointer.
        auto& wrapper = impl_->wrappers[session->session_id()];
        if (!wrapper) wrapper.reset(new Page(*this, session));
        pages.push_back(wrapper.get());
    }
    return pages;
}

Page& BrowserContext::new_page() {
    auto created = impl_->connection->send("Target.createTarget", {{"url", "about:blank"}});
    std::string target = created.value("targetId", "");
    // The attach event may arrive before or after the reply to the create command; matching on the
    // target id works in both cases and ignores pages the site opens meanwhile.
    auto session = impl_->wait_for_page([&](const PageSession& page) { return page.target_id() == target; },
                                        kDefaultTimeoutMs);
    // Must precede the null test: a closed connection also yields no session, and would otherwise
    // be reported as a timeout.
    impl_->connection->check_open();
    if (!session) throw TimeoutError("context.new_page: the new page did not attach within 30000 ms");
    auto& wrapper = impl_->wrappers[session->session_id()];
    if (!wrapper) wrapper.reset(new Page(*this, session));
    return *wrapper;
}

namespace {

Cookie to_cookie(const nlohmann::json& item) {
    Cookie cookie;
    cookie.name = item.value("name", "");
    cookie.value = item.value("value", "");
    cookie.domain = item.value("domain", "");
    cookie.path = item.value("path", "");
    // Cookies that end with the browser session get -1, whatever expiry value is reported; a
    // missing expiry gives -1 too.
    cookie.expires = item.value("session", false) ? -1 : item.value("expires", -1.0);
    cookie.http_only = item.value("httpOnly", false);
    cookie.secure = item.value("secure", false);
    cookie.same_site = item.value("sameSite", "");
    return cookie;
}

}  // namespace

std::vector<Cookie> BrowserContext::cookies(const std::string& url) {
    // The browser decides which cookies apply to the address (domain, path,
    // secure flag), through any open page's network domain.
    std::shared_ptr<PageSession> any;
    {
        // The lock covers just the search, not the request below, because attach and detach events
        // need the same mutex. With several open pages the last attached one is used.
        std::lock_guard lock(impl_->mutex);
        for (auto& session : impl_->sessions)
            if (!session->closed()) any = session;
    }
    if (!any) {
        // Tells a browser that has gone away from one that is running without an open page.
        impl_->connection->check_open();
        throw TargetClosedError("context.cookies: no open page to read cookies through");
    }
    auto reply = any->send("Network.getCookies", {{"urls", nlohmann::json::array({url})}});
    std::vector<Cookie> cookies;
    for (const auto& item : reply.value("cookies", nlohmann::json::array())) cookies.push_back(to_cookie(item));
    return cookies;
}

void BrowserContext::abort() {
    // The exchange lets just the first caller through, so repeated or concurrent calls send one
    // close request.
    if (impl_->aborted.exchange(true)) return;
    // Ask for an orderly exit (the profile is written out), then fail every
    // pending call without waiting for the browser.
    impl_->connection->post("Browser.close");
    impl_->connection->close("The browser context was closed.");
}

void BrowserContext::close() {
    // Runs before the lock is taken, so pending calls fail at once even if another thread is
    // already inside the slow part. A second closer then waits for the first and returns with the
    // shutdown complete.
    abort();
    std::lock_guard lock(impl_->close_mutex);
    if (impl_->closed) return;
    impl_->closed = true;
    impl_->process->wait_for_exit(kGracefulExitMs);
    // Also called after an orderly exit: on POSIX systems it signals the whole process group,
    // which catches helper processes that outlive the main one.
    impl_->process->kill();
    impl_->connection->shutdown_transport();
}

bool BrowserContext::is_closed() const { return impl_->connection->closed(); }

const std::filesystem::path& BrowserContext::executable() const { return impl_->executable; }

const std::vector<std::string>& BrowserContext::arguments() const { return impl_->arguments; }

std::string BrowserContext::browser_output() const { return impl_->process->error_output(); }

std::string BrowserContext::browser_version() {
    auto reply = impl_->connection->send("Browser.getVersion");
    return reply.value("product", "");
}

}  // namespace pagedriver
