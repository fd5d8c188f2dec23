#pragma once
// Handoff files: publishing jobs another program (OpenClaw) leaves as JSON
// files. Each is stored as a task, run at once, and answered with a result
// file in the workspace's handoff/outgoing folder.

#include <filesystem>
#include <string>

#include "core/publish_result.h"
#include "publishing/local_storage.h"
#include "publishing/publisher_runner.h"

namespace qc {

class HandoffProcessor {
public:
    // Over the default workspace.
    HandoffProcessor();
    explicit HandoffProcessor(LocalStorage storage);

    // Reads the handoff file (a leading "~" is the home folder), stores its
    // task (replacing one of the same id), runs it through the named adapter
    // and writes the outgoing result file. The file is untrusted: its task id
    // must be present and safe as a file name (ValidationError otherwise),
    // and nothing is stored when it is refused. A missing file raises
    // NotFoundError "handoff file not found: <path>"; a task of that id being
    // run by another process, BusyError (nothing stored either).
    PublishResult run_file(const std::string& path, const std::string& adapter_name = "dry-run",
                           bool windows_paths_ok = false);

    // Writes handoff/outgoing/ID.result.json in the stored form, atomically,
    // creating the folder; returns its path.
    std::filesystem::path write_outgoing(const PublishResult& result);

    PublisherRunner& runner() { return runner_; }

private:
    PublisherRunner runner_;
};

}  // namespace qc
