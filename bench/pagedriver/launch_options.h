#pragma once
// The browser both pagedriver bench programs start: Debian's Chromium,
// headless, on the given profile folder, with the same switches as the
// playwright-core side.

#include <filesystem>

#include "pagedriver/launch_options.h"

inline pagedriver::LaunchOptions bench_launch_options(const std::filesystem::path& profile) {
    pagedriver::LaunchOptions options;
    options.user_data_dir = profile;
    options.executable_path = "/usr/bin/chromium";
    options.headless = true;
    options.read_environment = false;
    for (const char* arg : {"--disable-gpu", "--disable-background-networking", "--disable-component-update",
                            "--disable-sync", "--disable-dev-shm-usage", "--password-store=basic",
                            "--site-per-process", "--host-resolver-rules=MAP frames.test 127.0.0.1"})
        options.args.push_back(arg);
    return options;
}
