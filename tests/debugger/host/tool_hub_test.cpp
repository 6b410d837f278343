// The tool link under tools that misbehave, over the real socket: frames
// longer than their message allows, more connections than there are tools,
// floods of bad frames, connections that say several hellos and go, and
// requests for the analysis tool from a connection that is not it.
#include "debugger/host/tool_hub.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debugger/host/controller.h"
#include "debugger/host/log_viewer.h"
#include "debugger/host/plugin_fixture.h"
#include "foundation/logline.h"
#include "support/await.h"

namespace {

using platform::ipc::CToolSocketClient;
using debugplugin::ToolLinkServer;

std::vector<uint8_t> Header(uint32_t message, uint32_t length) {
    std::vector<uint8_t> bytes;
    platform::ipc::EncodeToolFrame(message, 0, 0, nullptr, 0, bytes);
    for (int i = 0; i < 4; ++i) bytes[20 + i] = static_cast<uint8_t>(length >> (8 * i));
    return bytes;
}

// Sends everything it can; false once the runtime closed the connection.
bool SendAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

class ToolHubTest : public debuggertest::CPluginFixture {
protected:
    void SetUp() override {
        CPluginFixture::SetUp();
        ASSERT_TRUE(LoadHost());
        // The log lines land in the log viewer's script channel.
        dir.WriteFile("Zelk/ZelkLogViewer", "");
        log = static_cast<IOutputLog*>(host.QueryInterface(kIID_IOutputLog));
        ASSERT_NE(log, nullptr);
        notices.System().Register(kIID_IOutputLog, log);
        ResetOutputLog();
    }
    void TearDown() override {
        ResetOutputLog();
        CPluginFixture::TearDown();
    }
    // The tool link's log lines containing the text.
    std::vector<std::string> LogLines(const std::string& containing) const {
        std::vector<std::string> lines;
        const std::string& all = static_cast<zelklogviewer::CZelkLog*>(log)->GetChannels()[0].text;
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find("\r\n", at);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(at, end - at);
            if (line.find("tool link: ") == 0 && line.find(containing) != std::string::npos) lines.push_back(line);
            at = end + 2;
        }
        return lines;
    }
    // Pumps until the condition holds (a minute at most).
    template <class F>
    bool PumpUntil(F done) {
        for (int i = 0; i < 6000; ++i) {
            Pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    IOutputLog* log = nullptr;
};

// Six tools each sending most of a 200 MB frame: each connection is closed
// as soon as its header shows more than its message may carry, and what the
// runtime holds unread stays within a few MB all along.
TEST_F(ToolHubTest, FramesOverTheirMessagesLimitCloseTheConnectionWithOneLine) {
    constexpr uint32_t kAnnounced = 200u << 20;
    constexpr size_t kHeldBound = 16u << 20;
    // The value edit carries the largest image; the others none.
    const uint32_t messages[] = {0x910, 0x910, 0x902, 0x602, 0x7FFF, 0x910};
    std::vector<std::unique_ptr<CToolSocketClient>> tools;
    for (size_t i = 0; i < std::size(messages); ++i) {
        tools.push_back(std::make_unique<CToolSocketClient>());
        ASSERT_TRUE(tools.back()->Connect(dir.Native("tools.sock")));
    }
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (size_t i = 0; i < tools.size(); ++i)
        senders.emplace_back([&, i] {
            const int fd = tools[i]->GetFd();
            const std::vector<uint8_t> header = Header(messages[i], kAnnounced);
            const std::vector<uint8_t> chunk(64 * 1024, 0x5A);
            size_t sent = 0;
            if (SendAll(fd, header.data(), header.size()))
                while (sent + chunk.size() < kAnnounced && SendAll(fd, chunk.data(), chunk.size())) sent += chunk.size();
            ++finished;
        });
    size_t mostHeld = 0;
    const bool allClosed = PumpUntil([&] {
        mostHeld = std::max(mostHeld, ToolLinkServer().GetHeldInput());
        return ToolLinkServer().GetConnectionCount() == 0 && finished == static_cast<int>(tools.size());
    });
    for (std::thread& sender : senders) sender.join();
    EXPECT_TRUE(allClosed);
    EXPECT_LE(mostHeld, kHeldBound);
    EXPECT_EQ(LogLines("over its limit").size(), std::size(messages));

    // A value edit of a real size still goes through.
    ASSERT_TRUE(Attach());
    std::vector<uint8_t> edit(12, 0);
    edit.insert(edit.end(), 100000, 'a');
    edit.push_back(0);
    ASSERT_TRUE(client.Send(0x910, 0, 0, edit));
    EXPECT_TRUE(client.Drain().empty());
    EXPECT_EQ(ToolLinkServer().GetConnectionCount(), 1u);
}

// A frame as long as its message may carry is read whole (and then judged
// by what it says); a byte longer closes its connection at the header.
TEST_F(ToolHubTest, FramesAtTheirMessagesLimitAreReadAndOneByteMoreCloses) {
    struct SFrameCase {
        uint32_t message;
        uint32_t bytes;
        bool closes;
        const char* logged;
    };
    const SFrameCase cases[] = {
        {0x1234, 256, false, "an unknown message 4660 dropped"},
        {0x1234, 257, true, "announcing 257 bytes, over its limit of 256"},
        // A value edit from a connection that is not the analysis tool's.
        {0x910, 1u << 20, false, "an analysis request 2320"},
        {0x910, (1u << 20) + 1, true, "announcing 1048577 bytes, over its limit of 1048576"},
    };
    for (const SFrameCase& c : cases) {
        SCOPED_TRACE(c.logged);
        const size_t overBefore = LogLines("over its limit").size();
        CToolSocketClient tool;
        ASSERT_TRUE(tool.Connect(dir.Native("tools.sock")));
        std::vector<uint8_t> frame = Header(c.message, c.bytes);
        frame.resize(frame.size() + c.bytes, 0x5A);
        // The runtime reads as it is pumped here, so another thread writes.
        std::thread sender([&] { SendAll(tool.GetFd(), frame.data(), frame.size()); });
        const bool seen = PumpUntil([&] { return !LogLines(c.logged).empty(); });
        const bool closed = PumpUntil([&] { return ToolLinkServer().GetConnectionCount() == 0 || !c.closes; });
        sender.join();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(closed);
        EXPECT_EQ(ToolLinkServer().GetConnectionCount(), c.closes ? 0u : 1u);
        EXPECT_EQ(LogLines("over its limit").size() - overBefore, c.closes ? 1u : 0u);
        tool.Close();
        ASSERT_TRUE(PumpUntil([&] { return ToolLinkServer().GetConnectionCount() == 0; }));
    }
}

TEST_F(ToolHubTest, ConnectionsBeyondTheLimitAreRefused) {
    std::vector<std::unique_ptr<CToolSocketClient>> tools;
    for (size_t i = 0; i < debugplugin::kMaxToolConnections + 2; ++i) {
        tools.push_back(std::make_unique<CToolSocketClient>());
        ASSERT_TRUE(tools.back()->Connect(dir.Native("tools.sock")));
        // Taken before the next: a full backlog would hold the next connect.
        Pump();
    }
    ASSERT_TRUE(PumpUntil([&] { return ToolLinkServer().GetConnectionCount() == debugplugin::kMaxToolConnections; }));
    Pump();
    EXPECT_EQ(ToolLinkServer().GetConnectionCount(), debugplugin::kMaxToolConnections);
    for (size_t i = debugplugin::kMaxToolConnections; i < tools.size(); ++i)
        EXPECT_TRUE(tools[i]->WaitClosed(testsupport::kAwaitPatienceMs)) << i;
    EXPECT_EQ(LogLines("over the limit of 8 refused").size(), 2u);
    // A place freed is taken again.
    tools[0]->Close();
    ASSERT_TRUE(PumpUntil([&] { return ToolLinkServer().GetConnectionCount() < debugplugin::kMaxToolConnections; }));
    ASSERT_TRUE(Attach(0x600));
    ASSERT_TRUE(PumpUntil([&] { return ToolLinkServer().GetConnectionCount() == debugplugin::kMaxToolConnections; }));
}

// Every bad frame is counted: those logged, those a later line says were
// not, and those the connection's end reports.
TEST_F(ToolHubTest, BadFramesAreLoggedAFewTimesASecondWithTheRestCounted) {
    constexpr int kFrames = 3000;
    ASSERT_TRUE(client.Connect(dir.Native("tools.sock")));
    std::vector<uint8_t> flood;
    for (int i = 0; i < kFrames; ++i) platform::ipc::EncodeToolFrame(0x1234, 0, 0, nullptr, 0, flood);
    ASSERT_TRUE(SendAll(client.Socket().GetFd(), flood.data(), flood.size()));
    client.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return ToolLinkServer().GetConnectionCount() == 0; }));
    const std::vector<std::string> dropped = LogLines("unknown message 4660 dropped");
    const std::vector<std::string> closing = LogLines("bad frames of a closed connection not logged");
    // Pumping took a few seconds at most, and each second logs five.
    EXPECT_LE(dropped.size(), 5u * 30);
    EXPECT_GE(dropped.size(), 1u);
    uint64_t counted = dropped.size();
    for (const std::string& line : dropped) {
        const size_t open = line.find(" (");
        if (open != std::string::npos) counted += std::stoull(line.substr(open + 2));
    }
    ASSERT_EQ(closing.size(), 1u);
    counted += std::stoull(closing[0].substr(std::string("tool link: ").size()));
    EXPECT_EQ(counted, static_cast<uint64_t>(kFrames));
}

// A connection that said the analysis and the log hellos and one goodbye
// lets both plug-ins go when it closes.
TEST_F(ToolHubTest, EveryHelloOfAClosedConnectionGetsItsGoodbye) {
    struct SCase {
        const char* what;
        std::vector<uint32_t> said;
    };
    const SCase cases[] = {
        {"two hellos", {0x900, 0x600}},
        {"two hellos, the later one's goodbye", {0x900, 0x600, 0x601}},
        {"two hellos, the earlier one's goodbye", {0x600, 0x900, 0x601, 0x600}},
    };
    const common::CInterfacePtr<zelkanalysis::CController> controller = zelkanalysis::GetController(nullptr, nullptr);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(client.Connect(dir.Native("tools.sock")));
        for (const uint32_t message : c.said) ASSERT_TRUE(client.Send(message));
        EXPECT_TRUE(controller->IsToolRunning());
        vm.going = false;
        client.Disconnect();
        // The plug-ins whose tools run: none once the goodbyes are through.
        EXPECT_TRUE(PumpUntil([&] { return host.GetActiveIndices().empty(); }));
        EXPECT_TRUE(vm.going);
    }
}

}  // namespace
