/*
 * Runs a simulated web site for browser tests: a small HTTP or HTTPS server on a free loopback
 * port, plus the browser switches that lead the site's host names to it. The constructor starts a
 * thread that owns the server and its sockets and returns once it listens; there, each request is
 * parsed, routed by routes.json and answered from files. Tests steer the answers by a scenario and
 * learn what the pages did from records and events. One mutex guards what both sides change, while
 * routes and login cookies are filled in before the thread starts.
 */
#include "site_server.h"

#include <cstdlib>

#include <map>
#include <mutex>
#include <random>
#include <stdexcept>

#include <QByteArray>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#ifndef QUILLCAST_SITES_DIR
#error "QUILLCAST_SITES_DIR must name tests/sites"
#endif

namespace sites {

namespace fs = std::filesystem;
using nlohmann::json;

std::filesystem::path site_folder(const std::string& platform) { return fs::path(QUILLCAST_SITES_DIR) / platform; }

namespace {

std::string read_text_file(const fs::path& path) {
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    // Thrown while a request is handled, this becomes a 500 answer that names the file; thrown for
    // routes.json, it makes the constructor fail.
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::string bytes;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

std::string random_hex(size_t length) {
    // One generator per thread, so no lock is needed.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) out += digits[generator() % 16];
    return out;
}

std::string content_type(const std::string& file) {
    auto ends_with = [&](const char* suffix) {
        std::string s(suffix);
        // The size is compared first, because the subtraction would wrap around for a name shorter
        // than the suffix.
        return file.size() >= s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0;
    };
    if (ends_with(".html")) return "text/html; charset=utf-8";
    if (ends_with(".js")) return "application/javascript; charset=utf-8";
    if (ends_with(".json")) return "application/json; charset=utf-8";
    if (ends_with(".png")) return "image/png";
    // Browsers download this type instead of showing it, so a new kind of page file needs its own
    // line above.
    return "application/octet-stream";
}

struct Request {
    std::string method;
    std::string host;  // without port
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;

    std::string cookie_header() const {
        auto it = headers.find("cookie");
        return it == headers.end() ? std::string() : it->second;
    }
};

// The defaults describe a successful plain-text answer, so the code that builds one sets only what
// differs.
struct Response {
    int status = 200;
    std::string reason = "OK";
    std::string type = "text/plain; charset=utf-8";
    // A list and not a map, because Set-Cookie may occur several times and each cookie needs its
    // own line.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    QByteArray bytes() const {
        std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
        out += "Content-Type: " + type + "\r\n";
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        // no-store makes the browser ask again on each visit, so a changed scenario shows at once.
        // Connection: close matches the worker, which closes the socket after one answer.
        out += "Cache-Control: no-store\r\nConnection: close\r\n";
        for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
        out += "\r\n" + body;
        return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
    }
};

// Parses one complete request from `buffer`; false while it is incomplete.
bool parse_request(const QByteArray& buffer, Request& request) {
    int header_end = buffer.indexOf("\r\n\r\n");
    if (header_end < 0) return false;
    std::string head = buffer.left(header_end).toStdString();
    size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    size_t first_space = request_line.find(' ');
    size_t second_space = request_line.find(' ', first_space + 1);
    request.method = request_line.substr(0, first_space);
    std::string target = request_line.substr(first_space + 1, second_space - first_space - 1);
    // For "/a?x=1" the path is "/a" and the query "x=1", without the question mark; neither is
    // percent-decoded here.
    size_t question = target.find('?');
    request.path = target.substr(0, question);
    request.query = question == std::string::npos ? "" : target.substr(question + 1);
    // A head with no line break has no headers, so the position starts at its end and the loop
    // does not run.
    size_t position = line_end == std::string::npos ? head.size() : line_end + 2;
    while (position < head.size()) {
        size_t next = head.find("\r\n", position);
        if (next == std::string::npos) next = head.size();
        std::string line = head.substr(position, next - position);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            // Drops the spaces after the colon; a value of nothing but spaces becomes empty. If a
            // header is repeated, the last one stays.
            value.erase(0, value.find_first_not_of(' '));
            request.headers[name] = value;
        }
        position = next + 2;
    }
    // Without a Content-Length header the body is taken to be empty and the request ends at the
    // blank line.
    size_t length = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end())
        length = static_cast<size_t>(std::stoul(it->second));
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a length of 20, the
    // buffer must hold 124 bytes.
    if (static_cast<size_t>(buffer.size()) < header_end + 4 + length) return false;
    request.body = buffer.mid(header_end + 4, static_cast<qsizetype>(length)).toStdString();
    std::string host = request.headers.count("host") ? request.headers["host"] : "";
    // Routes name hosts without a port, so "a.test:8080" becomes "a.test"; without a colon the
    // whole text is kept.
    request.host = host.substr(0, host.find(':'));
    return true;
}

