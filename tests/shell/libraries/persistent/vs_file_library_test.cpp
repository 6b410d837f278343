/*
 * Tests the record file library first through script calls and then directly on CVSFile objects in
 * a temporary save folder. The expected files hold the tag "VSF", an int version of 0, and then
 * one type byte before each value: 0 for a byte, 1 for an int, 2 for a float, 3 for a string.
 * Written records reach the disk when the file is closed, be it by Close, by the next Create or
 * Open, or by the end of the object, so the tests compare the bytes after that point. The later
 * tests cover targets that cannot be written and files that are empty, cut short or foreign.
 */
#include "shell/libraries/persistent/vs_file_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "shell/libraries/persistent/persist_library_support.h"
#include "support/fake_main_system.h"
#include "vm/library_binding.h"

namespace {

using namespace persisttest;
using vsfile::CVSFile;

const char* const kVSFileLibrary = R"(
library VSFile
    function bool Create(string name)
    function bool Open(string name)
    function bool Close()
    function bool WriteByte(int value)
    function bool WriteInt(int value)
    function bool WriteFloat(float value)
    function bool WriteString(string value)
    function bool ReadByte(ref int value)
    function bool ReadInt(ref int value)
    function bool ReadFloat(ref float value)
    function bool ReadString(ref string value)
end
)";

// The library's dispatcher and its file object are shared by the whole process. They are therefore
// made before a test runs its script and taken down after it, so that no open file passes from one
// test to the next.
class VSFileTest : public ::testing::Test {
protected:
    VSFileTest() {
        vsfile::RegisterVSFileLibrary();
        vsfile::CreateVSFile();
    }
    ~VSFileTest() override {
        vsfile::DestroyVSFile();
        hllbinder::RegisterDispatcher("VSFile", nullptr);
    }
};

TEST_F(VSFileTest, EveryFunctionThroughTheLibrary) {
    // All calls work on one file object, so each expectation rests on the calls before it. The
    // refused ReadString has already used up the int's type byte; the ReadInt after it takes the
    // first byte of -5, 0xFB, for a type and fails too. Only the second Open gets the reading back
    // in step.
    const std::vector<SCall> calls = {
        {"VSFile.WriteInt", I(1), 0, "nothing open"},
        {"VSFile.ReadInt", RefVar(0), 0, "nothing open"},
        {"VSFile.Open", S("missing.vsf"), 0, ""},
        {"VSFile.Create", S("..\\escape.vsf"), 0, "outside the save folder"},
        {"VSFile.Create", S("r.vsf"), 1, ""},
        {"VSFile.WriteByte", I(300), 1, "the low 8 bits"},
        {"VSFile.WriteInt", I(-5), 1, ""},
        {"VSFile.WriteFloat", F(0.25f), 1, ""},
        {"VSFile.WriteString", S("text"), 1, ""},
        {"VSFile.ReadInt", RefVar(0), 0, "writing, not reading"},
        {"VSFile.Close", "", 1, ""},
        {"VSFile.Open", S("r.vsf"), 1, ""},
        {"VSFile.WriteInt", I(1), 0, "reading, not writing"},
        {"VSFile.ReadByte", RefVar(0), 1, ""},
        {"VSFile.ReadString", RefString(kStringSlot), 0, "an int comes next"},
        {"VSFile.ReadInt", RefVar(1), 0, "the mismatch moved past the type byte"},
        {"VSFile.Open", S("r.vsf"), 1, "again from the start"},
        {"VSFile.ReadByte", RefVar(0), 1, ""},
        {"VSFile.ReadInt", RefVar(1), 1, ""},
        {"VSFile.ReadFloat", RefVar(kFloatSlot), 1, ""},
        {"VSFile.ReadString", RefString(kStringSlot + 1), 1, ""},
        {"VSFile.ReadByte", RefVar(2), 0, "the end"},
        {"VSFile.Close", "", 1, ""},
        {"VSFile.Close", "", 1, "idle"},
    };
    vmtest::CVMFixture f;
    SScriptRun run;
    RunCalls(f, kVSFileLibrary, calls, run);
    ASSERT_FALSE(HasFatalFailure());
    ExpectResults(calls, run);
    // 300 is 0x12C, and its low byte 0x2C is 44.
    EXPECT_EQ(run.globals[0], 44);
    EXPECT_EQ(run.globals[1], -5);
    // The read at the end of the file failed and left the variable as it was.
    EXPECT_EQ(run.globals[2], 0);
    EXPECT_EQ(std::bit_cast<float>(run.globals[kFloatSlot]), 0.25f);
    // The mismatched ReadString must not touch its target, so the marker set by RunCalls is still
    // there.
    EXPECT_EQ(run.strings[0], "<unset>");
    EXPECT_EQ(run.strings[1], "text");
    // The header takes 8 bytes and the four records 2, 5, 5 and 6, so 26 in all; the refused
    // writes left nothing behind.
    EXPECT_EQ(f.dir.ReadFile("SaveData/r.vsf"),
              AsString(SBytes{}.Str("VSF").Int(0).Byte(0).Byte(44).Byte(1).Int(-5).Byte(2)
                           .Int(std::bit_cast<int32_t>(0.25f)).Byte(3).Str("text").bytes));
}

