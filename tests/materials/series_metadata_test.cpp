/*
 * Checks how series metadata is read from JSON, validated and written back. Reading and validating
 * are separate steps: from_dict converts values and refuses wrong shapes, while validate refuses
 * missing or inconsistent content. A record can therefore be read with gaps and fail only once it
 * is validated, and several tests depend on that split.
 */
#include <gtest/gtest.h>

#include "materials/series_metadata.h"
#include "test_support.h"

namespace qm = qc::materials;
using materials_test::expect_refusal;

namespace {

// The number and the tags are plain JSON values, so a test can pass a string or a broken value
// where a number or list would be usual.
qc::Json episode(qc::Json number, qc::Json tags = "#a #b #c #d #e") {
    return {{"episode", number}, {"title", "t"}, {"description", "d"}, {"tags", tags}};
}

qc::Json series(qc::Json episodes) {
    return {{"series_id", "s1"}, {"series_name", "番茄"}, {"episodes", episodes}};
}

}  // namespace

// The input has "2" as a string, tags as one string and no content type or count. The output must
// have an integer, a list of tags and both extra fields, in exactly this key order.
TEST(SeriesMetadata, ReadsValidatesAndWritesInRecordOrder) {
    auto parsed = qm::VideoMetadataSeries::from_dict(series({episode(1), episode("2")}));
    EXPECT_NO_THROW(parsed.validate());
    EXPECT_EQ(parsed.to_dict().dump(),
              R"({"series_id":"s1","series_name":"番茄","content_type":"video_metadata_series","episode_count":2,)"
              R"("episodes":[{"episode":1,"title":"t","description":"d","tags":["a","b","c","d","e"]},)"
              R"({"episode":2,"title":"t","description":"d","tags":["a","b","c","d","e"]}]})");
}

// Fractions given as JSON numbers are cut toward zero, so 3.9 gives 3 and -2.5 gives -2. A string
// must already hold a whole number, so "1.5" is refused although 1.5 as a number would not be.
TEST(SeriesMetadata, EpisodeNumberForms) {
    const std::pair<qc::Json, std::int64_t> cases[] = {
        {qc::Json(3), 3}, {qc::Json(3.9), 3}, {qc::Json(-2.5), -2}, {qc::Json(" 12 "), 12},
        {qc::Json("\u3000７\u3000"), 7}, {qc::Json("-4"), -4},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(qm::VideoMetadataEpisode::from_dict({{"episode", value}}).episode, expected);
    }
    // An absent number reads as 0, which validate later refuses as not positive; an explicit null
    // is refused at once.
    EXPECT_EQ(qm::VideoMetadataEpisode::from_dict(qc::Json::object()).episode, 0);
    // 1e300 is a number but does not fit in 64 bits. The message shows strings without quotes and
    // other values in their JSON form.
    for (const qc::Json& bad : {qc::Json("1.5"), qc::Json("x"), qc::Json(true), qc::Json(nullptr), qc::Json(1e300)})
        expect_refusal([&] { qm::VideoMetadataEpisode::from_dict({{"episode", bad}}); },
                       "episode must be a whole number: " + (bad.is_string() ? bad.get<std::string>() : bad.dump()));
}

TEST(SeriesMetadata, TagsKeepEmptyPiecesForValidation) {
    auto from_text = qm::VideoMetadataEpisode::from_dict({{"tags", "# a\u3000#b"}});
    EXPECT_EQ(from_text.tags, (std::vector<std::string>{"", "a", "b"}));
    auto from_array = qm::VideoMetadataEpisode::from_dict({{"tags", {"#x", "", " #", 4}}});
    EXPECT_EQ(from_array.tags, (std::vector<std::string>{"x", "", "", "4"}));
}

TEST(SeriesMetadata, Refusals) {
    struct Case {
        const char* name;
        qc::Json data;
        const char* message;
    };
    qc::Json other_type = series({episode(1)});
    other_type["content_type"] = "playlist";
    qc::Json blank_id = series({episode(1)});
    blank_id["series_id"] = "\u3000";
    qc::Json no_name = series({episode(1)});
    no_name.erase("series_name");
    qc::Json no_title = episode(2);
    no_title["title"] = " ";
    qc::Json no_description = episode(2);
    no_description.erase("description");
    // Some rows also fix which fault is reported first. In "four tags" episode 2 occurs twice, but
    // its first occurrence has only four tags and that message wins. "a b c d #" passes the count
    // of five and fails on its empty last piece.
    const Case cases[] = {
        {"content type", other_type, "unsupported content_type: playlist"},
        {"series id", blank_id, "series_id is required"},
        {"series name", no_name, "series_name is required"},
        {"no episodes", series(qc::Json::array()), "episodes are required"},
        {"zero episode", series({episode(0)}), "episode must be positive"},
        {"title", series({episode(1), no_title}), "episode 2: title is required"},
        {"description", series({no_description}), "episode 2: description is required"},
        {"four tags", series({episode(1), episode(2, "a b c d"), episode(2)}), "episode 2: exactly 5 tags are required"},
        {"empty tag", series({episode(3, "a b c d #")}), "episode 3: tags must not be empty"},
        {"duplicate", series({episode(1), episode(2), episode(2)}), "duplicate episode: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both steps run inside the lambda, so a row passes whichever of the two refuses.
        expect_refusal([&] { qm::VideoMetadataSeries::from_dict(c.data).validate(); }, c.message);
    }
}

// Only from_dict is called here: a wrong shape must be refused while reading, before any
// validation.
TEST(SeriesMetadata, MalformedShapesAreRefused) {
    expect_refusal([] { qm::VideoMetadataSeries::from_dict(qc::Json::array()); }, "series metadata must be a JSON object");
    expect_refusal([] { qm::VideoMetadataSeries::from_dict({{"episodes", "1"}}); }, "episodes must be a list of objects");
    expect_refusal([] { qm::VideoMetadataSeries::from_dict({{"episodes", {1}}}); }, "each episode must be a JSON object");
    expect_refusal([] { qm::VideoMetadataEpisode::from_dict({{"tags", 5}}); }, "tags must be a list or string");
}

TEST(SeriesMetadata, DefaultsWhenAbsent) {
    auto parsed = qm::VideoMetadataSeries::from_dict(qc::Json::object());
    EXPECT_EQ(parsed.content_type, "video_metadata_series");
    EXPECT_TRUE(parsed.episodes.empty());
    // The name and the episodes are missing too, but the series id is checked first.
    expect_refusal([&] { parsed.validate(); }, "series_id is required");
}
