#include "vm/resume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "support/temp_dir.h"
#include "vm/ain_file.h"
#include "vm/compressed_store.h"
#include "vm/fixed_int_stack.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/memory_storage.h"
#include "vm/obj_type.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using Words = std::vector<int32_t>;
using Texts = std::vector<std::string>;
using vmtest::kEndOfMain;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Library(const std::string& loadType = "int") {
    return "library system\n"
           "    function int ResumeSave(string tag, string name, ref int result)\n"
           "    function " +
           loadType + " ResumeLoad(string tag, string name)\n"
                      "end\n";
}

class ResumeTest : public ::testing::Test {
protected:
    // A test elsewhere in the process may have replaced them.
    void SetUp() override { InstallResumeCalls(); }
};

// ---- round trip

// Saves, changes the machine, loads: the script goes on after the save call
// with 0 and finds the state of the save (the ref int too keeps the value it
// had before the save). Its three globals end on the stack.
const char* const kRoundTrip = R"(
global int passes
global int result
global int changed
global string text
function int main()
    PushGlobalPage
    Push 0
    VariableInc
    NewString "key"
    NewString "NAME"
    PushGlobalPage
    Push 1
    CallHll system.ResumeSave, 0
    IfZero resumed
    PushGlobalPage
    Push 0
    VariableInc
    PushGlobalPage
    Push 2
    Push 99
    Assign 1
    Pop
    Push 77
    NewString "key"
    NewString "NAME"
    CallHll system.ResumeLoad, 0
    Push 0
    Return
resumed:
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    Push 0
    Return
end
)";

TEST_F(ResumeTest, RoundTripContinuesAfterTheSaveCallWithZero) {
    for (const std::string name : {"<memory>slot", "slot.asd"}) {
        SCOPED_TRACE(name);
        CVMFixture f;
        f.Start(Library() + Replace(kRoundTrip, "NAME", name));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), Texts{kEndOfMain});
        EXPECT_EQ(f.Stack(), (Words{1, 0, 0}));
        // The globals' list came back with the heap: the end of main released
        // the global string like any other.
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), 1);
        EXPECT_EQ(f.dir.Exists("SaveData/slot.asd"), name == "slot.asd");
    }
}

TEST_F(ResumeTest, MemoryEntriesDoNotOutliveTheMachine) {
    {
        CVMFixture f;
        f.Start(Library() + Replace(kRoundTrip, "NAME", "<memory>slot"));
        f.RunToHalt();
    }
    CVMFixture g;
    g.Start(Library() + "function int main()\n NewString \"key\"\n NewString \"<memory>slot\"\n"
                        " CallHll system.ResumeLoad, 0\n Push 0\n Return\nend\n");
    g.RunToHalt();
    EXPECT_EQ(g.dialogs.Texts(),
              Texts{"存档文件【 <memory>slot 】の加载に失敗しました\nプログラムを停止します"});
}

// ---- a rebuilt code file

// mode 0 saves inside work; mode 1 loads through loader, which the saved
// stacks do not reach. After a load, work returns the save call's 0 to main.
const char* const kRebuilt = R"(
global int mode
global int result
function int main()
    PushGlobalPage
    Push 0
    Ref 1
    IfNotZero load
    CallFunc WORK
    Push 0
    Return
load:
    CallFunc loader
    Push 0
    Return
end
function int WORK()
WORKEXTRA
    NewString "key"
    NewString "s.asd"
    PushGlobalPage
    Push 1
    CallHll system.ResumeSave, 0
    Return
end
function void other()
OTHEREXTRA
    Return
end
function void loader()
    NewString "LOADKEY"
    NewString "s.asd"
    CallHll system.ResumeLoad, 0
    LOADTAIL
    Return
end
)";

struct SVariant {
    std::string work = "work";
    std::string workExtra;
    std::string otherExtra;
    std::string loadKey = "key";
    std::string loadType = "int";
};

std::string Rebuilt(const SVariant& v) {
    std::string source = Replace(kRebuilt, "WORKEXTRA", v.workExtra);
    source = Replace(source, "OTHEREXTRA", v.otherExtra);
    source = Replace(source, "WORK", v.work);
    source = Replace(source, "LOADKEY", v.loadKey);
    // An int result of a refused load is dropped where the script would test it.
    source = Replace(source, "LOADTAIL", v.loadType == "void" ? "" : "Pop");
    return Library(v.loadType) + source;
}

