// The VarrowEngine library's tests: scripts assembled from tables of calls
// run on the script machine against the 3D engine object, whose first
// plug-in the harness creates (as a 3D layer part would) over the world
// archive written by our writers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "scene3d/engine/varrow_engine_library.h"
#include "support/vm_fixture.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace scene3dtest {

using varrowengine::EVarrowGroup;
using varrowengine::EVarrowResult;
using varrowengine::SVarrowFunctionRow;

inline int32_t Word(float value) { return std::bit_cast<int32_t>(value); }

// Global slots of the scripts: int references, float references, a string
// variable and the arrays. Library 0's first two functions are the
// machine's own resume calls, so the system library comes first.
constexpr int32_t kIntSlot = 0;
constexpr int32_t kFloatSlot = 8;
constexpr int32_t kStringSlot = 16;
constexpr int32_t kCountsSlot = 17;
constexpr int32_t kXsSlot = 18;
constexpr int32_t kNamesSlot = 24;
constexpr int32_t kSentinel = 777;
constexpr float kFloatSentinel = 7.5f;

constexpr const char* kGlobals = R"(
global int g0
global int g1
global int g2
global int g3
global int g4
global int g5
global int g6
global int g7
global float f0
global float f1
global float f2
global float f3
global float f4
global float f5
global float f6
global float f7
global string s0
global array<int> counts
global array<float> xs
global array<float> ys
global array<float> zs
global array<int> rs
global array<int> gs
global array<int> bs
global array<string> names
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
    function void PumpUntilInput()
    function void PumpMessages()
end
)";

// One call: its arguments, then the words it leaves on the stack. An
// argument is a number ("1.5" a float), a string literal, "&N" a reference
// to global N, "@N" the value of global N (the page of the string and the
// arrays), or "@N[k]" element k of the array of global N.
struct SCall {
    std::vector<std::string> arguments;
    std::string function;
    std::vector<int32_t> result;
    // String results: the text the result must equal (the stack then holds 1).
    const char* text = nullptr;
};

class VarrowEngineLibraryTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (HasFatalFailure()) return;
        AddToWorld();
        WriteWorld();
        ASSERT_EQ(StartEngine(), 0);
        varrowengine::RegisterVarrowEngineLibrary();
    }
    void TearDown() override {
        if (vm.Vm().GetPageTable().GetStringPage(stringPage)) vm.Vm().GetPageTable().Release(stringPage);
        for (const int32_t page : arrayPages) vm.Vm().GetPageTable().Release(page);
        hllbinder::RegisterDispatcher("VarrowEngine", nullptr);
        vmtest::ForgetMachineLibraries();
        EngineFixture::TearDown();
    }

    // Entries of a test's own beside the shared world.
    virtual void AddToWorld() {}

    static std::string Body(const std::vector<SCall>& calls, std::vector<int32_t>& expected) {
        std::string body;
        for (const SCall& c : calls) {
            // The game loop's end of a frame.
            if (c.function == "PumpMessages") {
                body += "    CallHll system.PumpMessages, 0\n";
                continue;
            }
            // A call with the wrong number of arguments would unbalance the stack.
            const SVarrowFunctionRow* row = nullptr;
            for (uint32_t i = 0; i < varrowengine::kVarrowFunctionCount && !row; ++i)
                if (c.function == varrowengine::GetVarrowFunctionRow(i)->name) row = varrowengine::GetVarrowFunctionRow(i);
            if (!row) {
                ADD_FAILURE() << "no function " << c.function;
                continue;
            }
            EXPECT_EQ(c.arguments.size(), std::string(row->kinds).size()) << c.function;
            for (const std::string& a : c.arguments) {
                if (a[0] == '"')
                    body += "    NewString " + a + "\n";
                else if (a[0] == '&')
                    body += "    PushGlobalPage\n    Push " + a.substr(1) + "\n";
                else if (a[0] == '@' && a.find('[') != std::string::npos)
                    body += "    PushGlobalPage\n    Push " + a.substr(1, a.find('[') - 1) + "\n    Ref 1\n    Push " +
                            a.substr(a.find('[') + 1, a.find(']') - a.find('[') - 1) + "\n    Ref 1\n";
                else if (a[0] == '@')
                    body += "    PushGlobalPage\n    Push " + a.substr(1) + "\n    Ref 1\n";
                else
                    body += "    Push " + a + "\n";
            }
            body += "    CallHll VarrowEngine." + c.function + ", 0\n";
            if (c.text) body += "    NewString " + vmtest::Literal(c.text) + "\n    StringEqual\n";
            expected.insert(expected.end(), c.result.begin(), c.result.end());
            if (c.text) expected.push_back(1);
        }
        return body;
    }

    // Runs the calls as one program on globals set to sentinels and arrays
    // filled from `floats` (xs, ys, zs) and `ints` (rs, gs, bs); the stack
    // must end as the table says.
    void RunCalls(const std::vector<SCall>& calls, const std::vector<std::vector<float>>& floats = {{}, {}, {}},
                  const std::vector<std::vector<int32_t>>& ints = {{}, {}, {}}) {
        std::vector<int32_t> expected;
        const std::string body = Body(calls, expected);
        vm.WriteCode(std::string(kGlobals) + varrowengine::VarrowEngineDeclarations() + vmtest::Program("", body));
        ASSERT_TRUE(vm.Init()) << ::testing::PrintToString(vm.dialogs.Texts());
        vant3vm::CPageTable& table = vm.Vm().GetPageTable();
        const int32_t globals = table.GetGlobalPageNumber();
        for (int32_t i = 0; i < 8; ++i) {
            ASSERT_TRUE(table.SetVariable(globals, kIntSlot + i, kSentinel));
            ASSERT_TRUE(table.SetVariable(globals, kFloatSlot + i, Word(kFloatSentinel)));
        }
        // Pages read after the end of main, which lets go of the globals.
        stringPage = table.CreateStringPage("<unset>");
        ASSERT_TRUE(table.SetVariable(globals, kStringSlot, stringPage));
        table.AddRef(stringPage);
        const vant3vm::CObjType types[] = {
            vant3vm::CObjType(vant3vm::kTypeInt),   vant3vm::CObjType(vant3vm::kTypeFloat),
            vant3vm::CObjType(vant3vm::kTypeFloat), vant3vm::CObjType(vant3vm::kTypeFloat),
            vant3vm::CObjType(vant3vm::kTypeInt),   vant3vm::CObjType(vant3vm::kTypeInt),
            vant3vm::CObjType(vant3vm::kTypeInt),   vant3vm::CObjType(vant3vm::kTypeString)};
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t page = table.CreateArrayPage(types[k]);
            vant3vm::CArrayPage* array = table.GetArrayPage(page);
            ASSERT_NE(array, nullptr);
            if (k >= 1 && k <= 3 && !floats[static_cast<size_t>(k - 1)].empty()) {
                const std::vector<float>& values = floats[static_cast<size_t>(k - 1)];
                ASSERT_TRUE(array->Alloc(static_cast<int32_t>(values.size())));
                for (size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(array->SetFloat(static_cast<int32_t>(i), values[i]));
            }
            if (k >= 4 && k <= 6 && !ints[static_cast<size_t>(k - 4)].empty()) {
                const std::vector<int32_t>& values = ints[static_cast<size_t>(k - 4)];
                ASSERT_TRUE(array->Alloc(static_cast<int32_t>(values.size())));
                for (size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(array->SetInt(static_cast<int32_t>(i), values[i]));
            }
            ASSERT_TRUE(table.SetVariable(globals, kCountsSlot + k, page));
            table.AddRef(page);
            arrayPages.push_back(page);
        }
        if (onFrame) {
            // Every pump ends a frame, until the window quits.
            vm.services.winMsg.trueAnswers = -1;
            vm.services.winMsg.hook = [this](bool) { return onFrame(); };
            vm.Vm().Run();
        } else {
            vm.RunToHalt();
        }
        EXPECT_EQ(vm.Stack(), expected) << ::testing::PrintToString(vm.dialogs.Texts())
                                        << ::testing::PrintToString(TakeNotices());
    }

    float FloatGlobal(int32_t n) { return std::bit_cast<float>(vmtest::GlobalSlot(vm, kFloatSlot + n)); }
    vant3vm::CArrayPage& Counts() { return *vm.Vm().GetPageTable().GetArrayPage(arrayPages[0]); }
    std::string StringGlobal() {
        const vant3vm::CStringPage* page = vm.Vm().GetPageTable().GetStringPage(stringPage);
        return page ? std::string(page->Get()) : std::string("<none>");
    }

    // The argument a missing-value call passes for a kind; the first two ints
    // are the plug-in and instance numbers.
    static std::string Argument(char kind, size_t position, const std::string& plugin, const std::string& instance) {
        switch (kind) {
        case 'I': return position == 0 ? plugin : position == 1 ? instance : "99";
        case 'F': return "0.5";
        case 'B': return "1";
        case 'S': return "\"x\"";
        case 'i':
        case 'b': return "&" + std::to_string(kIntSlot + static_cast<int32_t>(position % 8));
        case 'f': return "&" + std::to_string(kFloatSlot + static_cast<int32_t>(position % 8));
        case 's': return "@" + std::to_string(kStringSlot);
        case 'A': return "@" + std::to_string(kCountsSlot);
        case 'R': return "@" + std::to_string(kXsSlot);
        default: return "@" + std::to_string(kNamesSlot);
        }
    }

    static SCall MissingCall(const SVarrowFunctionRow& row, const std::string& plugin, const std::string& instance) {
        SCall call;
        call.function = row.name;
        for (size_t k = 0; row.kinds[k]; ++k) call.arguments.push_back(Argument(row.kinds[k], k, plugin, instance));
        switch (row.result) {
        case EVarrowResult::Int: call.result = {static_cast<int32_t>(row.missing)}; break;
        case EVarrowResult::Float: call.result = {Word(row.missing)}; break;
        case EVarrowResult::Bool: call.result = {0}; break;
        case EVarrowResult::String: call.text = ""; break;
        default: break;
        }
        return call;
    }

    vmtest::CVMFixture vm;
    // When set, called at each pump of the machine (the script's
    // PumpMessages, then the machine's own after the end of main); false
    // quits the window, which ends the run.
    std::function<bool()> onFrame;
    int32_t stringPage = -1;
    // counts, xs, ys, zs, rs, gs, bs, names.
    std::vector<int32_t> arrayPages;
};

}  // namespace scene3dtest
