#pragma once
// Checks a task without opening a browser; every platform is accepted.

#include "adapters/publish_adapter.h"

namespace qc {

class PlatformDryRunAdapter : public PublishAdapter {
public:
    // task_id and title required (after trimming); video path, and cover path
    // when given, must be usable local paths that exist.
    void validate_task(const PublishTask& task, bool windows_paths_ok) override;
    // Validates, then answers waiting_user with the dry-run message.
    PublishResult run(const PublishTask& task, bool windows_paths_ok) override;
};

}  // namespace qc
