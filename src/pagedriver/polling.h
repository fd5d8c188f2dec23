#pragma once
// Waiting for a condition in the page: repeated engine calls with growing
// pauses until an answer or the time-out.

#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "pagedriver/wait_state.h"

namespace pagedriver {

class PageSession;

class Deadline {
public:
    explicit Deadline(int timeout_ms)
        : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0))) {}
    int remaining() const {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    bool expired() const { return remaining() == 0; }

private:
    std::chrono::steady_clock::time_point end_;
};

// Calls the engine operation with (steps, strict, extra...) until it answers
// without "retry". Throws StrictModeError on "strict", ElementError on
// "error" and TimeoutError (naming what, the target and the time-out) when
// the time runs out. Returns the final answer.
nlohmann::json poll_engine(PageSession& session, const std::string& operation, const nlohmann::json& args,
                           int timeout_ms, const std::string& what, const std::string& target);

// Waits until the (first) match of steps reaches state.
void wait_for_state(PageSession& session, const nlohmann::json& steps, bool strict, WaitState state, int timeout_ms,
                    const std::string& what, const std::string& target);

}  // namespace pagedriver
