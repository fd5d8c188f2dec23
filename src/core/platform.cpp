/*
 * Translates platforms to their text form and display name, and text back to platforms, through
 * one shared table.
 */
#include "core/platform.h"

#include "core/errors.h"

namespace qc {

namespace {
struct PlatformNames {
    PublishPlatform platform;
    const char* text;
    const char* display;
};
// Rows must follow the enum's order, because to_text and display_name use the enum value as the
// index: KUAISHOU is 2 and takes the third row.
constexpr PlatformNames PLATFORM_DISPLAY_NAMES[] = {
    {PublishPlatform::BILIBILI, "bilibili", "B站"},
    {PublishPlatform::DOUYIN, "douyin", "抖音"},
    {PublishPlatform::KUAISHOU, "kuaishou", "快手"},
    {PublishPlatform::XIAOHONGSHU, "xiaohongshu", "小红书"},
    {PublishPlatform::WECHAT_CHANNELS, "wechat_channels", "视频号"},
};
}  // namespace

std::string to_text(PublishPlatform platform) {
    return PLATFORM_DISPLAY_NAMES[static_cast<int>(platform)].text;
}

std::string display_name(PublishPlatform platform) {
    return PLATFORM_DISPLAY_NAMES[static_cast<int>(platform)].display;
}

std::optional<PublishPlatform> platform_from_text(const std::string& text) {
    // The comparison is exact and case-sensitive: "douyin" matches, "Douyin" gives nullopt.
    for (const auto& names : PLATFORM_DISPLAY_NAMES)
        if (text == names.text) return names.platform;
    return std::nullopt;
}

PublishPlatform parse_platform(const std::string& text) {
    if (auto platform = platform_from_text(text)) return *platform;
    throw ValidationError("'" + text + "' is not a valid PublishPlatform");
}

}  // namespace qc
