// The description texts Douyin and Kuaishou receive: the task's description
// with the topic line, and for Kuaishou the merged title and the four-topic
// limit.

#include <gtest/gtest.h>

#include "adapters/douyin_browser.h"
#include "adapters/kuaishou_browser.h"

namespace qc {
namespace {

// Builds tasks with only a title, description and tags set, passes them to the two description
// builders and compares the whole resulting string. Both tests are tables of inputs and expected
// texts, and a mismatch prints the inputs of its row. No browser or site takes part, so a failure
// points at the text rules alone.
PublishTask task_with(const std::string& title, const std::string& description, std::vector<std::string> tags) {
    PublishTask task;
    task.title = title;
    task.description = description;
    task.tags = std::move(tags);
    return task;
}

struct DouyinCase {
    std::string description;
    std::vector<std::string> tags;
    std::string expected;
};

TEST(DouyinDescriptionText, DescriptionThenOneTopicLineOfEveryNonBlankTag) {
    // " #b " ends as "#b" and "##新闻" as "#新闻", and the ideographic space U+3000 is trimmed like
    // any blank. One usable tag brings its newline even after an empty description, giving "\n#x";
    // without one there is no newline.
    const DouyinCase cases[] = {
        {"d", {"a", " #b ", "   "}, "d\n#a #b"},
        {"第一行\n第二行", {"##新闻", "\u3000财经\u3000"}, "第一行\n第二行\n#新闻 #财经"},
        {"", {"x"}, "\n#x"},
        {"d", {"#"}, "d\n#"},
        {"d", {"# x"}, "d\n# x"},
        {"d", {"a", "b", "c", "d", "e", "f"}, "d\n#a #b #c #d #e #f"},
        {"d", {}, "d"},
        {"d", {"", "  "}, "d"},
        {"", {}, ""},
        {"", {"  "}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(douyin_description_text(task_with("t", c.description, c.tags)), c.expected)
            << "description '" << c.description << "' with " << c.tags.size() << " tags";
    // The centre's limit keeps the first five non-blank tags.
    EXPECT_EQ(douyin_description_text(task_with("t", "d", {"a", " ", "b", "c", "d", "e", "f"}), 5),
              "d\n#a #b #c #d #e");
}

struct KuaishouCase {
    std::string title;
    std::string description;
    std::vector<std::string> tags;
    bool title_filled;
    std::string expected;
};

TEST(KuaishouDescriptionText, TitleUnlessFilledThenDescriptionThenFirstFourTopics) {
    // Blank tags do not use up the limit of four: the fourth row keeps a, b, c and d and drops
    // only e. An empty description adds no line after the title.
    const KuaishouCase cases[] = {
        {"T", "D", {"x"}, false, "T\nD\n#x"},
        {"T", "D", {"x"}, true, "D\n#x"},
        {"T", "D", {"a", "b", "c", "d", "e", "f"}, false, "T\nD\n#a #b #c #d"},
        {"T", "D", {"a", " ", "#b", "", "c", "\t", "d", "e"}, true, "D\n#a #b #c #d"},
        {"T", "", {"x"}, false, "T\n#x"},
        {"T", "", {"x"}, true, "\n#x"},
        {"T", "D", {}, false, "T\nD"},
        {"T", "", {"  "}, true, ""},
        {"T", "多行\n描述", {"##话题"}, false, "T\n多行\n描述\n#话题"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kuaishou_description_text(task_with(c.title, c.description, c.tags), c.title_filled), c.expected)
            << "title '" << c.title << "', description '" << c.description << "', title filled " << c.title_filled;
}

}  // namespace
}  // namespace qc
