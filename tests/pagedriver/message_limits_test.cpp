// The DevTools client refuses an incoming message that is too long or nested
// too deep, alone: the command it answers fails with a clear error and the
// connection goes on. First against scripted transports (exact limits, any
// depth), then against a real page over both transports.

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "pagedriver/connection.h"
#include "pagedriver/errors.h"
#include "pagedriver/pipe_transport.h"
#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;
using Json = nlohmann::json;

namespace {

std::string nested_array(int depth, const std::string& inside = "0") {
    return std::string(static_cast<size_t>(depth), '[') + inside + std::string(static_cast<size_t>(depth), ']');
}

std::string reply_text(int id, const std::string& value) {
    return R"({"id":)" + std::to_string(id) + R"(,"result":{"value":)" + value + "}}";
}

// A transport that answers each command at once with the text the test
// chooses for it, and can push events.
class ScriptedTransport : public MessageTransport {
public:
    using Responder = std::function<std::string(int id)>;
    explicit ScriptedTransport(Responder responder) : responder_(std::move(responder)) {}

    void start(MessageHandler on_message, CloseHandler) override { on_message_ = std::move(on_message); }
    void send(const std::string& message) override { on_message_(responder_(Json::parse(message)["id"].get<int>())); }
    void close() override {}
    void push(const std::string& message) { on_message_(message); }

private:
    Responder responder_;
    MessageHandler on_message_;
};

constexpr MessageLimits kSmallLimits{2'000'000, 20};

struct RefusalCase {
    const char* name;
    std::string value;        // the "value" of the reply
    const char* refusal;      // part of the error; empty when the reply is accepted
};

TEST(MessageLimits, RepliesPastTheLimitsFailTheirCommandAlone) {
    // The reply wraps its value in two objects: 18 levels of value are 20 in all.
    const std::vector<RefusalCase> cases = {
        {"within both limits", nested_array(18), ""},
        {"one level too deep", nested_array(19), "nested deeper than 20 levels"},
        {"far too deep for any stack", nested_array(300000), "nested deeper than 20 levels"},
        {"one byte too long", Json(std::string(2'000'000 - reply_text(1, "\"\"").size() + 1, 'x')).dump(),
         "longer than 2000000 bytes"},
        {"the longest accepted", Json(std::string(2'000'000 - reply_text(1, "\"\"").size(), 'x')).dump(), ""},
        // Brackets and escaped quotes inside strings are text, not nesting.
        {"brackets inside a string", Json(std::string(900, '[') + "\"{" + std::string(900, '{')).dump(), ""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string next_value = c.value;
        auto transport = std::make_unique<ScriptedTransport>([&](int id) {
            std::string value = next_value;
            next_value = "1";
            return reply_text(id, value);
        });
        Connection connection(std::move(transport), kSmallLimits);
        if (*c.refusal == '\0') {
            EXPECT_NO_THROW(connection.send("Runtime.evaluate"));
        } else {
            try {
                connection.send("Runtime.evaluate");
                ADD_FAILURE() << "expected a refusal";
            } catch (const ProtocolError& error) {
                EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
                EXPECT_NE(std::string(error.what()).find("Runtime.evaluate: "), std::string::npos) << error.what();
            }
            EXPECT_EQ(connection.refused_messages(), 1);
        }
        // The next command on the same connection is answered as usual.
        EXPECT_EQ(connection.send("Runtime.evaluate"), Json({{"value", 1}}));
        EXPECT_FALSE(connection.closed());
    }
}

TEST(MessageLimits, DeepEventsAreDroppedAndLaterEventsStillArrive) {
    auto owned = std::make_unique<ScriptedTransport>([](int id) { return reply_text(id, "1"); });
    ScriptedTransport& transport = *owned;
    Connection connection(std::move(owned), MessageLimits{1 << 20, 20});
    std::vector<Json> delivered;
    connection.set_event_handler("", [&](const std::string&, const Json& params) { delivered.push_back(params); });
    transport.push(R"({"method":"Runtime.consoleAPICalled","params":{"args":)" + nested_array(200000) + "}}");
    transport.push(R"({"method":"Runtime.consoleAPICalled","params":{"args":[1]}})");
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], Json({{"args", {1}}}));
    EXPECT_EQ(connection.refused_messages(), 1);
    EXPECT_EQ(connection.send("Runtime.evaluate"), Json({{"value", 1}}));
}

