#pragma once
// Publishes one task to Douyin through the creator centre's upload page. Its
// tables live in tables/douyin.json; what differs from the base in code: the
// login wait judges the cookies alone, the title is cut to
// DOUYIN_TITLE_MAX_LENGTH code points, the topics go into the description
// (the tag step does nothing), and the publish click tries three page
// scripts (exact button, span inside a button, position filter) before the
// base's own search.

#include <string>

#include "adapters/bilibili_browser.h"

namespace qc {

// The description as Douyin receives it: the task's description, then a line
// feed and the topic line of all tags when there is one.
std::string douyin_description_text(const PublishTask& task);

class DouyinBrowserAdapter : public BilibiliBrowserAdapter {
public:
    PublishPlatform platform() const override;
    // Longest title the centre takes, in code points.
    virtual int DOUYIN_TITLE_MAX_LENGTH() const;

protected:
    bool _ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                           const std::filesystem::path& screenshot_dir, const std::filesystem::path& log_path,
                           const PublishTask& task, Evidence& evidence) override;
    void _fill_title(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_description(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_tags(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _attempt_final_publish(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                                Evidence& evidence, const std::filesystem::path& screenshot_dir) override;
};

}  // namespace qc
