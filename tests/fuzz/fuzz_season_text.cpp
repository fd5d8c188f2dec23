// Formatted season text pasted by the user (import-materials).
#include "fuzz_support.h"
#include "materials/season_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc;
    std::string text = fuzz::bytes_of(data, size);
    if (!is_valid_utf8(text)) return 0;  // the command refuses such a file before parsing
    return fuzz::expect_refusal_or_success([&] {
        for (const auto& episode : materials::parse_season_episodes(text)) episode.to_dict();
    });
}
