/*
 * Checks named shared memory: one holder per name, readers that attach by name, and the name's end
 * with its creator. The tests play writer and reader with several objects in one process, each a
 * separate CFileMapping on the same name.
 */
#include "foundation/win32only/filemapping.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "support/temp_dir.h"

namespace {

class Win32OnlyFileMapping : public ::testing::Test {
protected:
    testsupport::CTempDir m_runtime;
    // Must stay below m_runtime, whose path it reads while the members are built in order of
    // declaration.
    testsupport::CScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.NativePath().c_str()};
    const std::string m_name = "RazodUREdevev-test-" + std::to_string(::getpid());
};

TEST_F(Win32OnlyFileMapping, ASecondCreationOfAHeldNameFailsAndKeepsNothing) {
    win32only::CFileMapping first;
    ASSERT_TRUE(first.Create(m_name, 6));
    EXPECT_EQ(first.GetSize(), 6u);
    EXPECT_EQ(first.GetName(), m_name);
    // Five letters and the terminator fill the 6 bytes exactly.
    std::memcpy(first.GetAddress(), "hello", 6);

    win32only::CFileMapping second;
    ASSERT_TRUE(second.Create(m_name + "-other", 4));
    // The object already holds another mapping, so the failure must leave it empty and not on its
    // old one.
    EXPECT_FALSE(second.Create(m_name, 6));
    EXPECT_EQ(second.GetAddress(), nullptr);
    EXPECT_EQ(second.GetSize(), 0u);
    EXPECT_EQ(second.GetName(), "");
    // The failed Create closed the earlier mapping, which took its name along.
    win32only::CFileMapping reader;
    EXPECT_FALSE(reader.Open(m_name + "-other"));
}

TEST_F(Win32OnlyFileMapping, OpenRecordsTheMappedSizeAndCloseByTheCreatorRemovesTheName) {
    win32only::CFileMapping reader;
    {
        win32only::CFileMapping writer;
        ASSERT_TRUE(writer.Create(m_name, 4));
        std::memcpy(writer.GetAddress(), "abcd", 4);  // no terminator within the mapping

        ASSERT_TRUE(reader.Open(m_name));
        EXPECT_EQ(reader.GetSize(), 4u);
        EXPECT_EQ(std::string(static_cast<const char*>(reader.GetAddress()), reader.GetSize()), "abcd");

        // Unmap gives up the view but not the name, so a third object still cannot create it.
        writer.Unmap();
        EXPECT_EQ(writer.GetAddress(), nullptr);
        EXPECT_EQ(writer.GetName(), m_name);
        win32only::CFileMapping third;
        EXPECT_FALSE(third.Create(m_name, 4));
    }
    // The reader's view outlives the name.
    EXPECT_EQ(std::memcmp(reader.GetAddress(), "abcd", 4), 0);
    win32only::CFileMapping late;
    EXPECT_FALSE(late.Open(m_name));
    // The name can be used again although the reader still has the old memory mapped.
    EXPECT_TRUE(late.Create(m_name, 1));
}

}  // namespace
