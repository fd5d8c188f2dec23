#include "publishing/adapter_registry.h"

#include <algorithm>
#include <functional>
#include <map>

#include "adapters/bilibili_browser.h"
#include "adapters/douyin_browser.h"
#include "adapters/kuaishou_browser.h"
#include "adapters/platform_dry_run.h"
#include "adapters/wechat_channels_browser.h"
#include "adapters/xiaohongshu_browser.h"
#include "core/errors.h"

namespace qc {

namespace {

using Factory = std::function<std::unique_ptr<PublishAdapter>()>;

template <typename T>
Factory factory() {
    return [] { return std::make_unique<T>(); };
}

// Names whose adapter is built; browser adapters join as they arrive.
const std::map<std::string, Factory>& factories() {
    static const std::map<std::string, Factory> table = {
        {"dry-run", factory<PlatformDryRunAdapter>()},
        {"bilibili-browser", factory<BilibiliBrowserAdapter>()},
        {"douyin-browser", factory<DouyinBrowserAdapter>()},
        {"kuaishou-browser", factory<KuaishouBrowserAdapter>()},
        {"xiaohongshu-browser", factory<XiaohongshuBrowserAdapter>()},
        {"wechat-channels-browser", factory<WechatChannelsBrowserAdapter>()},
    };
    return table;
}

}  // namespace

const std::vector<std::string>& adapter_names() {
    static const std::vector<std::string> names = {"dry-run",          "bilibili-browser",    "douyin-browser",
                                                   "kuaishou-browser", "xiaohongshu-browser", "wechat-channels-browser"};
    return names;
}

std::unique_ptr<PublishAdapter> make_adapter(const std::string& name) {
    auto it = factories().find(name);
    if (it == factories().end()) throw ValidationError("unknown adapter: " + name);
    return it->second();
}

std::string browser_adapter_name(PublishPlatform platform) {
    std::string name = to_text(platform) + "-browser";
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::unique_ptr<BilibiliBrowserAdapter> make_browser_adapter(PublishPlatform platform) {
    auto it = factories().find(browser_adapter_name(platform));
    if (it == factories().end()) return nullptr;
    std::unique_ptr<PublishAdapter> adapter = it->second();
    auto* browser = dynamic_cast<BilibiliBrowserAdapter*>(adapter.get());
    if (!browser) return nullptr;
    adapter.release();
    return std::unique_ptr<BilibiliBrowserAdapter>(browser);
}

}  // namespace qc
