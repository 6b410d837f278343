// The developer tools' socket: frames both ways over one stream, whatever
// pieces the bytes arrive in; images far beyond the socket's buffer while
// the runtime never waits; broken, oversize and foreign peers dropped.
#include "platform/ipc/tool_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

namespace {

using platform::ipc::CToolSocketClient;
using platform::ipc::CToolSocketServer;
using platform::ipc::DecodeToolFrame;
using platform::ipc::EncodeToolFrame;
using platform::ipc::EToolDecode;
using platform::ipc::SToolEvent;
using platform::ipc::SToolFrame;

// Gives each test its own temporary folder and a socket path inside it, so tests that run at the
// same time don't meet on one socket file.
class ToolSocket : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // A fresh random number goes into the folder's name, because create_directories accepts a
        // folder that already exists and would quietly share it.
        m_dir = std::filesystem::temp_directory_path() / ("tovar-tools-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        // Only the folder exists after this; the socket file appears when a server opens the path.
        // The path must fit sockaddr_un's sun_path, which the tests below copy it into.
        m_path = (m_dir / "tools.sock").string();
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Polls until the predicate holds over the events gathered.
    template <class F>
    bool PollUntil(CToolSocketServer& server, std::vector<SToolEvent>& events, F done) {
        // The server is polled on the test's own thread before each check, so the predicate sees
        // the events of that same round. Events gather over the rounds, which is why the tests
        // wait for a total count.
        return testsupport::AwaitUntil([&] {
            server.Poll(events);
            return done();
        });
    }

    std::filesystem::path m_dir;
    std::string m_path;
};

TEST(ToolFrame, EncodesLittleEndianAndDecodesWhatItEncoded) {
    std::vector<uint8_t> bytes;
    // The zero in the middle shows that the image is counted bytes, not text ending at a zero.
    const uint8_t image[] = {7, 0, 9};
    EncodeToolFrame(0x905, -2, 0x0102030405060708, image, sizeof image, bytes);
    // The header takes 24 bytes: the message in 4, wParam in 8, lParam in 8 and the image's length
    // in 4. Here -2 becomes FE followed by seven FF, the length is 3, and with the image the frame
    // has 27 bytes.
    const std::vector<uint8_t> expected = {0x05, 0x09, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           8,    7,    6, 5, 4,    3,    2,    1,    3,    0,    0,    0,
                                           7,    0,    9};
    EXPECT_EQ(bytes, expected);
    SToolFrame frame;
    size_t consumed = 0;
    ASSERT_EQ(DecodeToolFrame(bytes.data(), bytes.size(), frame, consumed), EToolDecode::kFrame);
    // The consumed count tells the caller where the next frame starts in a buffer that may hold
    // several.
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(frame.message, 0x905u);
    EXPECT_EQ(frame.wParam, -2);
    EXPECT_EQ(frame.lParam, 0x0102030405060708);
    EXPECT_EQ(frame.image, std::vector<uint8_t>(image, image + 3));
    // Every cut short of the whole frame waits for more.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(DecodeToolFrame(bytes.data(), n, frame, consumed), EToolDecode::kNeedMore) << n;
    // A length past the limit is refused before anything waits for it.
    std::vector<uint8_t> huge;
    EncodeToolFrame(1, 0, 0, nullptr, 0, huge);
    const uint32_t tooLong = platform::ipc::kMaxToolImageSize + 1;
    // The length sits at 4 + 8 + 8 = 20. The buffer holds nothing but the header, so kOversize
    // instead of kNeedMore shows that the limit is checked before completeness.
    std::memcpy(huge.data() + 20, &tooLong, 4);
    EXPECT_EQ(DecodeToolFrame(huge.data(), huge.size(), frame, consumed), EToolDecode::kOversize);
}

TEST_F(ToolSocket, FramesTravelBothWaysAndTheSocketIsTheUsersAlone) {
    CToolSocketServer server;
    ASSERT_TRUE(server.Open(m_path));
    struct stat st;
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask keeps the permission bits only: read and write for the owner, nothing for group and
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CToolSocketClient client;
    ASSERT_TRUE(client.Connect(m_path));
    ASSERT_TRUE(client.Send(0x900, 0, 0));
    ASSERT_TRUE(client.Send(0x910, 1, 2, {1, 2, 3}));
    std::vector<SToolEvent> events;
    // One poll may bring both frames or just one, so the wait is for the count and not for a first
    // event.
    ASSERT_TRUE(PollUntil(server, events, [&] { return events.size() == 2; }));
    EXPECT_EQ(events[0].frame.message, 0x900u);
    EXPECT_EQ(events[1].frame.image, (std::vector<uint8_t>{1, 2, 3}));
    // The server addresses its replies by this value, which has to be the same for all frames of
    // one client.
    const auto connection = events[0].connection;
    EXPECT_EQ(events[1].connection, connection);

    // An image of 8 MiB is far beyond the socket's buffer: it goes out as
    // the client reads, while the server only polls.
    std::vector<uint8_t> big(8u << 20);
    // The pattern repeats after 256 bytes, so a piece lost or moved by another distance shows in
    // the comparison. Byte 37, for example, is 259 cut to 3.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    // Nobody reads yet, so success here means accepted for sending, not delivered. The small frame
    // goes in behind the big one to show that order holds.
    ASSERT_TRUE(server.Send(connection, 0x90F, 3, 4, big.data(), big.size()));
    ASSERT_TRUE(server.Send(connection, 0x904, 1, 0, nullptr, 0));
    SToolFrame frame;
    std::atomic<bool> received{false};
    // Receive blocks until the whole image is in, and the image moves only while the server is
    // polled, so the two need separate threads.
    std::thread reader([&] {
        // EXPECT and not ASSERT: an ASSERT would leave the lambda before the flag is set, and the
        // polling loop would then wait out its whole time.
        EXPECT_TRUE(client.Receive(frame, testsupport::kAwaitPatienceMs));
        received = true;
    });
    testsupport::AwaitUntil(
        [&] {
            server.Poll(events);
            return received.load();
        },
        std::chrono::milliseconds(2));
    // The join makes the reader's writes to the frame visible here; the frame must not be touched
    // before it.
    reader.join();
    EXPECT_EQ(frame.message, 0x90Fu);
    EXPECT_EQ(frame.image, big);
    // The next Receive blocks this thread, so nothing would poll the server meanwhile. These
    // rounds push the small frame out first.
    for (int i = 0; i < 50; ++i) server.Poll(events);
    ASSERT_TRUE(client.Receive(frame, testsupport::kAwaitPatienceMs));
    EXPECT_EQ(frame.message, 0x904u);
    EXPECT_EQ(frame.wParam, 1);

    // Gone: the file with the server.
    server.Close();
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(ToolSocket, BrokenPeersAreDroppedWithAReason) {
    CToolSocketServer server;
    ASSERT_TRUE(server.Open(m_path));
    std::vector<SToolEvent> events;

    // A frame cut short by the peer's end.
    {
        // The inner scope matters: the client's destructor ends the connection while the server
        // still waits for the missing byte.
        CToolSocketClient client;
        ASSERT_TRUE(client.Connect(m_path));
        std::vector<uint8_t> bytes;
        EncodeToolFrame(0x902, 0, 0, "abcd", 4, bytes);
        // The 28 bytes become 27: the header promises an image of 4 and only 3 arrive.
        bytes.resize(bytes.size() - 1);
        // Written to the descriptor directly, since the client's Send takes a message and not raw
        // bytes. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE
        // that would end the test program.
        ASSERT_EQ(::send(client.GetFd(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // A broken peer gives two events in this order: the drop with its reason, then the close.
    ASSERT_TRUE(PollUntil(server, events, [&] { return events.size() == 2; }));
    EXPECT_EQ(events[0].kind, SToolEvent::kDropped);
    EXPECT_NE(events[0].reason.find("short frame"), std::string::npos);
    EXPECT_EQ(events[1].kind, SToolEvent::kClosed);

    // An oversize frame closes the connection at once.
    events.clear();
    // This client stays open, so the close that follows can only come from the server.
    CToolSocketClient client;
    ASSERT_TRUE(client.Connect(m_path));
    std::vector<uint8_t> bytes;
    EncodeToolFrame(0x902, 0, 0, nullptr, 0, bytes);
    const uint32_t tooLong = platform::ipc::kMaxToolImageSize + 1;
    std::memcpy(bytes.data() + 20, &tooLong, 4);
    ASSERT_EQ(::send(client.GetFd(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(PollUntil(server, events, [&] { return events.size() == 2; }));
    EXPECT_EQ(events[0].kind, SToolEvent::kDropped);
    EXPECT_EQ(events[1].kind, SToolEvent::kClosed);
    EXPECT_TRUE(client.WaitClosed(testsupport::kAwaitPatienceMs));
    EXPECT_EQ(server.GetConnectionCount(), 0u);
}

// A frame's length is judged by its header against its message's limit,
// before its image is read; a frame within it passes whole.
TEST_F(ToolSocket, FramesOverTheirMessagesLimitCloseTheConnectionAtTheHeader) {
    CToolSocketServer server;
    ASSERT_TRUE(server.Open(m_path));
    // Message 1 may carry up to 1000 bytes. The 0 for the others means no image at all, not "no
    // limit": message 2 passes with length 0 and fails with 1.
    server.SetImageLimit([](uint32_t message) -> uint32_t { return message == 1 ? 1000 : 0; });
    struct SCase {
        uint32_t message;
        uint32_t length;
        bool passes;
    };
    // Both sides of each limit are tried. UINT32_MAX is the largest length the field can hold,
    // where adding the 24 header bytes in 32 bits would wrap round to 23.
    const SCase cases[] = {{1, 1000, true}, {1, 1001, false}, {2, 0, true}, {2, 1, false}, {1, UINT32_MAX, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " " + std::to_string(c.length));
        std::vector<SToolEvent> events;
        CToolSocketClient client;
        ASSERT_TRUE(client.Connect(m_path));
        std::vector<uint8_t> bytes;
        EncodeToolFrame(c.message, 0, 0, nullptr, 0, bytes);
        // The frame is encoded empty and its length overwritten, so a refused case sends a header
        // whose image never comes. A server waiting for that image would never produce the two
        // events.
        std::memcpy(bytes.data() + 20, &c.length, 4);
        // Only the header, and the image when it passes.
        if (c.passes) bytes.resize(bytes.size() + c.length, 7);
        ASSERT_EQ(::send(client.GetFd(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        if (c.passes) {
            ASSERT_TRUE(PollUntil(server, events, [&] { return !events.empty(); }));
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, SToolEvent::kFrame);
            EXPECT_EQ(events[0].frame.image.size(), c.length);
            // A frame within the limit leaves its connection open.
            EXPECT_EQ(server.GetConnectionCount(), 1u);
        } else {
            ASSERT_TRUE(PollUntil(server, events, [&] { return events.size() == 2; }));
            EXPECT_EQ(events[0].kind, SToolEvent::kDropped);
            EXPECT_NE(events[0].reason.find("over its limit"), std::string::npos);
            EXPECT_EQ(events[1].kind, SToolEvent::kClosed);
            EXPECT_TRUE(client.WaitClosed(testsupport::kAwaitPatienceMs));
            EXPECT_EQ(server.GetConnectionCount(), 0u);
        }
        // What is left is the read buffer, not the frame.
        EXPECT_LE(server.GetHeldInput(), 256u * 1024);
        client.Close();
        // All cases share one server, so the next may start only when this connection is gone;
        // otherwise its connection counts would be off.
        ASSERT_TRUE(PollUntil(server, events, [&] { return server.GetConnectionCount() == 0; }));
    }
}

TEST_F(ToolSocket, ConnectionsOverTheLimitAreRefused) {
    CToolSocketServer server;
    ASSERT_TRUE(server.Open(m_path));
    server.SetMaxConnections(2);
    CToolSocketClient clients[3];
    // The third Connect succeeds as well: the kernel completes it from the listen queue before the
    // server accepts. The refusal shows only once the server polls.
    for (CToolSocketClient& client : clients) ASSERT_TRUE(client.Connect(m_path));
    std::vector<SToolEvent> events;
    ASSERT_TRUE(PollUntil(server, events, [&] { return !events.empty(); }));
    EXPECT_EQ(events[0].kind, SToolEvent::kDropped);
    EXPECT_NE(events[0].reason.find("over the limit of 2"), std::string::npos);
    EXPECT_EQ(server.GetConnectionCount(), 2u);
    // Connections are accepted in the order they were made, so the third client is the one over
    // the limit.
    EXPECT_TRUE(clients[2].WaitClosed(testsupport::kAwaitPatienceMs));
    // This wait is meant to run out, so it is kept short.
    EXPECT_FALSE(clients[0].WaitClosed(50));
}

TEST_F(ToolSocket, AStaleSocketIsReplacedButNoOtherFile) {
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, m_path.c_str());
        // Binding creates the socket file and closing the descriptor doesn't remove it, which is
        // just what a crashed server leaves behind.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    CToolSocketServer server;
    // A plain bind to an existing path fails with EADDRINUSE, so success here means the old socket
    // file was replaced.
    EXPECT_TRUE(server.Open(m_path));
    server.Close();
    const std::string plain = (m_dir / "plain").string();
    { std::ofstream(plain) << "data"; }
    EXPECT_FALSE(server.Open(plain));
    // Open must refuse an ordinary file without deleting it.
    EXPECT_TRUE(std::filesystem::exists(plain));
}

TEST(ToolSocketPath, LiesInThePrivateFolderAndNamesGameAndProcess) {
    const std::string path = platform::ipc::MakeToolSocketPath("My Game", 4242);
    ASSERT_FALSE(path.empty());
    // The space is escaped as %20, and the process number follows the name after a dash.
    EXPECT_NE(path.find("My%20Game-4242"), std::string::npos) << path;
    struct stat st;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // The mask 022 is the write bits of group and others; with either set, another user could
    // replace files in the folder.
    EXPECT_EQ(st.st_mode & 022, 0u);
    // A long name is cut to fit a socket address.
    EXPECT_FALSE(platform::ipc::MakeToolSocketPath(std::string(500, 'g'), 1).empty());
}

TEST(ToolSocketPeer, OnlyTheSameUserIsAllowed) {
    EXPECT_TRUE(platform::ipc::IsToolPeerAllowed(1000, 1000));
    EXPECT_FALSE(platform::ipc::IsToolPeerAllowed(1001, 1000));
    // Only equal users pass; even root, user 0, is refused against 1000.
    EXPECT_FALSE(platform::ipc::IsToolPeerAllowed(0, 1000));
}

// Run as root, a child that becomes another user connects to a socket the
// test opened to everybody: the runtime closes it at once.
TEST_F(ToolSocket, AnotherUsersConnectionIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    CToolSocketServer server;
    ASSERT_TRUE(server.Open(m_path));
    // Reaching the socket takes search permission on the folder and write permission on the socket
    // file. Both are opened, so that the refusal comes from the check of the peer's user and not
    // from the file system.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_path.c_str(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Each step exits with its own code, so the status tells which one failed. The child
        // leaves by _exit everywhere, so it never runs the fixture's TearDown on the parent's
        // folder.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and one byte is held back, so the path always ends with a
        // zero.
        std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        char byte = 0;
        // The runtime's close ends the read.
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        ::_exit(got == 0 ? 0 : 4);
    }
    std::vector<SToolEvent> events;
    ASSERT_TRUE(PollUntil(server, events, [&] { return !events.empty(); }));
    EXPECT_EQ(events[0].kind, SToolEvent::kDropped);
    EXPECT_NE(events[0].reason.find("another user"), std::string::npos);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code below means something only if the child ended by itself and not by a signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(server.GetConnectionCount(), 0u);
}

}  // namespace
