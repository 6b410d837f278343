/*
 * Drives the filesystem module against real files in a temporary folder and checks both its return
 * values and what ends up on disk. Paths handed to the module are internal ones, with backslashes
 * and GBK bytes, while the fixture's native paths use slashes and UTF-8, so most checks cross that
 * conversion. The first tests work on path strings, the later ones on the file object, whole-file
 * helpers, listings, folder trees and time stamps. The game folder, current folder, environment,
 * main system and walk cap are shared by the whole process, so a test that changes one has to put
 * it back before the next test runs.
 */
#include "foundation/filesystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"

namespace {

using filesystem::CFile;
using filesystem::CFilePath;
using testsupport::CTempDir;
using Strings = std::vector<std::string>;

// "乗" in GBK: its second byte is the backslash.
const std::string kTrail5C = "\x81\x5C";
// "存档.sav" in GBK.
const std::string kGbkSave = "\xB4\xE6\xB5\xB5.sav";

// Points the game folder somewhere for one test and restores it.
class CGameFolder {
public:
    // The initializer reads the current folder before the body replaces it, so the old value is
    // what gets saved.
    explicit CGameFolder(const std::string& folder) : m_old(mainsystem::GetGameFolder()) {
        mainsystem::SetGameFolder(folder);
    }
    // Locals are destroyed in reverse order, so nested guards unwind to the outermost saved
    // folder.
    ~CGameFolder() { mainsystem::SetGameFolder(m_old); }

private:
    std::string m_old;
};

// ---- paths ----

TEST(FilePath, SeparatorRules) {
    struct SCase {
        std::string path;
        std::string added;    // after AddSeparator
        std::string removed;  // after RemoveSeparator
        // A byte index, or -1 when there is no separator. In "a\\b" followed by 0x81 0x5C the
        // bytes at 1 and 4 are both 0x5C, but the one at 4 is the second half of a character, so
        // the answer is 1.
        int lastSeparator;
    } cases[] = {
        {"C:\\", "C:\\", "C:\\", 2},
        {"c:\\", "c:\\", "c:\\", 2},
        {"C:\\data\\", "C:\\data\\", "C:\\data", 7},
        {"C:\\data", "C:\\data\\", "C:\\data", 2},
        {"\\", "\\", "", 0},
        {"a\\\\", "a\\\\", "a\\", 2},
        {"", "", "", -1},
        {"1:\\", "1:\\", "1:", 2},  // not a drive letter
        {"ab" + kTrail5C, "ab" + kTrail5C + "\\", "ab" + kTrail5C, -1},
        {"a\\b" + kTrail5C, "a\\b" + kTrail5C + "\\", "a\\b" + kTrail5C, 1},
        {"a/b/", "a/b/\\", "a/b/", -1},  // the slash is an ordinary character
    };
    // Adding and removing change the object in place, so every check starts from a fresh path. The
    // rows show that adding never doubles a separator, that removing takes off just one, and that
    // a drive root keeps its own while a lone backslash becomes empty.
    for (const SCase& c : cases) {
        CFilePath added(c.path);
        added.AddSeparator();
        EXPECT_EQ(added.GetPath(), c.added) << c.path;
        CFilePath removed(c.path);
        removed.RemoveSeparator();
        EXPECT_EQ(removed.GetPath(), c.removed) << c.path;
        EXPECT_EQ(CFilePath(c.path).FindLastSeparator(), c.lastSeparator) << c.path;
    }
}

// Both getters split at the last real separator and drop it. A path ending in a separator
// therefore has an empty file name, and "\\root" has an empty directory, the same as a bare file
// name.
TEST(FilePath, DirectoryAndFileName) {
    struct SCase {
        std::string path, directory, fileName;
    } cases[] = {
        {"file.txt", "", "file.txt"},
        {"dir\\file.txt", "dir", "file.txt"},
        {"a\\b\\", "a\\b", ""},
        {"\\root", "", "root"},
        {"d\\x" + kTrail5C, "d", "x" + kTrail5C},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CFilePath(c.path).GetDirectory(), c.directory) << c.path;
        EXPECT_EQ(CFilePath(c.path).GetFileName(), c.fileName) << c.path;
    }
}

TEST(FilePath, GameFolderPaths) {
    // The folder may be set with or without its trailing backslash; both spellings must join to
    // the same path with a single separator.
    for (const char* folder : {"\\games\\g1", "\\games\\g1\\"}) {
        CGameFolder game(folder);
        EXPECT_EQ(filesystem::MakeFullPath("Data\\a.qpk"), "\\games\\g1\\Data\\a.qpk");
        CFilePath p;
        p.SetToDebugFirstFolder();
        EXPECT_EQ(p.GetPath(), "\\games\\g1\\DebugData\\01_First");
        // The object is reused on purpose: each setter replaces the whole path instead of
        // appending to the previous one.
        p.SetToDebugLastFolder();
        EXPECT_EQ(p.GetPath(), "\\games\\g1\\DebugData\\02_Last");
    }
    CGameFolder none("");
    // With no game folder the name comes back as it was. A leading backslash here would turn a
    // relative name into one at the root.
    EXPECT_EQ(filesystem::MakeFullPath("x.ini"), "x.ini");
}

