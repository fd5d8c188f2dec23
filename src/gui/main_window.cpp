#include "gui/main_window.h"

#include <QFile>
#include <QPaintEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "core/asset_path.h"
#include "core/local_paths.h"
#include "gui/browser_locations.h"
#include "gui/desktop_paths.h"
#include "gui/environment_check.h"
#include "gui/page_stack.h"
#include "gui/pages/accounts/accounts_page.h"
#include "gui/pages/help/help_page.h"
#include "gui/pages/history/history_page.h"
#include "gui/pages/materials/materials_page.h"
#include "gui/pages/publish/publish_page.h"
#include "gui/pages/settings/settings_page.h"

namespace qc::gui {

namespace {

struct NavEntry {
    int group;
    const char* page_id;
    const char* label;
    const char* icon;
};

// Side-bar order; the groups are separated by lines.
const NavEntry NAV_ENTRIES[] = {
    {1, "publish", "一键发布", "\U0001F680"},  {2, "accounts", "账号管理", "\U0001F464"},
    {2, "materials", "素材库", "\U0001F4C1"},  {2, "history", "发布记录", "\U0001F4CA"},
    {3, "help", "帮助说明", "?"},              {3, "settings", "设置", "\u2699"},
};

constexpr int WELCOME_DELAY_MS = 800;
const char* const EDGE_DOWNLOAD_URL = "https://www.microsoft.com/edge/download";

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #2d2d41; max-height: 1px; margin: 8px 8px;"));
    return line;
}

QLabel* styled_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

template <typename Page>
QWidget* make_page(QWidget* parent) {
    return new Page(parent);
}

}  // namespace

PageHost* find_page_host(const QWidget* widget) {
    for (QWidget* ancestor = widget ? widget->parentWidget() : nullptr; ancestor;
         ancestor = ancestor->parentWidget()) {
        if (auto* host = dynamic_cast<PageHost*>(ancestor)) return host;
    }
    return nullptr;
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillcast - 多平台视频一键发布"));
    setMinimumSize(1100, 700);
    resize(1280, 800);

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Every widget is made under its final parent: moving a built tree to a
    // new parent styles each widget in it again.
    layout->addWidget(build_sidebar(central));
    auto* divider = new QFrame(central);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: #2d2d41; max-width: 1px;"));
    layout->addWidget(divider);
    stack_ = new PageStack(central);
    layout->addWidget(stack_, 1);
    setCentralWidget(central);
    // The empty shell is laid out at the window's size first, so that each
    // page is laid out at its real size and not at a placeholder one.
    QMainWindow::layout()->activate();
    layout->activate();

    // Only the page on screen is built before the first frame; the others
    // follow one per turn of the event loop once that frame is painted, or
    // at once when something asks for them first (switching to a page, a
    // sibling page looking one up).
    slots_ = {{QStringLiteral("publish"), &make_page<PublishPage>},
              {QStringLiteral("accounts"), &make_page<AccountsPage>},
              {QStringLiteral("materials"), &make_page<MaterialsPage>},
              {QStringLiteral("history"), &make_page<HistoryPage>},
              {QStringLiteral("help"), &make_page<HelpPage>},
              {QStringLiteral("settings"), &make_page<SettingsPage>}};
    _switch_page(QStringLiteral("publish"));
    QTimer::singleShot(WELCOME_DELAY_MS, this, &MainWindow::_show_startup_messages);
}

QWidget* MainWindow::build_sidebar(QWidget* parent) {
    sidebar_ = new QFrame(parent);
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setFixedWidth(220);
    sidebar_->setStyleSheet(QStringLiteral("QFrame#sidebar { background-color: #181825; }"));
    auto* layout = new QVBoxLayout(sidebar_);
    layout->setContentsMargins(12, 20, 12, 20);
    layout->setSpacing(2);

    layout->addWidget(styled_label(QStringLiteral("Quillcast"),
                                   QStringLiteral("font-size: 20px; font-weight: 700; color: #89b4fa; "
                                                  "padding: 8px 12px 4px;"),
                                   sidebar_));
    layout->addWidget(styled_label(QStringLiteral("多平台视频一键发布"),
                                   QStringLiteral("font-size: 11px; color: #585b70; padding: 0 12px 4px;"),
                                   sidebar_));

    int group = 0;
    for (const NavEntry& entry : NAV_ENTRIES) {
        if (entry.group != group) {
            layout->addWidget(separator(sidebar_));
            group = entry.group;
        }
        layout->addWidget(_make_nav_button(QString::fromUtf8(entry.page_id), QString::fromUtf8(entry.label),
                                           QString::fromUtf8(entry.icon)));
    }

    layout->addStretch(1);
    layout->addWidget(separator(sidebar_));
    layout->addWidget(
        styled_label(QStringLiteral("v1.0.0"), QStringLiteral("color: #45475a; font-size: 10px; padding: 2px 12px;"),
                     sidebar_));
    return sidebar_;
}

QPushButton* MainWindow::_make_nav_button(const QString& page_id, const QString& label, const QString& icon) {
    auto* button = new QPushButton(QStringLiteral("  ") + icon + QStringLiteral("  ") + label, sidebar_);
    button->setObjectName(QStringLiteral("navButton"));
    button->setCheckable(true);
    button->setProperty("page_id", page_id);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [this, page_id] { _switch_page(page_id); });
    nav_buttons_.emplace_back(page_id, button);
    return button;
}