// Saves with the plain program; the image, written into the second
// fixture's save folder, is loaded by the variant.
class RebuiltCode : public ResumeTest {
protected:
    std::string SaveImage() {
        CVMFixture f;
        f.Start(Rebuilt(SVariant()));
        f.RunToHalt();
        EXPECT_EQ(f.Stack(), Words{1});
        return f.dir.ReadFile("SaveData/s.asd");
    }
    void StartLoader(CVMFixture& g, const SVariant& v, const std::string& image) {
        g.dir.WriteFile("SaveData/s.asd", image);
        g.Start(Rebuilt(v));
        CPageTable& table = g.Vm().GetPageTable();
        ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 0, 1));
    }
};

TEST_F(RebuiltCode, LoadsOnlyWhenTheReachedFunctionsAndTheKeyAgree) {
    const std::string kStop = "存档文件【 s.asd 】の加载に失敗しました\nプログラムを停止します";
    const std::string kCrc = "存档文件【 s.asd 】\nの函数CRCが一致していないので加载できません";
    struct SCase {
        const char* what;
        SVariant variant;
        Texts dialogs;
    };
    const SCase cases[] = {
        {"unchanged", {}, {kEndOfMain}},
        {"unreached function changed", {.otherExtra = " Push 1\n Pop\n"}, {kEndOfMain}},
        {"reached function changed", {.workExtra = " Push 1\n Pop\n"}, {kCrc}},
        {"reached function renamed", {.work = "job"}, {kStop}},
        {"other key", {.loadKey = "other"}, {kStop}},
    };
    const std::string image = SaveImage();
    ASSERT_FALSE(image.empty());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVMFixture g;
        StartLoader(g, c.variant, image);
        g.RunToHalt();
        EXPECT_EQ(g.dialogs.Texts(), c.dialogs);
        // Only a load that worked comes back through work with 0.
        if (c.dialogs[0] == kEndOfMain) {
            EXPECT_EQ(g.Stack(), Words{0});
        }
    }
}

TEST_F(RebuiltCode, ChecksumDetailNamesTheFunctionAndBothChecksums) {
    const std::string image = SaveImage();
    const SVariant changed{.workExtra = " Push 1\n Pop\n"};
    int32_t saved = 0;
    {
        CVMFixture f;
        f.Start(Rebuilt(SVariant()));
        saved = f.Vm().GetAinFile().FindFunction("work")->checksum;
    }
    CVMFixture g;
    StartLoader(g, changed, image);
    CStrellVM& vm = g.Vm();
    const int32_t now = vm.GetAinFile().FindFunction("work")->checksum;
    ASSERT_NE(now, saved);
    CResumeFile file;
    EXPECT_FALSE(file.Load("s.asd", vm, "key", vm.GetMemoryStorage()));
    EXPECT_TRUE(file.IsCrcMismatch());
    EXPECT_EQ(vmtest::Utf8(file.GetCrcMessage()),
              common::Format("work() 元CRC %08x 存档数据CRC %08x", static_cast<uint32_t>(now),
                             static_cast<uint32_t>(saved)));

    // The same load refused for another key sets no mismatch.
    CResumeFile other;
    EXPECT_FALSE(other.Load("s.asd", vm, "other", vm.GetMemoryStorage()));
    EXPECT_FALSE(other.IsCrcMismatch());
}

TEST_F(RebuiltCode, GoingOnAfterAChecksumMismatchIsAFailedLoad) {
    // The machine is not replaced: the load call leaves what its declared
    // type needs (nothing for void) and the script goes on after it.
    const std::string image = SaveImage();
    for (const std::string type : {"void", "int"}) {
        SCOPED_TRACE(type);
        CVMFixture g;
        StartLoader(g, {.workExtra = " Push 1\n Pop\n", .loadType = type}, image);
        g.dialogs.answers.push_back(platform::VMErrorChoice::Continue);
        g.RunToHalt();
        ASSERT_EQ(g.dialogs.Texts().size(), 2u);
        EXPECT_EQ(g.dialogs.Texts()[1], kEndOfMain);
        // main's words: nothing left but what main pushed before returning.
        EXPECT_TRUE(g.Stack().empty());
    }
}

