// The Kuaishou title probe's three rules, one page fragment per case, in a
// real headless browser: which field the probe reports, and that the
// selector it builds finds that very field.

#include <filesystem>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "adapters/kuaishou_browser.h"
#include "pagedriver/browser_context.h"
#include "pagedriver/page.h"

namespace qc {
namespace {

struct ProbeCase {
    const char* name;
    const char* html;      // the field the probe must pick has id="want"
    const char* selector;  // expected selector; empty when nothing is found
};

// Rows are grouped by rule: a placeholder naming the title, then a short maximum length, then an
// editable element. The lengths 0, 1, 50 and 51 pin the accepted range at 1 to 50. Rule 1 yields
// an upper-case tag with the whole placeholder, quotes escaped; rule 3 yields a fixed selector
// that matches part of data-placeholder.
const ProbeCase CASES[] = {
    {"placeholder naming the title", R"(<input id="want" placeholder="填写作品标题">)",
     R"(INPUT[placeholder="填写作品标题"])"},
    {"textarea, English placeholder in any case", R"(<textarea id="want" placeholder="Enter a TITLE"></textarea>)",
     R"(TEXTAREA[placeholder="Enter a TITLE"])"},
    {"rule 1 wins over an earlier short input", R"(<input maxlength="20"><input id="want" placeholder="标题">)",
     R"(INPUT[placeholder="标题"])"},
    {"placeholder with quotes", R"(<input id="want" placeholder='写个"好"标题'>)",
     R"(INPUT[placeholder="写个\"好\"标题"])"},
    {"maximum length 50", R"(<input placeholder="作品描述"><input id="want" maxlength="50">)",
     R"(input[maxlength="50"])"},
    {"maximum length 1", R"(<input id="want" maxlength="1">)", R"(input[maxlength="1"])"},
    {"maximum length 51", R"(<input maxlength="51">)", ""},
    {"maximum length 0", R"(<input maxlength="0">)", ""},
    {"no maximum length", R"(<input type="text" placeholder="作品描述">)", ""},
    {"contenteditable with data-placeholder",
     R"(<div id="want" contenteditable="true" data-placeholder="请输入标题"></div>)",
     R"(div[contenteditable][data-placeholder*="标题"])"},
    {"data-placeholder hides placeholder", R"(<div contenteditable="true" data-placeholder="简介" placeholder="标题"></div>)",
     ""},
    {"contenteditable that is not editable", R"(<div contenteditable="false" data-placeholder="标题"></div>)", ""},
};

TEST(KuaishouTitleProbe, RulesInOrderAndSelectorsThatFindTheField) {
    // Declared before the context so that the folder outlives it: locals are destroyed in reverse
    // order.
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    pagedriver::LaunchOptions options;
    options.user_data_dir = profile.path().toStdString();
    auto context = pagedriver::BrowserContext::launch(options);
    auto pages = context->pages();
    // Reuses a page the context already has and opens one only when there is none, since front()
    // on an empty list is undefined.
    pagedriver::Page& page = pages.empty() ? context->new_page() : *pages.front();

    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        // Replacing the whole body removes the previous case's fields, so one page can serve the
        // entire table.
        page.evaluate("(html) => { document.body.innerHTML = html; return true; }", c.html);
        Json probe = page.evaluate(kuaishou_scripts::FIND_TITLE_FIELD);
        ASSERT_TRUE(probe.is_object());
        if (std::string(c.selector).empty()) {
            // The whole answer is compared, so a selector reported beside found=false would fail
            // too.
            EXPECT_EQ(probe, Json({{"found", false}}));
            continue;
        }
        EXPECT_EQ(probe["found"], true);
        EXPECT_EQ(probe["selector"], c.selector);
        // Comparing selector text alone would not show that it works, so it is run against the
        // page, where its first match must be the wanted element.
        EXPECT_EQ(page.locator(probe["selector"].get<std::string>()).first().evaluate("(e) => e.id"), "want");
    }
    // Closed while the profile folder still exists.
    context->close();
}

}  // namespace
}  // namespace qc