// The pipe transport keeps no more of a message than the limit needs: an
// oversized reply fails its command, and the following message on the same
// stream is read whole.
TEST(MessageLimits, PipeTransportCutsAnOversizedMessageAndReadsOn) {
    int to_browser[2];
    int from_browser[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, to_browser), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, from_browser), 0);
    std::atomic<bool> peer_done{false};
    // The fake browser: answers command 1 with 8 MB, command 2 with a number.
    std::thread peer([&] {
        std::string command;
        char byte;
        int answered = 0;
        while (answered < 2 && ::read(to_browser[1], &byte, 1) == 1) {
            if (byte != '\0') {
                command.push_back(byte);
                continue;
            }
            int id = Json::parse(command)["id"].get<int>();
            command.clear();
            std::string reply = reply_text(id, id == 1 ? Json(std::string(8 << 20, 'x')).dump() : "2");
            reply.push_back('\0');
            for (size_t sent = 0; sent < reply.size();) {
                ssize_t n = ::write(from_browser[1], reply.data() + sent, reply.size() - sent);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ++answered;
        }
        peer_done = true;
    });
    {
        Connection connection(std::make_unique<PipeTransport>(to_browser[0], from_browser[0]),
                              MessageLimits{64 * 1024, 50});
        try {
            connection.send("Runtime.evaluate", Json::object(), {}, 20000);
            ADD_FAILURE() << "expected a refusal";
        } catch (const ProtocolError& error) {
            EXPECT_NE(std::string(error.what()).find("longer than 65536 bytes"), std::string::npos) << error.what();
        }
        EXPECT_EQ(connection.send("Runtime.evaluate", Json::object(), {}, 20000), Json({{"value", 2}}));
        connection.shutdown_transport();
    }
    peer.join();
    EXPECT_TRUE(peer_done);
    ::close(to_browser[1]);
    ::close(from_browser[1]);
}

// A real page makes the browser send such messages; over either transport the
// call fails alone and the page stays usable.
class HostilePageTest : public SharedBrowserTest {};

TEST_P(HostilePageTest, DeeplyNestedEvaluationResultIsRefusedAlone) {
    page().goto_url(page_url("actions.html"));
    // 200 levels come through whole (the reply wraps them in three more);
    // 280 are past the client's limit but within the browser's own.
    Json value = page().evaluate("() => { let v = 7; for (let i = 0; i < 200; i++) v = [v]; return v; }");
    int depth = 0;
    for (const Json* at = &value; at->is_array(); at = &(*at)[0]) ++depth;
    EXPECT_EQ(depth, 200);
    try {
        page().evaluate("() => { let v = 7; for (let i = 0; i < 280; i++) v = [v]; return v; }");
        FAIL() << "expected a refusal";
    } catch (const EvaluationError& error) {
        EXPECT_NE(std::string(error.what()).find("nested deeper than 256 levels"), std::string::npos) << error.what();
    }
    EXPECT_EQ(page().evaluate("1 + 1"), 2);
    EXPECT_EQ(page().title(), "Actions");
}

TEST_P(HostilePageTest, OversizedEvaluationResultAndConsoleMessageAreRefusedAlone) {
    page().goto_url(page_url("actions.html"));
    EXPECT_EQ(page().evaluate("'y'.repeat(4 << 20).length"), 4 << 20);
    EXPECT_EQ(page().evaluate("'y'.repeat(4 << 20)").get<std::string>().size(), 4u << 20);
    try {
        page().evaluate("'x'.repeat(33 << 20)");
        FAIL() << "expected a refusal";
    } catch (const EvaluationError& error) {
        EXPECT_NE(std::string(error.what()).find("longer than 33554432 bytes"), std::string::npos) << error.what();
    }
    // The console event that carries a huge argument is dropped; the call
    // that logged it is answered.
    EXPECT_EQ(page().evaluate("() => { console.log('z'.repeat(33 << 20)); return 'logged'; }"), "logged");
    EXPECT_EQ(page().evaluate("1 + 1"), 2);
    EXPECT_EQ(page().title(), "Actions");
}

INSTANTIATE_TEST_SUITE_P(Transports, HostilePageTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

}  // namespace