// ---- damaged images

struct SImage {
    int32_t version = CResumeFile::kVersion;
    std::string signature = "main()";
    int32_t inner = 0;
    bool wrongChecksum = false;
    int32_t valueCount = 2;
    int32_t declaredValueCount = -1;  // -1: valueCount
    int32_t localDepth = 1;
    int32_t returnDepth = 1;
    int32_t returnEntry = -1;
    size_t cut = 0;  // bytes dropped from the end
};

std::vector<uint8_t> BuildImage(CStrellVM& vm, const SImage& s) {
    const SFunction* main = vm.GetAinFile().FindFunction("main");
    fileimage::CFileImageMaker image;
    image.WriteString("RSM");
    image.WriteInt32(s.version);
    image.WriteString("key");
    image.WriteInt32(1);
    image.WriteString("a comment");
    image.WriteInt32(main->address + s.inner);
    image.WriteString(s.signature);
    image.WriteInt32(s.inner);
    image.WriteInt32(main->checksum + (s.wrongChecksum ? 1 : 0));
    image.WriteInt32(s.declaredValueCount >= 0 ? s.declaredValueCount : s.valueCount);
    for (int32_t i = 0; i < s.valueCount; ++i) image.WriteInt32(40 + i);
    image.WriteInt32(s.localDepth);
    for (int32_t i = 0; i < s.localDepth; ++i) image.WriteInt32(-1);
    image.WriteInt32(0);  // call kinds
    image.WriteInt32(0);  // struct pages
    image.WriteInt32(s.returnDepth);
    for (int32_t i = 0; i < s.returnDepth; ++i) image.WriteInt32(s.returnEntry);
    EXPECT_TRUE(vm.GetPageTable().Save(image));
    std::vector<uint8_t> bytes = image.GetVector();
    bytes.resize(bytes.size() - s.cut);
    return bytes;
}

struct SMachine {
    int32_t ip;
    Words values;
    int32_t depths[4];
    int32_t pages;
    int32_t globals;
    bool operator==(const SMachine& o) const {
        return ip == o.ip && values == o.values && std::equal(depths, depths + 4, o.depths) && pages == o.pages &&
               globals == o.globals;
    }
};

SMachine Snapshot(CVMFixture& f) {
    CStrellVM& vm = f.Vm();
    CPageTable& table = vm.GetPageTable();
    return {vm.GetCodeOffset(),
            f.Stack(),
            {vm.GetReturnStack().GetDepth(), vm.GetLocalPageStack().GetDepth(), vm.GetCallKindStack().GetDepth(),
             vm.GetStructPageStack().GetDepth()},
            table.CountPages(),
            table.GetVariableCount(table.GetGlobalPageNumber())};
}

