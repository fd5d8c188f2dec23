/*
 * Recognizes ids of the form season.episode, orders them by number and maps them to file names and
 * back. The strict form has ASCII digits without leading zeros, giving each episode a single
 * spelling. Sort keys are also made for looser spellings, so having a key does not prove an id
 * valid. Numbers stay digit strings throughout, which lets them be of any length without overflow.
 */
#include "materials/video_id.h"

#include <QString>
#include <QStringList>

#include "core/errors.h"
#include "materials/unicode_text.h"

namespace qc::materials {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of ASCII digits without leading zero; `at` moves past it.
bool read_plain_number(std::string_view text, size_t& at) {
    // Refuses "0" and "01" alike, leaving `at` where it was.
    if (at >= text.size() || text[at] < '1' || text[at] > '9') return false;
    ++at;
    while (at < text.size() && is_ascii_digit(text[at])) ++at;
    return true;
}

// The ASCII digits of a whole number written in any decimal digits, without
// leading zeros ("0" for zero); empty when `part` is not such a number.
std::string normalized_digits(const QString& part) {
    std::string digits;
    for (QChar c : part) {
        if (!c.isDigit()) return {};
        if (digits.empty() && c.digitValue() == 0) continue;
        digits.push_back(static_cast<char>('0' + c.digitValue()));
    }
    // An empty part is no number, while "00" is zero; both leave `digits` empty, so they are told
    // apart here.
    if (part.isEmpty()) return {};
    return digits.empty() ? std::string("0") : digits;
}

std::strong_ordering compare_numbers(const std::string& a, const std::string& b) {
    // More digits mean a larger number only because leading zeros are gone. "9" sorts before "10"
    // by length, where plain text order would reverse them; equal lengths can be compared as text.
    if (auto by_length = a.size() <=> b.size(); by_length != 0) return by_length;
    int by_text = a.compare(b);
    return by_text < 0 ? std::strong_ordering::less
                       : by_text > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

[[noreturn]] void raise_bad_id(std::string_view text) {
    throw ValidationError("video id must use <season>.<episode>: " + std::string(text));
}

}  // namespace

// Accepts "1.10"; refuses "1.02" for its leading zero, "1." for its missing episode and "1.2.3"
// for what follows the second number.
bool is_video_id(std::string_view text) {
    size_t at = 0;
    if (!read_plain_number(text, at)) return false;
    if (at >= text.size() || text[at] != '.') return false;
    ++at;
    return read_plain_number(text, at) && at == text.size();
}

void validate_video_id(std::string_view text) {
    if (!is_video_id(text)) raise_bad_id(text);
}

std::string_view episode_file_id(std::string_view file_name) {
    constexpr std::string_view suffix = ".json";
    if (file_name.size() <= suffix.size() || !file_name.ends_with(suffix)) return {};
    std::string_view id = file_name.substr(0, file_name.size() - suffix.size());
    // The result is a view into `file_name`, empty when the name is not an id plus ".json".
    return is_video_id(id) ? id : std::string_view{};
}

std::strong_ordering VideoIdSortKey::operator<=>(const VideoIdSortKey& other) const {
    // The episode decides only within one season: 1.2, 1.10, 2.1.
    if (auto by_season = compare_numbers(season, other.season); by_season != 0) return by_season;
    return compare_numbers(episode, other.episode);
}

VideoIdSortKey video_id_sort_key(std::string_view id) {
    // A strict id already has normalized digits and skips the conversion to Qt strings.
    if (is_video_id(id)) {
        size_t dot = id.find('.');
        return {std::string(id.substr(0, dot)), std::string(id.substr(dot + 1))};
    }
    // "01.２" still gets the key of 1.2, whereas "1.2.3" and "1.x" raise.
    QStringList parts = to_qstring(id).split(QLatin1Char('.'));
    if (parts.size() != 2) raise_bad_id(id);
    VideoIdSortKey key{normalized_digits(parts[0]), normalized_digits(parts[1])};
    if (key.season.empty() || key.episode.empty()) raise_bad_id(id);
    return key;
}

// The reverse of episode_file_id: "1.2" gives "1.2.json". The id is not checked here, and a file
// named after one that is_video_id refuses would not be recognized again by episode_file_id.
std::filesystem::path episode_file_path(const std::filesystem::path& materials_dir, std::string_view video_id) {
    return materials_dir / path_from_utf8(std::string(video_id) + ".json");
}

}  // namespace qc::materials
