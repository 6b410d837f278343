#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/file_ops.h"
#include "platform/fs/known_folders.h"
#include "platform/fs/native_file.h"
#include "platform/fs/path_map.h"
#include "support/temp_dir.h"

namespace {

namespace fs = platform::fs;
using testsupport::CScopedEnv;
using testsupport::CTempDir;

// "存档.sav" in GBK, and "乗" whose second GBK byte is the backslash.
const std::string kGbkSave = "\xB4\xE6\xB5\xB5.sav";
const std::string kGbkTrail5C = "\x81\x5C";
const std::string kUtf8Trail5C = "\xE4\xB9\x97";

TEST(FsPathMap, ConvertsBetweenNativeAndInternalForms) {
    struct SCase {
        const char* native;
        std::string internal;
    } cases[] = {
        {"/home/u/game", "\\home\\u\\game"},
        {"/", "\\"},
        {"rel/dir/", "rel\\dir\\"},
        {"/g/\xE5\xAD\x98\xE6\xA1\xA3.sav", "\\g\\" + kGbkSave},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(fs::NativeToInternal(c.native), c.internal) << c.native;
        EXPECT_EQ(fs::ToNativePath(c.internal), c.native) << c.native;
    }
    // No GBK form: the name keeps its bytes. Those bytes are GBK text too, which
    // is what they name when no file of the raw name is there to be found.
    EXPECT_EQ(fs::NativeToInternal("/g/\xF0\x9F\x98\x80.txt"), "\\g\\\xF0\x9F\x98\x80.txt");
    EXPECT_EQ(fs::ToNativePath("\\g\\\xF0\x9F\x98\x80.txt"), "/g/\xE9\xA6\x83\xE6\xA6\xBE.txt");
}

TEST(FsPathMap, NormalisesDoubleByteAware) {
    struct SCase {
        std::string path;
        std::string normalised;
    } cases[] = {
        {"a\\b\\c", "a\\b\\c"},
        {"a/b//c/", "a\\b\\c\\"},
        {"\\x\\.\\y\\..\\z", "\\x\\z"},
        {"\\..\\..\\etc", "\\etc"},  // the root is its own parent
        {"..\\a\\..\\..\\b", "..\\..\\b"},
        {"a\\..", ""},
        // The backslash after a lead byte is its second byte: "d", "乗..", "x".
        {"d\\" + kGbkTrail5C + "..\\x", "d\\" + kGbkTrail5C + "..\\x"},
        // A '/' is no second byte: "d", "\x81", "..", "x".
        {"d\\\x81/..\\x", "d\\x"},
        // A name ending in a lone lead byte keeps '/' after it.
        {"a\x81/b\\c", "a\x81/b\\c"},
    };
    for (const SCase& c : cases) {
        std::string out = "unset";
        EXPECT_TRUE(fs::NormaliseInternalPath(c.path, out)) << c.path;
        EXPECT_EQ(out, c.normalised) << c.path;
    }
    std::string out = "unset";
    EXPECT_FALSE(fs::NormaliseInternalPath(std::string("a\\b\0\\..\\c", 9), out));
    EXPECT_EQ(out, "unset");
}

TEST(FsPathMap, TrailByteBackslashDoesNotSeparate) {
    // A folder "a乗" holding "b": the 0x5C inside the character is no separator.
    EXPECT_EQ(fs::ToNativePath("\\x\\a" + kGbkTrail5C + "\\b"), "/x/a" + kUtf8Trail5C + "/b");
    EXPECT_EQ(fs::NativeToInternal("/x/a" + kUtf8Trail5C + "/b"), "\\x\\a" + kGbkTrail5C + "\\b");
    EXPECT_EQ(fs::ToNativePath("a/b\\\\c"), "a/b/c");  // '/' separates too; empty names drop
}

TEST(FsPathMap, NoSeparatorFollowsALoneLeadByte) {
    // "한" has no GBK form and keeps its bytes, ED 95 9C: 9C leads a
    // character it does not finish, and a '\' after it would be its second
    // byte. '/' separates there, and the path maps back to the same folders.
    const std::string hangul = "\xED\x95\x9C";
    EXPECT_EQ(fs::NativeToInternal("/h/" + hangul + "/" + hangul + "/g"),
              "\\h\\" + hangul + "/" + hangul + "/g");
    EXPECT_EQ(fs::ToNativePath("\\h\\" + hangul + "/" + hangul + "/g"), "/h/" + hangul + "/" + hangul + "/g");
    // An emoji's bytes pair up: the backslash stays.
    EXPECT_EQ(fs::NativeToInternal("/\xF0\x9F\x8E\xAE/g"), "\\\xF0\x9F\x8E\xAE\\g");
}

TEST(FsPathMap, FoldCaseLowersSingleByteLettersOnly) {
    EXPECT_EQ(fs::FoldCase("Data\\FILE.Txt"), "data\\file.txt");
    // The second byte of a double-byte character is not a letter of its own.
    EXPECT_EQ(fs::FoldCase("\x81" "A" "B"), "\x81" "A" "b");
}

TEST(FsPathMap, ResolvesNamesWrittenInAnotherCase) {
    CTempDir dir;
    dir.WriteFile("data/sub/File.txt", "x");
    struct SCase {
        const char* relative;
        const char* expected;
    } cases[] = {
        {"Data\\Sub\\FILE.TXT", "data/sub/File.txt"},
        {"data\\sub\\File.txt", "data/sub/File.txt"},
        {"DATA\\SUB\\", "data/sub/"},
        // Missing names stay as written, after the part that exists.
        {"DATA\\New\\X.bin", "data/New/X.bin"},
        {"data\\.\\SUB\\..\\SUB\\file.TXT", "data/./sub/../sub/File.txt"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(fs::ToNativePath(dir.Internal(c.relative)), dir.Native(c.expected)) << c.relative;
}

TEST(FsPathMap, ExactNameWinsOverOtherCases) {
    CTempDir dir;
    dir.WriteFile("d/readme.TXT", "1");
    dir.WriteFile("d/README.txt", "2");
    EXPECT_EQ(fs::ToNativePath(dir.Internal("D\\readme.TXT")), dir.Native("d/readme.TXT"));
    EXPECT_EQ(fs::ToNativePath(dir.Internal("D\\README.txt")), dir.Native("d/README.txt"));
    // Neither as written: the first by byte order, every time.
    EXPECT_EQ(fs::ToNativePath(dir.Internal("D\\Readme.txt")), dir.Native("d/README.txt"));
}

TEST(FsPathMap, SeesChangesMadeBehindTheCache) {
    CTempDir dir;
    dir.WriteFile("d/a.txt", "a");
    EXPECT_EQ(fs::ToNativePath(dir.Internal("D\\A.TXT")), dir.Native("d/a.txt"));
    EXPECT_EQ(fs::ToNativePath(dir.Internal("D\\B.TXT")), dir.Native("d/B.TXT"));
    // Created and replaced by someone else, within the same time stamp.
    dir.WriteFile("d/b.txt", "b");
    std::filesystem::remove(dir.Native("d/a.txt"));
    dir.WriteFile("d/A.tXt", "a");
    EXPECT_EQ(fs::ToNativePath(dir.Internal("D\\B.TXT")), dir.Native("d/b.txt"));
    EXPECT_EQ(fs::ToNativePath(dir.Internal("D\\A.TXT")), dir.Native("d/A.tXt"));
}

TEST(FsPathMap, SeesOwnChangesAtOnce) {
    CTempDir dir;
    dir.MakeFolder("d");
    EXPECT_EQ(fs::ToNativePath(dir.Internal("d\\NEW.TXT")), dir.Native("d/NEW.TXT"));
    fs::CNativeFile f;
    ASSERT_TRUE(f.Create(dir.Internal("d\\new.txt")));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(fs::ToNativePath(dir.Internal("d\\NEW.TXT")), dir.Native("d/new.txt"));
    ASSERT_TRUE(fs::RenameFile(dir.Internal("D\\New.txt"), dir.Internal("d\\other.txt")));
    EXPECT_EQ(fs::ToNativePath(dir.Internal("d\\NEW.TXT")), dir.Native("d/NEW.TXT"));
    EXPECT_EQ(fs::ToNativePath(dir.Internal("d\\OTHER.TXT")), dir.Native("d/other.txt"));
}

TEST(FsNames, CodePageNameOpensThroughItsInternalPath) {
    CTempDir dir;
    dir.WriteFile("\xE5\xAD\x98\xE6\xA1\xA3.sav", "save");
    fs::CNativeFile f;
    ASSERT_TRUE(f.OpenRead(dir.Internal(kGbkSave)));
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "save");

    std::vector<fs::SDirectoryEntry> entries;
    ASSERT_TRUE(fs::ListDirectory(dir.InternalPath(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, kGbkSave);
}

TEST(FsNames, NamesWithoutCodePageFormAreListedAndReopenedAsRawBytes) {
    struct SCase {
        const char* what;
        std::string native;
    } cases[] = {
        {"character outside GBK", "\xF0\x9F\x98\x80.txt"},
        {"invalid UTF-8", "\xFF\xFE" "bad.txt"},
    };
    for (const SCase& c : cases) {
        CTempDir dir;
        dir.WriteFile(c.native, "raw");
        std::vector<fs::SDirectoryEntry> entries;
        ASSERT_TRUE(fs::ListDirectory(dir.InternalPath(), entries)) << c.what;
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].name, c.native) << c.what;
        fs::CNativeFile f;
        ASSERT_TRUE(f.OpenRead(dir.Internal(entries[0].name))) << c.what;
        EXPECT_EQ(f.GetSize(), 3) << c.what;
    }
}

TEST(FsNames, CodePageNamesThatAreAlsoUtf8AreMadeAsCodePageText) {
    // GBK "脌x.dat", whose bytes also read as UTF-8 "Àx.dat".
    const std::string gbk = "\xC3\x80x.dat";
    CTempDir dir;
    fs::CNativeFile f;
    ASSERT_TRUE(f.Create(dir.Internal(gbk)));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"\xE8\x84\x8Cx.dat"});

