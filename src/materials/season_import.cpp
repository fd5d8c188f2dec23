/*
 * Cuts a pasted season text into episode blocks and writes each block as an episode file. The
 * season number is settled first, then the markers are located, and each marker's number joined to
 * the season gives the video id. The labelled lines of a block supply title, description and tags,
 * with absent labels left empty. Parsing touches no files; the import parses the whole text before
 * it validates and writes one episode after the other.
 */
#include "materials/season_import.h"

#include <QRegularExpression>

#include "core/errors.h"
#include "materials/labeled_lines.h"
#include "materials/tags.h"
#include "materials/unicode_text.h"
#include "materials/video_id.h"

namespace qc::materials {

namespace {

// Lets \d and \s match beyond ASCII, such as full-width digits and the ideographic space;
// episode_number turns the digits into ASCII.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression& season_heading() {
    static const QRegularExpression pattern(QStringLiteral("第([一二三四五六七八九十\\d]+)季"), kUnicode);
    return pattern;
}

// "第 N 集" opens an episode block only where it starts a line, after white
// space and heading marks such as "#", "【" or "*": a title or description
// that mentions another episode ("接上回第5集的内容") stays one line of its
// block. A line starts at the text's start or after any Unicode line break.
const QRegularExpression& episode_marker() {
    // The lookbehind tests for the line break without taking it into the match. Heading marks are
    // part of the match, so the "【" of "【第2集】" falls into the new block and not onto the last line
    // of the one before. Group 1 holds the digits alone.
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\A|(?<=[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]))"
                       "[\\s\\x{FEFF}#＃【〖〔\\[（(「『*＊>•·●◆■▶=\\-—]*"
                       "第\\s*(\\d+)\\s*集"),
        kUnicode);
    return pattern;
}

// A given season wins without a look at the text. Otherwise parse_number gets the whole match,
// such as "第二季", not just the numeral group.
std::int64_t season_of(const QString& text, std::optional<std::int64_t> given) {
    if (given) return *given;
    QRegularExpressionMatch heading = season_heading().match(text);
    if (!heading.hasMatch()) throw SeasonNotFoundError("无法自动识别季数，请用 --season 参数指定");
    return parse_number(to_utf8(heading.captured(0)), U'季');
}

// ASCII digits of a marker's number without leading zeros (第01集 is 1).
std::string episode_number(QStringView digits) {
    // Built as text, so a long number cannot overflow: "０１２" gives "12". A number of zeros only
    // would end up empty and becomes "0".
    std::string number;
    for (QChar c : digits) {
        if (number.empty() && c.digitValue() == 0) continue;
        number.push_back(static_cast<char>('0' + c.digitValue()));
    }
    return number.empty() ? std::string("0") : number;
}

std::string label_value(const std::map<std::string, std::string>& labels, const char* label) {
    auto found = labels.find(label);
    return found == labels.end() ? std::string() : std::string(trim_view(found->second));
}

// A missing label leaves its field empty instead of raising, so that the later validation reports
// it.
EpisodeData episode_of_block(const QString& block, const std::string& video_id) {
    std::map<std::string, std::string> labels = parse_labeled_lines(to_utf8(block));
    EpisodeData episode{video_id, label_value(labels, "标题"), label_value(labels, "简介"), {}};
    std::string tags = label_value(labels, "话题");
    if (!tags.empty()) episode.tags = normalize_tags_text(tags);
    return episode;
}

}  // namespace

std::vector<EpisodeData> parse_season_episodes(std::string_view text, std::optional<std::int64_t> season) {
    const QString all = to_qstring(text);
    // Runs before the markers are searched, so a text naming no season raises even if it holds no
    // episodes.
    const std::string season_text = std::to_string(season_of(all, season));
    std::vector<QRegularExpressionMatch> markers;
    for (QRegularExpressionMatchIterator it = episode_marker().globalMatch(all); it.hasNext();)
        markers.push_back(it.next());
    std::vector<EpisodeData> episodes;
    episodes.reserve(markers.size());
    for (size_t i = 0; i < markers.size(); ++i) {
        qsizetype begin = markers[i].capturedStart(0);
        // A block runs to the start of the next marker, the last one to the end of the text. With
        // markers at 10 and 50 in a text of 90, the blocks are 10 to 50 and 50 to 90. Text before
        // the first marker belongs to no block.
        qsizetype end = i + 1 < markers.size() ? markers[i + 1].capturedStart(0) : all.size();
        // Season 2 with "第03集" gives "2.3".
        std::string video_id = season_text + "." + episode_number(markers[i].capturedView(1));
        episodes.push_back(episode_of_block(all.mid(begin, end - begin), video_id));
    }
    return episodes;
}

std::vector<OrderedJson> import_season_episodes(const std::filesystem::path& materials_dir, std::string_view text,
                                                std::optional<std::int64_t> season, bool overwrite) {
    std::vector<OrderedJson> outcomes;
    for (const EpisodeData& episode : parse_season_episodes(text, season)) {
        // Comes before the existence test, so an invalid episode stops the import even where its
        // file would have been kept.
        episode.validate();
        std::filesystem::path existing = episode_file_path(materials_dir, episode.video_id);
        OrderedJson outcome = OrderedJson::object();
        outcome["video_id"] = episode.video_id;
        std::error_code error;
        // If the existence test itself fails, the result is false and the write is attempted. With
        // `overwrite` the test is skipped, so "created" is true for a replaced file as well.
        if (!overwrite && std::filesystem::exists(existing, error)) {
            outcome["path"] = path_text(existing);
            outcome["created"] = false;
            outcome["message"] = "已存在，跳过（用 --overwrite 覆盖）";
        } else {
            outcome["path"] = path_text(write_episode_file(materials_dir, episode));
            outcome["created"] = true;
            outcome["title"] = episode.title;
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

}  // namespace qc::materials
