#pragma once
// Publishes one task to WeChat Channels through its creator platform. Its
// tables are data (tables/wechat_channels.json); this class holds only the
// page work that differs from the Bilibili base: the form reached directly
// or through the home page's entry button (the newer editor keeps its
// uploader in an iframe, reached through the tables' frame entries), the
// short title within the platform's bounds, the topics at the end of the
// description and the long wait for the form after the upload.

#include <string>
#include <vector>

#include "adapters/bilibili_browser.h"

namespace qc {

// The title with every character removed that is not a Chinese character
// (U+4E00 to U+9FFF), an ASCII letter or an ASCII digit, then trimmed.
std::string wechat_channels_clean_title(const std::string& title);

// The short title: the first 10 characters of the cleaned title.
std::string wechat_channels_short_title(const std::string& title);

// The description with the topics on a last line of their own: each tag,
// trimmed and without leading "#", written as "#tag", separated by spaces.
// Tags that are empty after cleaning are left out.
std::string wechat_channels_description_text(const std::string& description, const std::vector<std::string>& tags);

// The post-creation form's address on the creator platform whose home page
// is `home_url` (same scheme and host, path /platform/post/create).
std::string wechat_channels_form_address(const std::string& home_url);

class WechatChannelsBrowserAdapter : public BilibiliBrowserAdapter {
public:
    PublishPlatform platform() const override;
    // The home page's buttons that open the post-creation form.
    virtual const Selectors& PUBLISH_ENTRY_BUTTON_SELECTORS() const;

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
    // The page check looks at the form's own address, the page a run tries
    // first, rather than the home page.
    std::string _page_check_url() override;
    // The form's address may open the home page: the check presses the
    // visible 发表视频 and waits for the uploader, as a run does.
    void _reach_form_for_check(Page& page) override;
};

}  // namespace qc
