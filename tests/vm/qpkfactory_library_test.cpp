// The "QPKFactory" library as assembled scripts call it, over archives our
// writer puts into the game folder.
#include "vm/qpkfactory_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/qpk/qpk_factory.h"
#include "support/fake_main_system.h"
#include "support/vm_fixture.h"
#include "tools/qpk/qpk_writer.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/vant3vm_library.h"

namespace {

using namespace vant3vm;
using Strings = std::vector<std::string>;

// Library 0 is the system library, whose first two functions the machine
// runs itself.
const char* const kLibrary = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library QPKFactory
    function bool ArchiveExists(string name)
    function bool OpenArchiveFile(int slot, string name)
    function int GetArchiveEntryCount(int slot)
    function string GetArchiveEntryName(int slot, int index)
    function int FindEntries(int slot, string pattern)
    function int FindEntriesByPrefix(int slot, string pattern)
    function int FindEntriesBySuffix(int slot, string pattern)
    function int GetFoundCount(int slot)
    function string GetFoundName(int slot, int index)
    function void FindEntriesToArray(int slot, string pattern, ref array<string> found)
    function void FindEntriesByPrefixToArray(int slot, string pattern, ref array<string> found)
    function void FindEntriesBySuffixToArray(int slot, string pattern, ref array<string> found)
end
global array<string> first
global array<string> second
)";

// A stack entry the test expects: a number, or the text of a string page.
struct SWord {
    bool isText;
    int32_t number;
    std::string text;
};
SWord N(int32_t number) { return {false, number, {}}; }
SWord S(std::string text) { return {true, 0, std::move(text)}; }

class QPKFactoryLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
        ASSERT_TRUE(hllbinder::RegisterDispatcher("QPKFactory", &qpkfactory::QPKFactoryDispatch));
        f.system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&f.system);
        ResetOutputLog();

        qpktools::CQPKWriter cg;
        cg.Add("cg/Title.png", "title");
        cg.Add("CG\\bg01.qnt", "background");
        cg.Add("se/click.ogg", "click");
        f.dir.WriteFile("CG.qpk", cg.Build());
    }
    void TearDown() override {
        ResetOutputLog();
        mainsystem::SetMainSystem(nullptr);
        hllbinder::RegisterDispatcher("QPKFactory", nullptr);
        qpkfactory::ReleaseQPKFactory();
    }

    // Runs main's body (which ends by pushing main's result) to the end of
    // main; the library's results stay on the stack. The global arrays get
    // their pages first, the first one filled with the texts given.
    void RunMain(const std::string& body, const std::vector<std::string>& firstArray = {}) {
        f.Start(std::string(kLibrary) + "function int main()\n" + body + " Push 0\n Return\nend\n");
        CPageTable& table = f.Vm().GetPageTable();
        for (int32_t slot = 0; slot < 2; ++slot) {
            // The script's global constructor would make them; this one has
            // none. The test keeps a reference so that the arrays outlive
            // the globals, which the end of main releases.
            m_arrays[slot] = table.CreateArrayPage(CObjType(kTypeString));
            ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), slot, m_arrays[slot]));
            ASSERT_TRUE(table.AddRef(m_arrays[slot]));
        }
        IVMArray* array = table.GetArrayPage(m_arrays[0]);
        if (!firstArray.empty()) {
            ASSERT_TRUE(array->Alloc(static_cast<int32_t>(firstArray.size())));
            for (size_t i = 0; i < firstArray.size(); ++i)
                ASSERT_TRUE(array->SetString(static_cast<int32_t>(i), firstArray[i].c_str()));
        }
        f.RunToHalt();
        ASSERT_EQ(f.dialogs.Texts(), Strings{"main函数の処理が終わりました"});
    }

    void ExpectStack(const std::vector<SWord>& expected) {
        const std::vector<int32_t> words = f.Stack();
        ASSERT_EQ(words.size(), expected.size());
        for (size_t i = 0; i < words.size(); ++i) {
            if (!expected[i].isText) {
                EXPECT_EQ(words[i], expected[i].number) << "word " << i;
                continue;
            }
            CStringPage* page = f.Vm().GetPageTable().GetStringPage(words[i]);
            ASSERT_NE(page, nullptr) << "word " << i;
            EXPECT_EQ(page->Get(), expected[i].text) << "word " << i;
        }
    }

    // The elements of global array<string> number `slot`.
    Strings Elements(int32_t slot) {
        Strings out;
        IVMArray* array = f.Vm().GetPageTable().GetArrayPage(m_arrays[slot]);
        if (!array) return {"<no array>"};
        for (int32_t i = 0; i < array->GetCount(); ++i) {
            IString* text = array->GetString(i);
            out.push_back(text && text->GetString() ? text->GetString() : "<none>");
        }
        return out;
    }

    std::vector<std::string> TakeLog() {
        std::vector<std::string> lines = log.texts;
        log.texts.clear();
        return lines;
    }

    vmtest::CVMFixture f;
    testsupport::CFakeOutputLog log;

