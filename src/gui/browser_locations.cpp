#include "gui/browser_locations.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtGlobal>

#include "core/asset_path.h"
#include "core/local_paths.h"

namespace qc::gui {

namespace {

using Paths = std::vector<std::filesystem::path>;

std::filesystem::path path_of(const QString& text) { return path_from_text(text.toStdString()); }

Paths expanded(const QStringList& patterns) {
    Paths paths;
    for (const QString& pattern : patterns) paths.push_back(path_of(expand_windows_variables(pattern)));
    return paths;
}

void append_from_search_path(Paths& paths, const QStringList& names) {
    for (const QString& name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) paths.push_back(path_of(found));
    }
}

Paths windows_candidates(BrowserChannel channel) {
    switch (channel) {
    case BrowserChannel::Chrome:
        return expanded({"%ProgramFiles%\\Google\\Chrome\\Application\\chrome.exe",
                         "%ProgramFiles(x86)%\\Google\\Chrome\\Application\\chrome.exe",
                         "%LocalAppData%\\Google\\Chrome\\Application\\chrome.exe"});
    case BrowserChannel::Msedge:
        return expanded({"%ProgramFiles(x86)%\\Microsoft\\Edge\\Application\\msedge.exe",
                         "%ProgramFiles%\\Microsoft\\Edge\\Application\\msedge.exe",
                         "%LocalAppData%\\Microsoft\\Edge\\Application\\msedge.exe"});
    case BrowserChannel::Chromium:
        return {};
    }
    return {};
}

Paths unix_candidates(BrowserChannel channel) {
    Paths paths;
    switch (channel) {
    case BrowserChannel::Chrome:
        paths = {"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", "/opt/google/chrome/chrome"};
        append_from_search_path(paths, {"google-chrome", "google-chrome-stable"});
        break;
    case BrowserChannel::Msedge:
        paths = edge_system_paths();
        append_from_search_path(paths, {"microsoft-edge", "microsoft-edge-stable"});
        break;
    case BrowserChannel::Chromium:
        paths = {"/Applications/Chromium.app/Contents/MacOS/Chromium", "/usr/bin/chromium",
                 "/usr/bin/chromium-browser"};
        append_from_search_path(paths, {"chromium", "chromium-browser"});
        break;
    }
    return paths;
}

}  // namespace

QString expand_windows_variables(const QString& text) {
    static const QRegularExpression variable(QStringLiteral("%([^%]+)%"));
    QString result;
    qsizetype last = 0;
    auto matches = variable.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += text.mid(last, match.capturedStart() - last);
        const QString value = qEnvironmentVariable(match.captured(1).toUtf8().constData());
        result += qEnvironmentVariableIsSet(match.captured(1).toUtf8().constData()) ? value : match.captured(0);
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

std::vector<std::filesystem::path> browser_candidates(BrowserChannel channel) {
    if (channel == BrowserChannel::Chromium) {
        const QString configured = qEnvironmentVariable("PUBLISHER_BROWSER_PATH");
        if (!configured.isEmpty()) return {path_of(configured)};
    }
    return is_windows() ? windows_candidates(channel) : unix_candidates(channel);
}

std::optional<std::filesystem::path> find_browser(BrowserChannel channel) {
    for (const auto& candidate : browser_candidates(channel)) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> edge_install_paths() { return browser_candidates(BrowserChannel::Msedge); }

std::vector<std::filesystem::path> edge_system_paths() {
    if (is_windows())
        return {path_of("C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe"),
                path_of("C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe")};
    return {"/opt/microsoft/msedge/msedge", "/Applications/Microsoft Edge.app/Contents/MacOS/Microsoft Edge"};
}

bool any_file_exists(const std::vector<std::filesystem::path>& paths) {
    for (const auto& path : paths) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return true;
    }
    return false;
}

}  // namespace qc::gui