TEST(FilePath, KnownFoldersAreInternalPaths) {
    CTempDir dir;
    CFilePath p;
    p.SetToModuleFile();
    // This is the file name of the running test program, so renaming the test binary breaks the
    // check.
    EXPECT_EQ(p.GetFileName(), "foundation_tests");
    EXPECT_EQ(p.GetPath()[0], '\\');

    testsupport::CScopedEnv home("HOME", dir.NativePath().c_str());
    testsupport::CScopedEnv config("XDG_CONFIG_HOME", nullptr);
    testsupport::CScopedEnv data("XDG_DATA_HOME", dir.Native("data").c_str());
    p.SetToMyDocuments();
    // The documents folder is expected below HOME, while the application data folder further down
    // is XDG_DATA_HOME itself with nothing appended.
    EXPECT_EQ(p.GetPath(), dir.Internal("Documents"));
    p.SetToAppData();
    EXPECT_EQ(p.GetPath(), dir.Internal("data"));
    // No documents folder can be made: the game folder instead.
    dir.WriteFile("plain", "");
    // "plain" is a regular file, so no folder can exist or be created beneath it. This guard sits
    // on top of the earlier HOME one and is undone first.
    testsupport::CScopedEnv badHome("HOME", dir.Native("plain/home").c_str());
    CGameFolder game("\\games\\g1\\");
    p.SetToMyDocuments();
    // The game folder was set with a trailing backslash, and the fallback returns it without one.
    EXPECT_EQ(p.GetPath(), "\\games\\g1");
}

TEST(FilePath, StartUpFolderConversion) {
    EXPECT_EQ(filesystem::NativeToInternalPath("/home/u/game"), "\\home\\u\\game");
    // Two characters shrink from six bytes to four: E5 AD 98 becomes B4 E6 and E6 A1 A3 becomes B5
    // B5. Code must not assume that a path keeps its length across the conversion.
    EXPECT_EQ(filesystem::NativeToInternalPath("/home/u/\xE5\xAD\x98\xE6\xA1\xA3"), "\\home\\u\\\xB4\xE6\xB5\xB5");
    const std::string cwd = filesystem::GetCurrentFolder();
    EXPECT_EQ(cwd, filesystem::NativeToInternalPath(std::filesystem::current_path().string()));
}

// ---- the file object ----

class FileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // folder.
    CTempDir m_dir;
};

TEST_F(FileTest, ReadBoundsOnTenByteFile) {
    m_dir.WriteFile("ten.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10));
    CFile f;
    ASSERT_TRUE(f.Open(m_dir.Internal("ten.bin")));
    EXPECT_EQ(f.GetSize(), 10u);
    // Seek accepts 0 to 9 in a ten-byte file. Position 10 can be reached by reading the last byte,
    // as happens below, but not by seeking.
    EXPECT_FALSE(f.Seek(10));
    EXPECT_TRUE(f.Seek(9));
    EXPECT_EQ(f.GetPosition(), 9u);
    ASSERT_TRUE(f.Seek(8));
    int32_t v = 0;
    // Four bytes from position 8 would end at 12, past the size of 10. The read fails as a whole
    // and leaves the position alone, so the two remaining bytes can still be read.
    EXPECT_FALSE(f.ReadInt32(v));
    EXPECT_EQ(f.GetPosition(), 8u);
    uint8_t two[2];
    ASSERT_TRUE(f.Read(two, 2));
    EXPECT_EQ(f.GetPosition(), 10u);
    // A read of zero bytes succeeds even at the end of the file and with a null buffer.
    EXPECT_TRUE(f.Read(nullptr, 0));
    EXPECT_FALSE(f.Read(two, 1));
    ASSERT_TRUE(f.Seek(0));
    ASSERT_TRUE(f.ReadInt32(v));
    // The bytes 01 02 03 04 are taken as little-endian, lowest byte first.
    EXPECT_EQ(v, 0x04030201);
    // A huge count does not wrap around the size check.
    EXPECT_FALSE(f.Read(two, 0xFFFFFFFFu));
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.Read(two, 1));
    EXPECT_FALSE(f.Seek(0));
}

