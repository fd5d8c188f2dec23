/*
 * Decides whether a text may be an account name, compares names as folders and gives the label for
 * messages. Validation tests for empty text, then length, encoding and characters, then device
 * names, and throws at the first failure. The default account is empty text, which validation
 * refuses, so a caller has to handle it beforehand.
 */
#include "core/account_name.h"

#include <QRegularExpression>
#include <QString>
#include <array>

#include "core/errors.h"
#include "core/text.h"

namespace qc {

namespace {

bool is_windows_device_name(const std::string& name) {
    static const std::array<const char*, 4> plain = {"con", "prn", "aux", "nul"};
    const std::string lower = ascii_lower(name);
    for (const char* device : plain)
        if (lower == device) return true;
    // "COM1" and "lpt9" match, while "com0" and "com10" do not.
    return lower.size() == 4 && (lower.rfind("com", 0) == 0 || lower.rfind("lpt", 0) == 0) && lower[3] >= '1' &&
           lower[3] <= '9';
}

}  // namespace

void validate_account_name(const std::string& name) {
    static const QRegularExpression allowed(
        QStringLiteral("^[A-Za-z0-9_\\-\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}]+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Counts code points: a rare Han character that takes two UTF-16 units still counts as one.
    const auto length = text.toUcs4().size();
    const std::string rule =
        " (an account name is 1 to 32 letters, digits, '-', '_' or CJK characters; choose another name)";
    if (length == 0) throw ValidationError("account name is empty" + rule);
    // Invalid UTF-8 is altered by the conversion to QString, so converting back and comparing
    // exposes it.
    if (length > ACCOUNT_NAME_MAX_CHARS || text.toUtf8().toStdString() != name || !allowed.match(text).hasMatch())
        throw ValidationError("invalid account name: '" + name + "'" + rule);
    if (is_windows_device_name(name))
        throw ValidationError("invalid account name: '" + name + "' is a reserved Windows device name" + rule);
}

bool same_account_folder(const std::string& a, const std::string& b) { return ascii_lower(a) == ascii_lower(b); }

std::string account_label(const std::string& account) { return account.empty() ? "默认账号" : account; }

}  // namespace qc
