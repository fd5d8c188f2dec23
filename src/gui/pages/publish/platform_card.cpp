/*
 * Draws one platform as a row with a badge, name, status and checkbox, plus an account box once
 * there are accounts to choose from. The owner pushes changes in through set_status() and
 * set_accounts() and reads the choice back with account(). The card publishes nothing itself and
 * keeps its state in its widgets.
 */
#include "gui/pages/publish/platform_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace qc::gui {

namespace {

struct StatusLook {
    QString text;
    QString color;
};

// The time is formatted for every key but shown only for the two finished states: 12.34 seconds
// gives "✓ 成功 12.3s". An unknown key is shown as it is, in the grey of "ready".
StatusLook status_look(const QString& key, double elapsed_seconds) {
    const QString seconds = QString::number(elapsed_seconds, 'f', 1) + QStringLiteral("s");
    if (key == QLatin1String("publishing")) return {QStringLiteral("发布中..."), QStringLiteral("#89b4fa")};
    if (key == QLatin1String("published")) return {QStringLiteral("✓ 成功 ") + seconds, QStringLiteral("#a6e3a1")};
    if (key == QLatin1String("failed")) return {QStringLiteral("✗ 失败 ") + seconds, QStringLiteral("#f38ba8")};
    if (key == QLatin1String("ready")) return {QStringLiteral("就绪"), QStringLiteral("#585b70")};
    return {key, QStringLiteral("#585b70")};
}

}  // namespace

QString PlatformCard::badge_text(PublishPlatform platform) {
    switch (platform) {
    case PublishPlatform::BILIBILI: return QStringLiteral("B");
    case PublishPlatform::DOUYIN: return QStringLiteral("抖");
    case PublishPlatform::KUAISHOU: return QStringLiteral("快");
    case PublishPlatform::XIAOHONGSHU: return QStringLiteral("红");
    case PublishPlatform::WECHAT_CHANNELS: return QStringLiteral("视");
    }
    // Reached only for a value outside the listed platforms. Without a default case, compilers can
    // warn when a new platform has no badge.
    return QStringLiteral("?");
}

PlatformCard::PlatformCard(PublishPlatform platform, QWidget* parent) : QFrame(parent), platform_(platform) {
    setObjectName(QStringLiteral("platformCard"));
    // The selectors use the object name set above, so the card's background and hover colour do
    // not spread to the labels, which are frames too.
    setStyleSheet(QStringLiteral("QFrame#platformCard { background-color: #2d2d41; border-radius: 10px; padding: 8px; }"
                                 "QFrame#platformCard:hover { background-color: #3d3d5c; }"));
    setFixedHeight(56);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);

    auto* badge = new QLabel(badge_text(platform), this);
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background-color: #89b4fa; color: #1e1e2e; border-radius: 16px; "
                                        "font-size: 14px; font-weight: 700; padding: 0;"));
    layout->addWidget(badge);

    auto* name = new QLabel(QString::fromStdString(display_name(platform)), this);
    name->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: #cdd6f4; padding: 0;"));
    layout->addWidget(name);
    layout->addStretch(1);

    // Same text and colour as status_look() gives for "ready", so a new card needs no set_status()
    // call.
    status_ = new QLabel(QStringLiteral("就绪"), this);
    status_->setStyleSheet(QStringLiteral("color: #585b70; font-size: 12px; padding: 0;"));
    layout->addWidget(status_);

    checkbox_ = new QCheckBox(this);
    checkbox_->setChecked(true);
    layout->addWidget(checkbox_);
}

QString PlatformCard::status_text() const { return status_->text(); }

void PlatformCard::make_account_box() {
    account_box_ = new QComboBox(this);
    account_box_->setToolTip(QStringLiteral("发布到哪个账号"));
    account_box_->setStyleSheet(QStringLiteral("font-size: 12px; padding: 2px 6px;"));
    // The cast relies on the constructor having installed a QHBoxLayout. Badge, name, stretch and
    // status hold positions 0 to 3, so the box goes in at 3 and the status moves to 4.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(row->indexOf(status_), account_box_);
}

void PlatformCard::set_accounts(const std::vector<std::string>& names) {
    // Made when first needed: a combo box builds its whole popup list when it
    // is first styled, even hidden, and most platforms have one account only.
    if (!account_box_) {
        if (names.empty()) return;
        make_account_box();
    }
    // Read before clear(), which would lose it. If the chosen account is still in the new list it
    // is selected again; if it is gone, the card falls back to the default entry.
    const QString chosen = account_box_->currentData().toString();
    account_box_->clear();
    account_box_->addItem(QStringLiteral("默认账号"), QString());
    for (const std::string& name : names)
        account_box_->addItem(QString::fromStdString(name), QString::fromStdString(name));
    const int again = account_box_->findData(chosen);
    account_box_->setCurrentIndex(again >= 0 ? again : 0);
    // Once made, the box is hidden and not deleted when the list becomes empty. Only the default
    // entry is left in it then.
    account_box_->setVisible(!names.empty());
}

// An empty string stands for the default account, whether the box was never made or its first
// entry is selected.
std::string PlatformCard::account() const {
    return account_box_ ? account_box_->currentData().toString().toStdString() : std::string();
}

void PlatformCard::set_status(const QString& key, double elapsed_seconds) {
    const StatusLook look = status_look(key, elapsed_seconds);
    status_->setText(look.text);
    // A new style sheet replaces the old one whole, so size and padding are repeated here along
    // with the colour.
    status_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600; padding: 0;").arg(look.color));
}

}  // namespace qc::gui
