// The PartsEngine library's tests: the parts engine of the process started
// on the parts test host, a CG archive of a few solid pictures written by our
// writers, a headless sprite engine drawing the frames, and scripts
// assembled from tables of calls that run on the script machine against it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "parts/core/gui_engine.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/view_factory.h"
#include "parts/script/parts_call.h"
#include "parts/script/parts_engine_library.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_main_system.h"
#include "support/vm_fixture.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace partsscripttest {

using spritestest::Bytes;

// One call of a script: its arguments, then what it leaves on the stack.
// An argument is a number ("5", "1.5" for a float), a string literal
// ("\"name\""), "&N", a reference to int global N, or "@8", the int array
// global.
struct SScriptCall {
    std::vector<std::string> arguments;
    const char* function;
    std::vector<int32_t> result;
    // For string results: the text it must equal (the stack then holds 1).
    const char* text = nullptr;
    // A float result that goes through the projection: within 0.01.
    bool approximate = false;
};

inline int32_t FloatWord(float value) { return std::bit_cast<int32_t>(value); }

class CPartsScriptTest : public spritestest::CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        host.SetHasCallbackSet(true);
        partsengine::ForgetRefusedStatesForTest();
        StartCGs(Archive());
        partsengine::RegisterPartsView();
        partsengine::RegisterPartsEngineLibrary();
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        ASSERT_TRUE(partsengine::InitPartsEngine());
        TakeLog();
    }
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::ResetViewTypes();
        hllbinder::RegisterDispatcher("PartsEngine", nullptr);
        vmtest::ForgetMachineLibraries();
        CPartsFrameTest::TearDown();
    }

    static std::vector<std::pair<std::string, Bytes>> Archive() {
        return {{"red.png", cgtools::WritePNG(spritestest::Solid(40, 20, {220, 20, 20, 255}))},
                {"blue.png", cgtools::WritePNG(spritestest::Solid(30, 30, {20, 20, 220, 255}))},
                {"green.png", cgtools::WritePNG(spritestest::Solid(100, 50, {20, 220, 20, 255}))},
                {"loop0.png", cgtools::WritePNG(spritestest::Solid(12, 8, {200, 0, 0, 255}))},
                {"loop1.png", cgtools::WritePNG(spritestest::Solid(12, 8, {0, 200, 0, 255}))},
                // A control's picture of the normal state.
                {testsupport::Cp("cb／通常") + ".png", cgtools::WritePNG(spritestest::Solid(20, 12, {10, 20, 30, 255}))}};
    }

    static partsengine::CGUIEngine& Engine() { return *partsengine::GetPartsEngine(); }
    // The number's parts view (made a parts view when it was another).
    static partsengine::CGUIPartsView& PartsViewOf(int32_t number) {
        return *static_cast<partsengine::CGUIPartsView*>(Engine().GetPartsViewByNumber(number));
    }

    // The engine's start reads the parts motions from the main EX data.
    partstest::CMainEXFileScope mainEX;

    // The program's main: the calls in order, each followed by its checks.
    static std::string Body(const std::vector<SScriptCall>& calls, std::vector<int32_t>& expected,
                            std::vector<size_t>* approximate = nullptr) {
        std::string body;
        for (const SScriptCall& c : calls) {
            for (const std::string& a : c.arguments) {
                if (!a.empty() && a[0] == '"')
                    body += "    NewString " + a + "\n";
                else if (!a.empty() && a[0] == '&')
                    body += "    PushGlobalPage\n    Push " + a.substr(1) + "\n";
                else if (!a.empty() && a[0] == '@')
                    body += "    PushGlobalPage\n    Push " + a.substr(1) + "\n    Ref 1\n";
                else
                    body += "    Push " + a + "\n";
            }
            body += std::string("    CallHll PartsEngine.") + c.function + ", 0\n";
            if (c.text) body += std::string("    NewString ") + vmtest::Literal(c.text) + "\n    StringEqual\n";
            if (c.approximate && approximate) approximate->push_back(expected.size());
            expected.insert(expected.end(), c.result.begin(), c.result.end());
            if (c.text) expected.push_back(1);
        }
        return body;
    }

    // Runs the calls as one program; the stack must end as the table says
    // and the machine must halt only at the end of main.
    // Boxes shown before the end of main come first in `notices`.
    void RunCalls(const std::vector<SScriptCall>& calls, const std::string& library = "",
                  std::vector<std::string> notices = {}) {
        std::vector<int32_t> expected;
        std::vector<size_t> approximate;
        const std::string body = Body(calls, expected, &approximate);
        vm.WriteCode(Declarations(library) + vmtest::Program("", body));
        ASSERT_TRUE(vm.Init()) << ::testing::PrintToString(vm.dialogs.Texts());
        // The array is held past the end of main, which lets go of globals.
        vant3vm::CPageTable& table = vm.Vm().GetPageTable();
        idsPage = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
        ASSERT_TRUE(table.GetArrayPage(idsPage)->Alloc(1));
        ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 8, idsPage));
        table.AddRef(idsPage);
        if (prepareGlobals) prepareGlobals(table);
        vm.RunToHalt();
        std::vector<int32_t> stack = vm.Stack();
        for (const size_t at : approximate)
            if (at < stack.size() && std::abs(std::bit_cast<float>(stack[at]) - std::bit_cast<float>(expected[at])) < 0.01f)
                stack[at] = expected[at];
        EXPECT_EQ(stack, expected);
        notices.push_back(vmtest::kEndOfMain);
        EXPECT_EQ(vm.dialogs.Texts(), notices);
    }

    // Library 0's first two functions are the machine's own resume calls;
    // eight int globals and an int array serve as reference targets.
    static std::string Declarations(const std::string& library) {
        std::string text;
        for (int i = 0; i < 8; ++i) text += "global int g" + std::to_string(i) + "\n";
        text += "global array<int> ids\n";
        text +=
            "library system\n"
            "    function bool ResumeSave(string tag, string name, ref int result)\n"
            "    function void ResumeLoad(string tag, string name)\n"
            "end\n";
        return text + (library.empty() ? std::string(partsengine::PartsEngineDeclarations()) : library);
    }

    // A row called straight through the dispatcher, after a run: arguments
    // as in SScriptCall ("5", "1.5" a float, "@8" the int array global) or
    // "#P", the array of page P;
    // strings and references are not taken.
    vant3vm::SVMValue CallRow(uint32_t index, const std::vector<std::string>& arguments) {
        std::vector<vant3vm::SHLLArg> values(arguments.size());
        std::vector<vant3vm::SHLLArg*> args;
        for (size_t i = 0; i < arguments.size(); ++i) {
            const std::string& a = arguments[i];
            vant3vm::SHLLArg& value = values[i];
            if (a == "@8" || a[0] == '#') {
                // Int-typed, it holds no page reference: the array view
                // reads the page word alone.
                value.type = vant3vm::CObjType(vant3vm::kTypeInt);
                value.page = a == "@8" ? idsPage : std::stoi(a.substr(1));
            } else if (a.find('.') != std::string::npos) {
                value.type = vant3vm::CObjType(vant3vm::kTypeFloat);
                value.payload = FloatWord(std::stof(a));
            } else {
                value.type = vant3vm::CObjType(vant3vm::kTypeInt);
                value.payload = std::stoi(a);
            }
            args.push_back(&value);
        }
        // Arguments the call does not bring are null, as the machine passes them.
        args.resize(std::max<size_t>(args.size(), 16), nullptr);
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, index, args.data());
        return result;
    }
    static bool BoolOf(const vant3vm::SVMValue& value) { return value.type == vant3vm::kTypeBool && value.payload != 0; }

    // The int array global after a run, and new contents for it.
    vant3vm::CArrayPage& Ids() { return *vm.Vm().GetPageTable().GetArrayPage(idsPage); }
    std::vector<int32_t> IdsWords() {
        std::vector<int32_t> words;
        for (int32_t i = 0; i < Ids().GetCount(); ++i) words.push_back(*Ids().GetIntPointer(i));
        return words;
    }
    void SetIds(const std::vector<int32_t>& words) {
        ASSERT_TRUE(Ids().Resize(int32_t(words.size())));
        for (size_t i = 0; i < words.size(); ++i) ASSERT_TRUE(Ids().SetInt(int32_t(i), words[i]));
    }

    // The engine made anew, for services registered after the set-up.
    static void RestartEngine() {
        partsengine::DestroyPartsEngine();
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        ASSERT_TRUE(partsengine::InitPartsEngine());
    }

    vmtest::CVMFixture vm;
    // Run between the machine's start and main, with the int array global
    // in place: more globals a test declared get their values here.
    std::function<void(vant3vm::CPageTable&)> prepareGlobals;
    // The int array global's page: one element, 0, before the run.
    int32_t idsPage = -1;
};

}  // namespace partsscripttest
