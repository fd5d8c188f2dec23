// The Bilibili adapter against the 2026 build of the simulated upload page,
// where an activity search, a schedule time and a fan-update box share the
// form with the title and the description, and only the rows' labels tell
// them apart: a broad fallback selector must land in the labelled field.

#include <gtest/gtest.h>

#include "adapters/bilibili_browser.h"
#include "core/publish_result.h"
#include "site_run.h"

namespace qc {
namespace {

using Bilibili2026SiteTest = testing::SiteRunTest;

TEST_F(Bilibili2026SiteTest, BroadFallbacksLandInTheFieldsTheirLabelsName) {
    site_->set_scenario({{"logged_in", true}, {"build", "2026"}, {"outcome", "success"}, {"submit_control", "span"}});
    PublishTask task = make_task("bili-2026");

    PublishResult result = run_bilibili_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::PUBLISHED) << result.message << " " << result.error.value_or("");
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], task.title);
    EXPECT_EQ(submissions[0]["description"], task.description);
    auto others = site_->records("other_fields");
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0], Json({{"activity", ""}, {"schedule", ""}, {"dynamic", ""}}));
    auto records = read_records(workspace_ / "logs" / "bili-2026.jsonl");
    bool label_checked = false;
    for (const auto& record : records)
        if (record["event"] == "field_label_checked") label_checked = true;
    EXPECT_TRUE(label_checked);
}

}  // namespace
}  // namespace qc
