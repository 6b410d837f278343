// The analysis controller as the machine's trace callback, fed addresses
// by hand over the fake machine: where breakpoints and each step mode stop
// it, and what activating the plug-in does while its tool runs.
#include "debugger/host/controller.h"

#include <gtest/gtest.h>

#include "debugger/host/breakpoint_sync.h"
#include "debugger/host/model.h"
#include "debugger/host/plugin_fixture.h"
#include "debugger/host/tool_link.h"
#include "platform/ipc/ide_link.h"
#include "support/await.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using zelkanalysis::CController;

class ControllerTest : public debuggertest::CPluginFixture {
protected:
    void SetUp() override {
        CPluginFixture::SetUp();
        // The host's analysis slot, so that the tool's messages reach it.
        ASSERT_TRUE(LoadHost());
        controller = zelkanalysis::GetController(nullptr, nullptr);
        ASSERT_TRUE(controller->BindVM());
    }
    void TearDown() override {
        controller.Reset();
        CPluginFixture::TearDown();
    }
    // Paused at the address with this many calls on the stack.
    void PausedAt(int32_t address, int depth) {
        vm.codeOffset = address;
        SetDepth(depth);
        vm.going = false;
    }
    void SetDepth(int depth) { vm.returns.assign(static_cast<size_t>(depth), 0); }
    // Runs instructions at these (address, depth) pairs; the index of the
    // one after which the controller stopped the machine, or -1.
    int RunUntilStop(const std::vector<std::pair<int32_t, int>>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            SetDepth(steps[i].second);
            vm.codeOffset = steps[i].first;
            EXPECT_TRUE(controller->OnInstruction(steps[i].first));
            if (!vm.going) return static_cast<int>(i);
        }
        return -1;
    }

    common::CInterfacePtr<CController> controller;
};

TEST_F(ControllerTest, BreakpointsStopWithoutAStep) {
    ASSERT_EQ(zelkanalysis::AddBreakPoints(*controller->GetModel(), "main.jaf", 3, true, "", 0), 1);
    EXPECT_EQ(RunUntilStop({{0, 2}, {10, 2}, {15, 2}, {20, 2}, {25, 2}}), 3);
    EXPECT_TRUE(controller->IsPausedByDebugger());
    EXPECT_EQ(controller->GetStepMode(), zelkanalysis::kStepNone);
}