TEST_F(ResumeTest, DamagedImagesAreRefusedWithTheMachineUnchanged) {
    CVMFixture f;
    f.Start(Library() + R"(
global int a
global string s
function int main()
    Push 0
    Return
end
function int next()
    Push 0
    Return
end
)");
    CStrellVM& vm = f.Vm();
    const SFunction* main = vm.GetAinFile().FindFunction("main");
    const int32_t mainLength = vm.GetAinFile().FindFunction("next")->address - main->address;
    const int32_t codeSize = static_cast<int32_t>(vm.GetAinFile().code.GetSize());
    struct SCase {
        const char* what;
        SImage image;
        bool crc = false;
    };
    const SCase cases[] = {
        {"local page stack 257 deep", {.localDepth = 257}},
        {"return stack 257 deep", {.returnDepth = 257}},
        {"ip before its function", {.inner = -1}},
        {"ip in the next function", {.inner = mainLength}},
        {"ip past the code", {.inner = codeSize}},
        {"unknown return marker", {.returnEntry = -3}},
        {"unknown function", {.signature = "gone()"}},
        {"value count beyond the image", {.declaredValueCount = 0x10000000}},
        {"comment-only image", {.version = CResumeFile::kCommentVersion}},
        {"heap cut short", {.cut = 1}},
        {"changed function", {.wrongChecksum = true}, true},
    };
    (void)vm.GetValueStack().PushBack(5);
    (void)vm.GetValueStack().PushBack(6);
    const SMachine before = Snapshot(f);
    ASSERT_EQ(before.globals, 2);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(vm.GetMemoryStorage().Write("<memory>x", BuildImage(vm, c.image), false));
        CResumeFile file;
        EXPECT_FALSE(file.Load("<memory>x", vm, "key", vm.GetMemoryStorage()));
        EXPECT_EQ(file.IsCrcMismatch(), c.crc);
        EXPECT_TRUE(Snapshot(f) == before);
    }

    // The same image, sound, is taken over whole.
    ASSERT_TRUE(vm.GetMemoryStorage().Write("<memory>x", BuildImage(vm, {.inner = 4}), false));
    CResumeFile file;
    ASSERT_TRUE(file.Load("<memory>x", vm, "key", vm.GetMemoryStorage()));
    EXPECT_EQ(vm.GetCodeOffset(), main->address + 4);
    EXPECT_EQ(f.Stack(), (Words{40, 41}));
    EXPECT_EQ(vm.GetReturnStack().GetDepth(), 1);
    EXPECT_EQ(vm.GetReturnStack().Top(), -1);
    EXPECT_EQ(vm.GetLocalPageStack().GetDepth(), 1);
    EXPECT_EQ(vm.GetPageTable().GetVariableCount(vm.GetPageTable().GetGlobalPageNumber()), 2);
}

// ---- what a load makes

// The log's lines while it lives.
struct SResumeLog {
    testsupport::CFakeMainSystem system;
    testsupport::CFakeOutputLog log;
    SResumeLog() {
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&system);
    }
    ~SResumeLog() {
        ResetOutputLog();
        mainsystem::SetMainSystem(nullptr);
    }
    // Without their line ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const std::string& text : log.texts) lines.push_back(text.substr(0, text.find_last_not_of('\n') + 1));
        return lines;
    }
};

