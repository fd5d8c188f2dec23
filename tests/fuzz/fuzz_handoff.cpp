// Handoff files left by an outside agent: read, stored, run with the dry-run
// adapter and answered, as run-handoff does.
#include "fuzz_support.h"
#include "publishing/handoff_processor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc;
    const std::filesystem::path& root = fuzz::scratch(500);
    std::filesystem::path file = root / "incoming.json";
    fuzz::write_file(file, fuzz::bytes_of(data, size));
    return fuzz::expect_refusal_or_success([&] {
        HandoffProcessor processor{LocalStorage(get_local_paths(root / "ws"))};
        processor.run_file(file.string());
    });
}
