// The analysis controller as the real machine's trace callback: a
// breakpoint stops a loop where its line starts, and from there a line
// step, a step over and a step out stop where a developer expects, each
// pause held in the machine's pump until the next command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/debugfile/debug_file.h"
#include "debugger/debugfile/token_result.h"
#include "debugger/host/breakpoint_sync.h"
#include "debugger/host/controller.h"
#include "debugger/host/model.h"
#include "debugger/host/tool_client.h"
#include "debugger/host/tool_hub.h"
#include "foundation/main_system.h"
#include "support/await.h"
#include "support/vm_fixture.h"
#include "tools/debuginfo/debug_info_writer.h"
#include "vm/opcodes.h"
#include "vm/vm.h"

namespace {

const char* const kCountLoop = R"(
function int main()
    CallFunc count
    Push 0
    Return
end
function void count()
    var int i
loop:
    PushLocalPage
    Push 0
    Ref 1
    Push 5
    IntLess
    IfZero done
    PushLocalPage
    Push 0
    VariableInc
    Jump loop
done:
    Return
end
)";

int32_t Past(int32_t address, std::initializer_list<const char*> mnemonics) {
    for (const char* mnemonic : mnemonics) address += vant3vm::InstructionSize(*vant3vm::FindOpcode(mnemonic));
    return address;
}

struct SStop {
    int32_t file;
    int32_t line;
    int32_t i;
    bool operator==(const SStop&) const = default;
};

void PrintTo(const SStop& s, std::ostream* out) { *out << "(" << s.file << ", " << s.line << ", i " << s.i << ")"; }

TEST(ControllerRun, BreakpointThenLineStepStepOverAndStepOut) {
    vmtest::CVMFixture f;
    f.services.debugMode.on = true;
    f.services.debugFile.functionCount = vmtest::CountFunctions(kCountLoop);
    f.Start(kCountLoop);
    vant3vm::CStrellVM& machine = f.Vm();

    const int32_t main = vmtest::Function(f, "main").address;
    const int32_t count = vmtest::Function(f, "count").address;
    const int32_t body = Past(count, {"PushLocalPage", "Push", "Ref", "Push", "IntLess", "IfZero"});
    const int32_t done = Past(body, {"PushLocalPage", "Push", "VariableInc", "Jump"});
    debuginfotools::SDebugInfo info;
    info.files = {{"count.jaf", "", {count, body, done, done + 2}, std::nullopt, {}},
                  {"main.jaf", "", {main, count}, std::nullopt, {}}};
    info.functions.resize(static_cast<size_t>(f.services.debugFile.functionCount));
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
    debugfile::CDebugFile debugFile;
    ASSERT_TRUE(debugFile.LoadFromMemory(bytes.data(), bytes.size()));
    f.system.Register(kIID_IVM, static_cast<IVM*>(&machine));
    f.system.Register(kIID_IDebugFile, static_cast<IDebugFile*>(&debugFile));
    mainsystem::SetMainSystem(&f.system);

    common::CInterfacePtr<zelkanalysis::CController> controller = zelkanalysis::GetController(nullptr, nullptr);
    ASSERT_TRUE(controller->Initialize());
    ASSERT_TRUE(controller->BindVM());
    controller->RegisterTrace(true);
    controller->GetRunControl()->LeaveDebugLoop();
    ASSERT_EQ(zelkanalysis::AddBreakPoints(*controller->GetModel(), "count.jaf", 1, true, "", 0), 1);

    // Each pause: where it is and what i holds, then the next command.
    std::vector<SStop> stops;
    const std::vector<void (zelkanalysis::CController::*)()> commands = {
        &zelkanalysis::CController::StepLine, &zelkanalysis::CController::StepOver,
        &zelkanalysis::CController::StepOut};
    f.services.winMsg.trueAnswers = -1;
    f.services.winMsg.hook = [&](bool) {
        if (controller->GetRunControl()->IsGoing()) return machine.IsRunning();
        SStop stop{-1, -1, -1};
        controller->PositionOf(controller->CurrentAddress(), stop.file, stop.line);
        const auto value = zelkanalysis::CTokenResult::FromName("i", controller->GetModel()->GetContext());
        stop.i = value.IsValid() ? value.GetIntValue() : -1;
        stops.push_back(stop);
        if (stops.size() <= commands.size()) {
            (controller.Get()->*commands[stops.size() - 1])();
        } else {
            // Free run: no more breakpoints.
            zelkanalysis::ToggleBreakPoint(*controller->GetModel(), 0, 1);
            controller->ResumeForStep();
        }
        return true;
    };
    machine.Run();
    controller->RegisterTrace(false);
    controller->Close();
    controller.Reset();
    zelkanalysis::ReleaseController();
    mainsystem::SetMainSystem(nullptr);

    // The breakpoint on the body; the line step to the loop's test; the step
    // over to the body again one round on; the step out back in main.
    EXPECT_EQ(stops, (std::vector<SStop>{{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, -1}}));
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
}

