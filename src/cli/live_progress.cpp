/*
 * Shows the progress of a running publish on the given stream, as a redrawn block of rows or as
 * plain lines. Observer calls update the row of their platform under one mutex and then draw or
 * print; on a terminal a ticker thread also redraws so that elapsed times keep moving. Functions
 * ending in _locked expect the caller to hold that mutex. close, also called by the destructor,
 * stops the ticker and draws the last state.
 */
#include "cli/live_progress.h"

#include <cmath>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/output.h"

namespace qc::cli {

bool standard_error_is_live_terminal() {
#ifdef _WIN32
    if (!_isatty(_fileno(stderr))) return false;
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // _isatty also accepts character devices that are no console, and those fail here. Adding the
    // flag to the current mode keeps the other settings; a console that refuses it counts as not
    // live.
    if (!GetConsoleMode(handle, &mode)) return false;
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    return ::isatty(::fileno(stderr)) != 0;
#endif
}

namespace {

std::string seconds_text(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1fs", seconds);
    return buffer;
}

}  // namespace

std::string upload_progress_text(int percent) { return "上传中 " + std::to_string(percent) + "%"; }

// Only the platforms are copied from plan, so it need not outlive this object; out must. The rows
// are complete before the thread starts reading them.
LiveProgress::LiveProgress(const std::vector<PlannedTask>& plan, std::FILE* out, bool terminal)
    : out_(out), terminal_(terminal) {
    for (const PlannedTask& task : plan) rows_.push_back({task.platform, "等待开始", std::nullopt, std::nullopt});
    if (!terminal_) return;
    // Elapsed times move also while no run reports anything.
    ticker_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!closing_) {
            draw_locked();
            // Waiting releases the mutex, so reports can get in between draws. close cuts the half
            // second short.
            closing_changed_.wait_for(lock, std::chrono::milliseconds(500));
        }
    });
}

LiveProgress::~LiveProgress() { close(); }

void LiveProgress::close() {
    {
        std::lock_guard lock(mutex_);
        if (closing_) return;
        closing_ = true;
    }
    closing_changed_.notify_all();
    // The mutex must be free here: the ticker has to take it again to leave its wait, so joining
    // under the lock would deadlock.
    if (ticker_.joinable()) ticker_.join();
    std::lock_guard lock(mutex_);
    if (terminal_) draw_locked();
}

LiveProgress::Row& LiveProgress::row_of(PublishPlatform platform) {
    for (Row& row : rows_)
        if (row.platform == platform) return row;
    // A platform outside the plan lands on the first row, so the plan must hold a task before
    // anything is reported.
    return rows_.front();
}

void LiveProgress::started(const PlannedTask& task) {
    std::lock_guard lock(mutex_);
    Row& row = row_of(task.platform);
    row.start = Clock::now();
    row.step = "开始";
    if (terminal_) draw_locked();
    else say_locked("[" + display_name(task.platform) + "] 开始发布 " + task.task_id);
}

void LiveProgress::step(const PlannedTask& task, const std::string& event) {
    std::lock_guard lock(mutex_);
    row_of(task.platform).step = event;
    // Without a terminal the step is only stored, which keeps logs short.
    if (terminal_) draw_locked();
}

void LiveProgress::upload_progress(const PlannedTask& task, int percent) {
    std::lock_guard lock(mutex_);
    const std::string text = upload_progress_text(percent);
    row_of(task.platform).step = text;
    if (terminal_) draw_locked();
    else say_locked("[" + display_name(task.platform) + "] " + text);
}

void LiveProgress::finished(const PlatformOutcome& outcome) {
    std::lock_guard lock(mutex_);
    row_of(outcome.platform).outcome = outcome;
    if (terminal_) draw_locked();
    else
        say_locked("[" + display_name(outcome.platform) + "] " + to_text(outcome.status) + " " +
                   seconds_text(outcome.elapsed_s));
}

std::string LiveProgress::row_text(const Row& row) const {
    std::string status;
    std::string elapsed = "-";
    // A recorded outcome replaces the step and freezes the time at its own elapsed_s. Before the
    // start the time is "-".
    if (row.outcome) {
        status = to_text(row.outcome->status);
        elapsed = seconds_text(row.outcome->elapsed_s);
    } else {
        status = row.step;
        if (row.start) elapsed = seconds_text(std::chrono::duration<double>(Clock::now() - *row.start).count());
    }
    return "  " + pad_right(display_name(row.platform), 6) + "  " + pad_right(status, 32) + "  " + elapsed;
}

void LiveProgress::draw_locked() {
    // Each row ends in a newline, leaving the cursor below the block. With 3 rows, "\033[3A"
    // returns to the first; the first draw has nothing to go back over.
    std::string text;
    // Back to the first of our lines, then each line cleared and rewritten.
    if (drawn_) text += "\033[" + std::to_string(rows_.size()) + "A";
    for (const Row& row : rows_) text += "\r\033[K" + row_text(row) + "\n";
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
}

void LiveProgress::say_locked(const std::string& line) {
    std::fputs((line + "\n").c_str(), out_);
    std::fflush(out_);
}

}  // namespace qc::cli
