/*
 * Converts a series description between JSON and typed structs and checks it in two stages. The
 * from_dict functions refuse values of the wrong JSON type but let absent or empty content through
 * as empty fields. The validate functions then refuse that content, raising at the first problem.
 * A caller therefore runs from_dict first and validate on its result; to_dict does not check
 * anything.
 */
#include "materials/series_metadata.h"

#include <cmath>
#include <set>

#include <QRegularExpression>

#include "core/errors.h"
#include "core/json_values.h"
#include "materials/unicode_text.h"

namespace qc::materials {

namespace {

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

[[noreturn]] void raise_not_whole(const std::string& shown) {
    throw ValidationError("episode must be a whole number: " + shown);
}

// One line of JSON for error messages. Invalid UTF-8 is replaced, since the default handler would
// throw its own exception in place of the ValidationError being built.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Accepts an optional sign and decimal digits of any script, with white space around them: " +１２ "
// gives 12, while "1.5" and "" are refused. The error shows the text as it was given, untrimmed.
std::int64_t whole_number_of_text(const std::string& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"), kUnicode);
    const QString trimmed = to_qstring(text).trimmed();
    if (!whole.match(trimmed).hasMatch()) raise_not_whole(text);
    std::int64_t value = 0;
    for (QChar c : trimmed) {
        // Passes over the sign, which is applied at the return.
        if (!c.isDigit()) continue;
        // Tested before multiplying, because signed overflow is undefined. The largest value let
        // through is 922337203685477579, and ten times that plus a digit 9 still fits.
        if (value > (INT64_MAX - 9) / 10) raise_not_whole(text);
        value = value * 10 + c.digitValue();
    }
    return trimmed.startsWith(QLatin1Char('-')) ? -value : value;
}

// Picks the conversion by JSON type. Zero and negative numbers pass here and are left to validate;
// booleans, null, arrays and objects reach the final raise.
std::int64_t episode_number(const Json& data) {
    auto found = data.find("episode");
    // An absent number becomes 0, which validate reports as not positive.
    if (found == data.end()) return 0;
    const Json& value = *found;
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) raise_not_whole(compact(value));
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        double cut = std::trunc(value.get<double>());
        // Written as a negated "less than" so that NaN is refused too. The bound lies just below
        // the int64 limit of about 9.22e18, which keeps the cast defined. For example, 2.9 is cut
        // to 2 and -0.5 to 0.
        if (!(std::fabs(cut) < 9.2e18)) raise_not_whole(compact(value));
        return static_cast<std::int64_t>(cut);
    }
    if (value.is_string()) return whole_number_of_text(value.get_ref<const std::string&>());
    raise_not_whole(compact(value));
}

// Trimming goes first, as a hash behind white space would not count as leading.
std::string tag_of(std::string_view piece) { return std::string(strip_leading_hashes(trim_view(piece))); }

// Differs from normalize_tags in keeping empty tags: "#a # b" gives "a", "" and "b", where
// normalize_tags gives "a" and "b". A lone hash thus counts toward the five tags and is then
// refused as empty.
std::vector<std::string> series_tags(const Json& data) {
    auto found = data.find("tags");
    if (found == data.end()) return {};
    std::vector<std::string> tags;
    if (found->is_string()) {
        static const QRegularExpression white_space_run(QStringLiteral("\\s+"), kUnicode);
        const QString text = to_qstring(found->get_ref<const std::string&>());
        for (const QString& piece : text.split(white_space_run, Qt::SkipEmptyParts)) tags.push_back(tag_of(to_utf8(piece)));
        return tags;
    }
    if (!found->is_array()) throw ValidationError("tags must be a list or string");
    // An array element is not split, so "a b" stays one tag.
    for (const Json& element : *found) tags.push_back(tag_of(json_to_text(element)));
    return tags;
}

}  // namespace

OrderedJson VideoMetadataEpisode::to_dict() const {
    OrderedJson data = OrderedJson::object();
    data["episode"] = episode;
    data["title"] = title;
    data["description"] = description;
    data["tags"] = tags;
    return data;
}

VideoMetadataEpisode VideoMetadataEpisode::from_dict(const Json& data) {
    if (!data.is_object()) throw ValidationError("each episode must be a JSON object");
    VideoMetadataEpisode episode;
    episode.episode = episode_number(data);
    episode.title = text_field(data, "title");
    episode.description = text_field(data, "description");
    episode.tags = series_tags(data);
    return episode;
}

void VideoMetadataEpisode::validate() const {
    if (episode <= 0) throw ValidationError("episode must be positive");
    // Built after the number is known to be positive, so the messages below name a usable episode.
    const std::string prefix = "episode " + std::to_string(episode);
    if (is_blank(title)) throw ValidationError(prefix + ": title is required");
    if (is_blank(description)) throw ValidationError(prefix + ": description is required");
    if (tags.size() != 5) throw ValidationError(prefix + ": exactly 5 tags are required");
    for (const std::string& tag : tags)
        if (is_blank(tag)) throw ValidationError(prefix + ": tags must not be empty");
}

OrderedJson VideoMetadataSeries::to_dict() const {
    OrderedJson data = OrderedJson::object();
    data["series_id"] = series_id;
    data["series_name"] = series_name;
    data["content_type"] = content_type;
    // Derived from the list at each call. from_dict does not read this field, so a wrong count in
    // the input has no effect.
    data["episode_count"] = episodes.size();
    OrderedJson list = OrderedJson::array();
    for (const VideoMetadataEpisode& episode : episodes) list.push_back(episode.to_dict());
    data["episodes"] = std::move(list);
    return data;
}

VideoMetadataSeries VideoMetadataSeries::from_dict(const Json& data) {
    if (!data.is_object()) throw ValidationError("series metadata must be a JSON object");
    VideoMetadataSeries series;
    series.series_id = text_field(data, "series_id");
    series.series_name = text_field(data, "series_name");
    series.content_type = text_field(data, "content_type", VIDEO_METADATA_SERIES_TYPE);
    // Without "episodes" the list stays empty, which validate refuses.
    if (auto episodes = data.find("episodes"); episodes != data.end()) {
        if (!episodes->is_array()) throw ValidationError("episodes must be a list of objects");
        // One bad element raises for the whole series; no partial series is returned.
        for (const Json& episode : *episodes) series.episodes.push_back(VideoMetadataEpisode::from_dict(episode));
    }
    return series;
}

void VideoMetadataSeries::validate() const {
    if (content_type != VIDEO_METADATA_SERIES_TYPE) throw ValidationError("unsupported content_type: " + content_type);
    if (is_blank(series_id)) throw ValidationError("series_id is required");
    if (is_blank(series_name)) throw ValidationError("series_name is required");
    if (episodes.empty()) throw ValidationError("episodes are required");
    // Tracks repeats only: episodes 3, 1, 7 pass, as neither order nor gaps are checked.
    std::set<std::int64_t> seen;
    for (const VideoMetadataEpisode& episode : episodes) {
        episode.validate();
        // insert reports false in `second` when the number is already there. The episode's own
        // checks have run by then, so a repeated episode with a blank title is reported for its
        // title.
        if (!seen.insert(episode.episode).second)
            throw ValidationError("duplicate episode: " + std::to_string(episode.episode));
    }
}

}  // namespace qc::materials
