#include "foundation/savedata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/filesystem.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A save folder inside a temporary folder, set for one test; the current
// folder is the temporary folder, so a relative path would show up there.
class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldCurrent = filesystem::GetCurrentFolder();
        ASSERT_TRUE(filesystem::SetCurrentFolder(m_dir.InternalPath()));
        m_dir.MakeFolder("user/Save");
        m_oldSave = mainsystem::GetSaveFolder();
        mainsystem::SetSaveFolder(m_dir.Internal("user\\Save\\"));
    }
    void TearDown() override {
        mainsystem::SetSaveFolder(m_oldSave);
        filesystem::SetCurrentFolder(m_oldCurrent);
    }

    testsupport::CTempDir m_dir;
    std::string m_oldSave;
    std::string m_oldCurrent;
};

// Deleting succeeds: with no save folder there is no file to delete.
TEST_F(SaveDataTest, EverythingButDeleteFailsWithoutSaveFolder) {
    mainsystem::SetSaveFolder("");
    m_dir.WriteFile("a.sav", "in the current folder");
    auto store = CreateSaveData();
    ASSERT_TRUE(store.IsValid());
    Bytes bytes;
    EXPECT_FALSE(WriteSaveFile("new.sav", ToBytes("x")));
    EXPECT_FALSE(store->Write("new.sav", ToBytes("x")));
    EXPECT_FALSE(ReadSaveFile("a.sav", bytes));
    EXPECT_FALSE(store->Read("a.sav", bytes));
    EXPECT_FALSE(SaveFileExists("a.sav"));
    EXPECT_FALSE(store->Exists("a.sav"));
    EXPECT_TRUE(DeleteSaveFile("a.sav"));
    EXPECT_TRUE(store->Delete("a.sav"));
    EXPECT_FALSE(CreateBackupFolder("b"));
    EXPECT_FALSE(WriteBackupFile("x.sav", ToBytes("x")));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(m_dir.Names(), (Strings{"a.sav", "user"}));
}

TEST_F(SaveDataTest, WritesReadsAndDeletesInTheSaveFolder) {
    auto store = CreateSaveData();
    ASSERT_TRUE(store->Write("Game.sav", ToBytes("first")));
    ASSERT_TRUE(WriteSaveFile("Game.sav", ToBytes("second")));
    EXPECT_EQ(m_dir.ReadFile("user/Save/Game.sav"), "second");
    Bytes bytes;
    ASSERT_TRUE(store->Read("game.SAV", bytes));
    EXPECT_EQ(bytes, ToBytes("second"));
    EXPECT_TRUE(store->Exists("Game.sav"));
    EXPECT_TRUE(SaveFileExists("GAME.SAV"));

    ASSERT_TRUE(store->Write("empty.sav", {}));
    ASSERT_TRUE(ReadSaveFile("empty.sav", bytes));
    EXPECT_TRUE(bytes.empty());

    EXPECT_TRUE(DeleteSaveFile("GAME.sav"));
    EXPECT_FALSE(SaveFileExists("Game.sav"));
    EXPECT_FALSE(ReadSaveFile("Game.sav", bytes));
    EXPECT_TRUE(store->Delete("Game.sav"));  // absent: nothing to do
    EXPECT_EQ(m_dir.Names("user/Save"), (Strings{"empty.sav"}));
}

TEST_F(SaveDataTest, FolderWithTheFileNameIsNoSaveFile) {
    m_dir.MakeFolder("user/Save/slot.sav");
    EXPECT_FALSE(SaveFileExists("slot.sav"));
    EXPECT_FALSE(WriteSaveFile("slot.sav", ToBytes("x")));
    EXPECT_TRUE(DeleteSaveFile("slot.sav"));  // no such file; the folder stays
    EXPECT_EQ(m_dir.Names("user/Save"), (Strings{"slot.sav"}));
    EXPECT_TRUE(m_dir.Names("user/Save/slot.sav").empty());
}

TEST_F(SaveDataTest, FailedWriteKeepsTheOldSave) {
    m_dir.WriteFile("user/Save/a.sav", "old save");
    {
        testsupport::CFileSizeLimit limit(16);
        EXPECT_FALSE(WriteSaveFile("a.sav", Bytes(4096, 'n')));
        EXPECT_FALSE(CreateSaveData()->Write("a.sav", Bytes(4096, 'n')));
    }
    EXPECT_EQ(m_dir.ReadFile("user/Save/a.sav"), "old save");
    EXPECT_EQ(m_dir.Names("user/Save"), (Strings{"a.sav"}));
}

