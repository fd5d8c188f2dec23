// Episode files of the materials library (materials/S.E.json).
#include "fuzz_support.h"
#include "materials/material_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc;
    std::filesystem::path folder = fuzz::scratch() / "materials";
    // The file name has to match the episode asked for below: get("1.1") can only find what was
    // loaded from 1.1.json in this folder.
    fuzz::write_file(folder / "1.1.json", fuzz::bytes_of(data, size));
    return fuzz::expect_refusal_or_success([&] {
        auto library = materials::MaterialLibrary::load(folder);
        library.to_summary();
        library.validate();
        library.get("1.1");
    });
}
