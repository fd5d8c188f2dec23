/*
 * Lists places where Microsoft Edge may be installed and tests whether a file is there.
 * edge_install_paths builds its list from environment variables through expand_windows_variables,
 * while edge_system_paths uses fixed paths; either list can be given to any_file_exists.
 */
#include "gui/browser_locations.h"

#include <QRegularExpression>
#include <QtGlobal>

#include "core/asset_path.h"
#include "core/local_paths.h"

namespace qc::gui {

namespace {

std::filesystem::path path_of(const QString& text) { return path_from_text(text.toStdString()); }

}  // namespace

QString expand_windows_variables(const QString& text) {
    // A name is one or more characters other than a percent sign, so %ProgramFiles(x86)% matches
    // as a whole, parentheses included.
    static const QRegularExpression variable(QStringLiteral("%([^%]+)%"));
    QString result;
    qsizetype last = 0;
    auto matches = variable.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += text.mid(last, match.capturedStart() - last);
        const QByteArray name = match.captured(1).toUtf8();
        // The test is for being set, not for having text, so a variable that is set but empty
        // expands to nothing.
        result += qEnvironmentVariableIsSet(name.constData()) ? qEnvironmentVariable(name.constData())
                                                               : match.captured(0);
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

std::vector<std::filesystem::path> edge_install_paths() {
    std::vector<std::filesystem::path> paths;
    for (const char* pattern : {"%ProgramFiles(x86)%\\Microsoft\\Edge\\Application\\msedge.exe",
                                "%ProgramFiles%\\Microsoft\\Edge\\Application\\msedge.exe",
                                "%LocalAppData%\\Microsoft\\Edge\\Application\\msedge.exe"})
        paths.push_back(path_of(expand_windows_variables(QString::fromLatin1(pattern))));
    return paths;
}

std::vector<std::filesystem::path> edge_system_paths() {
    if (is_windows())
        return {path_of(QStringLiteral("C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe")),
                path_of(QStringLiteral("C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe"))};
    return {"/opt/microsoft/msedge/msedge", "/Applications/Microsoft Edge.app/Contents/MacOS/Microsoft Edge"};
}

bool any_file_exists(const std::vector<std::filesystem::path>& paths) {
    for (const auto& path : paths) {
        // With an error code, a path that cannot be examined counts as absent instead of throwing,
        // and the remaining paths are still tried.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return true;
    }
    return false;
}

}  // namespace qc::gui
