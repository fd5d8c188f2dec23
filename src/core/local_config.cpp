/*
 * Converts the workspace settings between their JSON file and LocalConfig, and picks the upload
 * address for a platform. Loading starts from the struct's own defaults and lets the keys present
 * in the file override them; saving writes the complete record back. Keys that from_dict does not
 * read are not carried over from a load to the next save.
 */
#include "core/local_config.h"

#include "core/errors.h"
#include "core/json_values.h"

namespace qc {

namespace fs = std::filesystem;

// Built on the first call and shared afterwards. Other functions here call at() on it, which
// throws for a missing key, so a new platform needs an entry here too.
const std::map<PublishPlatform, std::string>& DEFAULT_PLATFORM_UPLOAD_URLS() {
    static const std::map<PublishPlatform, std::string> urls = {
        {PublishPlatform::BILIBILI, "https://member.bilibili.com/platform/upload/video/frame"},
        {PublishPlatform::DOUYIN, "https://creator.douyin.com/creator-micro/content/upload"},
        {PublishPlatform::KUAISHOU, "https://cp.kuaishou.com/article/publish/video?tabType=1"},
        {PublishPlatform::XIAOHONGSHU, "https://creator.xiaohongshu.com/publish/publish?from=homepage&target=video"},
        {PublishPlatform::WECHAT_CHANNELS, "https://channels.weixin.qq.com/"},
    };
    return urls;
}

// Gathers entries by text key first and then walks ALL_PLATFORMS, so unknown platform names are
// dropped and the result has an entry for each platform.
std::map<PublishPlatform, std::string> merged_platform_upload_urls(const Json& data) {
    std::map<std::string, std::string> configured;
    if (data.is_object()) {
        auto it = data.find("platform_upload_urls");
        if (it != data.end() && it->is_object())
            for (auto entry = it->begin(); entry != it->end(); ++entry)
                configured[entry.key()] = json_to_text(entry.value());
        // Read after the map, so the older key wins: "a" under platform_upload_urls and "b" here
        // give "b". to_dict writes the result inside the map, under the newer key alone.
        auto legacy = data.find("bilibili_upload_url");
        if (legacy != data.end()) configured["bilibili"] = json_to_text(*legacy);
    }
    std::map<PublishPlatform, std::string> merged;
    for (auto platform : ALL_PLATFORMS) {
        auto it = configured.find(to_text(platform));
        // A configured null or "" stays here as empty text; upload_url is what turns it into the
        // default.
        merged[platform] = it != configured.end() ? it->second : DEFAULT_PLATFORM_UPLOAD_URLS().at(platform);
    }
    return merged;
}

OrderedJson LocalConfig::to_dict() const {
    const auto& urls = (platform_upload_urls && !platform_upload_urls->empty()) ? *platform_upload_urls
                                                                                : DEFAULT_PLATFORM_UPLOAD_URLS();
    OrderedJson url_object = OrderedJson::object();
    for (auto platform : ALL_PLATFORMS) {
        auto it = urls.find(platform);
        url_object[to_text(platform)] = it != urls.end() ? it->second : DEFAULT_PLATFORM_UPLOAD_URLS().at(platform);
    }
    OrderedJson out = OrderedJson::object();
    out["default_video_dir"] = default_video_dir;
    out["manual_confirm_required"] = manual_confirm_required;
    out["platform_upload_urls"] = url_object;
    // An unset folder is written as null, which from_dict reads back as unset, so the value
    // survives a round trip.
    out["browser_profile_dir"] = browser_profile_dir ? OrderedJson(*browser_profile_dir) : OrderedJson(nullptr);
    out["openclaw_handoff_dir"] = openclaw_handoff_dir ? OrderedJson(*openclaw_handoff_dir) : OrderedJson(nullptr);
    return out;
}

LocalConfig LocalConfig::from_dict(const Json& data) {
    if (!data.is_object())
        throw TypeError(std::string("the configuration must be a JSON object, not ") + data.type_name());
    LocalConfig config;
    config.default_video_dir = text_field(data, "default_video_dir", config.default_video_dir);
    if (auto it = data.find("manual_confirm_required"); it != data.end())
        config.manual_confirm_required = json_truth(*it);
    config.platform_upload_urls = merged_platform_upload_urls(data);
    if (auto it = data.find("browser_profile_dir"); it != data.end() && !it->is_null())
        config.browser_profile_dir = json_to_text(*it);
    if (auto it = data.find("openclaw_handoff_dir"); it != data.end() && !it->is_null())
        config.openclaw_handoff_dir = json_to_text(*it);
    return config;
}

std::string LocalConfig::upload_url(PublishPlatform platform) const {
    if (platform_upload_urls) {
        auto it = platform_upload_urls->find(platform);
        if (it != platform_upload_urls->end() && !it->second.empty()) return it->second;
    }
    return DEFAULT_PLATFORM_UPLOAD_URLS().at(platform);
}

fs::path config_path(const LocalPaths& paths) { return paths.config / CONFIG_FILE_NAME; }
fs::path config_path() { return config_path(get_local_paths()); }

LocalConfig load_config(const LocalPaths& paths) {
    fs::path path = config_path(paths);
    // With an error code exists() does not throw; a path whose status cannot be read also yields
    // the defaults.
    std::error_code ec;
    if (!fs::exists(path, ec)) return LocalConfig{};
    return LocalConfig::from_dict(read_json_file(path));
}

LocalConfig load_config() { return load_config(get_local_paths()); }

fs::path save_config(const LocalConfig& config, const LocalPaths& paths) {
    fs::path path = config_path(paths);
    write_file_atomic(path, stored_json_text(config.to_dict()));
    return path;
}

fs::path save_config(const LocalConfig& config) { return save_config(config, get_local_paths()); }

}  // namespace qc