// A heap of many empty strings makes about ten times its image: the stored
// file, packed tightly, is padded by the writer so that its share covers
// what its load makes past the floor of any save; a byte of padding less
// and it is refused with a line naming it, whether read from the file or
// from its copy in memory.
TEST_F(ResumeTest, AHeapPastItsFilesShareIsRefusedWithALine) {
    CVMFixture f;
    f.Start(Library() + "function int main()\n Push 0\n Return\nend\n");
    SResumeLog logged;
    std::vector<std::string>& texts = logged.log.texts;
    CStrellVM& vm = f.Vm();
    CPageTable& table = vm.GetPageTable();
    // About 157 bytes each with their records: past 256 MiB.
    for (int i = 0; i < 1900000; ++i) ASSERT_GE(table.CreateEmptyString(), 0);
    const int32_t pages = table.CountPages();
    CResumeFile file;
    ASSERT_TRUE(file.Save("slot.asd", vm, "key", vm.GetMemoryStorage()));
    const std::string stored = f.dir.ReadFile("SaveData/slot.asd");
    // The stream alone packs far tighter than the pages cost.
    const uint64_t imageSize = uint64_t(uint8_t(stored[4])) | uint64_t(uint8_t(stored[5])) << 8 |
                               uint64_t(uint8_t(stored[6])) << 16 | uint64_t(uint8_t(stored[7])) << 24;
    const uint64_t cost = imageSize + common::HeapBlockCost(uint64_t(vm.GetValueStack().GetCount()) * 4) +
                          table.ImageLoadCharge();
    ASSERT_GT(cost, 4 * imageSize);
    ASSERT_GT(cost, common::kLoadCostFloor);
    ASSERT_EQ(stored.size() - 8, (cost + 255) / 256);

    const int32_t limitKiB = int32_t(CCompressedStore::LoadCostLimit(stored.size() - 9) >> 10);
    struct SCase {
        const char* what;
        size_t cut;  // bytes of padding dropped
        std::vector<std::string> names;  // the file, or its copy in memory
        bool loads;
    };
    const SCase cases[] = {{"one byte of padding short", 1, {"slot.asd", "<memory>copy"}, false},
                           {"as written", 0, {"slot.asd"}, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        f.dir.WriteFile("SaveData/slot.asd", stored.substr(0, stored.size() - c.cut));
        for (const std::string& name : c.names) {
            SCOPED_TRACE(name);
            if (name != "slot.asd") {
                ASSERT_TRUE(vm.GetMemoryStorage().Copy(name, "slot.asd"));
            }
            texts.clear();
            EXPECT_EQ(file.Load(name, vm, "key", vm.GetMemoryStorage()), c.loads);
            EXPECT_EQ(table.CountPages(), pages);
            const std::vector<std::string> lines = logged.Lines();
            const std::string line = common::Format(messages::Text(messages::Id::StoreLoadTooCostly), name, limitKiB);
            EXPECT_EQ(lines, c.loads ? std::vector<std::string>{} : std::vector<std::string>{line});
        }
    }
    ASSERT_TRUE(vm.GetMemoryStorage().Copy("<memory>copy", "slot.asd"));
    // The copy in memory goes back to a file padded as the file was.
    ASSERT_TRUE(vm.GetMemoryStorage().Copy("again.asd", "<memory>copy"));
    EXPECT_EQ(f.dir.ReadFile("SaveData/again.asd").size(), stored.size());
}

// A save whose load failed (another game's key, a file cut short) is kept
// aside as name.broken when the game next saves under its name, so that
// what the game went on with never replaces it; a save that loaded, or a
// name without a file, is written over as ever.
TEST_F(ResumeTest, ASaveWhoseLoadFailedIsKeptAsideWhenTheGameSavesOverIt) {
    CVMFixture f;
    f.Start(Library() + "function int main()\n Push 0\n Return\nend\n");
    CStrellVM& vm = f.Vm();
    const struct {
        const char* what;
        const char* loadKey;
        size_t cut;   // bytes dropped from the file's end
        bool remove;  // no file at the load
        bool keptAside;
    } cases[] = {
        {"loaded", "key", 0, false, false},
        {"another game's key", "other", 0, false, true},
        {"cut short by a byte", "key", 1, false, true},
        {"no file", "key", 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (void)std::remove(f.dir.Native("SaveData/slot.asd.broken").c_str());
        CResumeFile file;
        ASSERT_TRUE(file.Save("slot.asd", vm, "key", vm.GetMemoryStorage()));
        const std::string saved = f.dir.ReadFile("SaveData/slot.asd");
        f.dir.WriteFile("SaveData/slot.asd", saved.substr(0, saved.size() - c.cut));
        if (c.remove) (void)std::remove(f.dir.Native("SaveData/slot.asd").c_str());
        EXPECT_EQ(file.Load("slot.asd", vm, c.loadKey, vm.GetMemoryStorage()), !c.keptAside && !c.remove);
        ASSERT_TRUE(file.Save("slot.asd", vm, "key", vm.GetMemoryStorage()));
        EXPECT_EQ(f.dir.Exists("SaveData/slot.asd.broken"), c.keptAside);
        if (c.keptAside) EXPECT_EQ(f.dir.ReadFile("SaveData/slot.asd.broken"), saved.substr(0, saved.size() - c.cut));
        EXPECT_TRUE(file.Load("slot.asd", vm, "key", vm.GetMemoryStorage()));
    }
}

// ---- comments

TEST_F(ResumeTest, CommentsAreKeptByTheirKey) {
    CVMFixture f;
    f.Start(Library() + "function int main()\n Push 0\n Return\nend\n");
    CStrellVM& vm = f.Vm();
    CMemoryStorage& store = vm.GetMemoryStorage();
    const Texts comments{"chapter 3", ""};

    // A name without an image gets one of the comments alone: readable,
    // not loadable.
    ASSERT_TRUE(WriteResumeComments("c.asd", "key", comments, store));
    Texts read{"stale"};
    EXPECT_TRUE(ReadResumeComments("c.asd", "key", read, store));
    EXPECT_EQ(read, comments);
    EXPECT_FALSE(ReadResumeComments("c.asd", "other", read, store));
    EXPECT_TRUE(read.empty());
    CResumeFile file;
    EXPECT_FALSE(file.Load("c.asd", vm, "key", store));

    // A save of the same key takes them over and still loads after the
    // comments are replaced; a save of another key drops them.
    ASSERT_TRUE(file.Save("c.asd", vm, "key", store));
    EXPECT_TRUE(ReadResumeComments("c.asd", "key", read, store));
    EXPECT_EQ(read, comments);
    ASSERT_TRUE(WriteResumeComments("c.asd", "key", {"new"}, store));
    EXPECT_TRUE(ReadResumeComments("c.asd", "key", read, store));
    EXPECT_EQ(read, Texts{"new"});
    EXPECT_TRUE(file.Load("c.asd", vm, "key", store));
    ASSERT_TRUE(file.Save("c.asd", vm, "other", store));
    EXPECT_TRUE(ReadResumeComments("c.asd", "other", read, store));
    EXPECT_TRUE(read.empty());
}

// Comments are written only into an image they can be taken into: a file of
// another key, another format or a damaged one is somebody's save, and the
// comment function must never replace it.
TEST_F(ResumeTest, CommentsNeverReplaceAFileTheyCannotTakeOver) {
    CVMFixture f;
    f.Start(Library() + "function int main()\n Push 0\n Return\nend\n");
    CStrellVM& vm = f.Vm();
    CMemoryStorage& store = vm.GetMemoryStorage();
    const auto image = [](int32_t version, const std::string& key) {
        fileimage::CFileImageMaker maker;
        maker.WriteString("RSM");
        maker.WriteInt32(version);
        maker.WriteString(key);
        maker.WriteInt32(0);
        maker.WriteInt32(1234);  // a body
        return maker.GetVector();
    };
    struct SCase {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        bool compressed;
    };
    const SCase cases[] = {
        {"another key", "k.asd", image(CResumeFile::kVersion, "other"), true},
        {"another key in memory", "<memory>k", image(CResumeFile::kVersion, "other"), false},
        {"a version before comments", "v.asd", image(CResumeFile::kCommentVersion - 1, "key"), true},
        {"not a resume image", "t.asd", {'T', 'X', 'T', 0, 1, 2}, true},
        {"not a compressed image", "raw.asd", {'R', 'S', 'M', 0, 14, 0, 0, 0}, false},
        {"an empty file", "e.asd", {}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store.Write(c.name, c.bytes, c.compressed));
        std::vector<uint8_t> before;
        ASSERT_TRUE(store.Read(c.name, before, false));
        EXPECT_FALSE(WriteResumeComments(c.name, "key", {"mine"}, store));
        std::vector<uint8_t> after;
        ASSERT_TRUE(store.Read(c.name, after, false));
        EXPECT_EQ(after, before);
    }
    // Through the system function as well.
    IVMArray* texts = vm.GetPageTable().GetArrayPage(vm.GetPageTable().CreateArrayPage(CObjType(kTypeString)));
    ASSERT_TRUE(texts && texts->Alloc(1));
    EXPECT_FALSE(ResumeWriteComments(vm, "key", "k.asd", texts));
    Texts read;
    EXPECT_TRUE(ReadResumeComments("k.asd", "other", read, store));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST_F(ResumeTest, CommentFunctionsMoveTheTextsOfStringArrays) {
    CVMFixture f;
    f.Start(Library() + "function int main()\n Push 0\n Return\nend\n");
    CStrellVM& vm = f.Vm();
    CPageTable& table = vm.GetPageTable();
    const auto texts = [&](IVMArray* array) {
        Texts out;
        for (int32_t i = 0; i < array->GetCount(); ++i) out.push_back(array->GetString(i)->GetString());
        return out;
    };
    IVMArray* source = table.GetArrayPage(table.CreateArrayPage(CObjType(kTypeString)));
    IVMArray* target = table.GetArrayPage(table.CreateArrayPage(CObjType(kTypeString)));
    ASSERT_TRUE(source && target && source->Alloc(2) && target->Alloc(1));
    source->SetString(0, "one");
    source->SetString(1, "two");
    target->SetString(0, "stale");

    ASSERT_TRUE(ResumeWriteComments(vm, "key", "<memory>c", source));
    EXPECT_TRUE(ResumeReadComments(vm, "key", "<memory>c", target));
    EXPECT_EQ(texts(target), (Texts{"one", "two"}));
    // A failed read leaves the array freed.
    EXPECT_FALSE(ResumeReadComments(vm, "other", "<memory>c", target));
    EXPECT_EQ(target->GetCount(), 0);
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

// A save's comments are a few lines: a list past their count or their text
// together is refused with a line naming the file, before the comment that
// passes is copied (a 70 KB save stating 16 million empty comments took
// 588 MB and 4.9 s to read), and the writer refuses what its reader would.
TEST_F(ResumeTest, CommentsPastTheirLimitsAreRefusedWithALineAndNeverWritten) {
    CVMFixture f;
    f.Start(Library() + "function int main()\n Push 0\n Return\nend\n");
    SResumeLog logged;
    CMemoryStorage& store = f.Vm().GetMemoryStorage();
    const auto image = [](const Texts& comments) {
        fileimage::CFileImageMaker maker;
        maker.WriteString("RSM");
        maker.WriteInt32(CResumeFile::kCommentVersion);
        maker.WriteString("key");
        maker.WriteInt32(static_cast<int32_t>(comments.size()));
        for (const std::string& text : comments) maker.WriteString(text);
        return maker.GetVector();
    };
    const size_t most = CResumeFile::kMaxComments;
    const std::string half(CResumeFile::kMaxCommentBytes / 2, 'c');
    struct SCase {
        const char* what;
        Texts comments;
        bool within;
        size_t readBeforeTheRefusal;
    };
    const SCase cases[] = {
        {"as many empty comments as a save holds", Texts(most, ""), true, most},
        {"one comment more", Texts(most + 1, ""), false, 0},
        {"as much text as a save holds", {half, half}, true, 2},
        {"one byte more", {half, half + "c"}, false, 1},
    };
    const std::string line = common::Format(messages::Text(messages::Id::ResumeCommentsPastLimit), "c.asd",
                                            CResumeFile::kMaxComments, 1024);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store.Write("c.asd", image(c.comments), true));
        logged.log.texts.clear();
        Texts read{"stale"};
        EXPECT_EQ(ReadResumeComments("c.asd", "key", read, store), c.within);
        EXPECT_EQ(read.size(), c.readBeforeTheRefusal);
        EXPECT_EQ(logged.Lines(), c.within ? std::vector<std::string>{} : std::vector<std::string>{line});

        ASSERT_TRUE(store.Delete("w.asd"));
        EXPECT_EQ(WriteResumeComments("w.asd", "key", c.comments, store), c.within);
        EXPECT_EQ(store.Exists("w.asd"), c.within);
    }
}

// ---- writing

TEST_F(ResumeTest, AFailedSaveLeavesTheOldFileAndZeroInTheRefInt) {
    const std::string source = Library() + R"(
global int result
function int main()
    PushGlobalPage
    Push 0
    Push 5
    Assign 1
    Pop
    NewString "key"
    NewString "NAME"
    PushGlobalPage
    Push 0
    CallHll system.ResumeSave, 0
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    Return
end
)";
    struct SCase {
        const char* what;
        std::string name;
        bool limited;
        Words stack;
        std::string file;
    };
    const SCase cases[] = {
        {"written", "s.asd", false, {1, 1}, ""},
        {"write fails", "s.asd", true, {1, 0}, "old save"},
        {"name outside the save folder", "..\\s.asd", false, {1, 0}, "old save"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVMFixture f;
        f.dir.WriteFile("SaveData/s.asd", "old save");
        f.Start(Replace(source, "NAME", Replace(c.name, "\\", "\\\\")));
        {
            std::unique_ptr<testsupport::CFileSizeLimit> limit;
            if (c.limited) limit = std::make_unique<testsupport::CFileSizeLimit>(16);
            f.RunToHalt();
        }
        EXPECT_EQ(f.Stack(), c.stack);
        if (!c.file.empty()) {
            EXPECT_EQ(f.dir.ReadFile("SaveData/s.asd"), c.file);
        }
        EXPECT_EQ(f.dir.Names("SaveData"), Texts{"s.asd"});
        EXPECT_FALSE(f.dir.Exists("s.asd"));
    }
}

}  // namespace
