#include "foundation/win32only/dualboot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

// What CDualBoot::Create answers in a fresh child process: 1 true, 0 false.
int CreateInChild(const std::string& name) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        win32only::CDualBoot guard;
        ::_exit(guard.Create(name) ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(Win32OnlyDualBoot, OnlyTheFirstHolderOfANameIsTheFirstInstance) {
    testsupport::CTempDir runtime;
    testsupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.NativePath().c_str());
    const std::string name = "TovarRun\\Game One";
    {
        win32only::CDualBoot first;
        ASSERT_TRUE(first.Create(name));
        EXPECT_EQ(CreateInChild(name), 0);
        EXPECT_EQ(CreateInChild("Another Game"), 1);

        // In the same process the name is taken too; the loser keeps its
        // handle without hurting the holder.
        win32only::CDualBoot second;
        EXPECT_FALSE(second.Create(name));
        EXPECT_FALSE(second.Create(name));
        EXPECT_EQ(CreateInChild(name), 0);
    }
    // The holder is gone: the next process is first again.
    EXPECT_EQ(CreateInChild(name), 1);
}

TEST(Win32OnlyDualBoot, ACrashedHolderLeavesNoLock) {
    testsupport::CTempDir runtime;
    testsupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.NativePath().c_str());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* leaked = new win32only::CDualBoot;
        ::_exit(leaked->Create("Crashing") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    win32only::CDualBoot guard;
    EXPECT_TRUE(guard.Create("Crashing"));
}

}  // namespace
