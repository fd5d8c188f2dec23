// Stored task records: tasks/ID.json read by show, run, mark and list.
#include "fuzz_support.h"
#include "publishing/local_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc;
    LocalStorage storage(get_local_paths(fuzz::scratch() / "ws"));
    fuzz::write_file(storage.task_path("t"), fuzz::bytes_of(data, size));
    return fuzz::expect_refusal_or_success([&] {
        storage.load_task("t").to_dict();
        storage.list_tasks();
    });
}
