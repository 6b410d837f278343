// A save interrupted by the death of the process must leave the old file or
// the new one, never a mixture or a truncated file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/fs/file_ops.h"
#include "support/temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two full images that differ in every byte, large enough that a write takes
// a while, so the kill lands in the middle of one.
std::string Image(char fill) { return std::string(8 << 20, fill); }

TEST(AtomicSave, KilledWriterLeavesTheOldOrTheNewFileWhole) {
    testsupport::CTempDir dir;
    const std::string internal = dir.Internal("save.dat");
    const std::string native = dir.Native("save.dat");
    const std::string oldImage = Image('o');
    const std::string newImage = Image('n');
    ASSERT_TRUE(platform::fs::WriteFileAtomic(internal, oldImage.data(), oldImage.size()));

    // Kill writers after different delays so that some die early, some in
    // the middle and some after the rename.
    for (int delayUs : {0, 200, 1000, 3000, 10000, 30000}) {
        SCOPED_TRACE(delayUs);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                platform::fs::WriteFileAtomic(internal, newImage.data(), newImage.size());
                platform::fs::WriteFileAtomic(internal, oldImage.data(), oldImage.size());
            }
        }
        usleep(static_cast<useconds_t>(delayUs));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        const std::string now = ReadAll(native);
        EXPECT_TRUE(now == oldImage || now == newImage) << "size " << now.size();
    }
}

}  // namespace
