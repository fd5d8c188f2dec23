/*
 * Writes tags as a topic line and counts them. Both functions use the same test for a blank tag,
 * so a change to one must be made in the other.
 */
#include "adapters/topic_text.h"

#include "core/text.h"

namespace qc {

std::string topic_line(const std::vector<std::string>& tags, size_t limit) {
    std::string line;
    size_t taken = 0;
    for (const auto& tag : tags) {
        if (taken == limit) break;
        const std::string trimmed = trim_unicode(tag);
        if (trimmed.empty()) continue;
        const size_t start = trimmed.find_first_not_of('#');
        // The old count is tested, so the first topic gets no space before it: "a", " ", "##b"
        // give "#a #b".
        if (taken++) line += ' ';
        // substr(npos) would throw for a tag made only of "#".
        line += "#" + (start == std::string::npos ? std::string() : trimmed.substr(start));
    }
    return line;
}

size_t count_topics(const std::vector<std::string>& tags) {
    size_t count = 0;
    for (const auto& tag : tags)
        if (!trim_unicode(tag).empty()) ++count;
    return count;
}

}  // namespace qc
