#pragma once
// Publishes one task to Xiaohongshu as a video note through the creator
// centre. Its tables are data (tables/xiaohongshu.json); this class holds
// only the page work that differs from the Bilibili base: the way back from
// the creator home page, the wait for the finished upload, the cut title,
// the typed description, topics confirmed from the suggestion list, and
// publishing through the page's publish component with the originality
// declaration pop-up.

#include <string>

#include "adapters/bilibili_browser.h"

namespace qc {

// The first 20 characters of a title: the platform's title limit.
std::string xiaohongshu_title(const std::string& title);

// A tag as a topic's text: surrounding white space and leading "#" removed.
std::string xiaohongshu_topic_text(const std::string& tag);

class XiaohongshuBrowserAdapter : public BilibiliBrowserAdapter {
public:
    PublishPlatform platform() const override;
    virtual int MAX_TAGS() const;

protected:
    void _open_upload_page(Page& page, const std::string& upload_url, const std::filesystem::path& screenshot_dir,
                           const std::filesystem::path& log_path, const PublishTask& task, Evidence& evidence,
                           const std::string& suffix) override;
    bool _ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                           const std::filesystem::path& screenshot_dir, const std::filesystem::path& log_path,
                           const PublishTask& task, Evidence& evidence) override;
    bool _looks_logged_in(BrowserContext& context) override;
    void _select_video_file(Page& page, const PublishTask& task, const std::filesystem::path& log_path,
                            Evidence& evidence, const std::filesystem::path& screenshot_dir) override;
    void _fill_title(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_description(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_tags(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_copyright_ai_declaration(Page& page, const std::filesystem::path& log_path,
                                        const PublishTask& task) override;
    void _attempt_final_publish(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                                Evidence& evidence, const std::filesystem::path& screenshot_dir) override;

    // Clicks the middle of the right half of the publish component (its
    // publish button) as the last resort.
    virtual void _coord_click_publish(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                                      Evidence& evidence, const std::filesystem::path& screenshot_dir);
    // Presses the first publish button of PUBLISH_BUTTON_SELECTORS that is
    // there (the component's own, behind its closed shadow root, or an older
    // build's), with the mouse.
    virtual void _press_publish_button(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                                       Evidence& evidence, const std::filesystem::path& screenshot_dir);
    // True when an originality-declaration pop-up was found and its confirm
    // button clicked.
    virtual bool _handle_original_declaration_popup(Page& page, const std::filesystem::path& log_path,
                                                    const PublishTask& task);

private:
    // True when one of the publish page's own elements is visible now.
    bool on_publish_page(Page& page);
    // Writes final_publish_clicked and the after-click screenshot when the
    // address shows the success page; false otherwise.
    bool publish_reached_success(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                                 Evidence& evidence, const std::filesystem::path& screenshot_dir, Json data);
};

}  // namespace qc
