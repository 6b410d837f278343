/*
 * Checks named shared memory between a creator and its openers, within one process and across
 * fork. The creator's handle keeps the name alive: closing it removes the name, while a creator
 * that dies leaves a name that the next creation may take over. A failed creation tells through
 * its last argument whether a living holder was the cause. Forked children leave through _exit, so
 * they do not run the test program's own cleanup.
 */
#include "platform/services/shared_memory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace ps = platform::services;

// Names of this process only, so parallel test runs never meet.
std::string UniqueName(const char* what) {
    return std::string("tovar-test-") + what + "-" + std::to_string(::getpid());
}

// The folder is declared before the variable that points to it, since members are built in that
// order and the path must exist first.
class ServicesSharedMemory : public ::testing::Test {
protected:
    testsupport::CTempDir m_runtime;
    testsupport::CScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.NativePath().c_str()};
};

TEST_F(ServicesSharedMemory, CreateOpenAndTheCreatorsCloseRemovesTheName) {
    const std::string name = UniqueName("basic");
    // Starts as true so that the false below must have been written by the call.
    bool taken = true;
    ps::SharedMemoryHandle created = ps::CreateSharedMemory(name, 100, taken);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(taken);
    EXPECT_EQ(ps::SharedMemorySize(created), 100u);
    // Six bytes take in the closing zero, which the string comparison through the second handle
    // relies on.
    std::memcpy(ps::SharedMemoryAddress(created), "hello", 6);

    // A second creation of a living name fails and says why.
    EXPECT_EQ(ps::CreateSharedMemory(name, 100, taken), nullptr);
    EXPECT_TRUE(taken);

    // The opener sees the bytes and the size the creator chose.
    ps::SharedMemoryHandle opened = ps::OpenSharedMemory(name);
    ASSERT_NE(opened, nullptr);
    // The size is the 100 bytes asked for, not rounded up to whole pages.
    EXPECT_EQ(ps::SharedMemorySize(opened), 100u);
    EXPECT_STREQ(static_cast<const char*>(ps::SharedMemoryAddress(opened)), "hello");
    // Unmapping gives up the address only; the handle still has to be closed.
    ps::UnmapSharedMemory(opened);
    EXPECT_EQ(ps::SharedMemoryAddress(opened), nullptr);
    ps::CloseSharedMemory(opened);

    ps::CloseSharedMemory(created);
    EXPECT_EQ(ps::OpenSharedMemory(name), nullptr);
    ps::SharedMemoryHandle again = ps::CreateSharedMemory(name, 8, taken);
    EXPECT_NE(again, nullptr);
    ps::CloseSharedMemory(again);
}

TEST_F(ServicesSharedMemory, EmptySizesAndMissingNamesFail) {
    bool taken = false;
    EXPECT_EQ(ps::CreateSharedMemory(UniqueName("empty"), 0, taken), nullptr);
    EXPECT_EQ(ps::CreateSharedMemory("", 16, taken), nullptr);
    EXPECT_EQ(ps::OpenSharedMemory(UniqueName("missing")), nullptr);
    // A null handle is accepted: it has size 0, and closing it does nothing.
    EXPECT_EQ(ps::SharedMemorySize(nullptr), 0u);
    ps::CloseSharedMemory(nullptr);
}

TEST_F(ServicesSharedMemory, ANameLeftByACrashedCreatorIsRecovered) {
    // Built before the fork, as the name holds the process id and the child would otherwise make a
    // different one.
    const std::string name = UniqueName("stale");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool taken = false;
        // Ends without closing, as a crash would.
        ::_exit(ps::CreateSharedMemory(name, 64, taken) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The name is still there...
    ps::SharedMemoryHandle left = ps::OpenSharedMemory(name);
    ASSERT_NE(left, nullptr);
    ps::CloseSharedMemory(left);
    // ...but nobody holds it, so creation takes it over.
    bool taken = true;
    // The new size of 32 replaces the 64 left behind, and taken is false because the old holder
    // has ended.
    ps::SharedMemoryHandle created = ps::CreateSharedMemory(name, 32, taken);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(taken);
    EXPECT_EQ(ps::SharedMemorySize(created), 32u);
    ps::CloseSharedMemory(created);
}

TEST_F(ServicesSharedMemory, ANameHeldByAnotherLivingProcessIsNotTaken) {
    const std::string name = UniqueName("held");
    // Two pipes set the order: the child reports on ready once it holds the name, then keeps it
    // until a byte arrives on done.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool taken = false;
        ps::SharedMemoryHandle held = ps::CreateSharedMemory(name, 64, taken);
        // A failed creation is sent as 0, so the parent fails its check instead of waiting for a
        // byte that never comes.
        const char ok = held ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(done[0], &c, 1);
        ps::CloseSharedMemory(held);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);

    bool taken = false;
    EXPECT_EQ(ps::CreateSharedMemory(name, 64, taken), nullptr);
    EXPECT_TRUE(taken);

    (void)!::write(done[1], "x", 1);
    // Waiting for the child's end makes sure its close has run before the name is looked up again.
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    // The child's close removed the name.
    EXPECT_EQ(ps::OpenSharedMemory(name), nullptr);
}

}  // namespace
