#pragma once
// What a browser run reads from its surroundings: the switches that let it
// run off Windows, and the descriptions recorded in its first step record.

#include <filesystem>
#include <optional>
#include <string>

#include "pagedriver/launch_options.h"

namespace qc {

// PUBLISHER_BROWSER_ANY_OS set (not empty, not "0"): browser adapters run on
// systems other than Windows even when no browser is found there.
bool browser_any_os_enabled();

// A browser a run can start.
struct InstalledBrowser {
    pagedriver::Channel channel;
    std::filesystem::path executable;
};

// The browser a run starts first: Chrome, else Edge, else Chromium
// (PUBLISHER_BROWSER_PATH, else one found on the system), counted only when
// its executable exists. Looks at the file system only.
std::optional<InstalledBrowser> find_installed_browser();

// "Google Chrome", "Microsoft Edge" or "Chromium".
std::string browser_display_name(pagedriver::Channel channel);

// Whether the browser adapters run on this system: always on Windows;
// elsewhere when a browser is found or PUBLISHER_BROWSER_ANY_OS forces it.
bool browser_adapters_can_run();

// What to install on this system to get a browser the adapters can drive, in
// English: on Linux Chromium with the Debian, Ubuntu and Fedora commands.
std::string browser_install_hint();

// The answer of a browser adapter that cannot run here: names what is missing
// and what to do; `then` says what to do after ("run this task again").
std::string no_browser_message(const std::string& platform_name, const std::string& then);

// True when the environment variable `name` is a switch that is on
// (see switch_is_on).
bool environment_switch_on(const std::string& name);

// The program and the runtime it was built with, e.g. "Quillcast 0.1.0 (Qt 6.4.2)".
std::string runtime_version();

// One line naming the operating system and its version.
std::string operating_system_description();

}  // namespace qc
