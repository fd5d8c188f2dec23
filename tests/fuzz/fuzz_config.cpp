// The workspace configuration file config/config.json.
#include "core/local_config.h"
#include "fuzz_support.h"

// Stores the input as a scratch workspace's configuration file, loads it, then serialises it and
// asks for every platform's upload address, so accepted values are also used.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc;
    LocalPaths paths = get_local_paths(fuzz::scratch() / "ws");
    fuzz::write_file(config_path(paths), fuzz::bytes_of(data, size));
    return fuzz::expect_refusal_or_success([&] {
        LocalConfig config = load_config(paths);
        config.to_dict();
        for (PublishPlatform platform : ALL_PLATFORMS) config.upload_url(platform);
    });
}
