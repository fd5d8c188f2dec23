/*
 * Builds the accounts page and drives its cards. The default cards are made once per platform and
 * kept, while the named ones are thrown away and made again when an account is added or removed or
 * the page is refreshed. The page keeps no login state of its own: it reads the text of the cards'
 * status labels, and the marks and words there decide the hint and which cards start a login. The
 * default cards must exist before the named ones are loaded, because placing the grid looks them
 * up.
 */
#include "gui/pages/accounts/accounts_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/desktop_paths.h"
#include "core/errors.h"
#include "gui/pages/accounts/account_card.h"
#include "gui/pages/accounts/add_account_dialog.h"
#include "publishing/account_registry.h"

namespace qc::gui {

namespace {

constexpr int FIRST_CHECK_DELAY_MS = 1000;
// Counted from the start of a check round, so the cards have time to show their results before the
// hint counts them.
constexpr int HINT_DELAY_MS = 3000;
constexpr int CARDS_PER_ROW = 3;

QLabel* styled_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

// The base style ends with a semicolon, so extra_style can simply add further declarations. The
// object name lets a style sheet defined elsewhere select the button.
QPushButton* action_button(const QString& text, const QString& object_name, const QString& extra_style,
                           QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setMinimumSize(80, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("font-size: 13px; border-radius: 8px;") + extra_style);
    return button;
}

// Depends on the cards beginning a logged-out status with this mark; changing the mark there means
// changing it here.
bool starts_logged_out(const QString& status) { return status.startsWith(QStringLiteral("✗")); }

}  // namespace

// data_root_ is set in the initializer list because build_card_area, called below, already hands
// it to the cards.
AccountsPage::AccountsPage(QWidget* parent) : QWidget(parent), data_root_(desktop_workspace_root()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);
    layout->addWidget(styled_label(QStringLiteral("账号管理"),
                                   QStringLiteral("font-size: 24px; font-weight: 700; color: #cdd6f4;"), this));
    layout->addWidget(styled_label(QStringLiteral("管理你的平台账号，登录后即可一键发布"),
                                   QStringLiteral("font-size: 13px; color: #9399c2; margin-bottom: 8px;"), this));
    layout->addWidget(build_hint_frame());
    layout->addLayout(build_action_row());
    layout->addWidget(build_card_area(), 1);

    // Fires once the event loop has run for a second. With the page as context, the call is
    // dropped if the page is destroyed before then.
    QTimer::singleShot(FIRST_CHECK_DELAY_MS, this, &AccountsPage::_check_all);
}

