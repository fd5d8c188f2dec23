#pragma once
// The five target platforms, in the order used for choices, defaults and loops.

#include <array>
#include <optional>
#include <string>

namespace qc {

enum class PublishPlatform { BILIBILI, DOUYIN, KUAISHOU, XIAOHONGSHU, WECHAT_CHANNELS };

inline constexpr std::array<PublishPlatform, 5> ALL_PLATFORMS = {
    PublishPlatform::BILIBILI, PublishPlatform::DOUYIN, PublishPlatform::KUAISHOU,
    PublishPlatform::XIAOHONGSHU, PublishPlatform::WECHAT_CHANNELS};

// Text form: "bilibili", "douyin", "kuaishou", "xiaohongshu", "wechat_channels".
std::string to_text(PublishPlatform platform);
std::optional<PublishPlatform> platform_from_text(const std::string& text);
// Exact text form or ValidationError "'x' is not a valid PublishPlatform".
PublishPlatform parse_platform(const std::string& text);

// PLATFORM_DISPLAY_NAMES: "B站", "抖音", "快手", "小红书", "视频号".
std::string display_name(PublishPlatform platform);

}  // namespace qc
