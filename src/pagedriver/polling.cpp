/*
 * Repeats engine calls through a LocatorQuery until the page gives a usable answer or a Deadline
 * runs out. Two of the loops sleep between attempts by a shared table of pauses and turn strict
 * mode failures into errors that name the caller's action and target. The third answers from the
 * page as it stands and repeats only while a document is being replaced. In all of them an empty
 * answer is explained by query.missing(): text there means something on the way is absent, no text
 * means a navigation.
 */
#include "pagedriver/polling.h"

#include "pagedriver/errors.h"
#include "pagedriver/locator_query.h"
#include "pagedriver/page_session.h"

namespace pagedriver {

namespace {

constexpr int kPauses[] = {0, 20, 50, 100, 100, 250};

// Attempts past the table keep its last pause: attempt 1 waits 20 ms, attempt 3 waits 100, attempt
// 5 and later 250.
int pause_for(int attempt) {
    constexpr int count = sizeof kPauses / sizeof kPauses[0];
    return kPauses[attempt < count ? attempt : count - 1];
}

std::string timeout_message(const std::string& what, int timeout_ms, const std::string& target,
                            const std::string& last_state) {
    std::string message = what + ": Timeout " + std::to_string(timeout_ms) + "ms exceeded waiting for " + target;
    if (!last_state.empty()) message += " (" + last_state + ")";
    return message;
}

// Cuts the error's own lead-in, so that the caller can put its prefix in front without saying
// "resolved to" twice. The 12 is the length of the searched text; a text without it is kept whole.
std::string after_resolved_to(const std::string& text) {
    auto at = text.find("resolved to ");
    return at == std::string::npos ? text : text.substr(at + 12);
}

}  // namespace

nlohmann::json poll_engine(LocatorQuery& query, const std::string& operation, const nlohmann::json& extra,
                           int timeout_ms, const std::string& what, const std::string& target,
                           const AnswerCheck& check) {
    // The deadline is tested only after an attempt, so a time-out of 0 still asks the page once,
    // and an answer accepted late still counts.
    Deadline deadline(timeout_ms);
    std::string last_state;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) query.page_session().sleep(std::min(pause_for(attempt), deadline.remaining()));
        std::optional<nlohmann::json> answer;
        try {
            // The extra second keeps the last call usable when little or no time remains.
            answer = query.call(operation, extra, deadline.remaining() + 1000);
        } catch (const TimeoutError&) {
            throw TimeoutError(timeout_message(what, timeout_ms, target, "the page did not answer"));
        } catch (const StrictModeError& error) {
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  after_resolved_to(error.what()));
        }
        // Nothing here is final: the reason is kept for the time-out message and the loop asks
        // again.
        if (!answer) {
            last_state = query.missing().empty() ? "the page navigated" : query.missing();
        } else if (answer->is_object() && answer->contains("strict")) {
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  (*answer)["strict"].get<std::string>());
        } else if (answer->is_object() && answer->contains("error")) {
            throw ElementError(what + ": " + target + ": " + (*answer)["error"].get<std::string>());
        } else if (answer->is_object() && answer->contains("retry")) {
            last_state = (*answer)["retry"].get<std::string>();
        } else if (!check) {
            // check receives the answer by reference, so what is returned after it may have been
            // changed by it.
            return *answer;
        } else if (auto again = check(*answer, std::max(deadline.remaining(), 1000))) {
            last_state = *again;
        } else {
            return *answer;
        }
        if (deadline.expired()) throw TimeoutError(timeout_message(what, timeout_ms, target, last_state));
    }
}

void wait_for_state(LocatorQuery& query, WaitState state, int timeout_ms, const std::string& what,
                    const std::string& target) {
    Deadline deadline(timeout_ms);
    std::string name = wait_state_name(state);
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) query.page_session().sleep(std::min(pause_for(attempt), deadline.remaining()));
        std::optional<nlohmann::json> answer;
        try {
            answer = query.call("state", nlohmann::json::array(), deadline.remaining() + 1000);
        } catch (const StrictModeError& error) {
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  after_resolved_to(error.what()));
        }
        if (answer && answer->contains("strict"))
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  (*answer)["strict"].get<std::string>());
        // Nothing to look in (a frame or host on the way is missing): no match.
        if (!answer && !query.missing().empty()) answer = nlohmann::json{{"attached", false}, {"visible", false}};
        // No answer and nothing missing means a navigation, which decides nothing; otherwise
        // Detached or Hidden would be reported reached between two documents.
        if (answer) {
            bool attached = answer->value("attached", false);
            bool visible = answer->value("visible", false);
            // Hidden needs only "not visible", so an absent element satisfies it as well as
            // Detached.
            bool reached = (state == WaitState::Attached && attached) || (state == WaitState::Detached && !attached) ||
                           (state == WaitState::Visible && visible) || (state == WaitState::Hidden && !visible);
            if (reached) return;
        }
        if (deadline.expired())
            throw TimeoutError(what + ": Timeout " + std::to_string(timeout_ms) + "ms exceeded waiting for " + target +
                               " to be " + name);
    }
}

std::optional<nlohmann::json> call_now(LocatorQuery& query, const std::string& operation,
                                       const nlohmann::json& extra, const std::string& what) {
    Deadline deadline(kDefaultTimeoutMs);
    for (;;) {
        if (auto answer = query.call(operation, extra, std::max(deadline.remaining(), 1000))) return answer;
        if (!query.missing().empty()) return std::nullopt;
        if (deadline.expired())
            throw TimeoutError(what + ": Timeout " + std::to_string(kDefaultTimeoutMs) +
                               "ms exceeded: the page kept navigating");
        PageSession& session = query.page_session();
        session.wait_for_load_state(LoadState::DomContentLoaded, std::min(deadline.remaining(), 1000));
        // The load state may already be reached, in which case the wait above returns at once;
        // this pause keeps the loop from spinning.
        session.sleep(std::min(20, deadline.remaining()));
    }
}

}  // namespace pagedriver
