#include "gui/desktop_paths.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "core/asset_path.h"
#include "core/local_paths.h"

namespace qc::gui {

namespace {

bool workspace_variable_set() { return !qEnvironmentVariable(ENV_HOME).isEmpty(); }

}  // namespace

std::filesystem::path desktop_data_root() {
    if (is_windows()) return std::filesystem::path(u8"D:\\Tarrowfield");
    return default_root();
}

std::filesystem::path desktop_workspace_root() {
    return workspace_variable_set() ? default_root() : desktop_data_root();
}

void ensure_workspace_variable() {
    if (workspace_variable_set()) return;
    qputenv(ENV_HOME, QByteArray::fromStdString(path_text(desktop_data_root())));
}

std::filesystem::path platform_profiles_dir(const std::filesystem::path& root, PublishPlatform platform) {
    return root / "platforms" / to_text(platform) / "profiles";
}

}  // namespace qc::gui
