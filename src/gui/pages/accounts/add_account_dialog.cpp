/*
 * Asks for a platform and an account name and hands both back through platform() and name(). The
 * dialog stores nothing and does not judge the name; the caller reads the two values after exec()
 * returns Accepted and does the adding.
 */
#include "gui/pages/accounts/add_account_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc::gui {

AddAccountDialog::AddAccountDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("添加账号"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("同一平台可添加多个账号，每个账号使用独立的浏览器资料，分别登录、分别发布。"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("font-size: 12px; color: #9399c2;"));
    layout->addWidget(hint);

    auto* form = new QFormLayout;
    // Each entry shows the display name but carries the platform's text value as item data, so
    // platform() does not depend on the wording shown.
    platform_box = new QComboBox(this);
    for (PublishPlatform platform : ALL_PLATFORMS)
        platform_box->addItem(QString::fromStdString(display_name(platform)), QString::fromStdString(to_text(platform)));
    form->addRow(QStringLiteral("平台"), platform_box);
    name_edit = new QLineEdit(this);
    name_edit->setPlaceholderText(QStringLiteral("例如：剪辑号、client-a（1–32 个字母、数字、-、_ 或中文）"));
    // Only caps the typing. The rule in the placeholder is not tested here, so a longer or empty
    // name can still be confirmed.
    name_edit->setMaxLength(64);
    form->addRow(QStringLiteral("账号名称"), name_edit);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("添加"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

PublishPlatform AddAccountDialog::platform() const {
    // Turns the stored item data back into the enum, the reverse of to_text() in the constructor.
    return parse_platform(platform_box->currentData().toString().toStdString());
}

std::string AddAccountDialog::name() const { return name_edit->text().trimmed().toStdString(); }

}  // namespace qc::gui