TEST_F(ControllerTest, StepsStopWhereTheirRuleSays) {
    struct SCase {
        const char* what;
        void (CController::*start)();
        int32_t startAddress;
        int startDepth;
        std::vector<std::pair<int32_t, int>> steps;
        int stopsAfter;
    };
    const SCase cases[] = {
        // Line 2 (10..19): its own addresses and addresses without a line
        // go on; the first instruction of another line stops.
        {"line", &CController::StepLine, 10, 2, {{12, 2}, {5000, 2}, {18, 3}, {20, 2}}, 3},
        {"line 2", &CController::StepLine2, 10, 2, {{12, 2}, {5000, 2}, {0, 2}}, 2},
        // The same line number in another file is another line.
        {"line into another file", &CController::StepLine, 1020, 2, {{1025, 2}, {25, 2}}, 1},
        {"line into the same number elsewhere", &CController::StepLine, 20, 2, {{1025, 2}}, 0},
        // Step over: deeper calls never stop it, whatever their lines.
        {"over a call", &CController::StepOver, 10, 2, {{11, 2}, {30, 3}, {40, 4}, {12, 2}, {20, 2}}, 4},
        // At the starting depth only lines count: line 2 of lib.jaf is the
        // starting line number, line 1 of lib.jaf is not.
        {"over, lines only", &CController::StepOver, 10, 2, {{5000, 2}, {1025, 2}, {1015, 2}}, 2},
        {"over, shallower at once", &CController::StepOver, 10, 2, {{30, 3}, {11, 1}}, 1},
        {"out", &CController::StepOut, 10, 2, {{20, 2}, {30, 3}, {40, 2}, {1000, 1}}, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        PausedAt(c.startAddress, c.startDepth);
        (controller.Get()->*c.start)();
        EXPECT_TRUE(vm.going);
        EXPECT_NE(controller->GetStepMode(), zelkanalysis::kStepNone);
        EXPECT_EQ(RunUntilStop(c.steps), c.stopsAfter);
        EXPECT_EQ(controller->GetStepMode(), zelkanalysis::kStepNone);
        EXPECT_TRUE(controller->IsPausedByDebugger());
    }
}

TEST_F(ControllerTest, ActivatingWhileTheToolRunsOnlyRaisesIt) {
    ASSERT_TRUE(Attach());
    ASSERT_TRUE(controller->IsToolRunning());
    EXPECT_EQ(vm.traceCallback, static_cast<IVMTraceCallback*>(controller.Get()));
    vm.going = true;
    EXPECT_TRUE(controller->Activate());
    EXPECT_FALSE(vm.going);
    platform::ipc::SToolFrame frame;
    ASSERT_TRUE(client.Receive(frame));
    EXPECT_EQ(frame.message, platform::ipc::kToolRaiseMessage);
    EXPECT_TRUE(client.Drain().empty());
}

TEST_F(ControllerTest, AToolThatCannotStartLeavesTheMachineRunning) {
    // No Zelk/ZelkAnalysis in the game folder.
    vm.going = true;
    EXPECT_FALSE(controller->Activate());
    EXPECT_TRUE(vm.going);
    EXPECT_EQ(controller->GetLink(), nullptr);
    // A later activation tries again; one more before the tool's hello
    // starts no second tool.
    dir.WriteFile("Zelk/ZelkAnalysis", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/starts\"\n");
    std::filesystem::permissions(dir.Native("Zelk/ZelkAnalysis"), std::filesystem::perms::owner_all);
    EXPECT_TRUE(controller->Activate());
    EXPECT_NE(controller->GetLink(), nullptr);
    EXPECT_TRUE(controller->Activate());
    // The file is there before its line is: wait for the whole line, then
    // a while for a second start that must not come.
    const std::string once = dir.Native("tools.sock") + "\n";
    EXPECT_TRUE(testsupport::AwaitUntil([&] { return dir.Exists("Zelk/starts") && dir.ReadFile("Zelk/starts") == once; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(dir.ReadFile("Zelk/starts"), once);
    // Attached, the tool is running.
    ASSERT_TRUE(Attach());
    EXPECT_TRUE(controller->IsToolRunning());
}

// The A switch holds the machine for the tool's hello; a tool that ends
// before it lets the machine go, as one that cannot start does, and a
// later activation tries again.
TEST_F(ControllerTest, AToolThatEndsBeforeItsHelloLetsTheMachineGo) {
    dir.WriteFile("Zelk/ZelkAnalysis", "#!/bin/sh\necho started >> \"$(dirname \"$0\")/starts\"\nexit 3\n");
    std::filesystem::permissions(dir.Native("Zelk/ZelkAnalysis"), std::filesystem::perms::owner_all);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        vm.going = true;
        ASSERT_TRUE(controller->Activate());
        EXPECT_FALSE(vm.going);
        // An activation meanwhile (the tools of the last run reopening) finds
        // the machine held, and leaves the hold to the first.
        ASSERT_TRUE(controller->Activate());
        EXPECT_TRUE(testsupport::AwaitUntil([&] {
            Pump();
            return vm.going;
        }));
        EXPECT_FALSE(controller->IsToolRunning());
    }
    EXPECT_EQ(dir.ReadFile("Zelk/starts"), "started\nstarted\n");
}

// A tool that comes and goes without a hello never held a machine that was
// already stopped.
TEST_F(ControllerTest, AnEndedToolLeavesAMachineStoppedBeforeItAlone) {
    dir.WriteFile("Zelk/ZelkAnalysis", "#!/bin/sh\necho started >> \"$(dirname \"$0\")/starts\"\n");
    std::filesystem::permissions(dir.Native("Zelk/ZelkAnalysis"), std::filesystem::perms::owner_all);
    vm.going = false;
    ASSERT_TRUE(controller->Activate());
    testsupport::AwaitUntil([&] { return dir.Exists("Zelk/starts"); });
    // The tool's end is seen by the pump; then a second start is possible.
    EXPECT_TRUE(testsupport::AwaitUntil([&] {
        Pump();
        return !controller->GetLink()->IsStartPending();
    }));
    EXPECT_FALSE(vm.going);
}

TEST_F(ControllerTest, OpeningASourceFileAsksTheEnvironment) {
    platform::ipc::CIdeLinkListener ide;
    const std::string idePath = dir.Native("ide.sock");
    ASSERT_TRUE(ide.Listen(idePath));
    testsupport::CFakeIDEWnd ideWnd;
    ideWnd.path = idePath.c_str();
    notices.System().Register(kIID_IIDEWnd, static_cast<IIDEWnd*>(&ideWnd));
    ASSERT_TRUE(controller->Initialize());
    controller->OpenSourceFile(1, 12);
    controller->OpenSourceFile(2, 1);
    controller->OpenSourceFile(-1, 1);
    platform::ipc::SIdeMessage message;
    ASSERT_TRUE(ide.Receive(message, testsupport::kAwaitPatienceMs));
    EXPECT_TRUE(message.isCommand);
    EXPECT_EQ(message.message, 0x401u);
    EXPECT_EQ(message.wParam, 12);
    EXPECT_EQ(message.text, "lib.jaf");
    EXPECT_FALSE(ide.Receive(message, 50));
}

}  // namespace
