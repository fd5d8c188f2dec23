#pragma once
// The validated library of one materials folder for a run of many tasks.

#include <filesystem>
#include <optional>
#include <string>

#include "materials/material_library.h"

namespace qc {

// Loads and validates the library again only when the folder's entries
// (names, sizes, modification times) have changed since the last load, so a
// long queue run sees edits made while it runs without reading every episode
// file for every task.
class MaterialLibraryCache {
public:
    explicit MaterialLibraryCache(std::filesystem::path materials_dir);

    // The library as the folder holds it now; raises the load or validation
    // error of the folder's current content.
    const materials::MaterialLibrary& current();

private:
    std::string fingerprint() const;

    std::filesystem::path materials_dir_;
    std::optional<std::string> loaded_fingerprint_;
    materials::MaterialLibrary library_;
};

}  // namespace qc
