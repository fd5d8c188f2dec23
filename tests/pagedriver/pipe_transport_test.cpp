// The DevTools pipe between us and a launched process, on Linux and on
// Windows alike, against a peer program that answers as a browser would.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pagedriver/browser_process.h"
#include "pagedriver/pipe_transport.h"

using namespace pagedriver;
using namespace std::chrono_literals;

namespace {

// One launched peer with our transport to it, recording what arrives.
class PeerChannel {
public:
    PeerChannel() : process_(PIPE_PEER_PATH, {"--remote-debugging-pipe"}, true) {
        auto [write_fd, read_fd] = process_.take_pipe_fds();
        transport_ = std::make_unique<PipeTransport>(write_fd, read_fd);
        transport_->start(
            [this](std::string message) {
                std::lock_guard lock(mutex_);
                messages_.push_back(std::move(message));
                changed_.notify_all();
            },
            [this](std::string reason) {
                std::lock_guard lock(mutex_);
                close_reasons_.push_back(std::move(reason));
                changed_.notify_all();
            });
    }

    std::vector<std::string> wait_for_messages(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return messages_.size() >= count; });
        return messages_;
    }

    std::vector<std::string> wait_for_close() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return !close_reasons_.empty(); });
        return close_reasons_;
    }

    PipeTransport& transport() { return *transport_; }
    BrowserProcess& process() { return process_; }

private:
    BrowserProcess process_;
    std::unique_ptr<PipeTransport> transport_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> messages_;
    std::vector<std::string> close_reasons_;
};

}  // namespace

TEST(PipeTransport, MessagesArriveWholeAndInOrderWhateverTheirSize) {
    PeerChannel channel;
    // Longer than one read of either side, so it arrives in pieces.
    const std::string large(300 * 1024, 'x');
    const std::vector<std::string> sent = {"{\"id\":1}", large, "{\"标题\":\"春天\"}", ""};
    for (const std::string& message : sent) channel.transport().send(message);
    EXPECT_EQ(channel.wait_for_messages(sent.size()), sent);
}

TEST(PipeTransport, APeerThatDiesClosesTheTransportOnce) {
    PeerChannel channel;
    channel.transport().send("exit");
    EXPECT_EQ(channel.wait_for_close(), std::vector<std::string>{"the browser closed the connection"});
    EXPECT_TRUE(channel.process().wait_for_exit(10000));
    channel.transport().send("after the end");  // does nothing, raises nothing
}

TEST(PipeTransport, CloseEndsReadingWhileThePeerLives) {
    PeerChannel channel;
    channel.transport().send("ping");
    ASSERT_EQ(channel.wait_for_messages(1), std::vector<std::string>{"ping"});
    channel.transport().close();
    EXPECT_EQ(channel.wait_for_close().size(), 1u);
    EXPECT_TRUE(channel.process().running()) << "closing our side must not wait for the peer";
    channel.process().kill();
}

// A second launch must not inherit the first one's pipe ends: if it did, the
// first peer's death would go unseen while the second lives.
TEST(PipeTransport, APeersEndIsSeenWhileAnotherLaunchedPeerLives) {
    PeerChannel first;
    PeerChannel second;
    first.transport().send("exit");
    EXPECT_EQ(first.wait_for_close().size(), 1u);
    second.transport().send("still here");
    EXPECT_EQ(second.wait_for_messages(1), std::vector<std::string>{"still here"});
}

// On Windows the process is a QProcess, which wants an application object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
