// The adapter registry of the fuzzing build. The readers under test never
// depend on which adapter runs a task, so the fuzzing build carries only the
// dry-run adapter and leaves the browser layers (and their build time) out.
#include "adapters/platform_dry_run.h"
#include "core/errors.h"
#include "publishing/adapter_registry.h"

namespace qc {

const std::vector<std::string>& adapter_names() {
    static const std::vector<std::string> names = {"dry-run"};
    return names;
}

std::unique_ptr<PublishAdapter> make_adapter(const std::string& name) {
    if (name != "dry-run") throw ValidationError("unknown adapter: " + name);
    return std::make_unique<PlatformDryRunAdapter>();
}

}  // namespace qc
