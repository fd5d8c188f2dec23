/*
 * Turns the outcomes of one publish into counts and JSON. Nothing is cached: the counts are worked
 * out from the platforms vector on every call, so they follow any change to it. Two groups are
 * counted by a status test and the failed group is what remains.
 */
#include "publishing/publish_summary.h"

#include <algorithm>
#include <cmath>

namespace qc {

// The elapsed time keeps one decimal: 12.34 becomes 123.4, rounds to 123 and is written as 12.3.
Json PlatformOutcome::to_json() const {
    return {
        {"platform", to_text(platform)},
        {"account", account ? Json(*account) : Json(nullptr)},
        {"task_id", task_id},
        {"status", to_text(status)},
        {"message", message},
        {"error", error ? Json(*error) : Json(nullptr)},
        {"elapsed_s", std::round(elapsed_s * 10.0) / 10.0},
        {"result_path", result_path ? Json(*result_path) : Json(nullptr)},
    };
}

namespace {

int count_if_status(const std::vector<PlatformOutcome>& outcomes, bool (*test)(TaskStatus)) {
    return static_cast<int>(
        std::count_if(outcomes.begin(), outcomes.end(), [test](const PlatformOutcome& o) { return test(o.status); }));
}

bool waits_for_user(TaskStatus status) { return status == TaskStatus::WAITING_USER; }

}  // namespace

int PublishSummary::total() const { return static_cast<int>(platforms.size()); }

int PublishSummary::published() const { return count_if_status(platforms, is_success); }

int PublishSummary::waiting_user() const { return count_if_status(platforms, waits_for_user); }

// A status that neither test accepts, PENDING included, lands here: five outcomes with three
// published and one waiting give one failed.
int PublishSummary::failed() const { return total() - published() - waiting_user(); }

Json PublishSummary::to_json() const {
    // Starting from an explicit array makes an empty summary give [] and not null.
    Json entries = Json::array();
    for (const auto& outcome : platforms) entries.push_back(outcome.to_json());
    return {{"total", total()},
            {"published", published()},
            {"waiting_user", waiting_user()},
            {"failed", failed()},
            {"platforms", std::move(entries)}};
}

}  // namespace qc
