#pragma once
// Records of the step log of a browser run, written with append_jsonl: one
// JSON object per line, keys sorted, each line stamped with "ts". Only names
// and texts the adapter chose go in; cookie values and other secrets never do.

#include <string>

#include "core/json_files.h"

namespace qc {

// A step record: task_id, platform, event, status, message, then the members
// of `data` (an object; a data key of the same name replaces a fixed one).
Json step_record(const std::string& task_id, const std::string& platform, const std::string& event,
                 const std::string& status, const std::string& message, const Json& data);

}  // namespace qc
