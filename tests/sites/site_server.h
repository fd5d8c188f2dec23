#pragma once
// A small HTTP server that plays a platform's creator website for browser
// tests. It serves one folder of tests/sites/ (described by its routes.json),
// answers the pages' simulation calls under /__sim/, and records what the
// pages report, so a test can check what the "platform" received.
//
// The browser reaches it through --host-resolver-rules (see browser_args), so
// the pages keep the platform's real host names and cookie domains. The
// scheme is http, or https with the certificate in tests/sites/common for a
// site whose routes.json says "tls": true (hosts the browser only reaches
// over https).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sites {

class SiteServer {
public:
    // Serves `site_dir` (e.g. tests/sites/bilibili) on 127.0.0.1 at a port the
    // system chooses. Throws std::runtime_error when it cannot listen.
    explicit SiteServer(std::filesystem::path site_dir);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    int port() const;

    // Extra browser arguments (PUBLISHER_BROWSER_ARGS form) that map the
    // site's host names to this server and every other host to nowhere.
    std::string browser_args() const;

    // The host-resolver rules of this site alone ("MAP *.host addr,MAP host addr").
    std::string host_rules() const;
    // True when the site is served over TLS (its own test certificate).
    bool uses_tls() const;

    // The scenario the pages read from /__sim/scenario (an object).
    void set_scenario(const nlohmann::json& scenario);

    // Objects the pages posted to /__sim/record/<name>, in arrival order.
    std::vector<nlohmann::json> records(const std::string& name) const;

    // Names the pages reported at /__sim/event/<name>, in arrival order.
    std::vector<std::string> events() const;

    // Runs `callback` on the server's thread when a page reports `name`.
    void on_event(const std::string& name, std::function<void()> callback);

    // The login cookie values this server hands out (so tests can check that
    // no log or console line carries them).
    std::vector<std::string> login_cookie_values() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

// Browser arguments that map the host names of all `servers` to their
// servers (for a run that visits several platforms) and every other host to nowhere.
std::string combined_browser_args(const std::vector<const SiteServer*>& servers);

// tests/sites/<platform> in the source tree.
std::filesystem::path site_folder(const std::string& platform);

// Defaults of the environment switches every browser test relies on (fast
// fixed waits, headless Debian Chromium on any system); variables already
// set are kept.
void set_browser_test_defaults();

}  // namespace sites