// Returns the first match, decoded: "next=%2Fhome" gives "/home". A missing name and an empty
// value both give an empty string, and a plus sign is not turned into a space.
std::string query_value(const std::string& query, const std::string& name) {
    for (const auto& part : QString::fromStdString(query).split('&')) {
        int equals = part.indexOf('=');
        if (equals > 0 && part.left(equals).toStdString() == name)
            return QUrl::fromPercentEncoding(part.mid(equals + 1).toUtf8()).toStdString();
    }
    return {};
}

// A server that speaks TLS with the simulated sites' own certificate (the
// browser is told to accept it); null when the certificate cannot be read.
QTcpServer* make_tls_server(QObject* parent) {
    const fs::path common = fs::path(QUILLCAST_SITES_DIR) / "common";
    QList<QSslCertificate> certificates =
        QSslCertificate::fromData(QByteArray::fromStdString(read_text_file(common / "tls-cert.pem")));
    QSslKey key(QByteArray::fromStdString(read_text_file(common / "tls-key.pem")), QSsl::Rsa);
    if (certificates.isEmpty() || key.isNull()) return nullptr;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificates.front());
    configuration.setPrivateKey(key);
    // The browser has no certificate of its own to show, so the server asks for none.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // The parent owns the server and deletes it, together with its open sockets.
    auto* server = new QSslServer(parent);
    server->setSslConfiguration(configuration);
    return server;
}

}  // namespace

// Held by a shared pointer, because the worker's socket handlers use it as well as the test's
// thread. The fields above the mutex are set up by the constructor; those below it change while
// the server runs and are accessed under the lock.
struct SiteServer::State {
    fs::path site_dir;
    json routes;
    std::map<std::string, std::string> login_cookies;  // name -> value
    // Cookies that only one host sets (no Domain attribute): name -> host.
    std::map<std::string, std::string> host_only_cookies;

    // Mutable, so that const methods can lock it. It is not recursive: hold it briefly and not
    // across a call that locks it again.
    mutable std::mutex mutex;
    json scenario = json::object();
    std::map<std::string, std::vector<json>> records;
    std::vector<std::string> events;
    // A multimap, so several callbacks can wait for the same event.
    std::multimap<std::string, std::function<void()>> callbacks;

    // A site whose hosts the browser reaches only over https (they are on its
    // preloaded HSTS list) is served with TLS ("tls": true in routes.json).
    bool tls() const { return routes.value("tls", false); }
    std::string scheme() const { return tls() ? "https://" : "http://"; }

    // One login cookie is enough, and only the name is looked for: the value the browser sends is
    // not compared.
    bool has_login_cookie(const Request& request) const {
        std::string header = request.cookie_header();
        for (const auto& [name, value] : login_cookies)
            if (header.find(name + "=") != std::string::npos) return true;
        return false;
    }

