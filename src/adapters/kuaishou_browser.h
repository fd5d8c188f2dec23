#pragma once
// Publishes one task to Kuaishou through the creator platform's publish page.
// Its tables live in tables/kuaishou.json; what differs from the base in
// code: the login wait also accepts arriving on the creator platform and
// returns to the publish page; the video goes straight onto the file input;
// the title is looked for by a page probe and, when there is no title field,
// becomes the first line of the description, which also carries at most four
// topics (the tag step does nothing); the publish step presses the one-click
// settings button, then clicks the control whose whole text is "发布", before
// the base's own search.

#include <string>

#include "adapters/bilibili_browser.h"

namespace qc {

// The description as Kuaishou receives it, lines joined by a line feed: the
// title unless it was filled on its own, the description, then the topic
// line of the first four non-blank tags. Empty parts are left out.
std::string kuaishou_description_text(const PublishTask& task, bool title_filled_on_its_own);

class KuaishouBrowserAdapter : public BilibiliBrowserAdapter {
public:
    PublishPlatform platform() const override;
    // The one-click settings button, pressed before the publish click.
    virtual const Selectors& TIMING_BUTTON_SELECTORS() const;

protected:
    bool _ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                           const std::filesystem::path& screenshot_dir, const std::filesystem::path& log_path,
                           const PublishTask& task, Evidence& evidence) override;
    void _select_video_file(Page& page, const PublishTask& task, const std::filesystem::path& log_path,
                            Evidence& evidence, const std::filesystem::path& screenshot_dir) override;
    void _fill_title(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_description(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _fill_tags(Page& page, const PublishTask& task, const std::filesystem::path& log_path) override;
    void _attempt_final_publish(Page& page, const std::filesystem::path& log_path, const PublishTask& task,
                                Evidence& evidence, const std::filesystem::path& screenshot_dir) override;

private:
    // Whether this run's title step filled a title field of its own.
    bool title_filled_ = false;
};

namespace kuaishou_scripts {

// Looks for a title field: an input or textarea whose placeholder holds
// "标题" or "title" (any case), else an input with a maximum length of 1 to
// 50, else a contenteditable div whose data-placeholder (or placeholder)
// holds one of them. Returns {found, selector, tag, placeholder|maxlength}
// or {found: false}.
extern const char* const FIND_TITLE_FIELD;

}  // namespace kuaishou_scripts

}  // namespace qc
