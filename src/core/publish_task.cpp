/*
 * Converts publishing jobs to and from JSON objects. from_dict starts from a default task,
 * overwrites fields from the keys it finds and throws at the first bad value, so a caller never
 * receives a half-filled task. Enumerations pass through enum_text and then the parser for their
 * type, and times through timestamp_field. to_dict writes the same key names back, which lets its
 * output be read in again.
 */
#include "core/publish_task.h"

#include "core/account_name.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/json_values.h"
#include "core/text.h"

namespace qc {

namespace {

// Turns away non-strings before the enumeration's parser runs. Null counts as one, so a key
// present with null is an error here, while an absent key keeps the default.
std::string enum_text(const Json& value, const char* type_name) {
    if (value.is_string()) return value.get<std::string>();
    throw ValidationError(compact_json_text(value, ",", ":") + " is not a valid " + type_name);
}

// Absent, null and empty values all become the current time, so reading the same incomplete record
// twice gives two different stamps.
std::string timestamp_field(const Json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) return utc_now_iso();
    std::string text = json_to_text(*it);
    return text.empty() ? utc_now_iso() : text;
}

}  // namespace

void check_task_id(const std::string& task_id) {
    // find_first_of matches any one of the three characters, so "a/b" and "C:x" are refused. The
    // dot names are compared whole, so "..a" passes.
    if (task_id == "." || task_id == ".." || task_id.find_first_of("/\\:") != std::string::npos)
        throw ValidationError("invalid task_id: " + task_id +
                              " (it must not contain /, \\ or : and must not be . or ..)");
}

std::vector<std::string> tags_from_json(const Json& value) {
    std::vector<std::string> tags;
    if (value.is_string()) {
        for (const auto& piece : split(value.get<std::string>(), ',')) {
            std::string tag = trim_unicode(piece);
            if (!tag.empty()) tags.push_back(tag);
        }
    } else if (value.is_array()) {
        // Unlike the pieces of a string, elements are not split, trimmed or dropped here, so an
        // element holding a comma stays one tag.
        for (const auto& item : value) tags.push_back(json_to_text(item));
    } else if (!value.is_null()) {
        // Any other value, such as a number, becomes a single tag; null gives an empty list.
        tags.push_back(json_to_text(value));
    }
    return tags;
}

Json PublishTask::to_dict() const {
    Json out = Json::object();
    out["task_id"] = task_id;
    out["platform"] = to_text(platform);
    out["video_path"] = video_path;
    out["title"] = title;
    out["description"] = description;
    out["tags"] = tags;
    out["cover_path"] = cover_path ? Json(*cover_path) : Json(nullptr);
    out["category"] = category;
    out["subcategory"] = subcategory;
    out["publish_mode"] = to_text(publish_mode);
    out["status"] = to_text(status);
    out["created_at"] = created_at;
    out["updated_at"] = updated_at;
    // Leaving the key out is enough for a round trip, because from_dict leaves account empty and
    // scheduled_at unset when their keys are absent.
    if (!account.empty()) out["account"] = account;
    if (scheduled_at) out["scheduled_at"] = *scheduled_at;
    return out;
}

PublishTask PublishTask::from_dict(const Json& data) {
    if (!data.is_object())
        throw TypeError(std::string("a task must be a JSON object, not ") + data.type_name());
    PublishTask task;
    if (auto it = data.find("platform"); it != data.end())
        task.platform = parse_platform(enum_text(*it, "PublishPlatform"));
    if (auto it = data.find("publish_mode"); it != data.end())
        task.publish_mode = parse_publish_mode(enum_text(*it, "PublishMode"));
    if (auto it = data.find("status"); it != data.end())
        task.status = parse_status(enum_text(*it, "TaskStatus"));
    if (auto it = data.find("tags"); it != data.end()) task.tags = tags_from_json(*it);
    task.task_id = text_field(data, "task_id");
    task.video_path = text_field(data, "video_path");
    task.title = text_field(data, "title");
    task.description = text_field(data, "description");
    task.category = text_field(data, "category");
    task.subcategory = text_field(data, "subcategory");
    if (auto it = data.find("cover_path"); it != data.end() && !it->is_null())
        task.cover_path = json_to_text(*it);
    task.created_at = timestamp_field(data, "created_at");
    task.updated_at = timestamp_field(data, "updated_at");
    // null or empty: not scheduled. The form is checked with the task before a run.
    if (auto it = data.find("scheduled_at"); it != data.end() && !it->is_null()) {
        std::string when = json_to_text(*it);
        if (!when.empty()) task.scheduled_at = when;
    }
    check_task_id(task.task_id);
    if (auto it = data.find("account"); it != data.end() && !it->is_null()) {
        task.account = json_to_text(*it);
        if (!task.account.empty()) validate_account_name(task.account);
    }
    return task;
}

void PublishTask::touch() { updated_at = utc_now_iso(); }

}  // namespace qc