    // The login cookies a response from `host` sets: the shared ones on the
    // site's cookie domain, and the host-only ones of that host; beside them
    // sim_user, readable by the pages, naming the user who logged in when
    // the scenario names one ("user_name" at login time).
    void add_login_cookies(Response& response, const std::string& host) const {
        // Takes the mutex itself, so the caller must not hold it.
        std::string domain = routes["login_cookies"].value("domain", "");
        std::string user;
        {
            std::lock_guard lock(mutex);
            user = scenario.value("user_name", std::string());
        }
        // The name is percent-encoded because it may hold characters that a cookie value cannot,
        // such as a semicolon or Chinese text. Unlike the login cookies it has no HttpOnly, which
        // would hide it from page scripts.
        if (!user.empty())
            response.headers.emplace_back(
                "Set-Cookie", "sim_user=" + QUrl::toPercentEncoding(QString::fromStdString(user)).toStdString() +
                                  "; Domain=" + domain + "; Path=/; Max-Age=86400");
        for (const auto& [name, value] : login_cookies) {
            auto only = host_only_cookies.find(name);
            // A cookie bound to one host is left out of answers from the others; without this they
            // would each set a copy of their own.
            if (only != host_only_cookies.end() && only->second != host) continue;
            std::string scope = only != host_only_cookies.end() ? "" : "; Domain=" + domain;
            response.headers.emplace_back("Set-Cookie",
                                          name + "=" + value + scope + "; Path=/; Max-Age=86400; HttpOnly");
        }
    }

    // The name is relative to the site's folder, so "../common/sim.js" reaches the folder that the
    // sites share. The file is read anew for each request.
    Response file_response(const std::string& file) const {
        Response response;
        response.type = content_type(file);
        response.body = read_text_file(site_dir / file);
        return response;
    }

    Response json_response(const json& value) const {
        Response response;
        response.type = "application/json; charset=utf-8";
        response.body = value.dump();
        return response;
    }

    // Scenario login_redirect "script": the page answers 200 and its router,
    // the first script in its head, sends a visitor without login on, as a
    // single-page creator centre does.
    static Response script_redirect(const std::string& target) {
        Response response;
        response.type = "text/html; charset=utf-8";
        // Dumping the target as JSON puts it in quotes and escapes it, which makes it a string
        // literal for the script.
        response.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>创作中心</title><script>"
                        "location.replace(" + json(target).dump() + ");</script></head>"
                        "<body><div id=\"app\">加载中…</div></body></html>";
        return response;
    }

    // The body names the host and path, so a test that lands here shows which route is lacking.
    static Response not_found(const Request& request) {
        Response response;
        response.status = 404;
        response.reason = "Not Found";
        response.body = "no simulated page at " + request.host + request.path;
        return response;
    }

