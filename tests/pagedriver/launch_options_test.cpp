// Channel names, executable resolution and command-line splitting.

#include <cstdlib>

#include <gtest/gtest.h>

#include "pagedriver/launch_options.h"
#include "pagedriver/version.h"

using namespace pagedriver;

namespace {

TEST(Channels, NamesRoundTrip) {
    for (Channel channel : {Channel::Chrome, Channel::Msedge, Channel::Chromium})
        EXPECT_EQ(parse_channel(channel_name(channel)), channel);
    // The round trip above would also pass if a name were misspelled the same way in both
    // directions, so one spelling is pinned here.
    EXPECT_EQ(channel_name(Channel::Msedge), "msedge");
    EXPECT_FALSE(parse_channel("firefox").has_value());
}

TEST(Channels, ChromiumHonoursPublisherBrowserPath) {
    ::setenv("PUBLISHER_BROWSER_PATH", "/opt/custom/chrome", 1);
    EXPECT_EQ(resolve_executable(Channel::Chromium), std::filesystem::path("/opt/custom/chrome"));
    ::unsetenv("PUBLISHER_BROWSER_PATH");
    // With the variable gone the lookup falls back to PATH, so the machine needs chromium
    // installed. The ASSERT stops the test before an empty optional would be dereferenced.
    auto found = resolve_executable(Channel::Chromium);
    ASSERT_TRUE(found.has_value()) << "Debian's chromium should be found on PATH";
    EXPECT_EQ(found->filename(), "chromium");
}

TEST(Channels, DefaultTransportIsThePipe) { EXPECT_EQ(default_transport(), Transport::Pipe); }

struct SplitCase {
    const char* text;
    std::vector<std::string> words;
};

TEST(SplitCommandLine, GroupsWordsInDoubleQuotes) {
    // Empty text gives no words, not one empty word. In the last case the three quotes on each
    // side of hi group the word and leave one literal quote at each end, so the quotes become part
    // of the second word.
    const SplitCase cases[] = {
        {"", {}},
        {"  --a   --b ", {"--a", "--b"}},
        {"--host-resolver-rules=\"MAP *.example.com 127.0.0.1:8443\"",
         {"--host-resolver-rules=MAP *.example.com 127.0.0.1:8443"}},
        {"\"two words\" three", {"two words", "three"}},
        {"say \"\"\"hi\"\"\"", {"say", "\"hi\""}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(split_command_line(entry.text), entry.words);
    }
}

TEST(Version, IsADottedNumber) {
    EXPECT_FALSE(version().empty());
    EXPECT_NE(version().find('.'), std::string::npos);
}

}  // namespace
