/*
 * Checks how tags, given as one string or as a JSON array, become a clean list. Strings are split
 * at blanks and line breaks, array elements are not split, and both forms lose their leading
 * hashes and empty entries.
 */
#include <gtest/gtest.h>

#include "materials/tags.h"
#include "test_support.h"

namespace qm = qc::materials;
using Tags = std::vector<std::string>;

namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct TextCase {
    const char* name;
    const char* text;
    Tags expected;
};

const TextCase kTextCases[] = {
    {"hash_blank_joins", "# 番茄 # 种植 #实验 ##基地 a,b", {"番茄", "种植", "实验", "基地", "a,b"}},
    {"ideographic_spaces", "\u3000#番茄\u3000#种植\u3000\u3000#实验\u3000", {"番茄", "种植", "实验"}},
    {"hash_then_ideographic_space", "#\u3000番茄 #\t种植", {"番茄", "种植"}},
    {"line_breaks_split", "#a\r\n#b\n#c\u2028#d", {"a", "b", "c", "d"}},
    {"commas_do_not_split", "a,b，c", {"a,b，c"}},
    {"lone_hashes_dropped", "# ## a", {"a"}},
    {"hash_inside_kept", "a#b", {"a#b"}},
    {"empty", "", {}},
    {"blank_only", " \u3000 ", {}},
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

class TagsFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(TagsFromText, Normalizes) {
    EXPECT_EQ(qm::normalize_tags(qc::Json(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagsFromText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Blanks are trimmed before the hashes are removed, not afterwards, so "# d" becomes " d" with its
// blank.
TEST(Tags, ArrayElementsAreTrimmedNotSplit) {
    qc::Json tags = qc::Json::array({" #番茄 ", "", "#", "a b", 5, "\u3000##c\u3000", "# d"});
    EXPECT_EQ(qm::normalize_tags(tags), (Tags{"番茄", "a b", "5", "c", " d"}));
}

TEST(Tags, OtherValuesAreRefused) {
    for (const qc::Json& value : {qc::Json(nullptr), qc::Json(3), qc::Json::object(), qc::Json(true)})
        materials_test::expect_refusal([&] { qm::normalize_tags(value); }, "tags must be a list or string");
}
