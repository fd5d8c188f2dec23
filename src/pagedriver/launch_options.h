#pragma once
// How a persistent browser context is started.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pagedriver/geometry.h"

namespace pagedriver {

// The installed browser to start.
enum class Channel {
    Chrome,    // Google Chrome from its standard install location
    Msedge,    // Microsoft Edge from its standard install location
    Chromium,  // PUBLISHER_BROWSER_PATH, else a Chromium found on the system
};

// How the library talks to the browser.
enum class Transport {
    Pipe,       // --remote-debugging-pipe (fd 3/4); no port is opened
    WebSocket,  // --remote-debugging-port=0 on 127.0.0.1
};

// "chrome", "msedge", "chromium".
std::string channel_name(Channel channel);
// Inverse of channel_name; nothing for an unknown name.
std::optional<Channel> parse_channel(const std::string& name);

// The transport used when the options do not choose one: the pipe, on every
// system (it opens no port that other local users could reach).
Transport default_transport();

// Executable of a channel on the running system: the first candidate of the
// standard install locations that exists (Windows: ProgramFiles,
// ProgramFiles(x86), LOCALAPPDATA; macOS: /Applications; Linux: /opt and
// PATH). For Chromium, PUBLISHER_BROWSER_PATH wins when set. Nothing when no
// candidate exists.
std::optional<std::filesystem::path> resolve_executable(Channel channel);

// Splits a command line into words the way QProcess::splitCommand does:
// white space separates words, double quotes group words, a tripled double
// quote stands for a literal one.
std::vector<std::string> split_command_line(const std::string& text);

struct LaunchOptions {
    // Persistent user-data directory; created when missing. Required.
    std::filesystem::path user_data_dir;
    Channel channel = Channel::Chromium;
    // Overrides the channel's resolved executable when not empty.
    std::filesystem::path executable_path;
    // Headless (--headless=new). PUBLISHER_BROWSER_HEADLESS (non-empty, not
    // "0") also turns it on when read_environment is set.
    bool headless = false;
    // Added after the library's own arguments. The library always adds
    // --user-data-dir, --no-first-run, --no-default-browser-check and the
    // transport's switch; --no-sandbox only when running as root on Linux.
    std::vector<std::string> args = {"--start-maximized", "--window-size=1920,1080"};
    // Reads PUBLISHER_BROWSER_HEADLESS, PUBLISHER_BROWSER_ARGS (appended after
    // args, split with split_command_line) and PUBLISHER_BROWSER_PATH.
    bool read_environment = true;
    // Nothing means default_transport().
    std::optional<Transport> transport;
    // Downloads are allowed and saved in downloads_dir (empty: the user's
    // download folder).
    bool accept_downloads = true;
    std::filesystem::path downloads_dir;
    // Viewport of every page of the context.
    Viewport viewport{1920, 1080};
    // How long the browser may take to start and accept the connection.
    int launch_timeout_ms = 30000;
};

}  // namespace pagedriver
