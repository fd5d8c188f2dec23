#pragma once
// The standard-error view of a publish while it runs: on a terminal one line
// per platform (platform, step, elapsed), redrawn in place; elsewhere one
// plain line when a platform begins, at each reported upload percentage
// ("[抖音] 上传中 37%") and when it ends. Standard output is
// never touched, so it holds only what the command prints at the end.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "publishing/concurrent_publisher.h"

namespace qc::cli {

// True when standard error is a terminal that understands cursor movement.
bool standard_error_is_live_terminal();

// "上传中 37%": how a platform's upload progress is shown.
std::string upload_progress_text(int percent);

class LiveProgress : public PublishObserver {
public:
    LiveProgress(const std::vector<PlannedTask>& plan, std::FILE* out, bool terminal);
    ~LiveProgress() override;
    LiveProgress(const LiveProgress&) = delete;
    LiveProgress& operator=(const LiveProgress&) = delete;

    void started(const PlannedTask& task) override;
    void step(const PlannedTask& task, const std::string& event) override;
    // Shows "上传中 N%" as the platform's step.
    void upload_progress(const PlannedTask& task, int percent) override;
    void finished(const PlatformOutcome& outcome) override;

    // Draws the final state and stops redrawing.
    void close();

private:
    using Clock = std::chrono::steady_clock;
    struct Row {
        PublishPlatform platform;
        std::string step;
        std::optional<Clock::time_point> start;
        std::optional<PlatformOutcome> outcome;
    };

    Row& row_of(PublishPlatform platform);
    std::string row_text(const Row& row) const;
    void draw_locked();
    void say_locked(const std::string& line);

    std::FILE* out_;
    const bool terminal_;
    std::mutex mutex_;
    std::condition_variable closing_changed_;
    bool closing_ = false;
    bool drawn_ = false;
    std::vector<Row> rows_;
    std::thread ticker_;
};

}  // namespace qc::cli