TEST(VSFileRecords, AnIntRecordIsThirteenBytes) {
    CSaveFolderScope scope;
    CVSFile file;
    ASSERT_TRUE(file.Create("one.vsf"));
    ASSERT_TRUE(file.WriteInt(5));
    ASSERT_TRUE(file.Close());
    // The length is given because the literal contains zero bytes and would otherwise end after
    // "VSF". It is 4 for the tag, 4 for the version, 1 for the type and 4 for the value.
    EXPECT_EQ(scope.dir.ReadFile("SaveData/one.vsf"), std::string("VSF\0\0\0\0\0\1\5\0\0\0", 13));
}

// Close is not called here: the second Create saves the first file, and the end of the inner block
// saves the second one.
TEST(VSFileRecords, CreateAndTeardownSaveTheFileBeingWritten) {
    CSaveFolderScope scope;
    {
        CVSFile file;
        ASSERT_TRUE(file.Create("first.vsf"));
        ASSERT_TRUE(file.WriteByte(1));
        ASSERT_TRUE(file.Create("second.vsf"));
        EXPECT_EQ(scope.dir.ReadFile("SaveData/first.vsf"), std::string("VSF\0\0\0\0\0\0\1", 10));
        ASSERT_TRUE(file.WriteByte(2));
    }
    EXPECT_EQ(scope.dir.ReadFile("SaveData/second.vsf"), std::string("VSF\0\0\0\0\0\0\2", 10));
}

TEST(VSFileRecords, AFailedSaveIsLoggedAndDroppedAndTheNextCreateProceeds) {
    CSaveFolderScope scope;
    testsupport::CFakeMainSystem system;
    testsupport::CFakeOutputLog log;
    system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
    mainsystem::SetMainSystem(&system);
    ResetOutputLog();
    // A folder where the file would go: the save cannot be written.
    scope.dir.MakeFolder("SaveData/blocked.vsf");
    {
        CVSFile file;
        // Create succeeds although a folder stands in the way, because the disk is not written
        // until the file is closed; the failure shows in Close.
        ASSERT_TRUE(file.Create("blocked.vsf"));
        ASSERT_TRUE(file.WriteInt(1));
        EXPECT_FALSE(file.Close());
        EXPECT_FALSE(file.WriteInt(2)) << "the lost image is dropped";
        EXPECT_TRUE(file.Close()) << "idle";
        ASSERT_TRUE(file.Create("next.vsf"));
        ASSERT_TRUE(file.WriteInt(3));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(scope.dir.ReadFile("SaveData/next.vsf"), std::string("VSF\0\0\0\0\0\1\3\0\0\0", 13));

        // Closed by a Create: that Create says so, the one after it works.
        ASSERT_TRUE(file.Create("blocked.vsf"));
        EXPECT_FALSE(file.Create("other.vsf"));
        // The refused Create left nothing open, neither the lost file nor the new one, so the
        // write has no target.
        EXPECT_FALSE(file.WriteInt(4));
        ASSERT_TRUE(file.Create("other.vsf"));
        ASSERT_TRUE(file.WriteInt(5));
        EXPECT_TRUE(file.Open("next.vsf")) << "Open closes and saves too";
        int32_t value = 0;
        EXPECT_TRUE(file.ReadInt(value));
        EXPECT_EQ(value, 3);
    }
    EXPECT_EQ(scope.dir.ReadFile("SaveData/other.vsf"), std::string("VSF\0\0\0\0\0\1\5\0\0\0", 13));
    // Each failed save: where the file is and the system's reason, then the
    // library's own line.
    ASSERT_EQ(log.texts.size(), 4u);
    // Two saves failed, one in Close and one in Create, which makes two pairs of lines; the first
    // pair is compared in full.
    EXPECT_EQ(log.texts[0], scope.dir.NativePath() + "/SaveData/blocked.vsf: cannot be written: Is a directory\n");
    EXPECT_EQ(vmtest::Utf8(log.texts[1]), "存档文件【 blocked.vsf 】\nの保存失败\n");
    ResetOutputLog();
    // The fake system and log are locals, so the global pointer is taken back before they are
    // destroyed.
    mainsystem::SetMainSystem(nullptr);
}

