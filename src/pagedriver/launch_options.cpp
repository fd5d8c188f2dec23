/*
 * Finds the browser program for a channel by building an ordered list of candidate paths for the
 * running system and taking the first that is a regular file. The same code turns channels into
 * names and back, and splits argument text into words. Nothing is cached: environment, PATH and
 * disk are read again at each lookup.
 */
#include "pagedriver/launch_options.h"

#include <cstdlib>

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace pagedriver {

namespace {

// An environment variable as a path, read wide on Windows so that a folder
// such as C:\Users\李雷\AppData\Local survives.
std::filesystem::path environment_path(const char* name) {
    const QString value = qEnvironmentVariable(name);
#ifdef _WIN32
    return std::filesystem::path(value.toStdWString());
#else
    return std::filesystem::path(value.toStdString());
#endif
}

// The order of the list is the order of preference. Windows and macOS entries are not checked
// here; resolve_executable does that.
std::vector<std::filesystem::path> candidates(Channel channel) {
    std::vector<std::filesystem::path> paths;
#if defined(_WIN32)
    std::vector<std::filesystem::path> roots;
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA"}) {
        std::filesystem::path root = environment_path(variable);
        // An unset variable yields an empty path. Kept as a root, it would make relative
        // candidates that are looked up in the working directory.
        if (!root.empty()) roots.push_back(std::move(root));
    }
    for (const auto& root : roots) {
        if (channel == Channel::Chrome) paths.push_back(root / "Google" / "Chrome" / "Application" / "chrome.exe");
        if (channel == Channel::Msedge) paths.push_back(root / "Microsoft" / "Edge" / "Application" / "msedge.exe");
        if (channel == Channel::Chromium) paths.push_back(root / "Chromium" / "Application" / "chrome.exe");
    }
#elif defined(__APPLE__)
    if (channel == Channel::Chrome)
        paths.emplace_back("/Applications/Google Chrome.app/Contents/MacOS/Google Chrome");
    if (channel == Channel::Msedge)
        paths.emplace_back("/Applications/Microsoft Edge.app/Contents/MacOS/Microsoft Edge");
    if (channel == Channel::Chromium) paths.emplace_back("/Applications/Chromium.app/Contents/MacOS/Chromium");
#else
    if (channel == Channel::Chrome) paths.emplace_back("/opt/google/chrome/chrome");
    if (channel == Channel::Msedge) paths.emplace_back("/opt/microsoft/msedge/msedge");
    // Starts with the Chrome names and is overwritten for the other two channels. Chromium has no
    // /opt entry, so on Linux it depends on PATH alone.
    const char* names[] = {"google-chrome", "google-chrome-stable"};
    if (channel == Channel::Msedge) {
        names[0] = "microsoft-edge";
        names[1] = "microsoft-edge-stable";
    } else if (channel == Channel::Chromium) {
        names[0] = "chromium";
        names[1] = "chromium-browser";
    }
    for (const char* name : names) {
        QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) paths.emplace_back(found.toStdString());
    }
#endif
    return paths;
}

}  // namespace

std::string channel_name(Channel channel) {
    switch (channel) {
    case Channel::Chrome: return "chrome";
    case Channel::Msedge: return "msedge";
    case Channel::Chromium: return "chromium";
    }
    return "chromium";
}

std::optional<Channel> parse_channel(const std::string& name) {
    // Compares against channel_name, so the spelling lives in one place and case matters: "Chrome"
    // gives nothing. A new channel must be added to this list too.
    for (Channel channel : {Channel::Chrome, Channel::Msedge, Channel::Chromium})
        if (channel_name(channel) == name) return channel;
    return std::nullopt;
}

Transport default_transport() { return Transport::Pipe; }

std::optional<std::filesystem::path> resolve_executable(Channel channel) {
    if (channel == Channel::Chromium) {
        std::filesystem::path configured = environment_path("PUBLISHER_BROWSER_PATH");
        // Returned without a check on disk, so a wrong setting reaches the caller instead of
        // silently selecting another browser.
        if (!configured.empty()) return configured;
    }
    for (const auto& path : candidates(channel)) {
        // With an error code, a folder that cannot be read counts as a missing candidate rather
        // than throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return std::nullopt;
}

std::vector<std::string> split_command_line(const std::string& text) {
    std::vector<std::string> words;
    for (const QString& word : QProcess::splitCommand(QString::fromStdString(text)))
        words.push_back(word.toStdString());
    return words;
}

}  // namespace pagedriver