TEST_F(FileTest, WritesAndReadsBackEveryKind) {
    CFile f;
    ASSERT_TRUE(f.Create(m_dir.Internal("w.bin")));
    // A file open for writing reports 0xFFFFFFFF instead of a size, so callers must not use the
    // value as a length.
    EXPECT_EQ(f.GetSize(), 0xFFFFFFFFu);
    EXPECT_TRUE(f.WriteInt32(0));  // patched below
    // The second argument asks for a terminating zero: "name" takes 5 bytes and the empty string
    // takes 1.
    EXPECT_TRUE(f.WriteString("name", true));
    EXPECT_TRUE(f.WriteString("", true));
    // The literal stops at its embedded zero, so 3 bytes are written. The next line passes a
    // string of explicit length 5, and its embedded zero goes into the file with the rest.
    EXPECT_TRUE(f.WriteString("fix\0ed", false));
    EXPECT_TRUE(f.WriteString(std::string("ab\0cd", 5), false));
    const std::string big(200000, 'z');  // larger than any buffer
    EXPECT_TRUE(f.Write(big.data(), uint32_t(big.size())));
    // Single-byte writes right after one larger than any buffer check that small and large writes
    // reach the file in call order.
    for (char c : std::string("tail")) EXPECT_TRUE(f.Write(&c, 1));
    // Going back to the start overwrites the placeholder in place; the four bytes count only once
    // in the size checked below, and what follows them is kept.
    ASSERT_TRUE(f.Seek(0));
    EXPECT_TRUE(f.WriteInt32(-2));
    uint8_t b;
    EXPECT_FALSE(f.Read(&b, 1));  // open for writing only
    ASSERT_TRUE(f.Close());

    CFile r;
    // The file was created as "w.bin", so this open also relies on names matching in any case.
    ASSERT_TRUE(r.Open(m_dir.Internal("W.BIN")));
    // The terms follow the order of the writes: the integer, "name" with its zero, the lone zero,
    // "fix", the five raw bytes, the big block and the tail, 200022 bytes in all.
    EXPECT_EQ(r.GetSize(), 4u + 5 + 1 + 3 + 5 + big.size() + 4);
    int32_t v = 0;
    ASSERT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, -2);
    std::string s;
    ASSERT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, "name");
    ASSERT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(r.ReadFixedString(s, 3));
    EXPECT_EQ(s, "fix");
    // All 5 bytes are consumed although the text ends at the first zero. If reading stopped at
    // that zero, the big block below would start two bytes too early.
    ASSERT_TRUE(r.ReadFixedString(s, 5));
    EXPECT_EQ(s, "ab");
    std::string got(big.size(), '\0');
    ASSERT_TRUE(r.Read(got.data(), uint32_t(got.size())));
    EXPECT_EQ(got, big);
    const uint32_t tail = r.GetPosition();
    ASSERT_TRUE(r.ReadFixedString(s, 4));
    EXPECT_EQ(s, "tail");
    // Read byte by byte up to the end, a string that does not fit the file
    // consumes the rest and changes nothing.
    ASSERT_TRUE(r.Seek(tail));
    s = "kept";
    // Four bytes are left and five are asked for. Unlike the failed ReadInt32 in the test above,
    // which did not move the position, this failure leaves it at the end of the file.
    EXPECT_FALSE(r.ReadFixedString(s, 5));
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(r.GetPosition(), r.GetSize());
    EXPECT_FALSE(r.Write("x", 1));  // open for reading only
}

TEST_F(FileTest, ReadStringFailsWhenFileEndsFirst) {
    // The explicit length of 7 leaves out the literal's own terminator, so "rest" runs to the end
    // of the file without a zero.
    m_dir.WriteFile("s.bin", std::string("ok\0rest", 7));
    CFile f;
    ASSERT_TRUE(f.Open(m_dir.Internal("s.bin")));
    std::string s;
    ASSERT_TRUE(f.ReadString(s));
    EXPECT_EQ(s, "ok");
    EXPECT_FALSE(f.ReadString(s));
    // The failed read leaves the caller's string as it was, with no partial "rest" in it.
    EXPECT_EQ(s, "ok");
}

TEST_F(FileTest, OpenAndCreateRefuseFolders) {
    m_dir.MakeFolder("folder");
    CFile f;
    EXPECT_FALSE(f.Open(m_dir.Internal("folder")));
    EXPECT_FALSE(f.Create(m_dir.Internal("folder")));
    EXPECT_FALSE(f.Open(m_dir.Internal("missing")));
    // Create makes the file only; it does not make a missing parent folder.
    EXPECT_FALSE(f.Create(m_dir.Internal("missing\\x")));
    // Closing an object that has no open file counts as success.
    EXPECT_TRUE(f.Close());
}

TEST_F(FileTest, CloseReportsDataThatCouldNotBeWritten) {
    CFile f;
    ASSERT_TRUE(f.Create(m_dir.Internal("full.bin")));
    {
        testsupport::CFileSizeLimit limit(4);
        // The 25 bytes exceed the limit of 4, yet the write succeeds because they are only
        // buffered. The error appears when Close flushes them, so a writer has to check the result
        // of Close as well.
        EXPECT_TRUE(f.WriteString("buffered, not yet written", false));
        EXPECT_FALSE(f.Close());
    }
    EXPECT_FALSE(f.IsOpen());
    // The failed close is reported once; the object is usable again.
    EXPECT_TRUE(f.Create(m_dir.Internal("next.bin")));
    EXPECT_TRUE(f.Close());
}

TEST_F(FileTest, FilesPastIntMaxAreRefused) {
    // Sparse files: no real space is used.
    for (uintmax_t size : {uintmax_t(0x80000000u), uintmax_t(0x100000005ull)}) {
        m_dir.WriteFile("huge.bin", "");
        std::filesystem::resize_file(m_dir.Native("huge.bin"), size);
        CFile f;
        EXPECT_FALSE(f.Open(m_dir.Internal("huge.bin"))) << size;
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(filesystem::ReadFileAll(m_dir.Internal("huge.bin"), bytes)) << size;
        EXPECT_FALSE(filesystem::ReadFileToMemory(m_dir.Internal("huge.bin")).IsValid()) << size;
        // An oversized file reports 0, just as a missing one does.
        EXPECT_EQ(filesystem::GetFileSize(m_dir.Internal("huge.bin")), 0u) << size;
    }
}

