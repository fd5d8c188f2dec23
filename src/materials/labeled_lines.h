#pragma once
// Labelled lines ("标题：…") and numbers written in digits or Chinese
// numerals, as pasted season texts and content-update messages hold them.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace qc::materials {

inline constexpr std::array<std::pair<char32_t, int>, 10> CHINESE_NUMBERS{{
    {U'一', 1}, {U'二', 2}, {U'三', 3}, {U'四', 4}, {U'五', 5},
    {U'六', 6}, {U'七', 7}, {U'八', 8}, {U'九', 9}, {U'十', 10},
}};

// Value of one numeral of CHINESE_NUMBERS, or 0.
int chinese_numeral_value(char32_t numeral);

// Label to value of every "label：value" or "label:value" line of `text`.
// Lines end at LF, CR LF, CR and the other Unicode line separators; lines are
// trimmed; empty lines, "【内容更新】" and lines without a colon are skipped.
// A full-width colon, when present, separates; otherwise the first ASCII
// colon. Label and value are trimmed; a later label replaces an earlier one.
std::map<std::string, std::string> parse_labeled_lines(std::string_view text);

// A whole number written as digits (any decimal digits, full-width included)
// or Chinese numerals up to 九十九, with an optional leading "第" and trailing
// `suffix`, "季" or "集" (blanks around the number allowed). Raises ValidationError "cannot parse number: TEXT"
// otherwise, also for numbers too large to be a season or episode.
std::int64_t parse_number(std::string_view text, char32_t suffix);

}  // namespace qc::materials
