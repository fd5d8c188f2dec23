// Platform task files of the per-platform queues.
#include "fuzz_support.h"
#include "publishing/platform_task.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc;
    std::filesystem::path file = fuzz::scratch() / "douyin-1-1.json";
    fuzz::write_file(file, fuzz::bytes_of(data, size));
    return fuzz::expect_refusal_or_success([&] {
        PlatformTask task = load_platform_task(file);
        // An accepted task is written over the input and loaded again, so the loader also meets
        // what the writer makes of odd but accepted values.
        write_platform_task(file, task);
        load_platform_task(file);
    });
}
