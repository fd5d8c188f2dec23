// The standard-error view of `publish` follows each platform's upload
// progress: a plain line per report off a terminal, the platform's row on one.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "cli/live_progress.h"

namespace qc::cli {
namespace {

// Everything written to a temporary stream.
std::string written(std::FILE* file) {
    // A stream that was just written must be flushed or repositioned before it is read. Rewinding
    // also makes the reading start at the first byte.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
    return text;
}

// The tests rely on this order: plan[0] is Douyin and plan[1] is Kuaishou.
std::vector<PlannedTask> two_platforms() {
    PlannedTask douyin;
    douyin.platform = PublishPlatform::DOUYIN;
    douyin.task_id = "gui-douyin-1";
    PlannedTask kuaishou;
    kuaishou.platform = PublishPlatform::KUAISHOU;
    kuaishou.task_id = "gui-kuaishou-1";
    return {douyin, kuaishou};
}

TEST(LiveProgressTest, PlainOutputHasALinePerUploadReportOfEachPlatform) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const auto plan = two_platforms();
    {
        // The inner block ends the life of the progress object before its stream is read and
        // closed.
        LiveProgress progress(plan, out, false);
        progress.started(plan[0]);
        progress.started(plan[1]);
        // Reports of the two platforms alternate, and each must give its own line in the order of
        // the calls.
        progress.upload_progress(plan[0], 35);
        progress.upload_progress(plan[1], 5);
        progress.upload_progress(plan[0], 40);
        progress.close();
    }
    EXPECT_EQ(written(out),
              "[抖音] 开始发布 gui-douyin-1\n[快手] 开始发布 gui-kuaishou-1\n"
              "[抖音] 上传中 35%\n[快手] 上传中 5%\n[抖音] 上传中 40%\n");
    std::fclose(out);
}

TEST(LiveProgressTest, TerminalRowShowsTheLatestPercentageOfItsPlatform) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const auto plan = two_platforms();
    {
        LiveProgress progress(plan, out, true);
        // Only Kuaishou starts, so Douyin's row must keep its waiting text.
        progress.started(plan[1]);
        // A step is reported before the percentage, and the later report is the one the row must
        // show.
        progress.step(plan[1], "video_upload_progress");
        progress.upload_progress(plan[1], 65);
        progress.close();
    }
    // "\033[2A" moves the cursor up two lines, one for each platform row, so the text after its
    // last occurrence is the final drawing.
    const std::string text = written(out);
    // The last drawing: Douyin still waits, Kuaishou's row shows its upload.
    const std::string last = text.substr(text.rfind("\033[2A"));
    EXPECT_NE(last.find("抖音"), std::string::npos) << last;
    EXPECT_NE(last.find("等待开始"), std::string::npos) << last;
    const size_t row = last.find("快手");
    ASSERT_NE(row, std::string::npos) << last;
    // The search starts at Kuaishou's name, so a percentage drawn in Douyin's row above could not
    // satisfy it.
    EXPECT_NE(last.find("上传中 65%", row), std::string::npos) << last;
    std::fclose(out);
}

}  // namespace
}  // namespace qc::cli
