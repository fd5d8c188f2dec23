// The conformance table through pagedriver. Usage:
//   conformance_driver <cases.json> <base address> <profile folder>
// Prints one JSON object per case, in the form playwright_side.js prints.
#include <chrono>
#include <fstream>
#include <iostream>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "../launch_options.h"
#include "pagedriver/pagedriver.h"

using nlohmann::json;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: conformance_driver <cases.json> <base address> <profile folder>\n";
        return 2;
    }
    // A missing or malformed file throws here, outside any try block, and ends the program before
    // the browser is started.
    json cases = json::parse(std::ifstream(argv[1]));
    std::string base = argv[2];
    auto context = pagedriver::BrowserContext::launch(bench_launch_options(argv[3]));
    pagedriver::Page& page = *context->pages().front();

    // Frame cases wait for the page's load, which waits for its frames.
    json table = cases["selectors"];
    // Frame cases have the same shape as selector cases, page name then selector, so one loop can
    // run both.
    for (const auto& entry : cases["frames"]) table.push_back(entry);
    for (const auto& entry : table) {
        std::string name = entry[0], selector = entry[1];
        // Outside the try block on purpose of the output: a page that fails to load ends the run
        // instead of being printed as a selector's error.
        page.goto_url(base + "/" + name, 30000, pagedriver::LoadState::Load);
        json out = {{"case", name + " " + selector}};
        try {
            auto locator = page.locator(selector);
            int count = locator.count();
            json texts = json::array();
            for (int i = 0; i < count; ++i) texts.push_back(locator.nth(i).inner_text(5000));
            // Stored only after every text was read, so a selector case prints either count and
            // texts or an error, not a mixture.
            out["count"] = count;
            out["texts"] = texts;
        } catch (const pagedriver::Error& error) {
            std::string text = error.what();
            // Keeps the first line of the message; without a line break find() gives npos and
            // substr() keeps it whole.
            out["error"] = text.substr(0, text.find('\n'));
        }
        // Invalid UTF-8 from a page is replaced, where dump() would throw by default. Indent -1
        // keeps each object on one line, and endl flushes it, so finished cases survive a later
        // failure.
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
    }
    for (const auto& entry : cases["navigations"]) {
        std::string path = entry;
        // Each navigation starts from the same page, so its result does not depend on the case
        // before it.
        page.goto_url(base + "/target.html");
        json out = {{"case", "goto " + path}};
        auto started = std::chrono::steady_clock::now();
        try {
            page.goto_url(base + "/" + path, 30000);
            out["ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              started).count();
            // Cutting by length relies on the address still beginning with base; what remains is
            // the path, such as "/target.html".
            out["url"] = page.url().substr(base.size());
            page.wait_for_timeout(1500);
            // Read again after 1.5 seconds: it differs from "url" when the page moved on by itself
            // after goto_url returned.
            out["settled"] = page.url().substr(base.size());
        } catch (const pagedriver::Error& error) {
            std::string text = error.what();
            out["error"] = text.substr(0, text.find('\n'));
        }
        std::cout << out.dump() << std::endl;
    }
    context->close();
    return 0;
}
