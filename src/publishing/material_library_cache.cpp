/*
 * Keeps one loaded library and reuses it for as long as a cheap stamp of the folder listing stays
 * the same. current() takes the stamp first and loads only on a difference, so an edit made during
 * a load shows up as a new stamp on the next call. The returned reference points at the member
 * that the next reload overwrites.
 */
#include "publishing/material_library_cache.h"

#include <algorithm>
#include <vector>

#include "core/local_paths.h"

namespace qc {

MaterialLibraryCache::MaterialLibraryCache(std::filesystem::path materials_dir)
    : materials_dir_(std::move(materials_dir)) {}

std::string MaterialLibraryCache::fingerprint() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator entries(materials_dir_, ec);
    if (ec) return "missing";
    std::vector<std::string> lines;
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::directory_entry& entry = *entries;
        std::error_code stat_ec;
        std::string line = path_text(entry.path().filename());
        // A file name cannot contain a zero byte, so name "a1" with size 2 and name "a" with size
        // 12 give different lines.
        line += '\0';
        line += std::to_string(entry.is_regular_file(stat_ec) ? entry.file_size(stat_ec) : 0);
        line += '\0';
        line += std::to_string(entry.last_write_time(stat_ec).time_since_epoch().count());
        lines.push_back(std::move(line));
    }
    if (ec) return "unreadable";
    // Sorted, so the listing order does not matter.
    std::sort(lines.begin(), lines.end());
    std::string stamp;
    for (const auto& line : lines) (stamp += line) += '\n';
    return stamp;
}

const materials::MaterialLibrary& MaterialLibraryCache::current() {
    std::string now = fingerprint();
    if (loaded_fingerprint_ == now) return library_;
    // If load or validate throws, no stamp is left, so the next call reads the folder again even
    // when it is back in its earlier state.
    loaded_fingerprint_.reset();
    materials::MaterialLibrary library = materials::MaterialLibrary::load(materials_dir_);
    library.validate();
    library_ = std::move(library);
    loaded_fingerprint_ = std::move(now);
    return library_;
}

}  // namespace qc