// A tool's request while the script runs a long loop is served at the
// machine's next pump, and the game goes on to its end.
TEST(ControllerRun, ARequestDuringALongLoopIsServedAndTheGameGoesOn) {
    std::string source = kCountLoop;
    source.replace(source.find("Push 5\n"), 7, "Push 20000\n");
    vmtest::CVMFixture f;
    f.services.debugMode.on = true;
    f.services.debugFile.functionCount = vmtest::CountFunctions(source);
    f.Start(source);
    vant3vm::CStrellVM& machine = f.Vm();
    const int32_t count = vmtest::Function(f, "count").address;
    debuginfotools::SDebugInfo info;
    info.files = {{"count.jaf", "", {count, count + 1000}, std::nullopt, {}}};
    info.functions.resize(static_cast<size_t>(f.services.debugFile.functionCount));
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
    debugfile::CDebugFile debugFile;
    ASSERT_TRUE(debugFile.LoadFromMemory(bytes.data(), bytes.size()));
    f.system.Register(kIID_IVM, static_cast<IVM*>(&machine));
    f.system.Register(kIID_IDebugFile, static_cast<IDebugFile*>(&debugFile));
    mainsystem::SetMainSystem(&f.system);
    ASSERT_TRUE(debugplugin::OpenToolLink(f.dir.Native("tools.sock")));

    common::CInterfacePtr<zelkanalysis::CController> controller = zelkanalysis::GetController(nullptr, nullptr);
    ASSERT_TRUE(controller->Initialize());
    const auto pump = [&] {
        debugplugin::PumpToolLink([&](uint32_t message, int64_t wParam, int64_t lParam) {
            controller->OnWindowMessage(nullptr, message, wParam, lParam);
        });
    };
    debuggertest::CToolTestClient client(pump);
    ASSERT_TRUE(client.Connect(f.dir.Native("tools.sock")));
    ASSERT_TRUE(client.Send(0x900));
    // Attached, the machine runs instruction by instruction, pumping now
    // and then.
    ASSERT_TRUE(controller->IsToolRunning());
    ASSERT_TRUE(client.Socket().Send(0x906, 0, 0));

    int pumps = 0;
    int32_t iAtFirstPump = -1;
    f.services.winMsg.trueAnswers = -1;
    f.services.winMsg.hook = [&](bool) {
        if (pumps++ == 0)
            iAtFirstPump = zelkanalysis::CTokenResult::FromName("i", controller->GetModel()->GetContext()).GetIntValue();
        pump();
        return machine.IsRunning();
    };
    machine.Run();
    platform::ipc::SToolFrame reply;
    EXPECT_TRUE(client.Socket().Receive(reply, testsupport::kAwaitPatienceMs));
    EXPECT_EQ(reply.message, 0x906u);
    EXPECT_EQ(reply.wParam, 0);
    EXPECT_EQ(reply.lParam, 0);
    // Served in the loop, and the loop ran on to the end.
    EXPECT_GT(iAtFirstPump, 0);
    EXPECT_LT(iAtFirstPump, 20000);
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
    controller->Close();
    controller.Reset();
    zelkanalysis::ReleaseController();
    debugplugin::CloseToolLink();
    mainsystem::SetMainSystem(nullptr);
}

}  // namespace
