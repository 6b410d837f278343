// A process killed outright while it saves must leave the file it was
// writing as it was before or as it was to be, never a mixture or a stump.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "shell/libraries/persistent/common_system_data_library.h"
#include "shell/libraries/persistent/persist_library_support.h"

namespace {

using namespace persisttest;
using commonsystemdata::CCommonSystemData;

// Generation n's text: about a megabyte that compresses badly, so that a
// save takes long enough to be caught in the middle. No 0 bytes.
std::string KillTestText(int32_t generation) {
    std::string text(1 << 20, '\0');
    uint32_t x = 0x9E3779B9u ^ static_cast<uint32_t>(generation);
    for (char& c : text) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(1 + x % 255);
    }
    return text;
}

TEST(PersistentSaves, AProcessKilledWhileSavingLeavesAWholeFile) {
    CSaveFolderScope scope;
    {
        CCommonSystemData first(CreateSaveData());
        ASSERT_TRUE(first.SetInt("generation", 0));
        ASSERT_TRUE(first.SetString("text", KillTestText(0)));
        ASSERT_TRUE(first.Save());
    }
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(ready[0]);
            CCommonSystemData store(CreateSaveData());
            for (int32_t generation = 1;; ++generation) {
                // Tells the parent that the saves are under way; the next
                // one starts right after.
                const char tick = 1;
                if (::write(ready[1], &tick, 1) != 1) ::_exit(2);
                (void)store.SetInt("generation", generation);
                (void)store.SetString("text", KillTestText(generation));
                if (!store.Save()) ::_exit(3);
            }
        }
        ::close(ready[1]);
        // Killed during its (round + 1)th save.
        char tick = 0;
        for (int i = 0; i <= round + 1; ++i) ASSERT_EQ(::read(ready[0], &tick, 1), 1);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        CCommonSystemData after(CreateSaveData());
        ASSERT_TRUE(after.Load());
        int32_t generation = -1;
        std::string text;
        ASSERT_TRUE(after.GetInt("generation", generation));
        ASSERT_TRUE(after.GetString("text", text));
        EXPECT_TRUE(text == KillTestText(generation)) << "generation " << generation;
        EXPECT_FALSE(scope.dir.Exists("SaveData/CommonSystemData.sav.broken"));
    }
}

}  // namespace
