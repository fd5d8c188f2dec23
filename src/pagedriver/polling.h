#pragma once
// Waiting for a condition in the page: repeated engine calls with growing
// pauses until an answer or the time-out.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "pagedriver/wait_state.h"

namespace pagedriver {

class LocatorQuery;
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

// Decides on an engine answer: nothing takes it (possibly changed), a text
// is the reason to ask again.
using AnswerCheck = std::function<std::optional<std::string>(nlohmann::json& answer, int remaining_ms)>;

// Calls the engine operation with (steps, strict, extra...) until it answers
// without "retry" (and check, where given, takes the answer). Throws
// StrictModeError on "strict", ElementError on "error" and TimeoutError
// (naming what, the target and the time-out) when the time runs out.
// Returns the final answer.
nlohmann::json poll_engine(LocatorQuery& query, const std::string& operation, const nlohmann::json& extra,
                           int timeout_ms, const std::string& what, const std::string& target,
                           const AnswerCheck& check = nullptr);

// Waits until the (first) match reaches state. A frame or shadow host on
// the way that is not there counts as no match.
void wait_for_state(LocatorQuery& query, WaitState state, int timeout_ms, const std::string& what,
                    const std::string& target);

// Answers an engine operation from the page as it is: nothing when a frame
// or host on the way is not there. While a document is being replaced it
// waits for the new one (within the default time-out).
std::optional<nlohmann::json> call_now(LocatorQuery& query, const std::string& operation,
                                       const nlohmann::json& extra, const std::string& what);

}  // namespace pagedriver
