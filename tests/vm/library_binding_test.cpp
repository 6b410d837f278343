/*
 * Checks how the libraries named in a code file get bound while it loads. FileNaming builds such a
 * file in memory and Load feeds it to CAinFile, which parses and binds in one step. A built-in
 * name gets a dispatcher and its functions stay unresolved; another name is sought among the
 * modules loaded through platform::dl, where its functions get their addresses. If something
 * cannot be found, the load fails and one notice lists what is missing. The last test covers the
 * module registry itself.
 */
#include "vm/library_binding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "platform/dl/module_registry.h"
#include "support/built_modules.h"
#include "support/notice_capture.h"
#include "support/temp_dir.h"
#include "vm/ain_file.h"
#include "vm/ain_fixture.h"
#include "vm/hll_values.h"

namespace {

using ainfixture::CBodyWriter;
using ainfixture::Type;
using vant3vm::CAinFile;
using vant3vm::SHLLLibrary;

const std::string kTestModule = testsupport::BuiltModule(TOVAR_TEST_DLL_FILE);

struct SLibrary {
    std::string name;
    std::vector<std::string> functions;
};

// A code file naming the libraries; every function returns an int and takes
// nothing.
std::vector<uint8_t> FileNaming(const std::vector<SLibrary>& libraries) {
    // The chunk is a tag and a library count, then for each library its name, function count and
    // functions, a function being name, return type and argument count. One library "Int" with "F"
    // gives HLL0, 1, Int, 1, F, type 10, 0.
    CBodyWriter w;
    w.Tag("HLL0").Int(static_cast<int32_t>(libraries.size()));
    for (const SLibrary& library : libraries) {
        w.Str(library.name).Int(static_cast<int32_t>(library.functions.size()));
        for (const std::string& function : library.functions) w.Str(function).Type(Type(10)).Int(0);
    }
    return ainfixture::MakeFile(w.Bytes());
}

std::string Report(const std::string& lines) {
    return common::Format(messages::Text(messages::Id::HLLAddressLookupFailed), lines);
}

// Answers with the function index it was called with, so a test can tell that the call arrived and
// that the index came through unchanged.
void ReturnIndex(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    static_cast<void>(args);
    result->SetInt(static_cast<int32_t>(index));
}

class LibraryBindingTest : public ::testing::Test {
protected:
    // Loaded modules are shared by the whole process, so each test starts with the test module
    // loaded and ends with none.
    void SetUp() override { ASSERT_TRUE(platform::dl::LoadModule(kTestModule)); }
    void TearDown() override { platform::dl::UnloadAllModules(); }

    bool Load(CAinFile& ain, const std::vector<SLibrary>& libraries) {
        const std::vector<uint8_t> file = FileNaming(libraries);
        return ain.LoadFromMemory(file.data(), file.size(), "test.ain");
    }

    void* Export(const std::string& name) {
        return platform::dl::FindExport(platform::dl::FindModule("tovar_testdll"), name);
    }