// ---- whole files ----

TEST_F(FileTest, WholeFileReadsAndWrites) {
    // ReadTextFile is given names relative to the game folder, while the other helpers here get
    // full paths.
    CGameFolder game(m_dir.InternalPath());
    m_dir.WriteFile("text.txt", std::string("ab\0cd", 5));
    m_dir.WriteFile("empty.txt", "");
    std::string text = "unchanged";
    ASSERT_TRUE(filesystem::ReadTextFile("text.txt", text));
    // Text ends at the first zero byte; the binary read of the same file below returns all five
    // bytes.
    EXPECT_EQ(text, "ab");
    text = "unchanged";
    // An empty file is a failure for the text reader and leaves the target unchanged. ReadFileAll
    // and ReadFileToMemory treat the same file as a success with no bytes.
    EXPECT_FALSE(filesystem::ReadTextFile("empty.txt", text));
    EXPECT_FALSE(filesystem::ReadTextFile("missing.txt", text));
    EXPECT_EQ(text, "unchanged");

    // Starts with one element, so the check shows that reading an empty file clears old content.
    std::vector<uint8_t> bytes{1};
    EXPECT_TRUE(filesystem::ReadFileAll(m_dir.Internal("empty.txt"), bytes));
    EXPECT_TRUE(bytes.empty());
    auto memory = filesystem::ReadFileToMemory(m_dir.Internal("text.txt"));
    ASSERT_TRUE(memory.IsValid());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory->GetBuffer()), size_t(memory->GetSize())),
              std::string("ab\0cd", 5));
    auto emptyMemory = filesystem::ReadFileToMemory(m_dir.Internal("empty.txt"));
    ASSERT_TRUE(emptyMemory.IsValid());
    EXPECT_EQ(emptyMemory->GetSize(), 0);
    EXPECT_FALSE(filesystem::ReadFileToMemory(m_dir.Internal("missing.txt")).IsValid());

    EXPECT_TRUE(filesystem::WriteFileAll(m_dir.Internal("out.bin"), "xyz", 3));
    EXPECT_EQ(m_dir.ReadFile("out.bin"), "xyz");
    // Writing zero bytes from a null pointer is valid and truncates the existing three-byte file.
    EXPECT_TRUE(filesystem::WriteFileAll(m_dir.Internal("out.bin"), nullptr, 0));
    EXPECT_EQ(m_dir.ReadFile("out.bin"), "");
    EXPECT_FALSE(filesystem::WriteFileAll(m_dir.Internal("missing\\out.bin"), "x", 1));

    EXPECT_EQ(filesystem::GetFileSize(m_dir.Internal("text.txt")), 5u);
    // An empty file and a missing one both give 0, so the size cannot tell whether a file exists.
    EXPECT_EQ(filesystem::GetFileSize(m_dir.Internal("empty.txt")), 0u);
    EXPECT_EQ(filesystem::GetFileSize(m_dir.Internal("missing.txt")), 0u);
}

TEST_F(FileTest, GameFolderNamesResolveInAnyCase) {
    CGameFolder game(m_dir.InternalPath() + "\\");
    m_dir.WriteFile("data/sub/File.txt", "found");
    m_dir.MakeFolder("data/Folder.txt");
    // Each folder name on the way is matched without regard to case, not just the file name: the
    // disk holds "data/sub/File.txt".
    EXPECT_TRUE(filesystem::FileExists("Data\\Sub\\FILE.TXT"));
    EXPECT_FALSE(filesystem::FileExists("Data\\Sub\\Other.txt"));
    EXPECT_FALSE(filesystem::FileExists("DATA\\FOLDER.TXT"));  // a folder
    std::string text;
    ASSERT_TRUE(filesystem::ReadTextFile("Data\\Sub\\FILE.TXT", text));
    EXPECT_EQ(text, "found");
    CFile f;
    ASSERT_TRUE(f.OpenInGameFolder("DATA\\SUB\\file.txt"));
    EXPECT_EQ(f.GetSize(), 5u);
}

