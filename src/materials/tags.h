#pragma once
// The tag rule of the materials library: how a "话题" text or a JSON array
// becomes a list of tags.

#include <string>
#include <string_view>
#include <vector>

#include "core/json_files.h"

namespace qc::materials {

// A text: trimmed, "#" plus following white space joined to the next word,
// split at runs of Unicode white space, leading "#" removed from each piece,
// empty pieces dropped (commas do not split). An array: each element as text,
// trimmed, leading "#" removed, empty results dropped, never split further.
// Anything else raises ValidationError "tags must be a list or string".
std::vector<std::string> normalize_tags(const Json& value);
std::vector<std::string> normalize_tags_text(std::string_view text);

}  // namespace qc::materials
