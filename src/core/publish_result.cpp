/*
 * Holds the outcome of one task run and turns it into a JSON object. The full constructor stamps
 * the creation time; a default-constructed result has none until to_dict supplies one.
 */
#include "core/publish_result.h"

#include "core/clock.h"

namespace qc {

namespace {
Json optional_text(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}
}  // namespace

PublishResult::PublishResult(std::string id, PublishPlatform p, TaskStatus s, std::string m)
    : task_id(std::move(id)), platform(p), status(s), message(std::move(m)), created_at(utc_now_iso()) {}

Json PublishResult::to_dict() const {
    Json out = Json::object();
    out["task_id"] = task_id;
    out["platform"] = to_text(platform);
    out["status"] = to_text(status);
    out["message"] = message;
    out["result_url"] = optional_text(result_url);
    out["result_path"] = optional_text(result_path);
    out["evidence_dir"] = optional_text(evidence_dir);
    out["evidence_paths"] = evidence_paths;
    out["error"] = optional_text(error);
    // The substitute time goes only into the output. The member stays empty, so a later call can
    // write a different time.
    out["created_at"] = created_at.empty() ? utc_now_iso() : created_at;
    return out;
}

}  // namespace qc
