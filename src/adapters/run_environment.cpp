/*
 * Finds out what a browser run has to work with, from environment variables, the file system and
 * Qt, and words the answers for people. The browser search decides, together with the platform and
 * an override switch, whether the adapters can run; the install hint is built into the message for
 * when they cannot. Nothing is cached here, so each call looks again.
 */
#include "adapters/run_environment.h"

#include <cstdlib>

#include <QString>
#include <QSysInfo>
#include <QtGlobal>

#include "adapters/adapter_text.h"
#include "core/asset_path.h"

#ifndef QUILLCAST_VERSION
// Lets a build that defines no version still compile; runtime_version then shows 0.0.0.
#define QUILLCAST_VERSION "0.0.0"
#endif

namespace qc {

namespace {
std::string environment_value(const char* name) {
    // getenv gives null for an unset variable, which must not reach the std::string constructor.
    // Unset and empty look the same to callers.
    const char* raw = std::getenv(name);
    return raw ? std::string(raw) : std::string();
}
}  // namespace

bool browser_any_os_enabled() {
    std::string value = environment_value("PUBLISHER_BROWSER_ANY_OS");
    // Any other text switches it on, "false" included.
    return !value.empty() && value != "0";
}

std::optional<InstalledBrowser> find_installed_browser() {
    using pagedriver::Channel;
    // The order is the preference: the first channel whose executable exists is returned.
    for (Channel channel : {Channel::Chrome, Channel::Msedge, Channel::Chromium}) {
        const auto executable = pagedriver::resolve_executable(channel);
        // With an error code is_regular_file does not throw, so a path that cannot be examined
        // counts as absent and the next channel is tried.
        std::error_code error;
        if (executable && std::filesystem::is_regular_file(*executable, error)) return InstalledBrowser{channel, *executable};
    }
    return std::nullopt;
}

std::string browser_display_name(pagedriver::Channel channel) {
    switch (channel) {
    case pagedriver::Channel::Chrome: return "Google Chrome";
    case pagedriver::Channel::Msedge: return "Microsoft Edge";
    case pagedriver::Channel::Chromium: return "Chromium";
    }
    // Reached only by a value outside the enumerators above.
    return "Chromium";
}

bool browser_adapters_can_run() {
    // Evaluated left to right: the file system is searched only off Windows with the switch off.
    return is_windows() || browser_any_os_enabled() || find_installed_browser().has_value();
}

std::string browser_install_hint() {
#if defined(_WIN32) || defined(__APPLE__)
    return "Google Chrome or Microsoft Edge";
#else
    return "Chromium (Debian: sudo apt-get install chromium; Ubuntu: sudo snap install chromium; "
           "Fedora: sudo dnf install chromium) or Google Chrome";
#endif
}

std::string no_browser_message(const std::string& platform_name, const std::string& then) {
    // `then` lands in mid-sentence and gets its full stop here, so it is passed without one.
    return platform_name + " browser adapter found no Chrome, Chromium or Edge on this computer. Install " +
           browser_install_hint() + ", or set PUBLISHER_BROWSER_PATH to a Chromium executable, then " + then + ".";
}

bool environment_switch_on(const std::string& name) { return switch_is_on(environment_value(name.c_str())); }

// qVersion() names the Qt library loaded at run time, which can differ from the one compiled
// against.
std::string runtime_version() { return std::string("Quillcast ") + QUILLCAST_VERSION + " (Qt " + qVersion() + ")"; }

std::string operating_system_description() {
    return QSysInfo::prettyProductName().toStdString() + " (" + QSysInfo::kernelType().toStdString() + " " +
           QSysInfo::kernelVersion().toStdString() + ", " + QSysInfo::currentCpuArchitecture().toStdString() + ")";
}

}  // namespace qc
