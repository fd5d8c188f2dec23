#include "publishing/handoff_processor.h"

#include "adapters/schedule_window.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/publish_task.h"
#include "core/text.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// The payload comes from another program. Its task id names files in several
// workspace folders, so beyond the record rules (no separators, not "." or
// "..") it must not be empty. Nothing is stored when this refuses.
void check_handoff_payload(const Json& payload, const fs::path& file) {
    if (!payload.is_object())
        throw ValidationError("handoff file must hold one task object: " + path_text(file));
    const PublishTask task = PublishTask::from_dict(payload);
    if (trim_unicode(task.task_id).empty())
        throw ValidationError("handoff task_id is required: " + path_text(file));
    // A cover that is no image or a time outside the platform's window.
    check_cover_and_schedule(task, AdapterTables::load(task.platform));
}

}  // namespace

HandoffProcessor::HandoffProcessor() : runner_(LocalStorage()) {}
HandoffProcessor::HandoffProcessor(LocalStorage storage) : runner_(std::move(storage)) {}

PublishResult HandoffProcessor::run_file(const std::string& path, const std::string& adapter_name,
                                         bool windows_paths_ok) {
    fs::path file = expand_home(path);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw NotFoundError("handoff file not found: " + path_text(file));

    Json payload = read_json_file(file);
    check_handoff_payload(payload, file);
    PublishResult result = runner_.create_and_run_task(payload, adapter_name, windows_paths_ok);
    write_outgoing(result);
    return result;
}

fs::path HandoffProcessor::write_outgoing(const PublishResult& result) {
    check_task_id(result.task_id);
    if (trim_unicode(result.task_id).empty()) throw ValidationError("a result without task_id cannot be handed back");
    fs::path target = runner_.storage().paths().handoff_outgoing / path_from_text(result.task_id + ".result.json");
    write_file_atomic(target, stored_json_text(result.to_dict()));
    return target;
}

}  // namespace qc