TEST_F(FileTest, CodePageAndRawNames) {
    m_dir.WriteFile("src/\xE5\xAD\x98\xE6\xA1\xA3.sav", "gbk");
    m_dir.WriteFile("src/\xF0\x9F\x98\x80.txt", "raw");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(filesystem::ReadFileAll(m_dir.Internal("src\\" + kGbkSave), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "gbk");

    const Strings names = filesystem::ListFiles(m_dir.Internal("src"));
    // The first name is listed in GBK. The second has no GBK form, so its UTF-8 bytes are passed
    // through unchanged. It sorts last because 0xF0 is above 0xB4.
    ASSERT_EQ(names, (Strings{kGbkSave, "\xF0\x9F\x98\x80.txt"}));
    ASSERT_TRUE(filesystem::ReadFileAll(m_dir.Internal("src\\" + names[1]), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "raw");

    // Written back under a listed name, the copy is found under that name
    // again. The raw name's bytes are also GBK text, and a name made anew is
    // made as code-page text: bytes alone cannot tell a listed name from one
    // the game wrote.
    ASSERT_TRUE(filesystem::CopyFolderTree(m_dir.Internal("copy"), m_dir.Internal("src")));
    EXPECT_TRUE(m_dir.Exists("copy/\xE5\xAD\x98\xE6\xA1\xA3.sav"));
    // Read as GBK, F0 9F 98 80 is the two characters F0 9F and 98 80, whose UTF-8 forms are E9 A6
    // 83 and E6 A6 BE. That is the name the copy gets on disk.
    EXPECT_TRUE(m_dir.Exists("copy/\xE9\xA6\x83\xE6\xA6\xBE.txt"));
    ASSERT_TRUE(filesystem::ReadFileAll(m_dir.Internal("copy\\" + names[1]), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "raw");
}

// ---- listings ----

TEST_F(FileTest, ListingsAreSortedByBytes) {
    m_dir.WriteFile("b.txt", "");
    m_dir.WriteFile("A.txt", "");
    m_dir.WriteFile(".c.txt", "");
    m_dir.WriteFile("B", "");
    m_dir.MakeFolder("sub");
    m_dir.MakeFolder(".git");
    m_dir.MakeFolder("Zed");
    // Byte order puts capitals first: 'A' is 0x41, 'B' 0x42 and 'b' 0x62. The file starting with a
    // dot is left out.
    EXPECT_EQ(filesystem::ListFiles(m_dir.InternalPath()), (Strings{"A.txt", "B", "b.txt"}));
    EXPECT_EQ(filesystem::ListFiles(m_dir.InternalPath() + "\\"), (Strings{"A.txt", "B", "b.txt"}));
    // Folders starting with a dot are listed, unlike files; '.' is 0x2E and so comes before the
    // letters.
    EXPECT_EQ(filesystem::ListFolders(m_dir.InternalPath()), (Strings{".git", "Zed", "sub"}));
    EXPECT_TRUE(filesystem::ListFiles(m_dir.Internal("missing")).empty());
    EXPECT_TRUE(filesystem::ListFolders(m_dir.Internal("b.txt")).empty());
}

TEST_F(FileTest, RecursiveListingsKeepTheirOrder) {
    m_dir.WriteFile("root/x.txt", "");
    m_dir.WriteFile("root/sub/y.txt", "");
    m_dir.WriteFile("root/sub/deep/z.txt", "");
    m_dir.WriteFile("root/a/w.txt", "");
    const std::string root = m_dir.Internal("root");
    // A folder comes before the folders inside it, so creating them in list order always finds the
    // parent in place.
    EXPECT_EQ(filesystem::ListFoldersRecursive(root),
              (Strings{root + "\\a", root + "\\sub", root + "\\sub\\deep"}));
    // Files follow the folder order above, each folder giving its own files, and the files of the
    // root itself come last.
    EXPECT_EQ(filesystem::ListFilesRecursive(root),
              (Strings{root + "\\a\\w.txt", root + "\\sub\\y.txt", root + "\\sub\\deep\\z.txt", root + "\\x.txt"}));
    // A trailing backslash is not doubled.
    EXPECT_EQ(filesystem::ListFilesRecursive(root + "\\").back(), root + "\\x.txt");
    EXPECT_TRUE(filesystem::ListFilesRecursive(m_dir.Internal("missing")).empty());
}

TEST_F(FileTest, RecursiveListingsOfSiblingFoldersWithSubFolders) {
    // p's second folder is listed after the walk below its first one has
    // grown the list (the walk once read p's path from the moved list).
    m_dir.WriteFile("root/p/q1/r/s/t.txt", "");
    m_dir.WriteFile("root/p/q2/u.txt", "");
    m_dir.WriteFile("root/p/q3/v.txt", "");
    const std::string root = m_dir.Internal("root");
    EXPECT_EQ(filesystem::ListFoldersRecursive(root),
              (Strings{root + "\\p", root + "\\p\\q1", root + "\\p\\q1\\r", root + "\\p\\q1\\r\\s",
                       root + "\\p\\q2", root + "\\p\\q3"}));
    EXPECT_EQ(filesystem::ListFilesRecursive(root).size(), 3u);
}

// Collects the log lines written while it lives.
class CLogLines {
public:
    CLogLines() {
        // The fake log has to be registered before the system is made current and the log reset,
        // so that lines written from then on can reach it.
        m_system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&m_log));
        mainsystem::SetMainSystem(&m_system);
        ResetOutputLog();
    }
    ~CLogLines() {
        // Members are destroyed only after this body has run, so both fakes are still alive while
        // the log is reset and the system withdrawn.
        ResetOutputLog();
        mainsystem::SetMainSystem(nullptr);
    }
    // The reference is live: it grows as more lines are logged and must not outlast this object.
    const Strings& Lines() const { return m_log.texts; }

private:
    testsupport::CFakeMainSystem m_system;
    testsupport::CFakeOutputLog m_log;
};

TEST_F(FileTest, RecursiveListingsNeverFollowLinks) {
    m_dir.WriteFile("root/x.txt", "");
    m_dir.WriteFile("root/sub/y.txt", "");
    m_dir.WriteFile("outside/secret.txt", "");
    m_dir.MakeFolder("outside/hidden_room");
    // A relative target is resolved from the folder holding the link, so "loop" and the "up" link
    // below both lead back to root. Following either would never end.
    std::filesystem::create_directory_symlink(".", m_dir.Native("root/loop"));
    std::filesystem::create_directory_symlink("..", m_dir.Native("root/sub/up"));
    std::filesystem::create_directory_symlink(m_dir.Native("outside"), m_dir.Native("root/out"));
    std::filesystem::create_symlink(m_dir.Native("outside/secret.txt"), m_dir.Native("root/sub/file_link.txt"));
    const std::string root = m_dir.Internal("root");
    CLogLines log;
    EXPECT_EQ(filesystem::ListFoldersRecursive(root), (Strings{root + "\\sub"}));
    // A link to a file is a name of the folder like any other.
    EXPECT_EQ(filesystem::ListFilesRecursive(root),
              (Strings{root + "\\sub\\file_link.txt", root + "\\sub\\y.txt", root + "\\x.txt"}));
    // An empty log shows that the links were not entered at all, as opposed to a walk that ran
    // round them until a cap stopped it.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FileTest, RecursiveListingsStopAtTheirCaps) {
    // One folder more than the depth allows, a file in the deepest.
    std::string deep = "deep";
    // The loop includes both ends, so it adds kMaxTreeDepth + 1 folders below "deep", and the file
    // lies in the one the walk does not reach.
    for (int level = 0; level <= filesystem::kMaxTreeDepth; ++level) deep += "/d";
    m_dir.WriteFile(deep + "/z.txt", "");
    CLogLines log;
    const Strings folders = filesystem::ListFoldersRecursive(m_dir.Internal("deep"));
    EXPECT_EQ(folders.size(), static_cast<size_t>(filesystem::kMaxTreeDepth));
    EXPECT_TRUE(filesystem::ListFilesRecursive(m_dir.Internal("deep")).empty());
    ASSERT_EQ(log.Lines().size(), 2u) << "one line a walk";
    EXPECT_NE(log.Lines()[0].find(m_dir.Native("deep")), std::string::npos) << log.Lines()[0];

    // One entry more than a walk takes, folders and files counted alike (the
    // cap lowered to meet it cheaply).
    filesystem::SetTreeEntryCapForTest(40);
    for (int i = 0; i < 20; ++i) m_dir.WriteFile("wide/f" + std::to_string(i) + "/x.txt", "");
    m_dir.WriteFile("wide/y.txt", "");
    EXPECT_EQ(filesystem::ListFoldersRecursive(m_dir.Internal("wide")).size(), 20u);
    // Files of the root come last in a walk, so "y.txt" is the entry left out when the cap is
    // reached after 20 folders and 20 files.
    EXPECT_EQ(filesystem::ListFilesRecursive(m_dir.Internal("wide")).size(), 20u);
    // A listing that hits the cap returns what it has, but a copy reports failure, since a partial
    // tree must not pass for a whole one.
    EXPECT_FALSE(filesystem::CopyFolderTree(m_dir.Internal("copy"), m_dir.Internal("wide")));
    filesystem::SetTreeEntryCapForTest(0);
    // Two lines came from the depth walks and two more from the capped file listing and copy. The
    // folder listing found just 20 entries and logged nothing.
    EXPECT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(filesystem::ListFilesRecursive(m_dir.Internal("wide")).size(), 21u);
}

// ---- folder trees ----

TEST_F(FileTest, CreateFolderTree) {
    // The current folder belongs to the whole process. It is moved into the empty temporary folder
    // so that a stray folder named after the drive would show up in Names.
    const std::string before = filesystem::GetCurrentFolder();
    ASSERT_TRUE(filesystem::SetCurrentFolder(m_dir.InternalPath()));
    EXPECT_TRUE(filesystem::CreateFolderTree("C:\\"));
    EXPECT_TRUE(m_dir.Names().empty());  // nothing made for a drive root

    EXPECT_TRUE(filesystem::CreateFolderTree(m_dir.Internal("a\\b\\c")));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.Native("a/b/c")));
    // The existing folder is recognised despite the different case and counts as success.
    EXPECT_TRUE(filesystem::CreateFolderTree(m_dir.Internal("A\\B\\c")));  // exists in another case
    EXPECT_TRUE(filesystem::CreateFolderTree(m_dir.Internal("a\\new\\")));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.Native("a/new")));
    m_dir.WriteFile("plain", "");
    // Only a folder satisfies the call: a plain file of that name is a failure, both as the target
    // and as a parent.
    EXPECT_FALSE(filesystem::CreateFolderTree(m_dir.Internal("plain")));
    EXPECT_FALSE(filesystem::CreateFolderTree(m_dir.Internal("plain\\sub")));
    ASSERT_TRUE(filesystem::SetCurrentFolder(before));
}

