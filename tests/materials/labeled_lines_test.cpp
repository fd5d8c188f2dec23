/*
 * Checks the two text readers beneath the content update: one splits lines into label and value,
 * the other turns Arabic digits or Chinese numerals into a number. The line reader is tolerant and
 * skips what it cannot use, while the number reader refuses bad text and quotes it unchanged.
 */
#include <gtest/gtest.h>

#include "materials/labeled_lines.h"
#include "test_support.h"

namespace qm = qc::materials;
using Labels = std::map<std::string, std::string>;

// Whichever colon comes first splits the line, and later ones of either width stay in the value:
// "标题: a:b" gives "a:b".
TEST(LabeledLines, SplitsAtEitherColon) {
    EXPECT_EQ(qm::parse_labeled_lines("简介：第一部分：第二部分\n标题: a:b\n话题：x: y"),
              (Labels{{"简介", "第一部分：第二部分"}, {"标题", "a:b"}, {"话题", "x: y"}}));
}

TEST(LabeledLines, UnicodeLineBreaksAndSpacesAndSkippedLines) {
    const std::string text =
        "【内容更新】\r\n"
        "\u3000平台\u3000：\u3000B站\u3000\r"
        "季数：3\u2028"
        "集数：2\u2029"
        "\x0b\x0c"
        "no colon here\x1c"
        "标题：旧\u0085"
        "标题：新\n"
        "  【内容更新】  \n";
    EXPECT_EQ(qm::parse_labeled_lines(text),
              (Labels{{"平台", "B站"}, {"季数", "3"}, {"集数", "2"}, {"标题", "新"}}));
}

// A byte-order mark that a Windows editor put before the text is no part of
// the first label.
TEST(LabeledLines, LeadingByteOrderMarkIsDropped) {
    EXPECT_EQ(qm::parse_labeled_lines("\uFEFF平台：B站\n季数：1"), (Labels{{"平台", "B站"}, {"季数", "1"}}));
}

struct NumberCase {
    const char* text;
    char32_t suffix;
    std::int64_t value;
};

TEST(ParseNumber, ReadsDigitsAndChineseNumerals) {
    // 二十三 is 2 * 10 + 3, and a bare 十 counts as 10. "第一季" is accepted even when the suffix asked
    // for is 集.
    const NumberCase cases[] = {
        {"第三季", U'季', 3},   {"十", U'季', 10},     {"十二", U'集', 12}, {"二十", U'集', 20},
        {"二十三", U'集', 23},  {"第12集", U'集', 12}, {"１２", U'集', 12}, {" 3 ", U'季', 3},
        {"第3季", U'季', 3},    {"三", U'季', 3},      {"0", U'集', 0},     {"第一季", U'集', 1},
        {"九十九", U'集', 99},  {"\u3000第五集\u3000", U'集', 5},           {"007", U'集', 7},
        {"第 3 季", U'季', 3},  {"第\u3000十二\u3000集", U'集', 12},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qm::parse_number(c.text, c.suffix), c.value);
    }
}

TEST(ParseNumber, RefusesWithTheTextAsGiven) {
    // "一二" has two digits with no ten between them, and the twenty nines exceed a 64-bit integer.
    // " 百 " keeps its spaces in the message, so the error must quote the text before trimming.
    for (const char* text : {"百", "三十x", "", "第", "一二", "x十", "十x", "3.5", "-1", " 百 ", "99999999999999999999"})
        materials_test::expect_refusal([&] { qm::parse_number(text, U'季'); }, std::string("cannot parse number: ") + text);
}

TEST(ParseNumber, NumeralTable) {
    // The values must run from 1 upwards without a gap in table order. 零 lies outside that run and
    // gives 0.
    std::int64_t expected = 1;
    for (const auto& [numeral, value] : qm::CHINESE_NUMBERS) {
        EXPECT_EQ(value, expected++);
        EXPECT_EQ(qm::chinese_numeral_value(numeral), value);
    }
    EXPECT_EQ(qm::chinese_numeral_value(U'零'), 0);
}
