#pragma once
// The browser processes a test started on a profile folder, found by their
// command lines, so a test can tell whether a browser outlived its run.

#include <filesystem>
#include <vector>

namespace sites {

// Ids of the live processes whose command line carries
// `--user-data-dir=<profile>`; with `main_only`, only the browser itself,
// not its helper processes (those with a --type= argument).
std::vector<long long> browser_processes_on(const std::filesystem::path& profile, bool main_only = false);

// True while any process of a browser runs on `profile`.
bool browser_runs_on(const std::filesystem::path& profile);

}  // namespace sites