    // Answers the addresses under /__sim/, on whichever host they are asked for, so a page can
    // call them on its own origin and needs no cross-origin permission.
    Response simulation_call(const Request& request) {
        // The name follows the second part of the path: in "/__sim/record/draft" the search starts
        // after the 7 characters of "/__sim/", finds the slash at 13 and leaves "draft". With no
        // further slash, npos + 1 wraps to 0 and the name is the whole path, which the branches
        // without a name ignore.
        const std::string name = request.path.substr(request.path.find('/', 7) + 1);
        if (request.path == "/__sim/scenario") {
            std::lock_guard lock(mutex);
            return json_response(scenario);
        }
        if (request.path == "/__sim/common.js") return file_response("../common/sim.js");
        // The cover and schedule controls: shared helpers, and the site's own script.
        if (request.path == "/__sim/cover-schedule-common.js") return file_response("../common/cover-schedule.js");
        if (request.path == "/__sim/cover-schedule.js") return file_response("cover-schedule.js");
        if (request.path == "/__sim/login") {
            // With ?next=ADDRESS the login answers with a redirect there, so
            // the cookies arrive together with the page's own navigation.
            std::string next = query_value(request.query, "next");
            Response response = json_response({{"code", 0}});
            if (!next.empty()) {
                response.status = 302;
                response.reason = "Found";
                response.headers.emplace_back("Location", next);
            }
            // Added for the redirect as well, since browsers store the cookies of a 302 before
            // they follow it.
            add_login_cookies(response, request.host);
            return response;
        }
        if (request.path == "/__sim/session") {
            // Sites that route by script ask whether the visitor is logged
            // in; in a logged-in scenario the answer brings the cookies.
            bool has_cookie = has_login_cookie(request);
            bool logged_in_scenario;
            {
                std::lock_guard lock(mutex);
                logged_in_scenario = scenario.value("logged_in", false);
            }
            Response response = json_response({{"logged_in", has_cookie || logged_in_scenario}});
            // A visitor who already has a login cookie is not sent the set again.
            if (!has_cookie && logged_in_scenario) add_login_cookies(response, request.host);
            return response;
        }
        if (request.path.rfind("/__sim/record/", 0) == 0) {
            // Parsing with exceptions turned off marks bad input as discarded; such a body is kept
            // as a plain string, so nothing a page sends is lost.
            json value = json::parse(request.body, nullptr, false);
            std::lock_guard lock(mutex);
            records[name].push_back(value.is_discarded() ? json(request.body) : value);
            return json_response({{"ok", true}});
        }
        if (request.path.rfind("/__sim/event/", 0) == 0) {
            // The callbacks are copied under the lock and run after it is released, so a callback
            // may itself call set_scenario or records without a deadlock.
            std::vector<std::function<void()>> to_run;
            {
                std::lock_guard lock(mutex);
                events.push_back(name);
                auto range = callbacks.equal_range(name);
                for (auto it = range.first; it != range.second; ++it) to_run.push_back(it->second);
            }
            // Runs on the server's thread and before the answer is sent: the page's request waits
            // until all callbacks have returned, and so do other requests.
            for (auto& callback : to_run) callback();
            return json_response({{"ok", true}});
        }
        return not_found(request);
    }

    // The first route that matches wins, so in routes.json a narrow route must stand before a wide
    // prefix or a "*" host that also covers it.
    Response page(const Request& request) {
        for (const auto& route : routes["routes"]) {
            const std::string host = route.value("host", "*");
            if (host != "*" && host != request.host) continue;
            const std::string path = route.value("path", "");
            bool prefix = route.value("prefix", false);
            // A prefix route for "/a" also takes "/a/b" and "/ab"; without the prefix flag only
            // "/a" itself matches.
            if (prefix ? request.path.rfind(path, 0) != 0 : request.path != path) continue;

            // Scenario page_variant (else build, as "2026") names another
            // build of the page where the route lists one under "variants".
            std::string file = route["file"];
            bool script_login_redirect;
            {
                std::lock_guard lock(mutex);
                // The build counts only when page_variant is absent. A variant that the route does
                // not list leaves its normal file in place.
                std::string variant = scenario.value("page_variant", scenario.value("build", std::string()));
                if (route.contains("variants") && route["variants"].contains(variant))
                    file = route["variants"][variant].get<std::string>();
                script_login_redirect = scenario.value("login_redirect", "") == "script";
            }
            // A route without a "login" entry is served to everyone; the checks below are for
            // pages that need a login.
            if (route.contains("login")) {
                bool logged_in_scenario;
                {
                    std::lock_guard lock(mutex);
                    logged_in_scenario = scenario.value("logged_in", false);
                }
                if (!has_login_cookie(request)) {
                    // The scenario stands in for an earlier login: the page is served at once and
                    // brings the cookies, so later requests pass by cookie.
                    if (logged_in_scenario) {
                        Response response = file_response(file);
                        add_login_cookies(response, request.host);
                        return response;
                    }
                    // Without a redirect the page's own script sends the visitor to login.
                    if (!route["login"].contains("redirect")) return file_response(file);
                    // The full address the visitor wanted, for the login page to return to.
                    std::string here = scheme() + request.host + request.path +
                                       (request.query.empty() ? "" : "?" + request.query);
                    std::string target = route["login"].value("redirect", "");
                    std::string encoded = QUrl::toPercentEncoding(QString::fromStdString(here)).toStdString();
                    // The redirect in routes.json must contain "{url}", 5 characters long. Without
                    // it the find gives npos, replace throws and the visitor gets a 500.
                    target.replace(target.find("{url}"), 5, encoded);
                    if (script_login_redirect) return script_redirect(target);
                    Response response;
                    response.status = 302;
                    response.reason = "Found";
                    response.headers.emplace_back("Location", target);
                    return response;
                }
            }
            return file_response(file);
        }
        return not_found(request);
    }

