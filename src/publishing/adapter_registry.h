#pragma once
// Adapter names and the adapters they make.

#include <memory>
#include <string>
#include <vector>

#include "adapters/publish_adapter.h"
#include "core/platform.h"

namespace qc {

class BilibiliBrowserAdapter;

// "dry-run" then the five browser adapters, in platform order.
const std::vector<std::string>& adapter_names();

// A new adapter for `name`; ValidationError "unknown adapter: NAME" otherwise.
std::unique_ptr<PublishAdapter> make_adapter(const std::string& name);

// The browser adapter name of a platform: "bilibili-browser", "douyin-browser",
// "kuaishou-browser", "xiaohongshu-browser", "wechat-channels-browser".
std::string browser_adapter_name(PublishPlatform platform);

// A new browser adapter for the platform, or null while this build has none.
std::unique_ptr<BilibiliBrowserAdapter> make_browser_adapter(PublishPlatform platform);

}  // namespace qc
