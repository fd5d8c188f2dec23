/*
 * Collects what is known about the installed browsers into an EnvironmentCheck and turns that into
 * the texts shown to the user. check_environment() does the lookup; environment_warning_text() and
 * browser_description() read only its result, so calling them starts no new search. The install
 * hints are chosen when the program is compiled, the warning rules by the windows flag in the
 * check.
 */
#include "gui/environment_check.h"

#include <QStringList>

#include "adapters/run_environment.h"
#include "core/asset_path.h"
#include "core/local_paths.h"
#include "gui/browser_locations.h"

namespace qc::gui {

namespace {

const QString PROBLEMS_HEAD = QStringLiteral("环境检查发现以下问题：\n\n");
const QString PROBLEMS_TAIL = QStringLiteral("\n\n你可以继续使用，但发布功能可能无法正常工作。");

// The two checks are independent: with Chrome but no Edge only the first line appears, with no
// browser at all both do.
QStringList windows_problems(const EnvironmentCheck& check) {
    QStringList problems;
    if (!check.edge_found)
        problems << QStringLiteral("Microsoft Edge 浏览器未安装 - 发布功能需要 Edge 浏览器，请先安装。");
    if (!check.browser_found)
        problems << QStringLiteral(
            "浏览器自动化组件未正确安装 - 找不到可驱动的浏览器（Chrome、Edge 或 Chromium），部分功能可能无法使用。"
            "请检查浏览器安装，或用 PUBLISHER_BROWSER_PATH 指定 Chromium 的位置。");
    return problems;
}

QStringList other_system_problems(const EnvironmentCheck& check) {
    if (check.browser_found) return {};
    return {QStringLiteral("未找到可用的浏览器 - 发布功能需要 Chrome、Chromium 或 Edge 之一，请先安装（") +
            browser_install_text() + QStringLiteral("），或用 PUBLISHER_BROWSER_PATH 指定浏览器程序的位置。")};
}

}  // namespace

EnvironmentCheck check_environment() {
    EnvironmentCheck check;
    check.windows = is_windows();
    const auto browser = find_installed_browser();
    check.browser_found = browser.has_value();
    if (browser) {
        check.browser_name = QString::fromStdString(browser_display_name(browser->channel));
        check.browser_path = QString::fromStdString(path_text(browser->executable));
    }
    // Off Windows the && skips the path search, so edge_found stays false even if
    // find_installed_browser() found Edge.
    check.edge_found = check.windows && any_file_exists(edge_install_paths());
    return check;
}

QString environment_warning_text(const EnvironmentCheck& check) {
    const QStringList problems = check.windows ? windows_problems(check) : other_system_problems(check);
    if (problems.isEmpty()) return {};
    // Two problems give the head, the first, a blank line, the second and the tail.
    return PROBLEMS_HEAD + problems.join(QStringLiteral("\n\n")) + PROBLEMS_TAIL;
}

QStringList browser_install_lines() {
#if defined(__APPLE__)
    return {QStringLiteral("Google Chrome 或 Microsoft Edge")};
#else
    return {QStringLiteral("Debian：sudo apt-get install chromium"), QStringLiteral("Ubuntu：sudo snap install chromium"),
            QStringLiteral("Fedora：sudo dnf install chromium")};
#endif
}

QString browser_install_text() { return browser_install_lines().join(QStringLiteral("；")); }

QString browser_description(const EnvironmentCheck& check) {
    if (!check.browser_found) return {};
    return check.browser_name + QStringLiteral("（") + check.browser_path + QStringLiteral("）");
}

}  // namespace qc::gui
