/*
 * Exercises a storage layer that sends names beginning with <memory> to entries held in memory and
 * other names to files in the save folder, plain or compressed. The fixture points the
 * process-wide save folder at a temporary one, and the tests then compare what the storage reports
 * with what is really on disk. Read, Write, Delete, Exists, Copy and Backup are covered, including
 * absent sources and an unset save folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "support/temp_dir.h"
#include "vm/compressed_store.h"
#include "vm/memory_storage.h"

namespace {

using namespace vant3vm;

// A memory store over the save folder of a fresh temporary folder.
struct SStorageFixture {
    // Members are built in this order and destroyed in reverse: the old folder is noted before the
    // constructor body changes it, and saveStore exists before storage refers to it.
    testsupport::CTempDir dir;
    std::string oldSaveFolder = mainsystem::GetSaveFolder();
    CCompressedStore saveStore{CreateSaveData()};
    CMemoryStorage storage{saveStore};

    SStorageFixture() {
        dir.MakeFolder("Save");
        mainsystem::SetSaveFolder(dir.Internal("Save") + "\\");
        EXPECT_TRUE(saveStore.Init());
    }
    // Runs before the members are destroyed, so the setting no longer names the temporary folder
    // when dir goes away.
    ~SStorageFixture() { mainsystem::SetSaveFolder(oldSaveFolder); }
};

// The zero byte in the middle would cut the data to four bytes if it were handled as a C string.
const std::vector<uint8_t> kBytes = {'d', 'a', 't', 'a', 0, 1, 2};

// The match is case-sensitive and anchored at the start, and the bare prefix already counts as a
// memory name.
TEST(MemoryStorage, MemoryNamesBeginWithTheWholePrefix) {
    struct SCase {
        const char* name;
        bool memory;
    };
    const SCase cases[] = {
        {"<memory>", true}, {"<memory>save", true}, {"<memory", false},
        {"", false},        {"x<memory>", false},   {"<MEMORY>save", false},
    };
    for (const SCase& c : cases) EXPECT_EQ(CMemoryStorage::IsMemoryName(c.name), c.memory) << c.name;
}

TEST(MemoryStorage, MemoryEntriesNeverTouchTheDisk) {
    SStorageFixture f;
    // Starts non-empty to show that a failed read clears the buffer.
    std::vector<uint8_t> back = {9};
    EXPECT_FALSE(f.storage.Read("<memory>a", back, false));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(f.storage.Exists("<memory>a"));

    // An empty entry still exists and reads successfully with no bytes, unlike an absent one.
    ASSERT_TRUE(f.storage.Write("<memory>a", {}, true));
    EXPECT_TRUE(f.storage.Exists("<memory>a"));
    ASSERT_TRUE(f.storage.Read("<memory>a", back, true));
    EXPECT_TRUE(back.empty());

    ASSERT_TRUE(f.storage.Write("<memory>a", kBytes, true));
    // Written with the compression flag and read without it: the flag makes no difference to
    // memory entries.
    ASSERT_TRUE(f.storage.Read("<memory>a", back, false));
    EXPECT_EQ(back, kBytes);
    EXPECT_TRUE(f.dir.Names("Save").empty());

    EXPECT_TRUE(f.storage.Delete("<memory>a"));
    EXPECT_FALSE(f.storage.Exists("<memory>a"));
    // Deleting an absent entry counts as success, so callers need not check first.
    EXPECT_TRUE(f.storage.Delete("<memory>a"));
}

TEST(MemoryStorage, SaveFilesArePlainOrCompressed) {
    SStorageFixture f;
    ASSERT_TRUE(f.storage.Write("plain.dat", kBytes, false));
    EXPECT_EQ(f.dir.ReadFile("Save/plain.dat"), std::string(kBytes.begin(), kBytes.end()));
    ASSERT_TRUE(f.storage.Write("packed.dat", kBytes, true));
    // Compressed files begin with the two letters GD, which tells them from plain ones on disk.
    EXPECT_EQ(f.dir.ReadFile("Save/packed.dat").substr(0, 2), "GD");

    std::vector<uint8_t> back;
    ASSERT_TRUE(f.storage.Read("plain.dat", back, false));
    EXPECT_EQ(back, kBytes);
    ASSERT_TRUE(f.storage.Read("packed.dat", back, true));
    EXPECT_EQ(back, kBytes);
    // A plain file is no compressed image; an empty compressed one reads as
    // a failure.
    EXPECT_FALSE(f.storage.Read("plain.dat", back, true));
    ASSERT_TRUE(f.storage.Write("nothing.dat", {}, true));
    EXPECT_FALSE(f.storage.Read("nothing.dat", back, true));

    EXPECT_TRUE(f.storage.Exists("plain.dat"));
    f.dir.MakeFolder("Save/folder");
    // A folder of that name is not a save file.
    EXPECT_FALSE(f.storage.Exists("folder"));
    EXPECT_TRUE(f.storage.Delete("plain.dat"));
    EXPECT_FALSE(f.dir.Exists("Save/plain.dat"));
    EXPECT_TRUE(f.storage.Delete("plain.dat"));
}

// Copy takes the destination first and the source second.
TEST(MemoryStorage, CopiesKeepMemoryPlainAndFilesInTheirForm) {
    SStorageFixture f;
    ASSERT_TRUE(f.storage.Write("<memory>first", kBytes, false));
    // Memory to file compresses; file to memory inflates again.
    ASSERT_TRUE(f.storage.Copy("dump.asd", "<memory>first"));
    EXPECT_EQ(f.dir.ReadFile("Save/dump.asd").substr(0, 2), "GD");
    ASSERT_TRUE(f.storage.Copy("<memory>second", "dump.asd"));
    std::vector<uint8_t> back;
    ASSERT_TRUE(f.storage.Read("<memory>second", back, false));
    EXPECT_EQ(back, kBytes);

    // File to file and memory to memory copy the bytes as they are.
    ASSERT_TRUE(f.storage.Copy("copy.asd", "dump.asd"));
    EXPECT_EQ(f.dir.ReadFile("Save/copy.asd"), f.dir.ReadFile("Save/dump.asd"));
    ASSERT_TRUE(f.storage.Copy("<memory>third", "<memory>second"));
    ASSERT_TRUE(f.storage.Read("<memory>third", back, false));
    EXPECT_EQ(back, kBytes);

    // A copy from an absent source fails and must not leave an empty destination behind, in memory
    // or on disk.
    EXPECT_FALSE(f.storage.Copy("x.asd", "<memory>missing"));
    EXPECT_FALSE(f.storage.Copy("<memory>x", "missing.asd"));
    EXPECT_FALSE(f.storage.Exists("<memory>x"));
    EXPECT_FALSE(f.dir.Exists("Save/x.asd"));
}

TEST(MemoryStorage, BackupCopiesExistingFilesOnly) {
    SStorageFixture f;
    // Nothing to back up is a success, and the Backup folder is not created for it.
    EXPECT_TRUE(f.storage.Backup("old", "missing.dat"));
    EXPECT_FALSE(f.dir.Exists("Save/Backup"));

    ASSERT_TRUE(f.storage.Write("game.dat", kBytes, true));
    // The backslash separates folders, so the copy lands two levels below Backup.
    ASSERT_TRUE(f.storage.Backup("day1\\noon", "game.dat"));
    EXPECT_EQ(f.dir.ReadFile("Save/Backup/day1/noon/game.dat"), f.dir.ReadFile("Save/game.dat"));

    // Two saves differing only in case keep a copy each.
    f.dir.WriteFile("Save/Game.dat", "other save");
    ASSERT_TRUE(f.storage.Backup("day1\\noon", "Game.dat"));
    // Backs up game.dat a second time, over its earlier copy. Names must match exactly, or the
    // copy could pick up or overwrite Game.dat.
    ASSERT_TRUE(f.storage.Backup("day1\\noon", "game.dat"));
    EXPECT_EQ(f.dir.ReadFile("Save/Backup/day1/noon/Game.dat"), "other save");
    EXPECT_EQ(f.dir.ReadFile("Save/Backup/day1/noon/game.dat"), f.dir.ReadFile("Save/game.dat"));
}

TEST(MemoryStorage, WithoutASaveFolderOnlyMemoryWorks) {
    SStorageFixture f;
    mainsystem::SetSaveFolder("");
    EXPECT_FALSE(f.storage.Write("file.dat", kBytes, false));
    EXPECT_FALSE(f.storage.Write("file.dat", kBytes, true));
    EXPECT_TRUE(f.storage.Write("<memory>m", kBytes, false));
    // The source exists, so the failure comes from the destination having no folder to go to.
    EXPECT_FALSE(f.storage.Copy("file.dat", "<memory>m"));
    EXPECT_TRUE(f.dir.Names("Save").empty());
}

}  // namespace
