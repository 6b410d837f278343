/*
 * Checks how the program's components are started, handed out and torn down. Fake factories that
 * write to a global log show the order of creation and teardown, while the real factory table is
 * searched for rows whose position matters. Other tests ask the supplier for objects by interface
 * id, before, during and after the life of the engine behind them. The module tests copy a built
 * test module into a temporary folder, load it through the loader, then read its exported counters
 * and the message boxes shown. Much of this state is process-wide, so the fixtures undo in
 * TearDown what they set up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "foundation/compression.h"
#include "foundation/draw_plugins.h"
#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "graphics/view_transition.h"
#include "platform/dl/module_registry.h"
#include "parts/core/gui_engine.h"
#include "platform/window/dialog.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/tessik_model_engine.h"
#include "shell/components.h"
#include "support/built_modules.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using mainsystem::CLoadDLL;
using mainsystem::SComponentFactory;

// ---- factory order and teardown

std::vector<std::string> g_calls;
// Makes Create<2> report failure. It outlives a test, so SetUp clears it.
bool g_failSecond = false;
// Overwritten by each Create, so it holds what the factory called last was given.
IComponentSupplier* g_seenSupplier = nullptr;

// The number is a template argument so that each row of the table gets a plain function of its
// own. The call is logged before the result is decided, so a failing factory shows up in the log
// too. The main system must already be set when a factory runs.
template <int N>
bool Create(void*, IComponentSupplier* supplier) {
    g_calls.push_back("create " + std::to_string(N));
    g_seenSupplier = supplier;
    EXPECT_NE(mainsystem::GetMainSystem(), nullptr);
    return !(N == 2 && g_failSecond);
}

// Logs the call whether or not the matching Create ever ran, which is how the tests see a teardown
// of components that were not made.
template <int N>
void Destroy() {
    g_calls.push_back("destroy " + std::to_string(N));
}

// Runs each test on a table of three fake rows. TearDown destroys the components while the fake
// rows are still in the table and resets the table after that, so the teardown runs over the same
// rows as the creation.
class ComponentFactories : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_failSecond = false;
        mainsystem::SetComponentFactoriesForTest(
            {{"one", Create<1>, Destroy<1>}, {"two", Create<2>, Destroy<2>}, {"three", Create<3>, Destroy<3>}});
    }
    void TearDown() override {
        mainsystem::DestroyComponents();
        mainsystem::SetComponentFactoriesForTest({});
    }

    // A member rather than a local of the test, so it still exists when TearDown destroys
    // components that were created with it.
    testsupport::CFakeMainSystem system;
};

// The main system is set from CreateComponents until DestroyComponents, which clears it again. The
// log starts with three destroys because creation first runs a teardown over the whole table.
TEST_F(ComponentFactories, CreateInOrderAndDestroyInReverse) {
    common::CInterfacePtr<IComponentSupplier> supplier(new mainsystem::CComponentSupplier());
    ASSERT_TRUE(mainsystem::CreateComponents(nullptr, &system, supplier.Get()));
    EXPECT_EQ(mainsystem::GetMainSystem(), &system);
    EXPECT_EQ(g_seenSupplier, supplier.Get());
    mainsystem::DestroyComponents();
    EXPECT_EQ(mainsystem::GetMainSystem(), nullptr);
    // The leftovers of an earlier start go before the first creation.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"destroy 3", "destroy 2", "destroy 1", "create 1", "create 2",
                                                 "create 3", "destroy 3", "destroy 2", "destroy 1"}));
}

// With the second factory failing, the log ends in "create 2": the third is not tried, and no
// destroy follows, so nothing is rolled back. The later teardown calls all three destroy
// functions, the third one for a component that was never created. A destroy function in the table
// must therefore cope with having nothing to destroy.
TEST_F(ComponentFactories, FirstFailureEndsTheCreation) {
    g_failSecond = true;
    EXPECT_FALSE(mainsystem::CreateComponents(nullptr, &system, nullptr));
    EXPECT_EQ(g_calls.back(), "create 2");
    g_calls.clear();
    mainsystem::DestroyComponents();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"destroy 3", "destroy 2", "destroy 1"}));
}

TEST(ComponentList, MainEXFileComesFirst) {
    const std::vector<SComponentFactory>& factories = mainsystem::GetComponentFactories();
    ASSERT_FALSE(factories.empty());
    EXPECT_STREQ(factories.front().name, "MainEXFile");
}

TEST(ComponentList, PictureDecoderComesAfterTheSurfaceFactoryAndTheArchives) {
    std::vector<std::string> names;
    for (const SComponentFactory& factory : mainsystem::GetComponentFactories()) names.push_back(factory.name);
    // Gives the row's index, or names.size() for a name that is not in the table. The ASSERT_LT
    // below rules that out first: a missing CGDecoder would otherwise count as standing after
    // every row, and the two order checks would pass.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("CGDecoder"), long(names.size()));
    EXPECT_LT(at("SurfaceFactory"), at("CGDecoder"));
    EXPECT_LT(at("QPKFactory"), at("CGDecoder"));
    // Text surfaces come right after the picture decoder.
    EXPECT_EQ(at("TextSurface"), at("CGDecoder") + 1);
}

TEST(ComponentList, ScenarioModulesStandInTheBootOrder) {
    std::vector<std::string> names;
    for (const SComponentFactory& factory : mainsystem::GetComponentFactories()) names.push_back(factory.name);
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("ADVEngine"), long(names.size()));
    // The message log list after the sound engine, the log viewer after the
    // common data, the scenario engine last.
    EXPECT_LT(at("SoundEngine"), at("ADVLogList"));
    // From here each row must follow the one before it directly: ADVLogList, CommonSystemData,
    // LorrowLogViewer, HTTPDownloader. A new row put between them breaks the test even if the
    // relative order stays.
    EXPECT_EQ(at("CommonSystemData"), at("ADVLogList") + 1);
    EXPECT_EQ(at("LorrowLogViewer"), at("CommonSystemData") + 1);
    EXPECT_EQ(at("HTTPDownloader"), at("LorrowLogViewer") + 1);
    // Last to be created, and so the first to be torn down.
    EXPECT_EQ(at("ADVEngine"), long(names.size()) - 1);
}

TEST(ComponentList, TheTransitionsDrawnInPerspectiveJoinTheEffectTable) {
    const std::vector<SComponentFactory>& factories = mainsystem::GetComponentFactories();
    const auto row = std::find_if(factories.begin(), factories.end(), [](const SComponentFactory& factory) {
        return std::strcmp(factory.name, "PerspectiveTransitions") == 0;
    });
    ASSERT_NE(row, factories.end());
    // Looked up before the row is created, to show that the maker found below is put there by this
    // row and was not in the effect table already.
    EXPECT_EQ(viewtrans::FindEffectMaker(25), nullptr);
    // Called with null for both arguments, so this row's create has to work without a supplier.
    ASSERT_TRUE(row->create(nullptr, nullptr));
    for (int32_t number : {25, 26, 28, 29, 34}) EXPECT_NE(viewtrans::FindEffectMaker(number), nullptr) << number;
    // Creating the row does not fill the table for every number: 53 still has no maker.
    EXPECT_EQ(viewtrans::FindEffectMaker(53), nullptr);
    // Destroying the row takes its makers out of the table again.
    row->destroy();
    EXPECT_EQ(viewtrans::FindEffectMaker(34), nullptr);
}

TEST(ComponentList, ThePartsEngineComesRightAfterTheSoundEngine) {
    std::vector<std::string> names;
    for (const SComponentFactory& factory : mainsystem::GetComponentFactories()) names.push_back(factory.name);
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("PartsEngine"), long(names.size()));
    // Torn down in reverse: the parts engine, whose teardown empties the
    // part-sound channel sets, goes before the sound engine.
    EXPECT_EQ(at("PartsEngine"), at("SoundEngine") + 1);
}

// One supplier is asked three times and answers null, the manager, then null again. Its answer
// follows the life of the parts engine and is not fixed when the supplier is made.
TEST(ComponentSupplier, HandsThePartsEnginesPluginManagerWhileThereIsAnEngine) {
    common::CInterfacePtr<mainsystem::CComponentSupplier> supplier(new mainsystem::CComponentSupplier());
    EXPECT_EQ(supplier->CreateComponent(kIID_IDrawD3DPluginManager), nullptr);
    ASSERT_TRUE(partsengine::CreatePartsEngine());
    EXPECT_EQ(supplier->CreateComponent(kIID_IDrawD3DPluginManager),
              partsengine::GetPartsEngine()->GetDrawPluginManager());
    partsengine::DestroyPartsEngine();
    EXPECT_EQ(supplier->CreateComponent(kIID_IDrawD3DPluginManager), nullptr);
}

// First is meant relative to other rows: the model engine stands directly after MsgSkip, while the
// head of the table is MainEXFile.
TEST(ComponentList, TheModelEngineComesFirstAndThe3DEngineGoesBeforeThePartsEngine) {
    std::vector<std::string> names;
    for (const SComponentFactory& factory : mainsystem::GetComponentFactories()) names.push_back(factory.name);
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("TessikModelEngine"), long(names.size()));
    EXPECT_EQ(at("TessikModelEngine"), at("MsgSkip") + 1);
    // Torn down in reverse: the 3D engine lets its plug-ins go while the
    // parts engine that shows them still stands.
    EXPECT_EQ(at("VarrowEngine"), at("PartsEngine") + 1);
}

TEST(ComponentSupplier, HandsTheModelEngineWithoutAReferenceAndThe3DEngineRegistersAsPluginHost) {
    const std::vector<SComponentFactory>& factories = mainsystem::GetComponentFactories();
    // Returns a copy of the row. The name has to be one that is in the table, since the search
    // result is dereferenced as it is.
    const auto row = [&](const char* name) {
        return *std::find_if(factories.begin(), factories.end(),
                             [name](const SComponentFactory& f) { return std::strcmp(f.name, name) == 0; });
    };
    common::CInterfacePtr<mainsystem::CComponentSupplier> supplier(new mainsystem::CComponentSupplier());
    EXPECT_EQ(supplier->CreateComponent(kIID_ITessikModelEngine), nullptr);
    ASSERT_TRUE(row("TessikModelEngine").create(nullptr, supplier.Get()));
    // The test treats this pointer as borrowed: it compares it and does not release it. The engine
    // is converted to its interface first, because a base class part can have another address than
    // the whole object.
    EXPECT_EQ(supplier->CreateComponent(kIID_ITessikModelEngine),
              static_cast<ITessikModelEngine*>(tessik::GetTessikModelEngine()));
    // Created after the model engine and destroyed before it, the reverse order that the table's
    // teardown gives as well. Creating the 3D engine is what makes it the plug-in host, and
    // destroying it clears the host.
    ASSERT_TRUE(row("VarrowEngine").create(nullptr, supplier.Get()));
    EXPECT_EQ(drawplugins::Get3DPluginHost(), static_cast<I3DPluginHost*>(varrowengine::GetApp()));
    row("VarrowEngine").destroy();
    EXPECT_EQ(drawplugins::Get3DPluginHost(), nullptr);
    row("TessikModelEngine").destroy();
    EXPECT_EQ(supplier->CreateComponent(kIID_ITessikModelEngine), nullptr);
}

// Two interface ids lead to one shared decoder, unlike the zlib ids below, which make a new object
// for each request.
TEST(ComponentSupplier, HandsThePictureDecoderUnderBothIds) {
    ASSERT_TRUE(decodecg::CreateDecodeCG());
    common::CInterfacePtr<mainsystem::CComponentSupplier> supplier(new mainsystem::CComponentSupplier());
    common::CInterfacePtr<IDecodeCG> first(static_cast<IDecodeCG*>(supplier->CreateComponent(kIID_IDecodeCG)));
    common::CInterfacePtr<IDecodeCG> second(static_cast<IDecodeCG*>(supplier->CreateComponent(kIID_IDecodeCG2)));
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first.Get(), static_cast<IDecodeCG*>(decodecg::GetDecodeCG().Get()));
    const uint8_t qnt[3] = {'Q', 'N', 'T'};
    // The three signature bytes are enough to tell the format; no header or picture data has to
    // follow them.
    EXPECT_EQ(first->GetFormat(qnt, 3), QNT);
    // first and second still point to the decoder here, as they go at the end of the test.
    decodecg::DestroyDecodeCG();
}

// ---- the supplier

TEST(ComponentSupplier, MakesNewZlibObjectsByGuid) {
    testsupport::CFakeMainSystem system;
    // Set before the supplier is made, since the supplier is then expected to report this very
    // object.
    mainsystem::SetMainSystem(&system);
    common::CInterfacePtr<mainsystem::CComponentSupplier> supplier(new mainsystem::CComponentSupplier());
    EXPECT_EQ(supplier->GetMainSystem(), &system);
    // From here on the zlib objects are made while no main system is set.
    mainsystem::SetMainSystem(nullptr);

    const GUID compressors[] = {kIID_ICompressorZlibDefault, kIID_ICompressorZlibFastest,
                                kIID_ICompressorZlibSmallest, kIID_ICompressorZlibStored};
    common::CInterfacePtr<IDecompressor> decompressor(
        static_cast<IDecompressor*>(supplier->CreateComponent(kIID_IDecompressorZlib)));
    ASSERT_TRUE(decompressor.IsValid());
    const char text[] = "supplied supplied supplied supplied";
    // Each id is asked for twice to show that the caller gets an object of its own each time. A
    // single decompressor unpacks the output of all four, so they differ in how they pack and not
    // in what can read the result.
    for (const GUID& id : compressors) {
        common::CInterfacePtr<ICompressor> first(static_cast<ICompressor*>(supplier->CreateComponent(id)));
        common::CInterfacePtr<ICompressor> second(static_cast<ICompressor*>(supplier->CreateComponent(id)));
        ASSERT_TRUE(first.IsValid());
        EXPECT_NE(first.Get(), second.Get());
        // sizeof counts the closing zero: four words of 8 letters, 3 spaces and the zero make 36
        // bytes, and out has the same size.
        common::CInterfacePtr<IMemory> packed(first->Compress(text, sizeof text));
        ASSERT_TRUE(packed.IsValid());
        char out[sizeof text] = {};
        ASSERT_TRUE(quibb::DecompressExact(decompressor.Get(), out, sizeof out, packed->GetBuffer(),
                                           packed->GetSize()));
        EXPECT_EQ(std::memcmp(out, text, sizeof text), 0);
    }
    // An id the supplier has no object for gives null.
    EXPECT_EQ(supplier->CreateComponent(kIID_IMainWindow), nullptr);
}

// ---- component modules

class ComponentModules : public ::testing::Test {
protected:
    // Relative folders now resolve below the temporary folder, and message boxes go to the
    // scripted backend, where the tests can read them.
    void SetUp() override {
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(dir.InternalPath());
        platform::SetDialogBackend(&dialogs);
    }
    void TearDown() override {
        // Modules stay loaded in the process until freed, so they go first; a later test then
        // finds no module of the same name. The backend is detached before the dialogs member it
        // points to is destroyed.
        loader.FreeAll();
        platform::SetDialogBackend(nullptr);
        mainsystem::SetGameFolder(m_oldGameFolder);
    }

    // The test component module copied to a native path below the folder.
    void Install(const std::string& relative) {
        const std::filesystem::path target = dir.Native(relative);
        // copy_file does not make missing parent folders. It also fails on a target that exists,
        // so a test can install each path once.
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(testsupport::BuiltModule(TOVAR_TEST_COMPONENT_FILE), target);
    }

    // Looks the module up among the loaded ones by file name, without its folder. The export has
    // to be a function that takes nothing and returns int. A result of -1 means that the export
    // was not found, which keeps it apart from a counter at 0.
    int CallCounter(const std::string& module, const char* function) {
        void* entry = platform::dl::FindExport(platform::dl::FindModule(module), function);
        return entry ? reinterpret_cast<int (*)()>(entry)() : -1;
    }

    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& shown : dialogs.ShownMessageBoxes()) texts.push_back(shown.request.text);
        return texts;
    }
    // The boxes shown after the first so many. A start past the end is cut back to the end and
    // gives an empty list.
    std::vector<std::string> ShownSince(size_t first) const {
        const std::vector<std::string> texts = Shown();
        return std::vector<std::string>(texts.begin() + std::ptrdiff_t(std::min(first, texts.size())), texts.end());
    }

    // Declared first and so destroyed last: the loader and the dialogs are gone before the folder
    // with the module files.
    testsupport::CTempDir dir;
    platform::CScriptedDialogBackend dialogs;
    CLoadDLL loader;

private:
    std::string m_oldGameFolder;
};

TEST_F(ComponentModules, SharedObjectNamesAndRefusedNames) {
    Install("DLL/Plugin.so");
    Install("DLL/libOther.so");
    Install("DLL/sub/Deep.so");
    dir.MakeFolder("DLL/Folder.so");
    const std::string folder = dir.Internal("DLL");
    // The asked name is a Windows one. Its extension, in either case or left out, becomes .so,
    // backslashes become folders, and where "Other.so" does not exist "libOther.so" is taken.
    EXPECT_EQ(mainsystem::FindSharedObject(folder, "Plugin.dll"), dir.Native("DLL/Plugin.so"));
    EXPECT_EQ(mainsystem::FindSharedObject(folder, "Plugin.DLL"), dir.Native("DLL/Plugin.so"));
    EXPECT_EQ(mainsystem::FindSharedObject(folder, "Plugin"), dir.Native("DLL/Plugin.so"));
    EXPECT_EQ(mainsystem::FindSharedObject(folder, "Other.dll"), dir.Native("DLL/libOther.so"));
    EXPECT_EQ(mainsystem::FindSharedObject(folder, "sub\\Deep.dll"), dir.Native("DLL/sub/Deep.so"));
    // A relative folder is the game folder's.
    EXPECT_EQ(mainsystem::FindSharedObject("DLL", "Plugin.dll"), dir.Native("DLL/Plugin.so"));
    // Refused are the empty name, a file that is not there, a folder with a fitting name, any step
    // through "..", and paths from a root or a drive. "sub\..\Plugin.dll" is refused although it
    // would lead to DLL/Plugin.so, which exists: the form of the name decides, not where it ends.
    for (const char* refused : {"", "Missing.dll", "Folder.dll", "..\\DLL\\Plugin.dll", "sub\\..\\Plugin.dll",
                                "\\tmp\\Plugin.dll", "C:\\Plugin.dll", "../DLL/Plugin.dll"}) {
        EXPECT_EQ(mainsystem::FindSharedObject(folder, refused), "") << refused;
    }
    EXPECT_EQ(mainsystem::FindSharedObject("", "Plugin.dll"), "");
}

// Plugin.so lies in both folders and the copy in D wins. Second.so is missing in D, so the search
// goes on to DLL: the choice is made for each name and not once for the list.
TEST_F(ComponentModules, LoadsFromTheExtraFolderFirstAndHandsOverTheSupplier) {
    Install("D/Plugin.so");
    Install("DLL/Plugin.so");
    Install("DLL/Second.so");
    testsupport::CFakeMainSystem system;
    mainsystem::SetMainSystem(&system);
    common::CInterfacePtr<IComponentSupplier> supplier(new mainsystem::CComponentSupplier());
    ASSERT_TRUE(loader.Load({"Plugin.dll", "Second.dll"}, dir.Internal("D"), dir.Internal("DLL"), supplier.Get()));
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(loader.GetLoaded(), (std::vector<std::string>{dir.Native("D/Plugin.so"), dir.Native("DLL/Second.so")}));
    // Nothing but Load has called into the module so far, so a count of 1 means that Load itself
    // handed the supplier over, and did so once.
    EXPECT_EQ(CallCounter("Plugin.so", "TestSupplierCalls"), 1);
    EXPECT_EQ(CallCounter("Plugin.so", "TestSawMainSystem"), 1);
    EXPECT_EQ(CallCounter("Plugin.so", "TestMadeCompressor"), 1);
    EXPECT_EQ(CallCounter("Second.so", "TestSupplierCalls"), 1);
    EXPECT_TRUE(Shown().empty());

    loader.FreeAll();
    // The module is really unloaded, not just dropped from the loader's list.
    EXPECT_EQ(platform::dl::FindModule("Plugin.so"), nullptr);
    // Loaded again, each module is there once, with its state from scratch.
    ASSERT_TRUE(loader.Load({"Plugin.dll"}, "", dir.Internal("DLL"), supplier.Get()));
    // The copy in D still exists, but with an empty extra folder the one in DLL is taken.
    EXPECT_EQ(loader.GetLoaded(), std::vector<std::string>{dir.Native("DLL/Plugin.so")});
    EXPECT_EQ(CallCounter("Plugin.so", "TestSupplierCalls"), 1);
}

// The second name fails and ends the load. Plugin2.dll is missing as well, yet there is one
// message box, for Missing.dll. The folder D is never made here, so an extra folder that does not
// exist is no error by itself.
TEST_F(ComponentModules, ModuleFoundNowhereFailsWithItsName) {
    Install("DLL/Plugin.so");
    EXPECT_FALSE(loader.Load({"Plugin.dll", "Missing.dll", "Plugin2.dll"}, dir.Internal("D"), dir.Internal("DLL"),
                             nullptr));
    // Those loaded before the failure stay until FreeAll.
    EXPECT_EQ(loader.GetLoaded(), std::vector<std::string>{dir.Native("DLL/Plugin.so")});
    EXPECT_EQ(Shown(), std::vector<std::string>{"DLL【 Missing.dll 】读取失败"});
}

// The file is found by its name but cannot be loaded as a module. The notice is the same as for a
// module that is not there.
TEST_F(ComponentModules, BrokenModuleFailsToLoad) {
    dir.WriteFile("DLL/Broken.so", "not a shared object");
    EXPECT_FALSE(loader.Load({"Broken.dll"}, "", dir.Internal("DLL"), nullptr));
    EXPECT_EQ(Shown(), std::vector<std::string>{"DLL【 Broken.dll 】读取失败"});
}

// Names are compared without folder and extension, so "Plugin.dll" and "sub\Plugin.dll" form one
// pair and show one notice, which carries the earlier name. It is a warning: Load still succeeds.
TEST_F(ComponentModules, DuplicateNamesWarnAndBothAreLoaded) {
    Install("DLL/Plugin.so");
    Install("DLL/sub/Plugin.so");
    common::CInterfacePtr<IComponentSupplier> supplier(new mainsystem::CComponentSupplier());
    ASSERT_TRUE(loader.Load({"Plugin.dll", "sub\\Plugin.dll"}, "", dir.Internal("DLL"), supplier.Get()));
    EXPECT_EQ(Shown(), std::vector<std::string>{"DLL【 Plugin.dll 】は重複して加载されています"});
    EXPECT_EQ(loader.GetLoaded(),
              (std::vector<std::string>{dir.Native("DLL/Plugin.so"), dir.Native("DLL/sub/Plugin.so")}));
    // Two modules, each handed the supplier once; the name finds the first.
    const platform::dl::ModuleHandle first = platform::dl::FindModuleAt(dir.Native("DLL/Plugin.so"));
    // Both modules have the same file name, so only the full path tells them apart.
    const platform::dl::ModuleHandle second = platform::dl::FindModuleAt(dir.Native("DLL/sub/Plugin.so"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(platform::dl::FindModule("Plugin.so"), first);
    for (const platform::dl::ModuleHandle module : {first, second}) {
        void* calls = platform::dl::FindExport(module, "TestSupplierCalls");
        ASSERT_NE(calls, nullptr);
        EXPECT_EQ(reinterpret_cast<int (*)()>(calls)(), 1);
    }
}

// The notices a check of every pair of names shows: for each name, one
// for each later name of the same module (no folder, no extension, case
// kept).
std::vector<std::string> PairwiseDuplicateNotices(const std::vector<std::string>& names) {
    // "sub\B.DLL" becomes "B". A name without a dot stays whole, because rfind then gives npos and
    // substr takes everything.
    const auto bare = [](const std::string& name) {
        const size_t slash = name.find_last_of('\\');
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        return file.substr(0, file.rfind('.'));
    };
    std::vector<std::string> notices;
    // The notice carries the earlier name of the pair as it was written. In the third case below
    // the A names stand at 0, 3, 5 and 7 and the B names at 1, 4 and 6, which makes 6 + 3 = 9
    // notices; "a.dll" pairs with none. They come ordered by the earlier name: A.dll three times,
    // B.dll twice, A twice, sub\B.DLL once and A.dll once.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            if (bare(names[i]) == bare(names[j])) notices.push_back("DLL【 " + names[i] + " 】は重複して加载されています");
    return notices;
}

// Each pair of names of one module shows its notice, in the order a check
// of every pair shows them, before the first module that is not there is
// reported; past 256 the rest are counted in one log line naming the ini.
TEST_F(ComponentModules, DuplicateNamesShowANoticeForEachPairInOrderUpToTheirBound) {
    testsupport::CLogCapture capture;
    // A reference to the capture's own list, so clearing it between loads drops the lines logged
    // so far.
    std::vector<std::string>& logged = capture.log.texts;
    const std::vector<std::vector<std::string>> cases = {
        {"A.dll", "B.dll", "C.dll"},
        {"A.dll", "sub\\A.dll"},
        {"A.dll", "B.dll", "a.dll", "A", "sub\\B.DLL", "A.dll", "B", "x\\A.so"},
        {"M", "N", "M", "N", "M", "N", "M"},
        std::vector<std::string>(22, "Same.dll"),
    };
    for (const std::vector<std::string>& names : cases) {
        SCOPED_TRACE(names.size());
        // The backend keeps the boxes of all loads in this test, so each load is judged by those
        // that came after this count.
        const size_t before = Shown().size();
        logged.clear();
        std::vector<std::string> expected = PairwiseDuplicateNotices(names);
        // No module is installed, so the load fails at the first name. Its notice comes after all
        // the duplicate notices, which shows that the whole list is compared before anything is
        // loaded.
        expected.push_back("DLL【 " + names[0] + " 】读取失败");
        EXPECT_FALSE(loader.Load(names, "", dir.Internal("DLL"), nullptr));
        EXPECT_EQ(ShownSince(before), expected);
        for (const std::string& line : logged) EXPECT_EQ(line.find("LoadDLL lists"), std::string::npos) << line;
    }

    // 30 names of one module make 435 pairs.
    const size_t before = Shown().size();
    // 30 * 29 / 2 = 435 pairs, over the bound of 256. The largest case above, 22 equal names, has
    // 231 and stays under it.
    logged.clear();
    const std::vector<std::string> many(30, "Same.dll");
    EXPECT_FALSE(loader.Load(many, "", dir.Internal("DLL"), nullptr));
    std::vector<std::string> expected = PairwiseDuplicateNotices(many);
    // The first 256 notices are kept and 179 dropped. The notice of the failed load does not count
    // towards the bound and is still shown.
    expected.resize(256);
    expected.push_back("DLL【 Same.dll 】读取失败");
    EXPECT_EQ(ShownSince(before), expected);
    // rfind with position 0 matches at the start of the line only, so the line may go on after
    // this text.
    const auto told = std::count_if(logged.begin(), logged.end(), [](const std::string& line) {
        return line.rfind("TovarStart.ini: its LoadDLL lists hold 435 pairs of names of one module; the notices of all "
                          "but the first 256 are not shown", 0) == 0;
    });
    EXPECT_EQ(told, 1);
}

TEST_F(ComponentModules, EmptyListLoadsNothing) {
    // Nothing to load counts as success.
    EXPECT_TRUE(loader.Load({}, "", dir.Internal("DLL"), nullptr));
    EXPECT_TRUE(loader.GetLoaded().empty());
}

}  // namespace
