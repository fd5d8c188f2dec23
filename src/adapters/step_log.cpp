/*
 * Builds the JSON object for one step by laying the members of `data` over five fixed fields;
 * writing it to the log is left to the caller.
 */
#include "adapters/step_log.h"

namespace qc {

Json step_record(const std::string& task_id, const std::string& platform, const std::string& event,
                 const std::string& status, const std::string& message, const Json& data) {
    Json record = {{"task_id", task_id}, {"platform", platform}, {"event", event}, {"status", status},
                   {"message", message}};
    // Anything but an object, null included, adds no members.
    if (data.is_object())
        for (auto it = data.begin(); it != data.end(); ++it) record[it.key()] = it.value();
    return record;
}

}  // namespace qc
