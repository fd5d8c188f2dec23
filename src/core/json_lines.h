#pragma once
// JSON Lines logs (task event logs, step logs): one sorted one-line object per line.

#include <filesystem>

#include "core/json_files.h"

namespace qc {

// Appends `event` with "ts" = now in front (an own "ts" member wins) as one
// line; parent folders are created. FileSystemError when it cannot write.
void append_jsonl(const std::filesystem::path& path, const Json& event);

}  // namespace qc
