#include "pagedriver/polling.h"

#include "pagedriver/errors.h"
#include "pagedriver/page_session.h"

namespace pagedriver {

namespace {

constexpr int kPauses[] = {0, 20, 50, 100, 100, 250};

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

}  // namespace

nlohmann::json poll_engine(PageSession& session, const std::string& operation, const nlohmann::json& args,
                           int timeout_ms, const std::string& what, const std::string& target) {
    Deadline deadline(timeout_ms);
    std::string last_state;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            int pause = std::min(pause_for(attempt), deadline.remaining());
            session.sleep(pause);
        }
        std::optional<nlohmann::json> answer;
        try {
            answer = session.call_engine(operation, args, deadline.remaining() + 1000);
        } catch (const TimeoutError&) {
            throw TimeoutError(timeout_message(what, timeout_ms, target, "the page did not answer"));
        } catch (const StrictModeError& error) {
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  std::string(error.what()).substr(std::string(error.what()).find("resolved to ") + 12));
        }
        if (!answer) {
            last_state = "the page navigated";
        } else if (answer->is_object() && answer->contains("strict")) {
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  (*answer)["strict"].get<std::string>());
        } else if (answer->is_object() && answer->contains("error")) {
            throw ElementError(what + ": " + target + ": " + (*answer)["error"].get<std::string>());
        } else if (answer->is_object() && answer->contains("retry")) {
            last_state = (*answer)["retry"].get<std::string>();
        } else {
            return *answer;
        }
        if (deadline.expired()) throw TimeoutError(timeout_message(what, timeout_ms, target, last_state));
    }
}

void wait_for_state(PageSession& session, const nlohmann::json& steps, bool strict, WaitState state, int timeout_ms,
                    const std::string& what, const std::string& target) {
    Deadline deadline(timeout_ms);
    std::string name = wait_state_name(state);
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) session.sleep(std::min(pause_for(attempt), deadline.remaining()));
        auto answer = session.call_engine("state", nlohmann::json::array({steps, strict}), deadline.remaining() + 1000);
        if (answer && answer->contains("strict"))
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  (*answer)["strict"].get<std::string>());
        if (answer) {
            bool attached = answer->value("attached", false);
            bool visible = answer->value("visible", false);
            bool reached = (state == WaitState::Attached && attached) || (state == WaitState::Detached && !attached) ||
                           (state == WaitState::Visible && visible) || (state == WaitState::Hidden && !visible);
            if (reached) return;
        }
        if (deadline.expired())
            throw TimeoutError(what + ": Timeout " + std::to_string(timeout_ms) + "ms exceeded waiting for " + target +
                               " to be " + name);
    }
}

}  // namespace pagedriver
