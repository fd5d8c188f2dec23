#pragma once
// The workspace configuration file config/config.json.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/json_files.h"
#include "core/local_paths.h"
#include "core/platform.h"

namespace qc {

inline constexpr const char* CONFIG_FILE_NAME = "config.json";

// Each platform's default upload page on its own creator site.
const std::map<PublishPlatform, std::string>& DEFAULT_PLATFORM_UPLOAD_URLS();

struct LocalConfig {
    std::string default_video_dir = "D:\\videos";
    bool manual_confirm_required = true;
    // Absent: the defaults apply.
    std::optional<std::map<PublishPlatform, std::string>> platform_upload_urls;
    std::optional<std::string> browser_profile_dir;
    std::optional<std::string> openclaw_handoff_dir;

    // The five keys in record order; the defaults when the map is absent or empty.
    OrderedJson to_dict() const;
    static LocalConfig from_dict(const Json& data);

    // The upload page of `platform`: configured entry, else the default.
    std::string upload_url(PublishPlatform platform) const;
};

// The five platform addresses from a config object, honouring the older
// "bilibili_upload_url" key; missing entries take the defaults.
std::map<PublishPlatform, std::string> merged_platform_upload_urls(const Json& data);

std::filesystem::path config_path(const LocalPaths& paths);
std::filesystem::path config_path();

// Defaults when the file is missing; ValidationError when it is not JSON.
LocalConfig load_config(const LocalPaths& paths);
LocalConfig load_config();

// Writes config.json atomically (a temporary file, then rename). Returns its path.
std::filesystem::path save_config(const LocalConfig& config, const LocalPaths& paths);
std::filesystem::path save_config(const LocalConfig& config);

}  // namespace qc
