/*
 * Turns a tag text or a JSON array into a list of tags without leading hashes or empty entries. A
 * text is cut into words, whereas an array already says where each tag ends, so its elements are
 * kept whole. Neither path checks how many tags result or removes duplicates.
 */
#include "materials/tags.h"

#include <QRegularExpression>

#include "core/errors.h"
#include "core/json_values.h"
#include "materials/unicode_text.h"

namespace qc::materials {

namespace {

const QRegularExpression& hash_then_space() {
    static const QRegularExpression pattern(QStringLiteral("#\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& white_space_run() {
    static const QRegularExpression pattern(QStringLiteral("\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Trims before removing hashes, since " #a" would otherwise keep its hash. An element of hashes
// only leaves nothing and is dropped.
void add_array_element(std::vector<std::string>& tags, std::string_view element) {
    std::string_view tag = strip_leading_hashes(trim_view(element));
    if (!tag.empty()) tags.emplace_back(tag);
}

}  // namespace

std::vector<std::string> normalize_tags_text(std::string_view text) {
    QString joined = to_qstring(text).trimmed();
    // Has to run before the split. "# a #b ##" becomes "#a #b ##" and yields "a" and "b". A hash
    // at the end of a word joins as well: "a# b" becomes the one tag "a#b".
    joined.replace(hash_then_space(), QStringLiteral("#"));
    std::vector<std::string> tags;
    for (const QString& piece : joined.split(white_space_run(), Qt::SkipEmptyParts)) {
        std::string word = to_utf8(piece);
        std::string_view tag = strip_leading_hashes(trim_view(word));
        if (!tag.empty()) tags.emplace_back(tag);
    }
    return tags;
}

std::vector<std::string> normalize_tags(const Json& value) {
    if (value.is_string()) return normalize_tags_text(value.get_ref<const std::string&>());
    if (!value.is_array()) throw ValidationError("tags must be a list or string");
    std::vector<std::string> tags;
    // An upper bound; dropped elements make the list shorter than the array.
    tags.reserve(value.size());
    for (const Json& element : value) {
        if (element.is_string())
            add_array_element(tags, element.get_ref<const std::string&>());
        else
            add_array_element(tags, json_to_text(element));
    }
    return tags;
}

}  // namespace qc::materials