// One object opens all the files in turn; a failed read or Open must not keep it from opening the
// next.
TEST(VSFileRecords, EmptyCutAndForeignFiles) {
    CSaveFolderScope scope;
    CVSFile file;
    int32_t value = 0;
    std::string text;
    // An empty file opens but has nothing to read.
    scope.dir.WriteFile("SaveData/empty.vsf", "");
    EXPECT_TRUE(file.Open("empty.vsf"));
    EXPECT_FALSE(file.ReadByte(value));
    // Values cut short by the end of the file.
    scope.dir.WriteFile("SaveData/cut.vsf", AsString(SBytes{}.Str("VSF").Int(0).Byte(1).Raw("ab").bytes));
    EXPECT_TRUE(file.Open("cut.vsf"));
    // The type byte announces an int of four bytes, but only two follow.
    EXPECT_FALSE(file.ReadInt(value));
    scope.dir.WriteFile("SaveData/cutstr.vsf", AsString(SBytes{}.Str("VSF").Int(0).Byte(3).Raw("ab").bytes));
    EXPECT_TRUE(file.Open("cutstr.vsf"));
    // The string's characters are there, but the file ends before the zero byte that closes it.
    EXPECT_FALSE(file.ReadString(text));
    // A foreign file fails to open, and a new file of its name keeps it aside.
    const std::string foreign = AsString(SBytes{}.Str("VSF").Int(1).Byte(1).Int(3).bytes);
    scope.dir.WriteFile("SaveData/old.vsf", foreign);
    // Only the version, 1 instead of 0, makes this file foreign; its tag and its record are well
    // formed.
    EXPECT_FALSE(file.Open("old.vsf"));
    EXPECT_FALSE(file.ReadInt(value));
    ASSERT_TRUE(file.Create("old.vsf"));
    ASSERT_TRUE(file.WriteInt(4));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(scope.dir.ReadFile("SaveData/old.vsf.broken"), foreign);
    EXPECT_TRUE(file.Open("old.vsf"));
    EXPECT_TRUE(file.ReadInt(value));
    EXPECT_EQ(value, 4);
}

// A file that was there but could not be read whole (a foreign header,
// records cut short or of no known type, a file too large to read) is kept
// aside before one of its name is saved over it, whatever spelling of the
// name the open and the new file use; a file read whole is simply replaced.
TEST(VSFileRecords, AFileNotReadWholeIsKeptAsideWhenSavedOverInAnySpelling) {
    const std::string whole = AsString(SBytes{}.Str("VSF").Int(0).Byte(1).Int(3).Byte(3).Raw("ab").Byte(0).bytes);
    // Whether a file opens and whether it is kept aside are separate answers: one with a record
    // cut short opens, and is still kept aside when it is saved over.
    const struct {
        const char* what;
        std::string file;
        const char* opened;
        const char* created;
        bool opens;
        bool keptAside;
    } cases[] = {
        {"foreign header, another case", AsString(SBytes{}.Str("VSF").Int(1).Byte(1).Int(3).bytes), "old.vsf",
         "OLD.VSF", false, true},
        {"int cut short, a dot folder", AsString(SBytes{}.Str("VSF").Int(0).Byte(1).Int(3).Byte(1).Raw("ab").bytes),
         "old.vsf", "./old.vsf", true, true},
        {"string without its end", AsString(SBytes{}.Str("VSF").Int(0).Byte(3).Raw("ab").bytes), "Old.vsf", "old.vsf",
         true, true},
        {"no such record type", AsString(SBytes{}.Str("VSF").Int(0).Byte(1).Int(3).Byte(4).bytes), "old.vsf",
         "old.vsf", true, true},
        // Sparse: it takes no room on the disk.
        {"too large to read", "", "old.vsf", "old.vsf", false, true},
        {"every record whole", whole, "old.vsf", "OLD.vsf", true, false},
        {"header only", AsString(SBytes{}.Str("VSF").Int(0).bytes), "old.vsf", "old.vsf", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that a ".broken" file of one case is not counted in the
        // next.
        CSaveFolderScope scope;
        scope.dir.WriteFile("SaveData/old.vsf", c.file);
        // The case without contents is stretched to 3 * 2^30 = 3221225472 bytes, more than a
        // signed 32-bit size can hold. The uintmax_t keeps the shift itself from overflowing an
        // int.
        if (c.file.empty()) std::filesystem::resize_file(scope.dir.Native("SaveData/old.vsf"), uintmax_t{3} << 30);
        CVSFile file;
        // No record is read between this Open and the Create, so damage further back in the file
        // has to be noticed without a read reaching it.
        EXPECT_EQ(file.Open(c.opened), c.opens);
        ASSERT_TRUE(file.Create(c.created));
        ASSERT_TRUE(file.WriteInt(4));
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(scope.dir.Exists("SaveData/old.vsf.broken"), c.keptAside);
        if (c.keptAside && !c.file.empty()) EXPECT_EQ(scope.dir.ReadFile("SaveData/old.vsf.broken"), c.file);
        int32_t value = 0;
        // Opened as "old.vsf" whatever spelling the Create used, so the name must lead to the new
        // file.
        EXPECT_TRUE(file.Open("old.vsf"));
        EXPECT_TRUE(file.ReadInt(value));
        EXPECT_EQ(value, 4);
        // The new file has to take the place of the old one and not stand beside it in another
        // spelling: one name in the folder, or two with the file kept aside.
        EXPECT_EQ(scope.dir.Names("SaveData").size(), c.keptAside ? 2u : 1u);
    }
}

}  // namespace
