// `quillcast run --adapter douyin-browser` against the 2026 build of the
// simulated Douyin centre: the form mounts only after the upload, at one of
// two form addresses, under a guide tour that Escape does not close; the
// 自主声明 is chosen in a dialog while loose "AI" texts stand in the menu; a
// topic list swallows the next click; an SMS check may follow the click.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform_site_run.h"

namespace qc {
namespace {

constexpr const char* SIM_DOUYIN_UPLOAD_URL = "https://creator.douyin.com/creator-micro/content/upload";

class Douyin2026SiteTest : public testing::PlatformSiteRun {
protected:
    Douyin2026SiteTest() : PlatformSiteRun("douyin", PublishPlatform::DOUYIN, SIM_DOUYIN_UPLOAD_URL) {}
};

TEST_F(Douyin2026SiteTest, PublishesFromEitherFormAddressPastTourDeclarationAndTopicList) {
    struct Case {
        const char* route;
        const char* address;
    };
    // "publish" routes to an address that holds the word of a success address.
    for (const Case& c : {Case{"publish", "/creator-micro/content/publish"},
                          Case{"post", "/creator-micro/content/post/video"}}) {
        SCOPED_TRACE(c.route);
        const size_t before = site_->records("submission").size();
        site_->set_scenario({{"logged_in", true}, {"build", "2026"}, {"form_route", c.route}});
        const std::string id = std::string("dy26-") + c.route;
        create_task(id, "第7集 河边的清晨", "柳树下钓鱼的老人",
                    {"河边", "清晨", "钓鱼", "老人", "柳树", "第六个"});

        testing::CliOutcome run = run_task(id, "douyin-browser");

        EXPECT_EQ(run.exit_code, 0) << step_story(step_records(id));
        auto submissions = site_->records("submission");
        ASSERT_EQ(submissions.size(), before + 1);
        const Json& sent = submissions.back();
        EXPECT_EQ(sent["title"], "第7集 河边的清晨");
        EXPECT_EQ(sent["description"], "柳树下钓鱼的老人\n#河边 #清晨 #钓鱼 #老人 #柳树");
        EXPECT_EQ(sent["topics"].size(), 5u);
        EXPECT_EQ(sent["declaration"], "内容由AI生成");
        EXPECT_EQ(sent["address"], c.address);

        auto records = step_records(id);
        EXPECT_FALSE(all_events(records, "guide_closed").empty());
        EXPECT_EQ(first_event(records, "topics_capped")["topic_count"], 6);
        EXPECT_EQ(first_event(records, "copyright_fill_success")["method"], "declaration_dialog");
        Json success = first_event(records, "verify_publish_success");
        EXPECT_EQ(success["method"], "url_keyword") << success.dump();
        EXPECT_EQ(success["keyword"], "content/manage");
        EXPECT_EQ(stored_result(id)["status"], "published");
    }
    EXPECT_EQ(site_event_count("decoy_clicked"), 0u);
    EXPECT_EQ(site_event_count("click_swallowed_by_suggestions"), 0u);
    EXPECT_EQ(site_event_count("publish_refused"), 0u);
}

TEST_F(Douyin2026SiteTest, SmsCheckAfterTheClickWaitsForTheUserWithNothingPosted) {
    site_->set_scenario({{"logged_in", true}, {"build", "2026"}, {"sms", true}});
    create_task("dy26-sms", "第8集 晚霞", "江边的晚霞", {"晚霞"});

    testing::CliOutcome run = run_task("dy26-sms", "douyin-browser");

    EXPECT_EQ(run.exit_code, 3) << step_story(step_records("dy26-sms"));
    EXPECT_TRUE(site_->records("submission").empty());
    EXPECT_EQ(site_event_count("sms_check_shown"), 1u) << step_story(step_records("dy26-sms"));
    auto records = step_records("dy26-sms");
    EXPECT_FALSE(all_events(records, "verify_needs_verification").empty());
    EXPECT_TRUE(all_events(records, "verify_publish_success").empty());
    Json result = stored_result("dy26-sms");
    EXPECT_EQ(result["status"], "waiting_user");
    EXPECT_NE(result["message"].get<std::string>().find("短信验证码"), std::string::npos) << result.dump();
}

}  // namespace
}  // namespace qc