TEST_F(FileTest, AFolderTreeOfMoreLevelsThanAWalkTakesIsRefusedWithALine) {
    // A script names the folder it wants made: a path of a few hundred
    // thousand levels fits in well under 1 MB.
    const auto levels = [](int count, char separator) {
        std::string path = "made";
        for (int level = 1; level < count; ++level) path += std::string(1, separator) + "d";
        return path;
    };
    struct SCase {
        int levels;
        size_t lastName;  // bytes of the deepest folder's name
        bool made;
    };
    const SCase cases[] = {
        {filesystem::kMaxTreeDepth, 1, true},
        {filesystem::kMaxTreeDepth + 1, 1, false},
        // Longer than any system call takes, in a few levels.
        {3, filesystem::kMaxPathBytes, false},
        {300000, 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.levels);
        CLogLines log;
        // The last name already has one 'd', hence lastName - 1 more; with lastName 1 nothing is
        // added.
        const std::string path = m_dir.Internal(levels(c.levels, '\\') + std::string(c.lastName - 1, 'd'));
        EXPECT_EQ(filesystem::CreateFolderTree(path), c.made);
        EXPECT_EQ(m_dir.Exists("made"), c.made) << "nothing made when refused";
        if (c.made) {
            EXPECT_TRUE(
                std::filesystem::is_directory(m_dir.Native(levels(c.levels, '/') + std::string(c.lastName - 1, 'd'))));
            EXPECT_TRUE(log.Lines().empty());
            // Once it stands, the folders below it are levels of their own.
            EXPECT_TRUE(filesystem::CreateFolderTree(path + "\\e\\f"));
        } else {
            EXPECT_EQ(log.Lines().size(), 1u);
            for (const std::string& line : log.Lines()) {
                EXPECT_NE(line.find(m_dir.Native("made/d/d")), std::string::npos) << line;
                EXPECT_LT(line.size(), 1024u) << "a long path is named by its start";
            }
        }
        // Clears the ground for the next row, which expects "made" to be absent. The first row's
        // tree reaches kMaxTreeDepth + 1 levels below "made", deeper than a listing goes, and
        // still has to vanish entirely. After a refused row there is nothing to delete, which also
        // counts as success.
        EXPECT_TRUE(filesystem::DeleteFolderTree(m_dir.Internal("made")));
    }
}