private:
    int32_t m_arrays[2] = {-1, -1};
};

TEST_F(QPKFactoryLibrary, SlotsAnswerEveryQueryFromTheScript) {
    RunMain(R"(
    NewString "CG.dat"
    CallHll QPKFactory.ArchiveExists, 0
    NewString "Voice"
    CallHll QPKFactory.ArchiveExists, 0
    Push 6
    NewString "CG"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 6
    CallHll QPKFactory.GetArchiveEntryCount, 0
    Push 6
    Push 0
    CallHll QPKFactory.GetArchiveEntryName, 0
    Push 6
    Push 3
    CallHll QPKFactory.GetArchiveEntryName, 0
    Push 6
    NewString "BG"
    CallHll QPKFactory.FindEntries, 0
    Push 6
    NewString "cg/"
    CallHll QPKFactory.FindEntriesByPrefix, 0
    Push 6
    CallHll QPKFactory.GetFoundCount, 0
    Push 6
    Push 1
    CallHll QPKFactory.GetFoundName, 0
    Push 6
    NewString "click.wav"
    CallHll QPKFactory.FindEntriesBySuffix, 0
    Push 6
    Push 1
    CallHll QPKFactory.GetFoundName, 0
    Push 0
    CallHll QPKFactory.GetArchiveEntryCount, 0
)");
    // Names come back in their listed form: lowered, '\' between the parts,
    // without extension. An index past the hits gives the empty string.
    ExpectStack({N(1), N(0), N(1), N(3), S("cg\\title"), S(""), N(1), N(2), N(2), S("cg\\bg01"), N(1), S(""),
                 N(0)});
    EXPECT_TRUE(TakeLog().empty());

    // Slots are the factory's: the script's archive is the one modules see,
    // and a slot nothing was opened into holds an empty archive.
    IQPKFactory* factory = qpkfactory::GetQPKFactory();
    EXPECT_EQ(factory->GetArchive(6)->GetEntryCount(), 3);
    EXPECT_EQ(factory->GetArchive(0)->GetEntryCount(), 0);
}