QWidget* AccountsPage::build_hint_frame() {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("loginHintFrame"));
    // The rule names the object because QLabel derives from QFrame: a plain QFrame rule would also
    // give the labels inside the frame its background and padding.
    frame->setStyleSheet(
        QStringLiteral("QFrame#loginHintFrame { background-color: #2d2d41; border-radius: 8px; padding: 10px 16px; }"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    layout->addWidget(styled_label(QStringLiteral("如何登录平台账号？"),
                                   QStringLiteral("font-size: 13px; font-weight: 600; color: #89b4fa;"), frame));
    const QStringList steps = {
        QStringLiteral("1. 点击下方「逐个登录」按钮，程序会依次打开各平台网页"),
        QStringLiteral("2. 在弹出的浏览器窗口中用手机扫码或输入账号密码登录"),
        QStringLiteral("3. 登录成功后关闭浏览器，程序自动保存登录状态"),
        QStringLiteral("4. 下次发布时无需重复登录，直接勾选平台即可"),
    };
    auto* text = styled_label(steps.join(QLatin1Char('\n')),
                              QStringLiteral("font-size: 12px; color: #9399c2; line-height: 1.5;"), frame);
    text->setWordWrap(true);
    layout->addWidget(text);
    return frame;
}

QLayout* AccountsPage::build_action_row() {
    auto* row = new QHBoxLayout;
    auto* check_all = action_button(QStringLiteral("全部检查"), QStringLiteral("secondaryButton"), {}, this);
    auto* login_all =
        action_button(QStringLiteral("逐个登录"), QStringLiteral("primaryButton"), QStringLiteral(" font-weight: 600;"), this);
    add_account_btn = action_button(QStringLiteral("添加账号"), QStringLiteral("secondaryButton"), {}, this);
    connect(check_all, &QPushButton::clicked, this, &AccountsPage::_check_all);
    connect(login_all, &QPushButton::clicked, this, &AccountsPage::_login_all);
    connect(add_account_btn, &QPushButton::clicked, this, &AccountsPage::_add_account);
    row->addWidget(check_all);
    row->addWidget(login_all);
    row->addWidget(add_account_btn);
    // The stretch takes the spare width, which keeps the buttons on the left and pushes the hint
    // to the right edge.
    row->addStretch(1);
    status_hint = styled_label(QStringLiteral("首次使用请先登录各平台账号，登录状态会自动保持"),
                               QStringLiteral("font-size: 11px; color: #585b70;"), this);
    row->addWidget(status_hint);
    return row;
}

QWidget* AccountsPage::build_card_area() {
    // Scrolls once named accounts make more rows than the window holds.
    auto* scroll = new QScrollArea(this);
    // Lets the card area follow the width of the viewport; otherwise it would keep its own size
    // hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    card_area_ = new QWidget(scroll);
    card_area_->setObjectName(QStringLiteral("accountCardArea"));
    // Limited to this one object by name, so the cards inside keep their own backgrounds.
    card_area_->setStyleSheet(QStringLiteral("QWidget#accountCardArea { background: transparent; }"));
    scroll->setWidget(card_area_);
    auto* column = new QVBoxLayout(card_area_);
    column->setContentsMargins(0, 0, 0, 0);
    grid_ = new QGridLayout;
    grid_->setSpacing(16);
    column->addLayout(grid_);
    // Takes the spare height below the grid, so a few cards stay at the top instead of being
    // spread over the page.
    column->addStretch(1);
    for (PublishPlatform platform : ALL_PLATFORMS)
        cards[platform] = new AccountCard(platform, data_root_, card_area_);
    // Has to follow the loop above: it ends by placing the grid, and all_cards() uses cards.at(),
    // which throws for a platform without a default card.
    reload_named_cards();
    return scroll;
}

// Replaces every named card with a new one, so pointers to named cards taken before this call must
// not be used afterwards. The default cards are only moved in the grid, not rebuilt.
void AccountsPage::reload_named_cards() {
    for (AccountCard* card : named_cards) {
        grid_->removeWidget(card);
        // Deletion waits for the event loop, so the card is hidden now to keep it from lingering
        // on the page outside the grid. Deleting at once would be wrong too: this can run from the
        // card's own account_removed signal, while its code is still on the stack.
        card->hide();
        card->deleteLater();
    }
    named_cards.clear();
    for (PublishPlatform platform : ALL_PLATFORMS) {
        std::vector<std::string> names;
        // Caught inside the loop, so one unreadable list leaves names empty for that platform and
        // the others still get their cards.
        try {
            names = registered_accounts(data_root_, platform);
        } catch (const std::exception& error) {
            // A damaged account list hides the named accounts, not the page.
            cards[platform]->status_label->setToolTip(QString::fromStdString(describe_error(error)));
        }
        for (const std::string& name : names) {
            auto* card = new AccountCard(platform, data_root_, card_area_, name);
            // The reload also replaces the card that sent the signal, so the lambda captures only
            // the page and never the card.
            connect(card, &AccountCard::account_removed, this, [this] {
                reload_named_cards();
                _update_status_hint();
            });
            named_cards.push_back(card);
        }
    }
    place_cards();
}

// Builds the order from both containers at each call: a platform's default card, then its named
// cards in the order they have in named_cards.
std::vector<AccountCard*> AccountsPage::all_cards() const {
    std::vector<AccountCard*> ordered;
    for (PublishPlatform platform : ALL_PLATFORMS) {
        ordered.push_back(cards.at(platform));
        for (AccountCard* card : named_cards)
            if (card->platform == platform) ordered.push_back(card);
    }
    return ordered;
}

// Takes all cards out first, then fills the cells row by row without gaps. With three per row,
// index 4 goes to row 1, column 1 (4 / 3 and 4 % 3).
void AccountsPage::place_cards() {
    const std::vector<AccountCard*> ordered = all_cards();
    for (AccountCard* card : ordered) grid_->removeWidget(card);
    int index = 0;
    for (AccountCard* card : ordered) {
        grid_->addWidget(card, index / CARDS_PER_ROW, index % CARDS_PER_ROW);
        ++index;
    }
}

// Reloads first, so that the new named cards are the ones checked.
void AccountsPage::refresh() {
    reload_named_cards();
    _check_all();
}

void AccountsPage::_check_all() {
    for (AccountCard* card : all_cards()) card->_do_check();
    // The checks are not waited for; the hint is worked out later from whatever the labels show by
    // then.
    QTimer::singleShot(HINT_DELAY_MS, this, &AccountsPage::_update_status_hint);
}

void AccountsPage::_add_account() {
    AddAccountDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    add_named_account(dialog.platform(), dialog.name());
}

// The account list is written first and the cards are rebuilt from it, so a failed add leaves the
// page as it was.
bool AccountsPage::add_named_account(PublishPlatform platform, const std::string& name) {
    try {
        add_account(data_root_, platform, name);
    } catch (const ValidationError& error) {
        // A refused name gives a warning with the error's own text; any other exception goes to
        // the critical box below through describe_error.
        QMessageBox::warning(this, QStringLiteral("无法添加账号"), QString::fromUtf8(error.what()));
        return false;
    } catch (const std::exception& error) {
        QMessageBox::critical(this, QStringLiteral("无法添加账号"), QString::fromStdString(describe_error(error)));
        return false;
    }
    reload_named_cards();
    // The reload made new card objects, so the added account's card is found by platform and name.
    for (AccountCard* card : named_cards)
        if (card->platform == platform && card->account == name) card->_do_check();
    return true;
}

void AccountsPage::_update_status_hint() {
    // Counts default cards only, so named accounts change neither number. With five platforms and
    // two labels starting with ✓, the hint reads 2/5.
    const int total = static_cast<int>(cards.size());
    int logged_in = 0;
    for (const auto& [platform, card] : cards)
        if (card->status_label->text().startsWith(QStringLiteral("✓"))) ++logged_in;
    if (logged_in == total) {
        status_hint->setText(QStringLiteral("全部 %1 个平台已登录，可以正常发布").arg(total));
        status_hint->setStyleSheet(QStringLiteral("font-size: 11px; color: #a6e3a1;"));
    } else {
        status_hint->setText(
            QStringLiteral("已登录 %1/%2 个平台，未登录平台发布时会自动打开登录页").arg(logged_in).arg(total));
        status_hint->setStyleSheet(QStringLiteral("font-size: 11px; color: #f9e2af;"));
    }
}

// Works in two passes: the first gathers names for the message, the second starts the logins. If
// the first finds nothing to list, no login is started.
void AccountsPage::_login_all() {
    QStringList names;
    for (AccountCard* card : all_cards()) {
        const QString status = card->status_label->text();
        if (starts_logged_out(status) || status.contains(QStringLiteral("检查中")) ||
            status.contains(QStringLiteral("过期"))) {
            QString name = QString::fromStdString(display_name(card->platform));
            // A named account is listed with its own name, for example "client-a" after the
            // platform and a dot, which tells it apart from the default account.
            if (!card->account.empty()) name += QStringLiteral(" · ") + QString::fromStdString(card->account);
            names << name;
        }
    }
    if (names.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("全部已登录"), QStringLiteral("所有平台均已登录，无需重新登录。"));
        return;
    }
    QMessageBox::information(this, QStringLiteral("逐个登录"),
                             QStringLiteral("将打开以下平台的登录页面：\n\n  %1\n\n请在浏览器中完成登录后，系统会自动检测登录状态。")
                                 .arg(names.join(QStringLiteral(", "))));
    for (AccountCard* card : all_cards()) {
        // Read again rather than remembered, because the message box runs the event loop and a
        // check may have changed the label while it was open.
        const QString status = card->status_label->text();
        if (starts_logged_out(status) || status.contains(QStringLiteral("未登录")) ||
            status.contains(QStringLiteral("过期")))
            card->_do_login();
    }
}

}  // namespace qc::gui
