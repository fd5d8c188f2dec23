/*
 * Maps task statuses and publishing modes to their text forms and back by exact match, and tells
 * which statuses are final and which count as success.
 */
#include "core/task_status.h"

#include "core/errors.h"

namespace qc {

namespace {
// Indexed by the enumerator's value, so the order must follow TaskStatus: DRAFTED is 4 and finds
// "drafted".
constexpr const char* STATUS_TEXTS[] = {"pending", "running", "waiting_user", "published",
                                        "drafted", "failed",  "cancelled"};
}

std::string to_text(TaskStatus status) { return STATUS_TEXTS[static_cast<int>(status)]; }

std::optional<TaskStatus> status_from_text(const std::string& text) {
    // The bound is the table's length. A new status needs both its text in the table and a higher
    // bound, or its text is never recognised.
    for (int i = 0; i < 7; ++i)
        if (text == STATUS_TEXTS[i]) return static_cast<TaskStatus>(i);
    return std::nullopt;
}

TaskStatus parse_status(const std::string& text) {
    if (auto status = status_from_text(text)) return *status;
    throw ValidationError("'" + text + "' is not a valid TaskStatus");
}

bool is_terminal(TaskStatus status) {
    return status == TaskStatus::PUBLISHED || status == TaskStatus::DRAFTED ||
           status == TaskStatus::FAILED || status == TaskStatus::CANCELLED;
}

bool is_success(TaskStatus status) {
    return status == TaskStatus::PUBLISHED || status == TaskStatus::DRAFTED;
}

std::string to_text(PublishMode) { return "manual_confirm"; }

PublishMode parse_publish_mode(const std::string& text) {
    if (text == "manual_confirm") return PublishMode::MANUAL_CONFIRM;
    throw ValidationError("'" + text + "' is not a valid PublishMode");
}

}  // namespace qc
