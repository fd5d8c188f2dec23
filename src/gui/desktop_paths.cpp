/*
 * Decides where the desktop program keeps its data. An override comes first, then on Windows a
 * folder on D: or in the user profile, and elsewhere default_root(). In desktop_workspace_root a
 * non-empty workspace variable goes ahead of all these.
 */
#include "gui/desktop_paths.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "core/asset_path.h"
#include "core/local_paths.h"

namespace qc::gui {

namespace {

bool workspace_variable_set() { return !qEnvironmentVariable(ENV_HOME).isEmpty(); }

// A drive letter with no medium (an empty card reader) is not a folder either.
bool d_drive_exists() {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(u8"D:\\"), error);
}

// The drive is probed once, on first use, and the answer is kept, so the root does not move if D:
// appears or goes while the program runs.
const WindowsDataRoot& windows_data_root() {
    static const WindowsDataRoot chosen = choose_windows_data_root(d_drive_exists(), home_dir());
    return chosen;
}

// An empty path means no override, so storing one cancels an earlier choice.
std::filesystem::path& data_root_override() {
    static std::filesystem::path root;
    return root;
}

}  // namespace

void override_desktop_data_root(const std::filesystem::path& root) { data_root_override() = root; }

WindowsDataRoot choose_windows_data_root(bool d_drive_exists, const std::filesystem::path& user_profile) {
    if (d_drive_exists) return {std::filesystem::path(u8"D:\\Tarrowfield"), false};
    return {user_profile / "Tarrowfield", true};
}

std::filesystem::path desktop_data_root() {
    if (!data_root_override().empty()) return data_root_override();
    if (is_windows()) return windows_data_root().root;
    return default_root();
}

QString data_root_fallback_notice() {
    if (!is_windows() || !windows_data_root().fallback) return {};
    return QStringLiteral("这台电脑没有 D: 盘，数据保存在：%1")
        .arg(QString::fromStdString(path_text(windows_data_root().root)));
}

std::filesystem::path desktop_workspace_root() {
    return workspace_variable_set() ? default_root() : desktop_data_root();
}

// An override has to be set before this runs: once the variable has a value, later calls leave it
// alone.
void ensure_workspace_variable() {
    if (workspace_variable_set()) return;
    qputenv(ENV_HOME, QByteArray::fromStdString(path_text(desktop_data_root())));
}

std::filesystem::path platform_profiles_dir(const std::filesystem::path& root, PublishPlatform platform) {
    return root / "platforms" / to_text(platform) / "profiles";
}

}  // namespace qc::gui
