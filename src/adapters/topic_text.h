#pragma once
// The topic line that Douyin and Kuaishou take at the end of the description:
// tags written as "#tag", separated by single spaces.

#include <limits>
#include <string>
#include <vector>

namespace qc {

// Each tag that is not blank, trimmed and without its leading "#" characters,
// written as "#" + tag; at most `limit` of them (blank tags do not count),
// joined by single spaces. A tag of only "#" gives a bare "#".
std::string topic_line(const std::vector<std::string>& tags,
                       size_t limit = std::numeric_limits<size_t>::max());

// How many topics topic_line writes without a limit: the tags that are not blank.
size_t count_topics(const std::vector<std::string>& tags);

}  // namespace qc
