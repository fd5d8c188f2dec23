#pragma once
// The check of a task's cover image before any browser starts.

#include <string>

namespace qc {

// Refuses (ValidationError) a cover that is not a PNG or JPEG image by its
// content, whatever its name says, or that is larger than `max_bytes`
// (0: no known limit). A path this system cannot open as a local file (a
// Windows path checked elsewhere) is left to the path checks.
void check_cover_image(const std::string& cover_path, long long max_bytes, const std::string& platform_name);

// "png" or "jpeg" by the file's first bytes; empty for anything else.
std::string image_kind(const std::string& first_bytes);

}  // namespace qc
