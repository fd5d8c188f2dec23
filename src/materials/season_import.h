#pragma once
// A whole season pasted as formatted text: an optional "第…季" heading and
// one block per episode, each opened by a "第 N 集" marker at the start of a
// line (after white space and heading marks such as "#", "【", "*") and
// holding the labelled lines 标题, 简介 and 话题.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/json_files.h"
#include "materials/episode.h"

namespace qc::materials {

// The refusal of a season text that names no season when none was given; a
// ValidationError like any other, told apart so that each front end can say
// where its user gives the season.
class SeasonNotFoundError : public ValidationError {
public:
    using ValidationError::ValidationError;
};

// The episodes of `text` in text order, not yet validated. The season is
// `season` when given, else read from the first "第…季" of the text, else
// SeasonNotFoundError "无法自动识别季数，请用 --season 参数指定".
std::vector<EpisodeData> parse_season_episodes(std::string_view text, std::optional<std::int64_t> season = std::nullopt);

// Validates and writes each parsed episode in order; the first invalid one
// stops the import with its error and the files written before it stay. An
// existing file is kept unless `overwrite`. One outcome per episode:
// {"video_id", "path", "created": true, "title"} or
// {"video_id", "path", "created": false, "message"}.
std::vector<OrderedJson> import_season_episodes(const std::filesystem::path& materials_dir, std::string_view text,
                                                std::optional<std::int64_t> season = std::nullopt,
                                                bool overwrite = false);

}  // namespace qc::materials