// The stores' notices name the file only: the log line says where it is and
// the system's reason, once a failed write.
TEST_F(SaveDataTest, AFailedWriteLogsThePathAndTheSystemsReason) {
    testsupport::CFakeMainSystem system;
    testsupport::CFakeOutputLog log;
    system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
    mainsystem::SetMainSystem(&system);
    ResetOutputLog();
    m_dir.MakeFolder("user/Save/folder.sav");
    m_dir.WriteFile("user/Save/file", "a file where a folder would be");
    const struct {
        const char* name;
        std::string reason;
        unsigned long long limit;
    } cases[] = {
        {"folder.sav", "Is a directory", 0},
        {"file\\a.sav", "Not a directory", 0},
        {"big.sav", "File too large", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.texts.clear();
        {
            std::unique_ptr<testsupport::CFileSizeLimit> limit;
            if (c.limit != 0) limit = std::make_unique<testsupport::CFileSizeLimit>(c.limit);
            EXPECT_FALSE(WriteSaveFile(c.name, Bytes(4096, 'n')));
        }
        std::string path = m_dir.NativePath() + "/user/Save/" + c.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(log.texts, Strings{path + ": cannot be written: " + c.reason + "\n"});
    }
    ResetOutputLog();
    mainsystem::SetMainSystem(nullptr);
}

// What stands in a save's place and cannot be read said nothing: the game
// went on as if there were no save. It is now told in a line naming it, once
// however often it is asked about; a link leading out of the save folder is
// not followed, and a save written there replaces the link, never what it
// leads to.
TEST_F(SaveDataTest, WhatStandsInASavesPlaceAndCannotBeReadIsToldOnce) {
    testsupport::CLogCapture log;
    m_dir.WriteFile("outside.sav", "outside");
    m_dir.WriteFile("user/Save/inside.sav", "inside");
    const auto link = [&](const std::string& to, const char* name) {
        ASSERT_EQ(::symlink(to.c_str(), m_dir.Native(std::string("user/Save/") + name).c_str()), 0);
    };
    m_dir.MakeFolder("user/Save/folder.sav");
    link(m_dir.Native("gone.sav"), "nowhere.sav");
    link(m_dir.Native("outside.sav"), "out.sav");
    link(m_dir.Native("user/Save/inside.sav"), "in.sav");
    ASSERT_EQ(::mkfifo(m_dir.Native("user/Save/pipe.sav").c_str(), 0600), 0);
    const struct {
        const char* name;
        bool exists;
        const char* read;  // null when the read fails
        const char* why;   // empty when nothing is told
    } cases[] = {
        {"folder.sav", false, nullptr, "a folder"},
        {"nowhere.sav", false, nullptr, "a link that leads nowhere"},
        {"out.sav", true, nullptr, "a link that leads out of the save folder"},
        {"pipe.sav", true, nullptr, "not a plain file"},
        {"in.sav", true, "inside", ""},
        {"missing.sav", false, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.log.texts.clear();
        const std::string told = m_dir.NativePath() + "/user/Save/" + c.name + ": cannot be read: " + c.why + "\n";
        // A loader asks whether the file exists first, and reads only then.
        for (int ask = 0; ask < 3; ++ask) EXPECT_EQ(SaveFileExists(c.name), c.exists);
        EXPECT_EQ(log.All(), *c.why && !c.exists ? told : "");
        for (int ask = 0; ask < 3; ++ask) {
            Bytes bytes{'x'};
            EXPECT_EQ(ReadSaveFile(c.name, bytes), c.read != nullptr);
            EXPECT_EQ(bytes, ToBytes(c.read ? c.read : ""));
        }
        EXPECT_EQ(log.All(), *c.why ? told : "");
    }
    ASSERT_TRUE(WriteSaveFile("out.sav", ToBytes("saved")));
    EXPECT_EQ(m_dir.ReadFile("user/Save/out.sav"), "saved");
    EXPECT_EQ(m_dir.ReadFile("outside.sav"), "outside");
}

// A file kept aside after a failed load is never replaced by the next one
// of its name: the first is most likely the player's own save. Each goes to
// the next free number (a folder in the way counts as taken), and past the
// last number only that one is replaced, so the count stays bounded. They
// are named after the file as stored, whatever spelling reached it.
TEST_F(SaveDataTest, FilesKeptAsideNeverReplaceTheFirstAndStayBounded) {
    testsupport::CFakeMainSystem system;
    testsupport::CFakeOutputLog log;
    system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
    mainsystem::SetMainSystem(&system);
    ResetOutputLog();
    m_dir.MakeFolder("user/Save/a.sav.broken.3");
    const int moves = filesystem::kMaxFilesAside + 2;
    for (int i = 1; i <= moves; ++i) {
        m_dir.WriteFile("user/Save/a.sav", "save " + std::to_string(i));
        ASSERT_TRUE(MoveSaveFileAside(i % 2 == 1 ? "A.SAV" : "a.sav"));
        EXPECT_FALSE(m_dir.Exists("user/Save/a.sav"));
    }
    EXPECT_TRUE(MoveSaveFileAside("A.SAV")) << "nothing there, nothing to move";
    const struct {
        const char* file;
        const char* holds;
    } kept[] = {
        {"a.sav.broken", "save 1"},   {"a.sav.broken.2", "save 2"}, {"a.sav.broken.4", "save 3"},
        {"a.sav.broken.5", "save 4"}, {"a.sav.broken.6", "save 5"}, {"a.sav.broken.7", "save 6"},
        {"a.sav.broken.8", "save 10"},
    };
    for (const auto& k : kept) EXPECT_EQ(m_dir.ReadFile(std::string("user/Save/") + k.file), k.holds) << k.file;
    EXPECT_EQ(m_dir.Names("user/Save").size(), size_t(filesystem::kMaxFilesAside));
    ASSERT_EQ(log.texts.size(), size_t(moves));
    EXPECT_NE(log.texts[0].find("a.sav.broken"), std::string::npos) << log.texts[0];
    EXPECT_NE(log.texts[2].find("a.sav.broken.4"), std::string::npos) << log.texts[2];
    ResetOutputLog();
    mainsystem::SetMainSystem(nullptr);
}

TEST_F(SaveDataTest, BackupFilesNeedTheirFolderMadeFirst) {
    EXPECT_FALSE(WriteBackupFile("slot1\\a.sav", ToBytes("backup")));
    ASSERT_TRUE(CreateBackupFolder("slot1"));
    ASSERT_TRUE(CreateBackupFolder("SLOT1"));  // exists already
    ASSERT_TRUE(WriteBackupFile("slot1\\a.sav", ToBytes("backup")));
    EXPECT_EQ(m_dir.ReadFile("user/Save/Backup/slot1/a.sav"), "backup");
    ASSERT_TRUE(WriteBackupFile("Slot1\\A.sav", ToBytes("again")));
    EXPECT_EQ(m_dir.ReadFile("user/Save/Backup/slot1/a.sav"), "again");
    EXPECT_TRUE(CreateBackupFolder("x\\y\\z"));
    EXPECT_TRUE(m_dir.Exists("user/Save/Backup/x/y/z"));
    m_dir.WriteFile("user/Save/Backup/file", "");
    EXPECT_FALSE(CreateBackupFolder("file"));
}

// Where the file system tells cases apart, two saves may differ only in
// case; matched in any case, the second one's backup went over the first
// one's, which then held the wrong save. Each copy lands on its own save's
// earlier copy, whatever spelling that copy has, and beside another save's.
TEST(SaveDataBackups, EachSaveIsCopiedOverItsOwnEarlierCopyOnly) {
    using Files = std::vector<std::pair<std::string, std::string>>;  // native name, bytes
    const struct {
        const char* what;
        Files saves;
        Files earlier;  // in Backup/f before
        Strings names;  // backed up in turn
        Files after;    // all of Backup/f
    } cases[] = {
        {"two saves differing in case", {{"Save01.dat", "one"}, {"save01.dat", "two"}}, {},
         {"Save01.dat", "save01.dat"}, {{"Save01.dat", "one"}, {"save01.dat", "two"}}},
        {"the same, the other way round", {{"Save01.dat", "one"}, {"save01.dat", "two"}},
         {{"Save01.dat", "old one"}}, {"save01.dat", "Save01.dat"}, {{"Save01.dat", "one"}, {"save01.dat", "two"}}},
        {"in a folder", {{"sub/A.sav", "a"}, {"sub/a.sav", "b"}}, {{"sub/a.sav", "old b"}},
         {"sub\\a.sav", "sub\\A.sav"}, {{"sub/A.sav", "a"}, {"sub/a.sav", "b"}}},
        {"one save named in another case", {{"Save01.dat", "one"}}, {{"save01.dat", "old"}}, {"SAVE01.DAT"},
         {{"save01.dat", "one"}}},
        {"the copy of a save since deleted", {{"save01.dat", "two"}}, {{"Save01.dat", "old"}}, {"save01.dat"},
         {{"Save01.dat", "two"}}},
        {"one of two saves named in another case", {{"Save01.dat", "one"}, {"save01.dat", "two"}},
         {{"Save01.dat", "old one"}, {"save01.dat", "old two"}}, {"SAVE01.DAT"},
         {{"Save01.dat", "one"}, {"save01.dat", "old two"}}},
    };
    const std::string oldSave = mainsystem::GetSaveFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::CTempDir dir;
        mainsystem::SetSaveFolder(dir.InternalPath() + "\\");
        for (const auto& [name, bytes] : c.saves) dir.WriteFile(name, bytes);
        for (const auto& [name, bytes] : c.earlier) dir.WriteFile("Backup/f/" + name, bytes);
        for (const std::string& name : c.names) EXPECT_TRUE(BackupSaveFile("f", name)) << name;
        Files after;
        for (const std::string& folder : {"", "sub/"}) {
            if (!dir.Exists("Backup/f/" + folder)) continue;
            for (const std::string& name : dir.Names("Backup/f/" + folder))
                if (name != "sub") after.emplace_back(folder + name, dir.ReadFile("Backup/f/" + folder + name));
        }
        EXPECT_EQ(after, c.after);
    }
    mainsystem::SetSaveFolder(oldSave);
}

TEST_F(SaveDataTest, NamesLeavingTheSaveFolderAreRefused) {
    m_dir.WriteFile("user/secret.sav", "outside");
    m_dir.WriteFile("user/Save/Backup/x.sav", "backup");
    const std::string refused[] = {"..\\secret.sav", "../secret.sav", "a\\..\\..\\secret.sav", "..",
                                   "a/..", "\\tmp\\x.sav", "/tmp/x.sav", "C:\\x.sav", "c:x.sav",
                                   std::string("a\0b", 3), "\x81/..\\x", "Backup\\..\\..\\secret.sav"};
    Bytes bytes;
    for (const std::string& name : refused) {
        std::string normalised;
        EXPECT_FALSE(savedata::NormaliseSaveName(name, normalised)) << name;
        EXPECT_FALSE(WriteSaveFile(name, ToBytes("x"))) << name;
        EXPECT_FALSE(ReadSaveFile(name, bytes)) << name;
        EXPECT_FALSE(SaveFileExists(name)) << name;
        EXPECT_FALSE(DeleteSaveFile(name)) << name;
        EXPECT_FALSE(CreateBackupFolder(name)) << name;
        EXPECT_FALSE(WriteBackupFile(name, ToBytes("x"))) << name;
    }
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(m_dir.ReadFile("user/secret.sav"), "outside");
    EXPECT_EQ(m_dir.Names("user"), (Strings{"Save", "secret.sav"}));
    EXPECT_EQ(m_dir.Names("user/Save"), (Strings{"Backup"}));
}

TEST_F(SaveDataTest, SlashesBecomeSeparatorsAndDotsStayNames) {
    const struct {
        const char* name;
        const char* normalised;
    } cases[] = {
        {"a/b.sav", "a\\b.sav"}, {"a\\b.sav", "a\\b.sav"}, {"..a\\b..", "..a\\b.."},
        {"./x.sav", ".\\x.sav"}, {"\x81\\\\x", "\x81\\\\x"},  // a two-byte character ending in 0x5C
    };
    for (const auto& c : cases) {
        std::string normalised;
        EXPECT_TRUE(savedata::NormaliseSaveName(c.name, normalised)) << c.name;
        EXPECT_EQ(normalised, c.normalised) << c.name;
    }
    m_dir.MakeFolder("user/Save/slot");
    ASSERT_TRUE(WriteSaveFile("slot/a.sav", ToBytes("saved")));
    EXPECT_EQ(m_dir.ReadFile("user/Save/slot/a.sav"), "saved");
    EXPECT_TRUE(SaveFileExists("slot\\a.sav"));
    ASSERT_TRUE(CreateBackupFolder("b/c"));
    EXPECT_TRUE(m_dir.Exists("user/Save/Backup/b/c"));
}

}  // namespace
