/*
 * Splits pasted text into labels and values, and reads numbers in digits or Chinese numerals. Both
 * parsers convert the UTF-8 input to a QString and work on that. parse_number strips the
 * surrounding characters and passes the rest to number_value, which tries digits, then a single
 * numeral, then the forms around 十. The helpers report a mismatch as nullopt or 0, and
 * parse_number alone turns it into an exception.
 */
#include "materials/labeled_lines.h"

#include <optional>

#include <QRegularExpression>
#include <QStringView>

#include "core/errors.h"
#include "materials/unicode_text.h"

namespace qc::materials {

namespace {

const QChar kFullWidthColon(0xFF1A);
const QChar kTen(U'十');

const QRegularExpression& line_break() {
    // The separators of Unicode line splitting: CR LF first, then each single one.
    static const QRegularExpression pattern(
        QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{1C}\\x{1D}\\x{1E}\\x{85}\\x{2028}\\x{2029}]"));
    return pattern;
}

// Largest number accepted: far above any season or episode, far below overflow.
constexpr std::int64_t kMaxNumber = 999'999'999'999;

// Full-width digits count too, so "１２" gives 12; a sign, a decimal point or an inner blank gives
// nullopt.
std::optional<std::int64_t> decimal_value(QStringView digits) {
    if (digits.isEmpty()) return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : digits) {
        if (!c.isDigit()) return std::nullopt;
        value = value * 10 + c.digitValue();
        // Tested after each digit, so value is at most 999,999,999,999 before the next
        // multiplication and stays below ten trillion after it, which cannot overflow 64 bits.
        if (value > kMaxNumber) return std::nullopt;
    }
    return value;
}

// 0 can mean "no numeral" because CHINESE_NUMBERS holds no zero.
int numeral_value(QStringView text) {
    return text.size() == 1 ? chinese_numeral_value(text.front().unicode()) : 0;
}

// Numerals around the first 十: tens before (empty: 1), ones after (empty: 0).
std::optional<std::int64_t> tens_value(QStringView rest) {
    qsizetype ten = rest.indexOf(kTen);
    if (ten < 0) return std::nullopt;
    QStringView before = rest.left(ten);
    QStringView after = rest.mid(ten + 1);
    int tens = before.isEmpty() ? 1 : numeral_value(before);
    int ones = after.isEmpty() ? 0 : numeral_value(after);
    // A part that is present but has no value refuses the whole text. 二十三 passes with 2 * 10 + 3 =
    // 23.
    if (tens == 0 || (!after.isEmpty() && ones == 0)) return std::nullopt;
    return tens * 10 + ones;
}

std::optional<std::int64_t> number_value(QStringView rest) {
    // This tests the optional and not the number, so the digit 0 is accepted as a result; the
    // numeral checks below treat 0 as no match.
    if (auto digits = decimal_value(rest)) return digits;
    if (int single = numeral_value(rest)) return single;
    // 十二 gives 10 + 2 = 12.
    if (rest.size() == 2 && rest[0] == kTen) {
        if (int ones = numeral_value(rest.mid(1))) return 10 + ones;
    }
    // 三十 gives 3 * 10 = 30.
    if (rest.size() == 2 && rest[1] == kTen) {
        if (int tens = numeral_value(rest.left(1))) return tens * 10;
    }
    return tens_value(rest);
}

void remove_suffix(QString& text, QChar suffix) {
    if (text.endsWith(suffix)) text.chop(1);
}

}  // namespace

int chinese_numeral_value(char32_t numeral) {
    for (const auto& [character, value] : CHINESE_NUMBERS)
        if (character == numeral) return value;
    return 0;
}

std::map<std::string, std::string> parse_labeled_lines(std::string_view text) {
    static const QString kUpdateMarker = QStringLiteral("【内容更新】");
    std::map<std::string, std::string> labels;
    // The views below point into this string, so it must outlive them; the map receives copies.
    const QString all = to_qstring(text);
    QStringView all_lines(all);
    // A byte-order mark that an editor put before the text is no part of the first label.
    if (all_lines.startsWith(QChar(0xFEFF))) all_lines = all_lines.mid(1);
    for (QStringView line : all_lines.split(line_break())) {
        line = line.trimmed();
        if (line.isEmpty() || line == kUpdateMarker) continue;
        // The full-width colon is looked for in the whole line first, even past an ASCII one:
        // "a:b：c" gives the label "a:b" and the value "c".
        qsizetype colon = line.indexOf(kFullWidthColon);
        if (colon < 0) colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        labels.insert_or_assign(to_utf8(line.left(colon).trimmed().toString()),
                                to_utf8(line.mid(colon + 1).trimmed().toString()));
    }
    return labels;
}

// "第 3 季" loses 第 and 季, and the blanks left around the 3 are trimmed just before the number is
// read.
std::int64_t parse_number(std::string_view text, char32_t suffix) {
    QString rest = to_qstring(text).trimmed();
    if (rest.startsWith(QChar(U'第'))) rest.remove(0, 1);
    // A character beyond U+FFFF takes two UTF-16 units, so the suffix is compared and cut as a
    // string.
    const QString suffix_text = QString::fromUcs4(&suffix, 1);
    if (rest.endsWith(suffix_text)) rest.chop(suffix_text.size());
    // Either unit is accepted whatever the suffix, so "3集" also reads as 3 when 季 was asked for.
    remove_suffix(rest, QChar(U'季'));
    remove_suffix(rest, QChar(U'集'));
    // "第 3 季" is written as often as "第3季", as the episode markers allow.
    if (auto value = number_value(QStringView(rest).trimmed())) return *value;
    throw ValidationError("cannot parse number: " + std::string(text));
}

}  // namespace qc::materials
