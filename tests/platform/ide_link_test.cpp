/*
 * Sends texts and commands to a listener at a socket path and checks that each arrives whole, in
 * order and of the right kind. Sender and listener share one thread, so messages are sent first
 * and must wait until Receive takes them. A Receive with a zero timeout then shows whether
 * anything is left over. Every test works in its own temporary folder, which the fixture removes
 * afterwards.
 */
#include "platform/ipc/ide_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/await.h"

namespace {

using platform::ipc::CIdeLinkListener;
using platform::ipc::SendIdeText;

class IdeLink : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("tovar-ide-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        // With an error code, remove_all reports failure without throwing, so a failed cleanup
        // does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string PathOf(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

// Message boundaries are kept: every text arrives whole and alone, in order,
// including the empty text and bytes that are not UTF-8.
TEST_F(IdeLink, EveryTextArrivesAsItsOwnMessage) {
    CIdeLinkListener listener;
    const std::string path = PathOf("ide.sock");
    ASSERT_TRUE(listener.Listen(path));
    // The explicit length 3 keeps the 0 byte and the b after it; a plain literal would end at the
    // a.
    const std::vector<std::string> texts = {"hello", "", "two\nlines\n", std::string("a\0b", 3), "\xB4\xED\xCE\xF3",
                                            std::string(100000, 'x')};
    for (const std::string& t : texts) EXPECT_TRUE(SendIdeText(path, t)) << t.size();
    for (const std::string& t : texts) {
        // A value none of the texts has, so the empty text passes only if Receive really
        // overwrites the string.
        std::string got = "unset";
        ASSERT_TRUE(listener.Receive(got, testsupport::kAwaitPatienceMs)) << t.size();
        EXPECT_EQ(got, t);
    }
    std::string extra;
    EXPECT_FALSE(listener.Receive(extra, 0));
}

// Failure must show only in the return value: SendIdeText gives false and writes nothing to
// stderr.
TEST_F(IdeLink, UnreachablePathsFailQuietly) {
    const std::string plainFile = PathOf("plain");
    std::ofstream(plainFile) << "not a socket";
    std::string closedSocket = PathOf("closed.sock");
    {
        // The scope destroys the listener, leaving a path that was once listened on but no longer
        // has a receiver.
        CIdeLinkListener gone;
        ASSERT_TRUE(gone.Listen(closedSocket));
    }
    const std::string paths[] = {"", PathOf("missing.sock"), plainFile, closedSocket, m_dir.string(),
                                 "/" + std::string(200, 'p')};
    for (const std::string& p : paths) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(SendIdeText(p, "text")) << p;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << p;
    }
}

// A receiver that never takes its messages costs each sender at most a short
// wait; the runtime goes on.
TEST_F(IdeLink, StalledReceiverDoesNotHoldTheSender) {
    CIdeLinkListener listener;
    const std::string path = PathOf("stalled.sock");
    ASSERT_TRUE(listener.Listen(path, 0));
    EXPECT_TRUE(SendIdeText(path, "first"));
    // Starts at 1 for "first". The two further sends may succeed or fail, but the result must be
    // truthful: if one is accepted, delivered is 2 and exactly 2 messages must come out.
    int delivered = 1;
    for (int i = 0; i < 2; ++i) delivered += SendIdeText(path, "more") ? 1 : 0;
    std::string got;
    ASSERT_TRUE(listener.Receive(got, testsupport::kAwaitPatienceMs));
    EXPECT_EQ(got, "first");
    int received = 1;
    while (listener.Receive(got, 0)) ++received;
    EXPECT_EQ(received, delivered);
}

TEST_F(IdeLink, ListenerRefusesATakenPathAndCleansUp) {
    const std::string path = PathOf("ide.sock");
    {
        CIdeLinkListener first;
        ASSERT_TRUE(first.Listen(path));
        CIdeLinkListener second;
        EXPECT_FALSE(second.Listen(path));
        // The refused second listener must leave the first one's socket in place and working.
        EXPECT_TRUE(SendIdeText(path, "still first"));
        std::string got;
        ASSERT_TRUE(first.Receive(got, testsupport::kAwaitPatienceMs));
        EXPECT_EQ(got, "still first");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // A listener that never called Listen answers false.
    CIdeLinkListener idle;
    std::string got;
    EXPECT_FALSE(idle.Receive(got, 0));
}

}  // namespace

namespace {

// The command form stays apart from texts: a text that merely looks like
// one (no 0 byte first) is a text, and the command's text ends at its
// first 0 byte.
TEST_F(IdeLink, CommandsArriveApartFromTexts) {
    platform::ipc::CIdeLinkListener listener;
    const std::string path = PathOf("ide.sock");
    ASSERT_TRUE(listener.Listen(path));
    // The length 17 covers 12 characters of path, the 0 byte and "tail", so the sender really gets
    // bytes past the 0; only the first 12 may arrive.
    ASSERT_TRUE(platform::ipc::SendIdeCommand(path, 0x401, 17, std::string("src\\main.jaf\0tail", 17)));
    ASSERT_TRUE(platform::ipc::SendIdeText(path, "CMD plain text"));
    platform::ipc::SIdeMessage message;
    ASSERT_TRUE(listener.Receive(message, testsupport::kAwaitPatienceMs));
    EXPECT_TRUE(message.isCommand);
    EXPECT_EQ(message.message, 0x401u);
    EXPECT_EQ(message.wParam, 17);
    EXPECT_EQ(message.text, "src\\main.jaf");
    // The same message object is reused, so Receive has to reset isCommand, still true from the
    // command.
    ASSERT_TRUE(listener.Receive(message, testsupport::kAwaitPatienceMs));
    EXPECT_FALSE(message.isCommand);
    EXPECT_EQ(message.text, "CMD plain text");
}

}  // namespace
