// The benchmark sequence written with pagedriver. Usage:
//   bench_driver <page url> <video file> <work folder> <rounds>
#include <QCoreApplication>
#include <sys/resource.h>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "launch_options.h"
#include "pagedriver/pagedriver.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::cerr << "usage: bench_driver <page url> <video file> <work folder> <rounds>\n";
        return 2;
    }
    std::string url = argv[1];
    std::filesystem::path video = argv[2], work = argv[3];
    int rounds = std::stoi(argv[4]);
    // The large page is looked for in the folder of the given one: "site/form.html" leads to
    // "site/big.html".
    std::string big = url.substr(0, url.rfind('/')) + "/big.html";
    double locator_ms = 0;
    for (int round = 0; round < rounds; ++round) {
        // The round number in the folder name keeps cookies and cached files of one round out of
        // the next.
        auto context = pagedriver::BrowserContext::launch(
            bench_launch_options(work / ("pagedriver-profile-" + std::to_string(round))));
        pagedriver::Page& page = *context->pages().front();
        page.goto_url(url, 60000);
        page.locator("#title").fill("第一集 标题");
        page.locator("#description").fill("A description of the episode");
        page.locator("#tags").fill("#tag one #tag two");
        page.locator("#video").set_input_files(video);
        page.locator("#submit").click();
        std::string text = page.locator("#result").inner_text();
        page.screenshot(work / ("pagedriver-" + std::to_string(round) + ".png"));
        auto cookies = context->cookies(url);
        // A round counts only if the form was really submitted and the page left a cookie;
        // otherwise the timings would describe a sequence that did not work.
        if (text.find("Submitted") == std::string::npos || cookies.empty()) {
            std::cerr << "unexpected page state: " << text << "\n";
            return 1;
        }
        // Locator calls on a page of 5,000 elements, some in shadow roots.
        page.goto_url(big, 60000);
        // Started after the navigation, so only the four locator steps are timed, and stopped
        // before their results are checked.
        auto started = std::chrono::steady_clock::now();
        int buttons = page.locator(".row button").count();
        std::string last = page.locator(".row:has-text('行 1249') .act").inner_text();
        int found = page.locator("text=操作 999").count();
        page.locator("row-widget .act").first().click();
        locator_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        // The expected values fit rows numbered 0 to 1249: 1250 buttons, the last labelled 1249.
        // Within that range no other number contains 999, so the text search must find exactly one
        // element even if it matches parts of a text.
        if (buttons != 1250 || last != "操作 1249" || found != 1) {
            std::cerr << "unexpected locator results: " << buttons << " " << last << " " << found << "\n";
            return 1;
        }
        context->close();
    }
    // This is the sum over all rounds, not an average, so two results compare only with equal
    // round counts. The cast drops the fraction.
    std::cout << "locator_ms=" << static_cast<long>(locator_ms) << "\n";
    // Peak memory of this process alone (the browser is measured apart).
    rusage usage{};
    // On Linux ru_maxrss is in kilobytes and holds the highest value reached over all rounds, not
    // the present use.
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "self_peak_kb=" << usage.ru_maxrss << "\n";
    return 0;
}
