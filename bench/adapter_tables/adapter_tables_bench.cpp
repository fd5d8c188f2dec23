// Reading and checking a platform's adapter tables, timed: the first load in
// the process, then RUNS loads each of the built-in document alone, with a
// workspace override file, and through the adapter as a run starts.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "adapters/adapter_tables.h"
#include "adapters/bilibili_browser.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not follow changes of the system time, so a sample cannot come out
// negative. The call through std::function is part of each sample.
double elapsed_us(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void report(const char* name, int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(elapsed_us(work));
    std::sort(times.begin(), times.end());
    // Picks a sorted sample by rank, with the fraction cut off: for 2000 runs the median is index
    // 999 (0.5 * 1999 = 999.5) and p99 is index 1979. One run puts every quantile at index 0; an
    // empty list would wrap size() - 1, so runs must be at least 1.
    auto at = [&](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
    std::printf("%-44s median %8.1f us   p99 %8.1f us   max %8.1f us\n", name, at(0.5), at(0.99), times.back());
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number; max lifts that to 1, which report() needs.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "quillcast-tables-bench";
    fs::remove_all(root);
    setenv("PUBLISHER_LOCAL_HOME", root.c_str(), 1);

    using qc::AdapterTables;
    using qc::PublishPlatform;
    // Has to stay ahead of every other load, or the one-time costs would already be paid.
    std::printf("first load in the process (resource and parser warm-up): %.1f us\n",
                elapsed_us([] { AdapterTables::load(PublishPlatform::BILIBILI); }));
    for (auto platform : AdapterTables::built_in_platforms()) {
        const std::string name = "built-in, no override file: " + qc::to_text(platform);
        report(name.c_str(), runs, [platform] { AdapterTables::load(platform); });
    }

    const fs::path file = AdapterTables::override_path(PublishPlatform::BILIBILI);
    fs::create_directories(file.parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next load.
    std::ofstream(file) << R"json({
  "TITLE_SELECTORS": ["input[placeholder*='稿件名称']", ".video-title input"],
  "PUBLISH_BUTTON_SELECTORS": ["button:has-text('确认提交')"],
  "PUBLISH_VERIFY_TIMEOUT_SECONDS": 45
})json";
    report("bilibili with a 3-table override file", runs, [] { AdapterTables::load(PublishPlatform::BILIBILI); });

    qc::BilibiliBrowserAdapter adapter;
    // One adapter serves all the runs, so building it is not in the samples.
    report("adapter load_tables() as a run starts", runs, [&adapter] { adapter.load_tables(); });
    fs::remove_all(root);
    std::printf("goal: under 5000 us added to a run's start\n");
    return 0;
}