TEST_F(FileTest, DeleteFolderTree) {
    m_dir.WriteFile("t/a.txt", "");
    m_dir.WriteFile("t/s/b.txt", "");
    m_dir.MakeFolder("t/s/empty");
    EXPECT_TRUE(filesystem::DeleteFolderTree(m_dir.Internal("T")));
    EXPECT_FALSE(m_dir.Exists("t"));

    m_dir.WriteFile("plain", "kept");
    // A plain file is not a folder tree: the call succeeds and leaves it alone, so true does not
    // mean that the name is gone.
    EXPECT_TRUE(filesystem::DeleteFolderTree(m_dir.Internal("plain")));
    EXPECT_EQ(m_dir.ReadFile("plain"), "kept");
    EXPECT_TRUE(filesystem::DeleteFolderTree(m_dir.Internal("missing")));

    // Hidden files are never listed, so their folder stays.
    m_dir.WriteFile("h/.hidden", "");
    m_dir.WriteFile("h/seen", "");
    // The call fails but is not undone: "seen" is already deleted and just the hidden file
    // remains.
    EXPECT_FALSE(filesystem::DeleteFolderTree(m_dir.Internal("h")));
    EXPECT_EQ(m_dir.Names("h"), (Strings{".hidden"}));

    // A link to a folder goes; what it points to stays.
    m_dir.WriteFile("target/keep.txt", "");
    m_dir.MakeFolder("l");
    std::filesystem::create_directory_symlink(m_dir.Native("target"), m_dir.Native("l/link"));
    EXPECT_TRUE(filesystem::DeleteFolderTree(m_dir.Internal("l")));
    EXPECT_FALSE(m_dir.Exists("l"));
    EXPECT_TRUE(m_dir.Exists("target/keep.txt"));
}

TEST_F(FileTest, CopyFolderTree) {
    m_dir.WriteFile("src/a.txt", "new a");
    m_dir.WriteFile("src/s/b.txt", "b");
    m_dir.MakeFolder("src/empty");
    // The old content is longer than the new one, so a copy that failed to truncate would leave
    // its tail behind.
    m_dir.WriteFile("dst/a.txt", "old a, longer");
    m_dir.WriteFile("dst/other.txt", "other");
    // The copy merges into the existing folder: files of the same name are replaced, others stay,
    // and empty folders are created too.
    ASSERT_TRUE(filesystem::CopyFolderTree(m_dir.Internal("DST"), m_dir.Internal("SRC")));
    EXPECT_EQ(m_dir.ReadFile("dst/a.txt"), "new a");
    EXPECT_EQ(m_dir.ReadFile("dst/s/b.txt"), "b");
    EXPECT_EQ(m_dir.ReadFile("dst/other.txt"), "other");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.Native("dst/empty")));

    ASSERT_TRUE(filesystem::CopyFolderTree(m_dir.Internal("x\\y"), m_dir.Internal("src")));
    EXPECT_EQ(m_dir.ReadFile("x/y/s/b.txt"), "b");
    // The source is checked first, so a missing source or a plain file leaves no empty destination
    // behind.
    EXPECT_FALSE(filesystem::CopyFolderTree(m_dir.Internal("z"), m_dir.Internal("missing")));
    EXPECT_FALSE(filesystem::CopyFolderTree(m_dir.Internal("z"), m_dir.Internal("src\\a.txt")));
    EXPECT_FALSE(m_dir.Exists("z"));
    // Into itself: refused before anything is made.
    EXPECT_FALSE(filesystem::CopyFolderTree(m_dir.Internal("SRC\\copy"), m_dir.Internal("src")));
    EXPECT_FALSE(filesystem::CopyFolderTree(m_dir.Internal("src"), m_dir.Internal("src")));
    EXPECT_FALSE(m_dir.Exists("src/copy"));
}

