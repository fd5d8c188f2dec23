#include "gui/chinese_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace qc::gui {

namespace {

const char* const CHINESE_FAMILIES[] = {
    "Microsoft YaHei UI", "Microsoft YaHei", "PingFang SC", "Noto Sans CJK SC", "Source Han Sans SC",
    "WenQuanYi Micro Hei",
};

}  // namespace

QString installed_chinese_family() {
    // Looked up in the list of installed families: QFontDatabase::hasFamily
    // first asks fontconfig for an alias of each name, a costly match per
    // name at start-up, and a family installed under the name is what counts.
    const QStringList installed = QFontDatabase::families();
    for (const char* family : CHINESE_FAMILIES) {
        const QString name = QString::fromLatin1(family);
        if (installed.contains(name, Qt::CaseInsensitive)) return name;
    }
    return {};
}

void prefer_chinese_font(QApplication& app) {
    const QString chinese = installed_chinese_family();
    if (chinese.isEmpty()) return;
    QFont font = QApplication::font();
    if (font.families().contains(chinese)) return;
    // The family the default resolves to, not a generic name such as
    // "Sans Serif": Qt would take a generic first name as leave to draw
    // Latin text from the Chinese family as well.
    font.setFamilies({QFontInfo(font).family(), chinese});
    app.setFont(font);
}

}  // namespace qc::gui
