// Video metadata series files (validate-content).
#include "fuzz_support.h"
#include "materials/series_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc;
    std::filesystem::path file = fuzz::scratch() / "series.json";
    fuzz::write_file(file, fuzz::bytes_of(data, size));
    return fuzz::expect_refusal_or_success([&] {
        // Parsing happens inside the guarded call too, so malformed JSON counts as a refusal.
        // Serialising comes before validate, which may throw and end the run.
        auto series = materials::VideoMetadataSeries::from_dict(read_json_file(file));
        series.to_dict();
        series.validate();
    });
}