    testsupport::CNoticeCapture notices;
};

TEST_F(LibraryBindingTest, EveryBuiltInNameBindsWithoutAnyModule) {
    // Drops the module SetUp loaded, so nothing here can be bound through it.
    platform::dl::UnloadAllModules();
    const std::vector<std::string> names = {
        "system", "Int", "Float", "String", "Array", "HashMap", "Delegate", "Math", "TessikModelEngine",
        "FileOperation", "PombleInputEngine", "GorskADVLogList", "VSFile", "SystemService", "PassRegister",
        "CommonSystemData", "InputString", "OutputLog", "MsgSkip", "MurrinSoundEngine", "LorrowLogViewer",
        "DalvetSpriteEngine", "PartsEngine", "QPKFactory", "MainEXFile", "InstallInfo", "FileDialog", "VarrowEngine",
        "HTTPDownloader", "Clipboard", "Vant3VM", "TextFile", "CGManager", "ADVEngine", "TextSurfaceManager",
        "EXWriter"};
    std::vector<SLibrary> libraries;
    for (const std::string& name : names) libraries.push_back({name, {"AddInts", "Anything"}});

    CAinFile ain;
    ASSERT_TRUE(Load(ain, libraries));
    EXPECT_TRUE(notices.Notices().empty());
    ASSERT_EQ(ain.libraries.size(), names.size());
    for (const SHLLLibrary& library : ain.libraries) {
        SCOPED_TRACE(library.name);
        ASSERT_NE(library.dispatcher, nullptr);
        // A built-in library never looks at the functions the file lists.
        for (const auto& function : library.functions) EXPECT_EQ(function.address, nullptr);
        // Modules not built yet answer every function with the invalid value.
        vant3vm::SVMValue result;
        // The result starts as an int, so the invalid type must come from the dispatcher's own
        // write.
        result.SetInt(5);
        library.dispatcher(&result, 0, nullptr);
        EXPECT_EQ(result.type, vant3vm::kTypeInvalid);
    }
}

TEST_F(LibraryBindingTest, NamesOutsideTheTableAreLookedUpAmongLoadedModulesOnly) {
    // Nothing of these is loaded by the runtime: the C library, though in the
    // process, is out of reach.
    for (const std::string name : {"systemX", "system ", "System", "SYSTEM", "system.so", "libc", "libc.so.6", "c",
                                   "tovar_testdl", "tovar_testdll.so.1", "ltovar_testdll"}) {
        // Built-in names match as exact bytes, so another case or a trailing space falls through
        // to the module lookup. There the near misses fail too: a missing or extra letter, or a
        // version after .so.
        SCOPED_TRACE(name);
        notices.Clear();
        CAinFile ain;
        EXPECT_FALSE(Load(ain, {{name, {"system", "AddInts"}}}));
        // A missing library gets one line with its name alone; its functions are not listed.
        EXPECT_EQ(notices.Notices(), std::vector<std::string>{Report(name + "\n")});
        EXPECT_TRUE(ain.libraries.empty());
    }
}

TEST_F(LibraryBindingTest, ModuleNamesMatchWithoutCaseOrDecoration) {
    for (const std::string name : {"tovar_testdll", "TOVAR_TestDLL", "libtovar_testdll", "tovar_testdll.so",
                                   "libtovar_testdll.so", "LIBTOVAR_TESTDLL.SO"}) {
        SCOPED_TRACE(name);
        CAinFile ain;
        ASSERT_TRUE(Load(ain, {{name, {"AddInts", "Greet"}}}));
        const SHLLLibrary& library = ain.libraries.at(0);
        // A library from a module is called through its functions' addresses, so it has no
        // dispatcher.
        EXPECT_EQ(library.dispatcher, nullptr);
        EXPECT_EQ(library.functions.at(0).address, Export("AddInts"));
        EXPECT_EQ(library.functions.at(1).address, Export("Greet"));
        // Without this, two failed lookups would compare equal as null.
        EXPECT_NE(library.functions.at(1).address, nullptr);
    }
    EXPECT_TRUE(notices.Notices().empty());
}

TEST_F(LibraryBindingTest, EveryMissingFunctionAndLibraryIsListedInOneReport) {
    CAinFile ain;
    // The search goes on after a miss, so both gaps are listed, in the file's order.
    EXPECT_FALSE(Load(ain, {{"tovar_testdll", {"AddInts", "Missing1", "Greet", "Missing2"}}}));
    EXPECT_EQ(notices.Notices(),
              std::vector<std::string>{Report("tovar_testdll.Missing1()\ntovar_testdll.Missing2()\n")});

    notices.Clear();
    // system is built in, so its Exit is not looked up and draws no line. elsewhere lists no
    // functions, yet the library itself must still be found.
    EXPECT_FALSE(Load(ain, {{"nowhere", {"F"}}, {"system", {"Exit"}}, {"tovar_testdll", {"Gone"}}, {"elsewhere", {}}}));
    EXPECT_EQ(notices.Notices(), std::vector<std::string>{Report("nowhere\ntovar_testdll.Gone()\nelsewhere\n")});
}

TEST_F(LibraryBindingTest, OnlyFunctionsTheModuleDefinesItselfAreBound) {
    // The module depends on the C library, whose exports its handle would
    // otherwise lead to; a data export is not a function either.
    CAinFile ain;
    EXPECT_FALSE(Load(ain, {{"tovar_testdll", {"system", "printf", "malloc", "dlopen", "NotAFunction", "AddInts"}}}));
    EXPECT_EQ(notices.Notices(), std::vector<std::string>{Report(
                                     "tovar_testdll.system()\ntovar_testdll.printf()\ntovar_testdll.malloc()\n"
                                     "tovar_testdll.dlopen()\ntovar_testdll.NotAFunction()\n")});
}

TEST_F(LibraryBindingTest, FilesWithoutLibrariesBind) {
    CAinFile ain;
    EXPECT_TRUE(Load(ain, {}));
    const std::vector<uint8_t> noChunk = ainfixture::MakeFile({});
    EXPECT_TRUE(ain.LoadFromMemory(noChunk.data(), noChunk.size(), "test.ain"));
    EXPECT_TRUE(notices.Notices().empty());
}

TEST_F(LibraryBindingTest, ARegisteredDispatcherServesItsLibrary) {
    EXPECT_FALSE(hllbinder::RegisterDispatcher("math", &ReturnIndex));  // names are exact bytes
    EXPECT_FALSE(hllbinder::RegisterDispatcher("Nowhere", &ReturnIndex));
    ASSERT_TRUE(hllbinder::RegisterDispatcher("Math", &ReturnIndex));
    EXPECT_EQ(hllbinder::CHLLBinder("Math").FindDispatcher(), &ReturnIndex);

    CAinFile ain;
    // The dispatcher is picked while the file loads, so the registration has to come first. Int
    // has none registered and keeps the default.
    ASSERT_TRUE(Load(ain, {{"Math", {"Max"}}, {"Int", {"F"}}}));
    const SHLLLibrary& math = ain.libraries.at(0);
    EXPECT_EQ(math.dispatcher, &ReturnIndex);
    vant3vm::SVMValue result;
    // Index 7 is past the one function the file lists; it is passed on without a check against
    // that list.
    ASSERT_TRUE(vant3vm::CallDispatcher(math, result, 7, nullptr));
    EXPECT_EQ(result.type, vant3vm::kTypeInt);
    EXPECT_EQ(result.payload, 7);
    EXPECT_EQ(ain.libraries.at(1).dispatcher, &hllbinder::UnservedLibraryDispatcher);

    // Null brings the default back, which also keeps ReturnIndex from serving Math in later tests.
    ASSERT_TRUE(hllbinder::RegisterDispatcher("Math", nullptr));
    EXPECT_EQ(hllbinder::CHLLBinder("Math").FindDispatcher(), &hllbinder::UnservedLibraryDispatcher);
    EXPECT_EQ(hllbinder::CHLLBinder("tovar_testdll").FindDispatcher(), nullptr);

    // With no dispatcher the call returns false and leaves the result as it was, here the 1 set
    // before.
    SHLLLibrary unbound;
    result.SetInt(1);
    EXPECT_FALSE(vant3vm::CallDispatcher(unbound, result, 0, nullptr));
    EXPECT_EQ(result.payload, 1);
}

TEST_F(LibraryBindingTest, ToolsCanLoadFilesWithoutBinding) {
    CAinFile ain;
    {
        // Binding is off while this object lives, so even system gets no dispatcher and nowhere
        // draws no notice. After the block the same unknown name makes the load fail again.
        const hllbinder::CSkipLibraryBinding skip;
        ASSERT_TRUE(Load(ain, {{"nowhere", {"F"}}, {"system", {"Exit"}}}));
        for (const SHLLLibrary& library : ain.libraries) EXPECT_EQ(library.dispatcher, nullptr);
    }
    EXPECT_TRUE(notices.Notices().empty());
    EXPECT_FALSE(Load(ain, {{"nowhere", {"F"}}}));
}

TEST_F(LibraryBindingTest, ModulesLoadByAbsolutePathOnly) {
    platform::dl::UnloadAllModules();
    const std::string fileName = std::filesystem::path(kTestModule).filename().string();
    // A bare name would go through the system's search path.
    for (const std::string& path : {fileName, std::string("libc.so.6"), std::string("./") + fileName, std::string(),
                                   std::string("/nonexistent/") + fileName, kTestModule + std::string(1, '\0')}) {
        // The last path is the real one with a zero byte added. Read as a C string it would end
        // before that byte and name the real module, so the full length has to be looked at.
        SCOPED_TRACE(path);
        EXPECT_FALSE(platform::dl::LoadModule(path));
    }
    EXPECT_EQ(platform::dl::FindModule("tovar_testdll"), nullptr);
    EXPECT_EQ(platform::dl::FindModule("libc"), nullptr);

    ASSERT_TRUE(platform::dl::LoadModule(kTestModule));
    const platform::dl::ModuleHandle module = platform::dl::FindModule("tovar_testdll");
    ASSERT_NE(module, nullptr);
    // Loading it again changes nothing; another file of the same name is a
    // module of its own, and the name still finds the first.
    EXPECT_TRUE(platform::dl::LoadModule(kTestModule));
    EXPECT_EQ(platform::dl::FindModule("tovar_testdll"), module);
    testsupport::CTempDir dir;
    std::filesystem::copy_file(kTestModule, dir.Native(fileName));
    EXPECT_TRUE(platform::dl::LoadModule(dir.Native(fileName)));
    EXPECT_EQ(platform::dl::FindModule("tovar_testdll"), module);
    EXPECT_EQ(platform::dl::FindModuleAt(kTestModule), module);
    const platform::dl::ModuleHandle copy = platform::dl::FindModuleAt(dir.Native(fileName));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, module);

    // On Linux a null handle given to dlsym means a search of the whole process, so a null module
    // has to be turned away first.
    EXPECT_EQ(platform::dl::FindExport(module, ""), nullptr);
    EXPECT_EQ(platform::dl::FindExport(nullptr, "AddInts"), nullptr);
    EXPECT_NE(platform::dl::FindExport(module, "AddInts"), nullptr);
}

}  // namespace
