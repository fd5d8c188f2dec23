#pragma once
// Shared by the libFuzzer targets: a scratch folder per process and the rule
// that a refusal of ours (a qc::Error) is the expected answer to bad input,
// while a crash, a sanitizer report or any other escaping exception is a find.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/errors.h"

namespace qc::fuzz {

inline std::string bytes_of(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder of this fuzzing process, emptied every `every` calls so that
// evidence folders and logs do not pile up.
inline const std::filesystem::path& scratch(int every = 2000) {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillcast-fuzz-" + std::to_string(::getpid()));
    static int calls = 0;
    if (calls++ % every == 0) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    return folder;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs `read` on the input; our own refusals are fine.
template <typename Read>
int expect_refusal_or_success(Read&& read) {
    try {
        read();
    } catch (const qc::Error&) {
    }
    return 0;
}

}  // namespace qc::fuzz
