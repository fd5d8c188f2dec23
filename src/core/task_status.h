#pragma once
// Task statuses and publishing modes with their text forms.

#include <optional>
#include <string>

namespace qc {

enum class TaskStatus { PENDING, RUNNING, WAITING_USER, PUBLISHED, DRAFTED, FAILED, CANCELLED };

std::string to_text(TaskStatus status);
std::optional<TaskStatus> status_from_text(const std::string& text);
// Exact text form or ValidationError "'x' is not a valid TaskStatus".
TaskStatus parse_status(const std::string& text);

// published, drafted, failed, cancelled.
bool is_terminal(TaskStatus status);
// published, drafted.
bool is_success(TaskStatus status);

enum class PublishMode { MANUAL_CONFIRM };

std::string to_text(PublishMode mode);
// Exact text form or ValidationError "'x' is not a valid PublishMode".
PublishMode parse_publish_mode(const std::string& text);

}  // namespace qc