TEST_F(QPKFactoryLibrary, SlotsOnlyAskedAboutAnswerEmptyAndGetNoArchive) {
    // Every query of a slot nothing was opened into, as an empty archive
    // answers it; the array keeps what it held.
    RunMain(R"(
    Push 9
    CallHll QPKFactory.GetArchiveEntryCount, 0
    Push 1000000
    Push 0
    CallHll QPKFactory.GetArchiveEntryName, 0
    Push -5
    NewString "cg"
    CallHll QPKFactory.FindEntries, 0
    Push 9
    NewString "cg"
    CallHll QPKFactory.FindEntriesByPrefix, 0
    Push 9
    NewString "cg"
    CallHll QPKFactory.FindEntriesBySuffix, 0
    Push 1000000
    CallHll QPKFactory.GetFoundCount, 0
    Push -5
    Push 0
    CallHll QPKFactory.GetFoundName, 0
    Push 9
    NewString "cg"
    PushGlobalPage
    Push 0
    Ref 1
    CallHll QPKFactory.FindEntriesToArray, 0
)", {"kept"});
    ExpectStack({N(0), S(""), N(0), N(0), N(0), N(0), S("")});
    EXPECT_EQ(Elements(0), Strings{"kept"});
    IQPKFactory* factory = qpkfactory::GetQPKFactory();
    for (const int slot : {9, 1000000, -5}) EXPECT_EQ(factory->FindArchive(slot), nullptr) << slot;
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(QPKFactoryLibrary, AMissingFileIsLoggedAndLeavesTheSlotAsItWas) {
    RunMain(R"(
    Push 1
    NewString "CG.qpk"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 1
    NewString "Missing.dat"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 1
    CallHll QPKFactory.GetArchiveEntryCount, 0
)");
    ExpectStack({N(1), N(0), N(3)});
    const std::string line =
        common::Format(messages::Text(messages::Id::QPKOpenFailed), std::string("Missing.qpk")) + "\n";
    EXPECT_EQ(TakeLog(), Strings{line});
}

TEST_F(QPKFactoryLibrary, ArchiveNamesStayInsideTheGame) {
    // The game in a folder of its own, with an archive beside it and a link
    // to that archive's folder.
    qpktools::CQPKWriter leak;
    leak.Add("secret.txt", "secret");
    f.dir.WriteFile("outside/Leak.qpk", leak.Build());
    qpktools::CQPKWriter voice;
    voice.Add("v/001.ogg", "voice");
    f.dir.WriteFile("game/Data/Voice.qpk", voice.Build());
    std::filesystem::create_directory_symlink(f.dir.Native("outside"), f.dir.Native("game/out"));
    mainsystem::SetGameFolder(f.dir.Internal("game"));
    mainsystem::SetSaveFolder(f.dir.Internal("user\\Save\\"));
    f.services.paths.gameFolder = f.dir.Internal("game\\");
    f.services.paths.userDataFolder = f.dir.Internal("user\\");
    RunMain(R"(
    NewString "..\\outside\\Leak"
    CallHll QPKFactory.ArchiveExists, 0
    Push 0
    NewString "..\\outside\\Leak.dat"
    CallHll QPKFactory.OpenArchiveFile, 0
    NewString "out\\Leak"
    CallHll QPKFactory.ArchiveExists, 0
    Push 0
    NewString "out/Leak.dat"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 0
    NewString "\\Leak"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 0
    NewString "C:Leak"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 0
    CallHll QPKFactory.GetArchiveEntryCount, 0
    NewString "data\\VOICE.dat"
    CallHll QPKFactory.ArchiveExists, 0
    Push 1
    NewString "Data/Voice"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 1
    CallHll QPKFactory.GetArchiveEntryCount, 0
)");
    ExpectStack({N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(1), N(1), N(1)});
    // One line for each place refused, however often and however written;
    // a full path as a Linux user writes it.
    const auto line = [](const std::string& shown) {
        return common::Format(messages::Text(messages::Id::NamedPathOutsideFolders), shown) + "\n";
    };
    EXPECT_EQ(TakeLog(), (Strings{line("..\\outside\\Leak.qpk"), line("out\\Leak.qpk"), line("/Leak.qpk"),
                                  line("C:Leak.qpk")}));
}

TEST_F(QPKFactoryLibrary, SearchesFillScriptArraysOnlyWithHits) {
    RunMain(R"(
    Push 2
    NewString "CG"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 2
    NewString "CG\\"
    PushGlobalPage
    Push 1
    Ref 1
    CallHll QPKFactory.FindEntriesByPrefixToArray, 0
    Push 2
    NewString "tle"
    PushGlobalPage
    Push 0
    Ref 1
    CallHll QPKFactory.FindEntriesBySuffixToArray, 0
    Push 2
    CallHll QPKFactory.GetFoundCount, 0
)",
            {"kept", "as", "is"});
    // The functions without a result push nothing.
    ExpectStack({N(1), N(1)});
    // Each array is resized to the hits.
    EXPECT_EQ(Elements(0), Strings{"cg\\title"});
    EXPECT_EQ(Elements(1), (Strings{"cg\\title", "cg\\bg01"}));
}

TEST_F(QPKFactoryLibrary, NoHitsLeaveTheArrayUnchanged) {
    RunMain(R"(
    Push 2
    NewString "CG"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 2
    NewString "zzz"
    PushGlobalPage
    Push 0
    Ref 1
    CallHll QPKFactory.FindEntriesByPrefixToArray, 0
)",
            {"kept", "as", "is"});
    ExpectStack({N(1)});
    EXPECT_EQ(Elements(0), (Strings{"kept", "as", "is"}));
}

TEST_F(QPKFactoryLibrary, WithoutAFactoryEveryFunctionGivesItsEmptyResult) {
    qpkfactory::ReleaseQPKFactory();
    RunMain(R"(
    NewString "CG"
    CallHll QPKFactory.ArchiveExists, 0
    Push 1
    NewString "CG"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 1
    CallHll QPKFactory.GetArchiveEntryCount, 0
    Push 1
    Push 0
    CallHll QPKFactory.GetFoundName, 0
    Push 1
    NewString ""
    PushGlobalPage
    Push 0
    Ref 1
    CallHll QPKFactory.FindEntriesToArray, 0
)",
            {"kept"});
    ExpectStack({N(0), N(0), N(0), S("")});
    EXPECT_EQ(Elements(0), Strings{"kept"});
}

TEST_F(QPKFactoryLibrary, AnUnknownFunctionIsInvalid) {
    SVMValue result;
    qpkfactory::QPKFactoryDispatch(&result, qpkfactory::kQPKFactoryFunctionCount, nullptr);
    EXPECT_EQ(result.type, kTypeInvalid);
    qpkfactory::QPKFactoryDispatch(nullptr, 0, nullptr);  // no result to write: nothing happens
}

TEST(QPKFactoryLibraryRegistration, TheMachineServesTheLibrary) {
    ASSERT_TRUE(CreateVMInstance());
    EXPECT_EQ(hllbinder::CHLLBinder("QPKFactory").FindDispatcher(), &qpkfactory::QPKFactoryDispatch);
    SetRunningVM(nullptr);
    vmtest::ForgetMachineLibraries();
}

}  // namespace