QWidget* MainWindow::ensure_page(PageSlot& slot) {
    if (slot.widget) return slot.widget;
    int index = 0;
    for (const PageSlot& other : slots_) {
        if (&other == &slot) break;
        if (other.widget) ++index;
    }
    slot.widget = slot.make(stack_);
    pages_.insert(pages_.begin() + index, {slot.id, slot.widget});
    stack_->insert_page(index, slot.widget);
    return slot.widget;
}

void MainWindow::build_next_page() {
    const auto next = std::find_if(slots_.begin(), slots_.end(), [](const PageSlot& slot) { return !slot.widget; });
    if (next == slots_.end()) return;
    ensure_page(*next);
    QTimer::singleShot(0, this, &MainWindow::build_next_page);
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (first_frame_painted_) return;
    first_frame_painted_ = true;
    // A zero timer started while the frame is painted fires only after the
    // paint is done and flushed to the screen.
    QTimer::singleShot(0, this, &MainWindow::build_next_page);
}

// Building a page on demand changes what the window holds but nothing the
// caller of a const look-up can see: the page was due to exist anyway.
const std::vector<std::pair<QString, QWidget*>>& MainWindow::pages() const {
    auto* self = const_cast<MainWindow*>(this);
    for (PageSlot& slot : self->slots_) self->ensure_page(slot);
    return pages_;
}

QWidget* MainWindow::page(const QString& page_id) const {
    auto* self = const_cast<MainWindow*>(this);
    for (PageSlot& slot : self->slots_)
        if (slot.id == page_id) return self->ensure_page(slot);
    return nullptr;
}

int MainWindow::built_page_count() const { return static_cast<int>(pages_.size()); }

QWidget* MainWindow::current_page() const { return stack_->currentWidget(); }

void MainWindow::_switch_page(const QString& page_id) {
    if (QWidget* target = page(page_id)) stack_->setCurrentWidget(target);
    for (const auto& [id, button] : nav_buttons_) button->setChecked(id == page_id);
}

std::filesystem::path MainWindow::welcome_marker_path() { return home_dir() / ".quillcast" / ".welcomed"; }

bool MainWindow::_check_edge_browser() const { return any_file_exists(edge_system_paths()); }

namespace {

// The welcome text around `browser_lines`, the paragraph about the browser.
QString welcome_with(const QStringList& browser_lines) {
    QStringList lines = {QStringLiteral("欢迎使用 Quillcast！"), QString(),
                         QStringLiteral("这是一款本地化的多平台视频一键发布工具，"),
                         QStringLiteral("支持 B站 / 抖音 / 快手 / 小红书 / 视频号 五大平台。"), QString()};
    lines << browser_lines;
    lines << QStringLiteral("快速上手（2步开始发布）：")
          << QStringLiteral("  1. 点击左侧「账号管理」→ 登录你要发布的平台")
          << QStringLiteral("  2. 回到「一键发布」→ 选视频+填标题+勾选平台") << QString()
          << QStringLiteral("有问题请查看「帮助说明」");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString MainWindow::welcome_text(bool edge_found, const QString& data_root_notice) {
    QStringList lines;
    if (!data_root_notice.isEmpty()) lines << data_root_notice << QString();
    if (!edge_found)
        lines << QStringLiteral("!! 缺少 Microsoft Edge 浏览器 !!") << QStringLiteral("发布功能依赖 Edge，请先安装：")
              << QString::fromUtf8(EDGE_DOWNLOAD_URL) << QString();
    return welcome_with(lines);
}

QString MainWindow::welcome_text_any_browser(const QString& browser) {
    if (!browser.isEmpty()) return welcome_with({QStringLiteral("发布将使用浏览器：") + browser, QString()});
    QStringList lines = {QStringLiteral("!! 缺少浏览器 !!"),
                         QStringLiteral("发布功能需要 Chrome、Chromium 或 Edge 之一，请先安装：")};
    for (const QString& command : browser_install_lines()) lines << QStringLiteral("  ") + command;
    return welcome_with(lines << QString());
}

void MainWindow::_show_startup_messages() {
    const std::filesystem::path marker = welcome_marker_path();
    std::error_code error;
    if (std::filesystem::exists(marker, error)) return;

    bool browser_found = false;
    QString text;
    if (is_windows()) {
        browser_found = _check_edge_browser();
        text = welcome_text(browser_found, data_root_fallback_notice());
    } else {
        const QString browser = browser_description(check_environment());
        browser_found = !browser.isEmpty();
        text = welcome_text_any_browser(browser);
    }
    QMessageBox box(browser_found ? QMessageBox::Information : QMessageBox::Critical,
                    QStringLiteral("欢迎使用 Quillcast"), text, QMessageBox::Ok, this);
    // The width rule is for the text labels only: on the icon's label it made
    // a 420-pixel column beside the text, which was left unpainted.
    box.setStyleSheet(QStringLiteral(
        "QMessageBox { background-color: #1e1e2e; }"
        "QMessageBox QLabel { color: #cdd6f4; font-size: 13px; }"
        "QMessageBox QLabel#qt_msgbox_label, QMessageBox QLabel#qt_msgbox_informativelabel { min-width: 420px; }"
        "QMessageBox QPushButton { padding: 8px 24px; border-radius: 6px; font-weight: 600; }"));
    box.exec();

    // The marker only records that the box was shown; failing to write it
    // just means the box comes again next time.
    std::filesystem::create_directories(marker.parent_path(), error);
    QFile file(QString::fromStdString(path_text(marker)));
    if (file.open(QIODevice::Append)) file.close();
    std::filesystem::last_write_time(marker, std::filesystem::file_time_type::clock::now(), error);
}

}  // namespace qc::gui