    // Turns exceptions into a 500 whose body is the error text, because Qt does not support
    // exceptions that leave a slot and pass through its event loop.
    Response handle(const Request& request) {
        try {
            if (request.path.rfind("/__sim/", 0) == 0) return simulation_call(request);
            return page(request);
        } catch (const std::exception& e) {
            Response response;
            response.status = 500;
            response.reason = "Internal Server Error";
            response.body = e.what();
            return response;
        }
    }
};

struct SiteServer::Worker {
    QThread thread;
    // Lives in the worker thread and does two jobs: calls sent to it run on that thread, and it
    // owns the server.
    QObject* anchor = nullptr;
    // Stays 0 until the server listens, which is how the constructor recognises a failure.
    int port = 0;
};

SiteServer::SiteServer(fs::path site_dir) : state_(std::make_shared<State>()), worker_(std::make_unique<Worker>()) {
    state_->site_dir = site_dir;
    state_->routes = json::parse(read_text_file(site_dir / "routes.json"));
    // A name is a cookie on the site's cookie domain; {"name", "host"} is a
    // cookie that only that host sets.
    for (const auto& entry : state_->routes["login_cookies"]["names"]) {
        std::string name = entry.is_string() ? entry.get<std::string>() : entry.value("name", "");
        // Random for each server, so a value handed out by one server does not turn up in another.
        state_->login_cookies[name] = "sim-" + name + "-" + random_hex(24);
        if (entry.is_object() && entry.contains("host")) state_->host_only_cookies[name] = entry["host"];
    }

    worker_->anchor = new QObject;
    // An object can move to another thread only if it has no parent, and the move must be made
    // from the thread it lives in now.
    worker_->anchor->moveToThread(&worker_->thread);
    worker_->thread.start();
    std::shared_ptr<State> state = state_;
    Worker* worker = worker_.get();
    // The server must be created on the thread whose event loop will serve it. The blocking call
    // returns after the function has run, so the port can be read right below.
    QMetaObject::invokeMethod(
        worker->anchor,
        [worker, state] {
            QTcpServer* server = state->tls() ? make_tls_server(worker->anchor) : new QTcpServer(worker->anchor);
            // Port 0 lets the system choose a free one, so several sites can run side by side.
            if (!server || !server->listen(QHostAddress::LocalHost, 0)) return;
            worker->port = server->serverPort();
            // A TLS server offers a connection once its handshake is done.
            auto accept = [server, state] {
                // Takes all waiting connections, not one, because a single signal may stand for
                // several.
                while (QTcpSocket* socket = server->nextPendingConnection()) {
                    // One buffer per connection, kept alive by the handler that captures it.
                    auto buffer = std::make_shared<QByteArray>();
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, state] {
                        // A request may arrive in pieces. Each piece is added and the whole is
                        // parsed again from the start with a fresh Request, so fields left by an
                        // incomplete attempt do not linger.
                        buffer->append(socket->readAll());
                        Request request;
                        if (!parse_request(*buffer, request)) return;
                        buffer->clear();
                        socket->write(state->handle(request).bytes());
                        // Closes only after the pending bytes are written, so the answer is not
                        // cut off.
                        socket->disconnectFromHost();
                    });
                }
            };
            // Both signals lead to the same function; if both come for one connection, the second
            // call finds none waiting and does nothing.
            QObject::connect(server, &QTcpServer::newConnection, server, accept);
            QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, accept);
        },
        Qt::BlockingQueuedConnection);
    // A constructor that throws gets no destructor call, so the thread has to be stopped here: Qt
    // aborts the program when a running QThread is destroyed.
    if (worker_->port == 0) {
        worker_->thread.quit();
        worker_->thread.wait();
        throw std::runtime_error("the simulated site could not listen on 127.0.0.1");
    }
}

