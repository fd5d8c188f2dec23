#include "gui/environment_check.h"

#include <QStringList>

#include "core/asset_path.h"

#include "gui/browser_locations.h"
#include "pagedriver/launch_options.h"

namespace qc::gui {

namespace {

// The executable the browser layer would start for `channel`, when it exists.
bool channel_available(pagedriver::Channel channel) {
    const auto executable = pagedriver::resolve_executable(channel);
    return executable && any_file_exists({*executable});
}

}  // namespace

EnvironmentCheck check_environment() {
    EnvironmentCheck check;
    check.edge_found = is_windows() ? any_file_exists(edge_install_paths())
                                    : channel_available(pagedriver::Channel::Msedge);
    check.browser_found = channel_available(pagedriver::Channel::Chrome) ||
                          channel_available(pagedriver::Channel::Msedge) ||
                          channel_available(pagedriver::Channel::Chromium);
    return check;
}

QString environment_warning_text(const EnvironmentCheck& check) {
    QStringList problems;
    if (!check.edge_found)
        problems << QStringLiteral("Microsoft Edge 浏览器未安装 - 发布功能需要 Edge 浏览器，请先安装。");
    if (!check.browser_found)
        problems << QStringLiteral(
            "浏览器自动化组件未正确安装 - 找不到可驱动的浏览器（Chrome、Edge 或 Chromium），部分功能可能无法使用。"
            "请检查浏览器安装，或用 PUBLISHER_BROWSER_PATH 指定 Chromium 的位置。");
    if (problems.isEmpty()) return {};
    return QStringLiteral("环境检查发现以下问题：\n\n") + problems.join(QStringLiteral("\n\n")) +
           QStringLiteral("\n\n你可以继续使用，但发布功能可能无法正常工作。");
}

}  // namespace qc::gui