TEST_F(FileTest, CopyFolderTreeNeitherFollowsNorWritesThroughLinks) {
    m_dir.WriteFile("src/a.txt", "a");
    m_dir.WriteFile("src/s/b.txt", "b");
    m_dir.WriteFile("src/inside.txt.target", "inside");
    m_dir.WriteFile("outside/secret.txt", "secret");
    m_dir.WriteFile("outside/dir/victim.txt", "untouched");
    std::filesystem::create_symlink(m_dir.Native("outside/secret.txt"), m_dir.Native("src/out_link.txt"));
    std::filesystem::create_symlink("inside.txt.target", m_dir.Native("src/in_link.txt"));
    std::filesystem::create_directory_symlink(m_dir.Native("outside"), m_dir.Native("src/out_dir"));
    std::filesystem::create_directory_symlink(".", m_dir.Native("src/s/loop"));

    // Without a filter no link is copied.
    ASSERT_TRUE(filesystem::CopyFolderTree(m_dir.Internal("plain"), m_dir.Internal("src")));
    EXPECT_EQ(m_dir.Names("plain"), (Strings{"a.txt", "inside.txt.target", "s"}));
    EXPECT_EQ(m_dir.Names("plain/s"), (Strings{"b.txt"}));

    // The filter decides for each link to a file; the copy is a plain file.
    Strings asked;
    // Recording every question shows which links reach the filter and in what form: full internal
    // paths, in listing order.
    const auto onlyInside = [&](const std::string& link) {
        asked.push_back(link);
        return link.find("in_link") != std::string::npos;
    };
    ASSERT_TRUE(filesystem::CopyFolderTree(m_dir.Internal("copy"), m_dir.Internal("src"), onlyInside));
    // The two links to folders are absent: the filter is not asked about them, and they are not
    // copied whatever it would say.
    EXPECT_EQ(asked, (Strings{m_dir.Internal("src\\in_link.txt"), m_dir.Internal("src\\out_link.txt")}));
    EXPECT_EQ(m_dir.Names("copy"), (Strings{"a.txt", "in_link.txt", "inside.txt.target", "s"}));
    EXPECT_FALSE(std::filesystem::is_symlink(m_dir.Native("copy/in_link.txt")));
    EXPECT_EQ(m_dir.ReadFile("copy/in_link.txt"), "inside");

    // A link in the destination is never written through: the copy fails.
    m_dir.MakeFolder("dst1");
    // The source has a real folder "s", so following this link would drop "b.txt" into
    // outside/dir.
    std::filesystem::create_directory_symlink(m_dir.Native("outside/dir"), m_dir.Native("dst1/s"));
    EXPECT_FALSE(filesystem::CopyFolderTree(m_dir.Internal("dst1"), m_dir.Internal("src")));
    m_dir.MakeFolder("dst2");
    // Opening this name for writing would truncate the linked file and replace "untouched" with
    // "a".
    std::filesystem::create_symlink(m_dir.Native("outside/dir/victim.txt"), m_dir.Native("dst2/a.txt"));
    EXPECT_FALSE(filesystem::CopyFolderTree(m_dir.Internal("dst2"), m_dir.Internal("src")));
    EXPECT_EQ(m_dir.Names("outside/dir"), (Strings{"victim.txt"}));
    EXPECT_EQ(m_dir.ReadFile("outside/dir/victim.txt"), "untouched");
    EXPECT_EQ(m_dir.ReadFile("outside/secret.txt"), "secret");
}

// ---- time stamps ----

TEST_F(FileTest, TimeGetters) {
    using Getter = bool (*)(const std::string&, int&, int&, int&, int&, int&, int&, int&);
    // The three getters share one signature, so the same checks run on each through a function
    // pointer.
    const Getter getters[] = {filesystem::GetFileCreationTime, filesystem::GetFileAccessTime,
                              filesystem::GetFileWriteTime};
    m_dir.WriteFile("t.txt", "x");
    for (Getter get : getters) {
        // Starts from nines, so the zeros checked after the failed call must have been written by
        // the getter.
        int v[7] = {9, 9, 9, 9, 9, 9, 9};
        EXPECT_FALSE(get(m_dir.Internal("missing.txt"), v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
        EXPECT_EQ(std::vector<int>(v, v + 7), std::vector<int>(7, 0));
        ASSERT_TRUE(get(m_dir.Internal("T.TXT"), v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
        EXPECT_GE(v[0], 2024);
        // The first four values are year, month from 1, day from 1 and a weekday from 0 to 6, so
        // the weekday sits between the date and the last three values.
        EXPECT_TRUE(v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= 31 && v[3] >= 0 && v[3] <= 6);
    }
}

}  // namespace