// The anchor, and with it the server and sockets, is deleted on the thread it belongs to, and
// before the event loop is told to stop, as the call needs that loop. Destroying the object from
// an event callback would deadlock, since the callback runs on the very thread being waited for.
SiteServer::~SiteServer() {
    QObject* anchor = worker_->anchor;
    QMetaObject::invokeMethod(anchor, [anchor] { delete anchor; }, Qt::BlockingQueuedConnection);
    worker_->thread.quit();
    worker_->thread.wait();
}

int SiteServer::port() const { return worker_->port; }

std::string SiteServer::host_rules() const {
    std::string address = "127.0.0.1:" + std::to_string(port());
    std::string rules;
    for (const auto& host : state_->routes["hosts"]) {
        std::string name = host.get<std::string>();
        if (!rules.empty()) rules += ",";
        rules += "MAP *." + name + " " + address + ",MAP " + name + " " + address;
    }
    return rules;
}

std::string SiteServer::browser_args() const { return combined_browser_args({this}); }

bool SiteServer::uses_tls() const { return state_->tls(); }

// Puts the rules of several servers into one switch, so that a single browser can visit all of
// them.
std::string combined_browser_args(const std::vector<const SiteServer*>& servers) {
    std::string rules;
    std::string tls_switch;
    for (const SiteServer* server : servers) {
        rules += server->host_rules() + ",";
        // The switch holds for the whole browser, so one TLS site among the servers is enough to
        // add it.
        if (server->uses_tls()) tls_switch = " --ignore-certificate-errors";
    }
    // The catch-all stands last: hosts that no server claimed do not resolve, which keeps the
    // tests off the real network.
    rules += "MAP * ~NOTFOUND";
    // The quotes hold the rules together, as they contain spaces. The disabled features would make
    // the browser try https first on sites that are served over plain http.
    return "\"--host-resolver-rules=" + rules + "\" --disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable" +
           tls_switch;
}

// Replaces the whole scenario and merges nothing, so keys that are left out fall back to their
// defaults. Requests that read it from now on see the new one.
void SiteServer::set_scenario(const json& scenario) {
    std::lock_guard lock(state_->mutex);
    state_->scenario = scenario;
}

// Returns a copy made under the lock, in order of arrival, and an empty list for a name that has
// no records yet.
std::vector<json> SiteServer::records(const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->records.find(name);
    return it == state_->records.end() ? std::vector<json>{} : it->second;
}

std::vector<std::string> SiteServer::events() const {
    std::lock_guard lock(state_->mutex);
    return state_->events;
}

// Register before the page can raise the event, since earlier events are not replayed. The
// callback runs on the server's thread, so data it shares with the test needs its own guarding.
void SiteServer::on_event(const std::string& name, std::function<void()> callback) {
    std::lock_guard lock(state_->mutex);
    state_->callbacks.emplace(name, std::move(callback));
}

std::vector<std::string> SiteServer::login_cookie_values() const {
    std::vector<std::string> values;
    // Needs no lock, because the map is not changed after construction. The values come in the
    // order of the cookie names.
    for (const auto& [name, value] : state_->login_cookies) values.push_back(value);
    return values;
}

// Call this before the code that reads these variables runs. A variable that is already set, even
// to an empty text, is kept, so a developer can override each default from the shell.
void set_browser_test_defaults() {
    auto set_default = [](const char* name, const char* value) {
        if (!std::getenv(name)) setenv(name, value, 1);
    };
    set_default("PUBLISHER_TIME_SCALE", "0.02");
    set_default("PUBLISHER_BROWSER_HEADLESS", "1");
    set_default("PUBLISHER_BROWSER_ANY_OS", "1");
    // Set only where this browser is installed; elsewhere the variable stays unset.
    if (std::filesystem::exists("/usr/bin/chromium")) set_default("PUBLISHER_BROWSER_PATH", "/usr/bin/chromium");
}

}  // namespace sites
