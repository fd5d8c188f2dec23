/*
 * Trims, splits and lower-cases UTF-8 text; trimming goes through QString because it must
 * recognise white space beyond ASCII.
 */
#include "core/text.h"

#include <QString>

namespace qc {

std::string trim_unicode(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            // The rest after the last separator is pushed even when empty, so "a," gives "a" and
            // "", and empty text gives one empty piece.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace qc
