/*
 * Stateless helpers recase, shorten, count and clean UTF-8 text. Letter case changes for ASCII
 * letters only, and code points are counted by their first bytes, so malformed input is not
 * detected.
 */
#include "adapters/adapter_text.h"

#include <QString>

#include "core/text.h"

namespace qc {

std::string title_case(const std::string& text) {
    std::string out = text;
    bool in_word = false;
    for (char& c : out) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            if (!in_word && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (in_word && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        in_word = letter;
    }
    return out;
}

std::string text_preview(const std::string& text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, other bytes start one. Cutting only at
        // a start keeps characters whole: the first two code points of "标题x" end after 6 bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

size_t code_point_count(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string without_white_space(const std::string& text) {
    QString in = QString::fromStdString(text);
    QString out;
    out.reserve(in.size());
    for (QChar c : in)
        if (!c.isSpace()) out.append(c);
    return out.toStdString();
}

bool switch_is_on(const std::string& value) {
    std::string v = ascii_lower(trim_unicode(value));
    return v == "1" || v == "on" || v == "yes" || v == "true";
}

const char* flag_text(bool value) { return value ? "True" : "False"; }

// find_first_of() gives npos when neither mark occurs, and substr() then returns the whole text.
std::string without_query(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace qc
