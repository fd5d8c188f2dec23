#pragma once
// Publishes one task to Douyin through the creator centre's upload page. Its
// tables live in tables/douyin.json; what differs from the base in code: the
// login wait judges the cookies alone, the title is cut to
// DOUYIN_TITLE_MAX_LENGTH code points, at most DOUYIN_TOPIC_LIMIT topics go
// into the description (the tag step does nothing), the 自主声明 is chosen in
// its dialog where the form has one, and the publish click tries three page
// scripts (exact button, span inside a button, position filter) before the
// base's own search.

#include <limits>
#include <string>

#include "adapters/bilibili_browser.h"

namespace qc {

// The description as Douyin receives it: the task's description, then a line
// feed and the topic line of all tags when there is one.
// At most `topic_limit` topics.
std::string douyin_description_text(const PublishTask& task,
                                    size_t topic_limit = std::numeric_limits<size_t>::max());

class DouyinBrowserAdapter : public BilibiliBrowserAdapter {
public:
    PublishPlatform platform() const override;
    // Longest title the centre takes, in code points.
    virtual int DOUYIN_TITLE_MAX_LENGTH() const;
    // Most topics the centre takes.
    virtual int DOUYIN_TOPIC_LIMIT() const;

protected:
    bool _ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                           const std::filesystem::path& screenshot_dir, const std::filesystem::path& log_path,
                           const PublishTask& task, Evidence& evidence) override;
    void _fill_title(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_description(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_tags(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_copyright_ai_declaration(Page& page, const std::filesystem::path& log_path,
                                        const PublishTask& task) override;
    void _attempt_final_publish(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                                Evidence& evidence, const std::filesystem::path& screenshot_dir) override;

private:
    // The newer form's 自主声明: its entry opens a dialog where the option is
    // chosen and confirmed. False when the form has no such entry.
    bool _declare_in_dialog(Page& page, const std::filesystem::path& log_path, const PublishTask& task);
};

}  // namespace qc
