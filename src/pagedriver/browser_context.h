#pragma once
// A browser process started on a persistent profile folder, and its pages.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pagedriver/cookie.h"
#include "pagedriver/launch_options.h"

namespace pagedriver {

class Page;

// Owns the browser process, the connection to it and its pages.
//
// Use it from one thread. The only exception is close(), which any thread may
// call at any time: every pending and later call then fails at once with
// BrowserClosedError. That is how a run is cancelled from outside.
//
// Destroying the context closes the browser; no process is left behind.
class BrowserContext {
public:
    // Starts the browser on options.user_data_dir and waits until it accepts
    // the connection and its first page is ready.
    // Throws LaunchError with the browser's own reason (its standard error
    // output) when it fails to start, ProfileInUseError when another running
    // browser holds the profile folder.
    static std::unique_ptr<BrowserContext> launch(const LaunchOptions& options);

    ~BrowserContext();
    BrowserContext(const BrowserContext&) = delete;
    BrowserContext& operator=(const BrowserContext&) = delete;

    // Open pages in the order they were attached, including pages the site
    // opened itself. The pointers stay valid until the context is destroyed.
    std::vector<Page*> pages();

    // Opens a new blank page.
    Page& new_page();

    // Cookies the browser would send to url (matching domain, path and
    // secure flag), as the browser reports them.
    std::vector<Cookie> cookies(const std::string& url);

    // Closes the browser and fails every pending call. Thread-safe and
    // idempotent; ends the browser process (killing it if it does not exit
    // promptly).
    void close();

    // Fails every pending and later call at once with BrowserClosedError and
    // asks the browser to close, without waiting for it. Thread-safe. The
    // owner's close() or the destructor then finishes the shutdown.
    void abort();

    // True once close() was called or the browser went away.
    bool is_closed() const;

    // The executable and arguments the browser was started with.
    const std::filesystem::path& executable() const;
    const std::vector<std::string>& arguments() const;

    // The last part of what the browser wrote to its standard error, for
    // diagnostics.
    std::string browser_output() const;

    // The browser's product and version, e.g. "Chrome/126.0.6478.126".
    std::string browser_version();

    struct Impl;

private:
    explicit BrowserContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pagedriver