    // A file made under the raw reading (by an earlier version, or copied in)
    // is still the one those bytes open: À has no GBK form, so the listing
    // knows it by the same bytes.
    CTempDir old;
    old.WriteFile("\xC3\x80x.dat", "old save");
    ASSERT_TRUE(f.OpenRead(old.Internal(gbk)));
    EXPECT_EQ(f.GetSize(), 8);
    EXPECT_TRUE(f.Close());
    ASSERT_TRUE(fs::WriteFileAtomic(old.Internal(gbk), "new", 3));
    EXPECT_EQ(old.ReadFile("\xC3\x80x.dat"), "new");
    EXPECT_EQ(old.Names(), std::vector<std::string>{"\xC3\x80x.dat"});
}

TEST(FsOps, IsSameOrInsideCountsWhatDoesNotExistYetAsTheSystemWould) {
    CTempDir dir;
    dir.MakeFolder("game/sub");
    dir.WriteFile("game/f.txt", "");
    dir.MakeFolder("outside");
    std::filesystem::create_directory_symlink(dir.Native("outside"), dir.Native("game/out"));
    std::filesystem::create_symlink(dir.Native("outside/new"), dir.Native("game/dangling"));
    struct SCase {
        const char* path;
        bool inside;
    } cases[] = {
        {"game", true},
        {"game\\sub\\new\\x.dat", true},
        {"GAME\\Sub", true},
        {"game\\missing\\..\\x", true},
        {"game\\missing\\..\\..\\game\\x", true},
        {"game\\missing\\..\\..\\..\\etc\\passwd", false},
        {"game\\missing\\.\\..\\..\\outside", false},
        {"game\\f.txt\\..\\..\\outside", false},
        {"game\\out\\x", false},       // a link out of the folder
        {"game\\dangling", false},       // leads nowhere yet: somewhere unknown
        {"game\\dangling\\x", false},
        {"gamex", false},
        {"outside", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(fs::IsSameOrInside(dir.Internal(c.path), dir.Internal("game")), c.inside) << c.path;
}

TEST(FsListing, ReportsFoldersHiddenEntriesAndLinks) {
    CTempDir dir;
    dir.WriteFile("file", "");
    dir.WriteFile(".hidden", "");
    dir.MakeFolder("sub");
    std::filesystem::create_directory_symlink(dir.Native("sub"), dir.Native("link"));
    std::filesystem::create_symlink(dir.Native("nowhere"), dir.Native("dangling"));
    std::vector<fs::SDirectoryEntry> entries;
    ASSERT_TRUE(fs::ListDirectory(dir.InternalPath() + "\\", entries));
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 4u);  // the dangling link is left out
    EXPECT_EQ(entries[0].name, ".hidden");
    EXPECT_TRUE(entries[0].isHidden);
    EXPECT_EQ(entries[1].name, "file");
    EXPECT_FALSE(entries[1].isDirectory || entries[1].isHidden || entries[1].isSymlink);
    EXPECT_EQ(entries[2].name, "link");
    EXPECT_TRUE(entries[2].isDirectory && entries[2].isSymlink);
    EXPECT_EQ(entries[3].name, "sub");
    EXPECT_TRUE(entries[3].isDirectory);

    EXPECT_FALSE(fs::ListDirectory(dir.Internal("missing"), entries));
    EXPECT_TRUE(entries.empty());
}

TEST(FsNativeFile, ReadsWritesAndRefusesWhatIsNoFile) {
    CTempDir dir;
    fs::CNativeFile f;
    ASSERT_TRUE(f.Create(dir.Internal("f.bin")));
    EXPECT_TRUE(f.Write("0123456789", 10));
    EXPECT_TRUE(f.Seek(2));
    EXPECT_TRUE(f.Write("ab", 2));
    EXPECT_EQ(f.GetSize(), 10);
    char c;
    EXPECT_EQ(f.Read(&c, 1), -1);  // open for writing only
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.ReadFile("f.bin"), "01ab456789");

    ASSERT_TRUE(f.OpenRead(dir.Internal("F.BIN")));
    char buf[16] = {};
    EXPECT_EQ(f.ReadAt(buf, 16, 6), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_FALSE(f.Write("x", 1));

    dir.MakeFolder("folder");
    EXPECT_FALSE(f.OpenRead(dir.Internal("folder")));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Create(dir.Internal("folder")));
    ASSERT_EQ(::mkfifo(dir.Native("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(f.OpenRead(dir.Internal("pipe")));  // and does not wait for a writer
    EXPECT_FALSE(f.OpenRead(dir.Internal("missing")));
}

TEST(FsOps, MakesRemovesRenamesAndCopies) {
    CTempDir dir;
    EXPECT_TRUE(fs::MakeDirectory(dir.Internal("Sub")));
    EXPECT_FALSE(fs::MakeDirectory(dir.Internal("SUB")));  // exists, in another case
    dir.WriteFile("Sub/a.txt", "abc");
    fs::SFileStatus st;
    ASSERT_TRUE(fs::GetFileStatus(dir.Internal("sub\\A.TXT"), st));
    EXPECT_FALSE(st.isDirectory);
    EXPECT_EQ(st.size, 3);

    EXPECT_TRUE(fs::CopyFile(dir.Internal("sub\\a.txt"), dir.Internal("sub\\b.txt"), false));
    EXPECT_FALSE(fs::CopyFile(dir.Internal("sub\\a.txt"), dir.Internal("sub\\b.txt"), false));
    dir.WriteFile("Sub/a.txt", "longer");
    EXPECT_TRUE(fs::CopyFile(dir.Internal("sub\\a.txt"), dir.Internal("sub\\b.txt"), true));
    EXPECT_EQ(dir.ReadFile("Sub/b.txt"), "longer");
    // Onto itself (in another case) would truncate the source.
    EXPECT_FALSE(fs::CopyFile(dir.Internal("sub\\a.txt"), dir.Internal("SUB\\A.TXT"), true));
    EXPECT_EQ(dir.ReadFile("Sub/a.txt"), "longer");

    EXPECT_TRUE(fs::RenameFile(dir.Internal("sub\\B.txt"), dir.Internal("sub\\c.txt")));
    EXPECT_FALSE(fs::RemoveDirectory(dir.Internal("sub")));  // not empty
    EXPECT_FALSE(fs::RemoveFile(dir.Internal("sub")));       // a folder
    EXPECT_TRUE(fs::RemoveFile(dir.Internal("sub\\A.TXT")));
    EXPECT_TRUE(fs::RemoveFile(dir.Internal("sub\\c.txt")));
    EXPECT_TRUE(fs::RemoveDirectory(dir.Internal("sub")));
    EXPECT_TRUE(dir.Names().empty());
}

TEST(FsAtomicWrite, ReplacesTheFileAndKeepsItsPermissions) {
    CTempDir dir;
    dir.WriteFile("s.dat", "old contents");
    ASSERT_EQ(::chmod(dir.Native("s.dat").c_str(), 0640), 0);
    ASSERT_TRUE(fs::WriteFileAtomic(dir.Internal("S.DAT"), "new", 3));
    EXPECT_EQ(dir.ReadFile("s.dat"), "new");
    struct stat st;
    ASSERT_EQ(::stat(dir.Native("s.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(fs::WriteFileAtomic(dir.Internal("empty.dat"), nullptr, 0));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"empty.dat", "s.dat"}));
}

TEST(FsAtomicWrite, FailedWriteLeavesOldFileAndNoTemporaryFile) {
    CTempDir dir;
    dir.WriteFile("s.dat", "old");
    dir.MakeFolder("folder.dat");
    {
        testsupport::CFileSizeLimit limit(16);
        const std::string big(1000, 'x');
        EXPECT_FALSE(fs::WriteFileAtomic(dir.Internal("s.dat"), big.data(), big.size()));
    }
    EXPECT_FALSE(fs::WriteFileAtomic(dir.Internal("folder.dat"), "x", 1));
    EXPECT_FALSE(fs::WriteFileAtomic(dir.Internal("missing\\s.dat"), "x", 1));
    EXPECT_EQ(dir.ReadFile("s.dat"), "old");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder.dat", "s.dat"}));
}

// A writer killed part way leaves its temporary file; a player whose game
// is killed now and then found the save folder filling with dead copies.
// The next write of the same file takes away those no living writer holds,
// and nothing else: a name off the pattern, another file's, a folder or a
// link of the pattern, and the files of writers still at work stay.
TEST(FsAtomicWrite, TheNextWriteTakesAwayTheTemporaryFilesOfKilledWriters) {
    CTempDir dir;
    const std::string save = dir.Internal("s.dat");
    ASSERT_TRUE(fs::WriteFileAtomic(save, "old", 3));
    // A writer in another process, stopped after its first piece; killed
    // when the test leaves, whatever happens.
    struct SWriter {
        explicit SWriter(const std::string& path) {
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0) return;
            pid = ::fork();
            if (pid == 0) {
                fs::CAtomicFileWriter writer;
                const bool started = writer.Begin(path) && writer.Write("half", 4);
                (void)!::write(pipeEnds[1], started ? "y" : "n", 1);
                for (;;) ::pause();
            }
            ::close(pipeEnds[1]);
            char answer = 0;
            begun = pid > 0 && ::read(pipeEnds[0], &answer, 1) == 1 && answer == 'y';
            ::close(pipeEnds[0]);
        }
        ~SWriter() { Kill(); }
        SWriter(const SWriter&) = delete;
        SWriter& operator=(const SWriter&) = delete;
        void Kill() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
        pid_t pid = -1;
        bool begun = false;
    };
    SWriter killed(save);
    ASSERT_TRUE(killed.begun);
    const std::string dead = std::to_string(killed.pid), self = std::to_string(::getpid());
    killed.Kill();
    SWriter living(save);
    ASSERT_TRUE(living.begun);
    // The temporary files of s.dat here, plain files of the pattern.
    std::vector<std::string> foreign;
    const auto temporaries = [&] {
        std::vector<std::string> names;
        for (const std::string& name : dir.Names()) {
            struct stat st;
            if (name.rfind(".s.dat.tmp", 0) == 0 && ::lstat(dir.Native(name).c_str(), &st) == 0 &&
                S_ISREG(st.st_mode) && std::find(foreign.begin(), foreign.end(), name) == foreign.end())
                names.push_back(name);
        }
        return names;
    };
    ASSERT_EQ(temporaries().size(), 2u);
    // Of the pattern: one a process before this one left under this
    // process's number, and one of a killed writer in a folder below.
    dir.WriteFile(".s.dat.tmp" + self + ".99999.1f", "dead");
    dir.MakeFolder("sub");
    dir.WriteFile("sub/.s.dat.tmp" + dead + ".0.ab", "dead");
    foreign = {
        ".s.dat.tmp", ".s.dat.tmp" + dead, ".s.dat.tmp" + dead + ".1", ".s.dat.tmp" + dead + ".1.",
        ".s.dat.tmp" + dead + ".1.xyz", ".s.dat.tmp" + dead + ".1.ab.bak", ".s.dat.tmpx" + dead + ".1.ab",
        ".s.dat.tmp" + dead + "..ab", "s.dat.tmp" + dead + ".1.ab", ".S.DAT.tmp" + dead + ".1.ab",
        ".t.dat.tmp" + dead + ".1.ab", ".s.dat.bak.tmp" + dead + ".1.ab", ".s.dat.tmp" + dead + ".1.AB",
    };
    for (const std::string& name : foreign) dir.WriteFile(name, "foreign");
    dir.MakeFolder(".s.dat.tmp" + dead + ".2.ab");
    ASSERT_EQ(::symlink(dir.Native("s.dat").c_str(), dir.Native(".s.dat.tmp" + dead + ".3.ab").c_str()), 0);
    // A writer of this process at work on the same file.
    fs::CAtomicFileWriter ours;
    ASSERT_TRUE(ours.Begin(save) && ours.Write("ours", 4));

    ASSERT_TRUE(fs::WriteFileAtomic(dir.Internal("sub\\s.dat"), "new", 3));
    EXPECT_FALSE(dir.Exists("sub/.s.dat.tmp" + dead + ".0.ab"));
    ASSERT_TRUE(fs::WriteFileAtomic(save, "new", 3));
    EXPECT_EQ(dir.ReadFile("s.dat"), "new");
    EXPECT_FALSE(dir.Exists(".s.dat.tmp" + self + ".99999.1f"));
    for (const std::string& name : foreign) EXPECT_EQ(dir.ReadFile(name), "foreign") << name;
    EXPECT_TRUE(dir.Exists(".s.dat.tmp" + dead + ".2.ab"));
    EXPECT_TRUE(dir.Exists(".s.dat.tmp" + dead + ".3.ab"));
    // Left: the two of the living writers.
    EXPECT_EQ(temporaries().size(), 2u);
    ASSERT_TRUE(ours.Commit());
    EXPECT_EQ(dir.ReadFile("s.dat"), "ours");
    living.Kill();
    ASSERT_TRUE(fs::WriteFileAtomic(save, "last", 4));
    EXPECT_TRUE(temporaries().empty());
    for (const std::string& name : foreign) EXPECT_EQ(dir.ReadFile(name), "foreign") << name;
}

// A script copies one save over another: a copy that fails part way (here
// the process's file size limit, as a full disk would) truncated the old
// save and left it half-written. It now goes through a temporary file
// renamed over the old one, which keeps its permissions; a copy onto a new
// name that fails leaves nothing; a link or a pipe at the destination is
// treated as before.
TEST(FsCopy, ACopyThatFailsPartWayLeavesTheOldFileWhole) {
    CTempDir dir;
    dir.WriteFile("big.dat", std::string(1000, 'x'));
    dir.WriteFile("s.dat", "old save");
    ASSERT_EQ(::chmod(dir.Native("s.dat").c_str(), 0640), 0);
    dir.WriteFile("target.dat", "target");
    ASSERT_EQ(::symlink(dir.Native("target.dat").c_str(), dir.Native("link.dat").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.Native("pipe.dat").c_str(), 0600), 0);
    const std::vector<std::string> names{"big.dat", "link.dat", "pipe.dat", "s.dat", "target.dat"};
    {
        testsupport::CFileSizeLimit limit(16);
        EXPECT_FALSE(fs::CopyFile(dir.Internal("big.dat"), dir.Internal("S.DAT"), true));
        EXPECT_FALSE(fs::CopyFile(dir.Internal("big.dat"), dir.Internal("new.dat"), true));
        EXPECT_FALSE(fs::CopyFile(dir.Internal("big.dat"), dir.Internal("new.dat"), false));
    }
    EXPECT_EQ(dir.ReadFile("s.dat"), "old save");
    EXPECT_EQ(dir.Names(), names);

    EXPECT_FALSE(fs::CopyFile(dir.Internal("big.dat"), dir.Internal("pipe.dat"), true));
    EXPECT_FALSE(
        fs::CopyFile(dir.Internal("big.dat"), dir.Internal("link.dat"), true, fs::ECopyLinks::NotAtDestination));
    EXPECT_EQ(dir.ReadFile("target.dat"), "target");
    EXPECT_TRUE(fs::CopyFile(dir.Internal("big.dat"), dir.Internal("link.dat"), true));
    EXPECT_EQ(dir.ReadFile("target.dat"), std::string(1000, 'x'));
    struct stat st;
    ASSERT_EQ(::lstat(dir.Native("link.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(dir.Native("pipe.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    EXPECT_TRUE(fs::CopyFile(dir.Internal("big.dat"), dir.Internal("s.dat"), true));
    EXPECT_EQ(dir.ReadFile("s.dat"), std::string(1000, 'x'));
    ASSERT_EQ(::stat(dir.Native("s.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.Names(), names);
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(FsTimes, GivesLocalCalendarFields) {
    CTempDir dir;
    dir.WriteFile("t.txt", "x");
    timespec times[2] = {{LocalTime(2019, 12, 31, 23, 59, 58), 0},  // access: a Tuesday
                         {LocalTime(2021, 3, 14, 15, 9, 26), 0}};   // write: a Sunday
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.Native("t.txt").c_str(), times, 0), 0);

    fs::SCalendarTime t;
    ASSERT_TRUE(fs::GetFileTime(dir.Internal("T.TXT"), fs::EFileTime::Write, t));
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second}),
              std::vector<int>({2021, 3, 14, 0, 15, 9, 26}));
    ASSERT_TRUE(fs::GetFileTime(dir.Internal("t.txt"), fs::EFileTime::Access, t));
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second}),
              std::vector<int>({2019, 12, 31, 2, 23, 59, 58}));
    // The creation time, or the write time where none is kept: never before it.
    ASSERT_TRUE(fs::GetFileTime(dir.Internal("t.txt"), fs::EFileTime::Creation, t));
    EXPECT_GE(t.year, 2021);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.weekday >= 0 && t.weekday <= 6);

    dir.MakeFolder("folder");
    EXPECT_FALSE(fs::GetFileTime(dir.Internal("folder"), fs::EFileTime::Write, t));
    EXPECT_FALSE(fs::GetFileTime(dir.Internal("missing"), fs::EFileTime::Write, t));
    EXPECT_EQ(t.year + t.month + t.day + t.weekday + t.hour + t.minute + t.second, 0);
}

TEST(FsKnownFolders, DocumentsComeFromUserDirsOrHome) {
    CTempDir dir;
    CScopedEnv home("HOME", dir.NativePath().c_str());
    CScopedEnv config("XDG_CONFIG_HOME", dir.Native("cfg").c_str());
    std::string native;
    ASSERT_TRUE(fs::GetDocumentsFolder(native));
    EXPECT_EQ(native, dir.Native("Documents"));
    EXPECT_TRUE(dir.Exists("Documents"));

    dir.WriteFile("cfg/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n");
    ASSERT_TRUE(fs::GetDocumentsFolder(native));
    EXPECT_EQ(native, dir.Native("My \"Docs\""));
    EXPECT_TRUE(dir.Exists("My \"Docs\""));

    dir.WriteFile("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + dir.Native("abs/docs/") + "\"\n");
    ASSERT_TRUE(fs::GetDocumentsFolder(native));
    EXPECT_EQ(native, dir.Native("abs/docs"));

    // A home under a plain file cannot hold the folder.
    dir.WriteFile("plain", "");
    CScopedEnv badHome("HOME", dir.Native("plain/home").c_str());
    CScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    EXPECT_FALSE(fs::GetDocumentsFolder(native));
}

// user-dirs.dirs is read only as a plain file within its bound: a pipe in
// its place waited for a writer for ever, and a link to /dev/zero was read
// as one endless line. What is refused reads as no file.
TEST(FsKnownFolders, UserDirsIsReadOnlyAsAPlainFileWithinItsBound) {
    CTempDir dir;
    CScopedEnv home("HOME", dir.NativePath().c_str());
    CScopedEnv config("XDG_CONFIG_HOME", dir.Native("cfg").c_str());
    const std::string line = "XDG_DOCUMENTS_DIR=\"$HOME/named\"\n";
    const auto padded = [&](int64_t bytes) { return std::string(size_t(bytes) - line.size() - 1, '#') + "\n" + line; };
    const std::string file = dir.Native("cfg/user-dirs.dirs");
    struct SCase {
        const char* what;
        std::string bytes;  // a plain file of these bytes, unless `make` puts something else there
        void (*make)(const std::string& native);
        const char* documents;
    } const cases[] = {
        {"at the bound", padded(fs::kMaxUserDirsBytes), nullptr, "named"},
        {"past the bound", padded(fs::kMaxUserDirsBytes + 1), nullptr, "Documents"},
        {"a pipe", "", [](const std::string& native) { ASSERT_EQ(::mkfifo(native.c_str(), 0600), 0); }, "Documents"},
        {"a link to /dev/zero", "",
         [](const std::string& native) { ASSERT_EQ(::symlink("/dev/zero", native.c_str()), 0); }, "Documents"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(file.c_str());
        dir.MakeFolder("cfg");
        if (c.make)
            c.make(file);
        else
            dir.WriteFile("cfg/user-dirs.dirs", c.bytes);
        std::string native;
        ASSERT_TRUE(fs::GetDocumentsFolder(native, false));
        EXPECT_EQ(native, dir.Native(c.documents));
    }
}

TEST(FsKnownFolders, AppDataComesFromXdgDataHomeOrHome) {
    CTempDir dir;
    CScopedEnv home("HOME", dir.NativePath().c_str());
    CScopedEnv data("XDG_DATA_HOME", nullptr);
    std::string native;
    ASSERT_TRUE(fs::GetAppDataFolder(native));
    EXPECT_EQ(native, dir.Native(".local/share"));
    EXPECT_TRUE(dir.Exists(".local/share"));
    CScopedEnv data2("XDG_DATA_HOME", dir.Native("xdg/data/").c_str());
    ASSERT_TRUE(fs::GetAppDataFolder(native));
    EXPECT_EQ(native, dir.Native("xdg/data"));
}

TEST(FsKnownFolders, ExecutableAndCurrentFolder) {
    std::string exe;
    ASSERT_TRUE(fs::GetExecutablePath(exe));
    EXPECT_EQ(std::filesystem::path(exe).filename(), "platform_tests");

    std::string before;
    ASSERT_TRUE(fs::GetCurrentFolder(before));
    CTempDir dir;
    dir.MakeFolder("Game");
    ASSERT_TRUE(fs::SetCurrentFolder(dir.Internal("GAME")));
    std::string now;
    EXPECT_TRUE(fs::GetCurrentFolder(now));
    EXPECT_EQ(now, dir.Native("Game"));
    dir.WriteFile("Game/Start.ini", "");
    EXPECT_EQ(fs::ToNativePath("START.INI"), "Start.ini");
    EXPECT_FALSE(fs::SetCurrentFolder(dir.Internal("missing")));
    ASSERT_TRUE(fs::SetCurrentFolder(fs::NativeToInternal(before)));
}

}  // namespace
