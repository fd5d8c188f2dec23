/*
 * Trims and converts UTF-8 text for the other materials code. Trimming decodes code points
 * directly on the bytes, so it can return a view into the caller's text instead of a new string;
 * that text has to outlive the view. Malformed bytes are kept as ordinary content. The conversions
 * to Qt strings and paths do copy.
 */
#include "materials/unicode_text.h"

#include <QChar>

namespace qc::materials {

namespace {

// Lies above 0x10FFFF, the last Unicode code point, so it cannot collide with a decoded one.
constexpr char32_t kInvalid = 0xFFFFFFFF;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the code point starting at `at`; `length` receives its byte count.
// Malformed sequences decode as kInvalid, which is never white space.
char32_t decode_at(std::string_view text, size_t at, size_t& length) {
    // Needs `at` below the text's size. The ideographic space E3 80 80 starts with 3 from the lead
    // byte; two steps of shifting by 6 bits give 192 and then 12288, which is U+3000, with length
    // 3.
    auto lead = static_cast<unsigned char>(text[at]);
    size_t count;
    char32_t value;
    if (lead < 0x80) { length = 1; return lead; }
    if ((lead & 0xE0) == 0xC0) { count = 2; value = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { count = 3; value = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { count = 4; value = lead & 0x07; }
    else { length = 1; return kInvalid; }
    // A sequence cut off by the end of the text counts as one bad byte, so a forward scan still
    // advances.
    if (at + count > text.size()) { length = 1; return kInvalid; }
    for (size_t k = 1; k < count; ++k) {
        auto byte = static_cast<unsigned char>(text[at + k]);
        if (!is_continuation(byte)) { length = 1; return kInvalid; }
        value = (value << 6) | (byte & 0x3F);
    }
    length = count;
    return value;
}

bool is_space(char32_t code_point) { return code_point != kInvalid && QChar::isSpace(code_point); }

}  // namespace

QString to_qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_utf8(const QString& text) { return text.toStdString(); }

std::string_view trim_view(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t length;
        if (!is_space(decode_at(text, begin, length))) break;
        begin += length;
    }
    size_t end = text.size();
    while (end > begin) {
        // Steps back over continuation bytes to the possible lead byte, but not past `begin`. For
        // a text of white space only, `begin` has already reached the end and this loop does not
        // run.
        size_t start = end - 1;
        while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
        size_t length;
        char32_t code_point = decode_at(text, start, length);
        // The decoded character has to end exactly at `end`. In "a", space, stray byte 0x80, the
        // walk back lands on the space, whose length of 1 falls short of `end`; without the test
        // the stray byte would be cut off with it.
        if (start + length != end || !is_space(code_point)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_view(text).empty(); }

std::string_view strip_leading_hashes(std::string_view text) {
    size_t first = text.find_first_not_of('#');
    // A text of hashes only needs its own case, as substr would throw for npos. Hashes further in
    // stay: "##a#b" gives "a#b".
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string path_text(const std::filesystem::path& path) {
    // u8string gives UTF-8 on each platform but with its own character type, so the bytes are
    // copied over one by one.
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path path_from_utf8(std::string_view text) {
    // Going through u8string makes the path read the bytes as UTF-8, not in the platform's narrow
    // encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace qc::materials
