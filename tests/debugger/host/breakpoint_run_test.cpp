// The real machine runs an assembled loop with a trace callback that asks
// the breakpoint list at every address, as the analysis controller will: a
// conditional breakpoint on the loop's body stops exactly once, when its
// condition holds, and the views then show where the script stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/debugfile/debug_file.h"
#include "debugger/debugfile/token_result.h"
#include "debugger/host/breakpoint_sync.h"
#include "debugger/host/model.h"
#include "debugger/host/model_images.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "support/vm_fixture.h"
#include "tools/debuginfo/debug_info_writer.h"
#include "vm/opcodes.h"
#include "vm/vm.h"

namespace {

using zelkanalysis::CTokenResult;

const char* const kLoop = R"(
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

int32_t After(int32_t address, std::initializer_list<const char*> mnemonics) {
    for (const char* mnemonic : mnemonics) address += vant3vm::InstructionSize(*vant3vm::FindOpcode(mnemonic));
    return address;
}

// Stops the machine where the breakpoint list says, and notes what the
// views show there.
class CBreakingTrace final : public IVMTraceCallback {
public:
    explicit CBreakingTrace(zelkanalysis::CModel& model) : m_model(model) {}
    bool OnTrace(int32_t address) override {
        if (!m_model.GetBreakPoints().Hit(address, m_model.GetContext())) return true;
        stopsAt.push_back(CTokenResult::FromName("i", m_model.GetContext()).GetIntValue());
        m_model.GetCallFrames().Rebuild();
        fileimage::CFileImageMaker image;
        zelkanalysis::WriteCallStack(m_model, image);
        callStack = image.GetVector();
        m_model.GetDebugFile()->GetSourcePosition(address, &file, &line);
        m_model.GetRunControl()->Break();
        return true;
    }
    std::vector<int32_t> stopsAt;
    std::vector<uint8_t> callStack;
    int32_t file = -1;
    int32_t line = -1;

private:
    zelkanalysis::CModel& m_model;
};

TEST(BreakPointRun, AConditionalBreakpointStopsOnceWhenItsConditionHolds) {
    vmtest::CVMFixture f;
    f.services.debugMode.on = true;
    f.services.debugFile.functionCount = vmtest::CountFunctions(kLoop);
    f.Start(kLoop);
    vant3vm::CStrellVM& machine = f.Vm();
    f.system.Register(kIID_IVM, static_cast<IVM*>(&machine));
    mainsystem::SetMainSystem(&f.system);

    // count.jaf: line 0 the loop's test, line 1 its body, line 2 the
    // return; main.jaf: main's one line.
    const int32_t main = vmtest::Function(f, "main").address;
    const int32_t count = vmtest::Function(f, "count").address;
    const int32_t body = After(count, {"PushLocalPage", "Push", "Ref", "Push", "IntLess", "IfZero"});
    const int32_t done = After(body, {"PushLocalPage", "Push", "VariableInc", "Jump"});
    debuginfotools::SDebugInfo info;
    info.files = {{"count.jaf", "", {count, body, done, done + 2}, std::nullopt, {}},
                  {"main.jaf", "", {main, count}, std::nullopt, {}}};
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
    debugfile::CDebugFile debugFile;
    ASSERT_TRUE(debugFile.LoadFromMemory(bytes.data(), bytes.size()));

    zelkanalysis::CModel model(&debugFile, f.dir.Internal("BreakPointFile.txt"));
    ASSERT_TRUE(model.Bind());
    ASSERT_EQ(zelkanalysis::AddBreakPoints(model, "count.jaf", 1, true, "i == 3", 1), 1);
    CBreakingTrace trace(model);
    auto* setter = static_cast<IVMSetTraceCallback*>(machine.QueryInterface(kIID_IVMSetTraceCallback));
    ASSERT_NE(setter, nullptr);
    setter->SetTraceCallback(&trace);
    model.GetRunControl()->LeaveDebugLoop();

    // The pump lets a held machine go on, and quits once it has halted.
    int pausedPumps = 0;
    f.services.winMsg.trueAnswers = -1;
    f.services.winMsg.hook = [&](bool) {
        if (!model.GetRunControl()->IsGoing()) {
            ++pausedPumps;
            EXPECT_EQ(CTokenResult::FromName("i", model.GetContext()).GetIntValue(), 3);
            model.GetRunControl()->Continue();
            return true;
        }
        return machine.IsRunning();
    };
    machine.Run();
    setter->SetTraceCallback(nullptr);
    mainsystem::SetMainSystem(nullptr);

    EXPECT_EQ(trace.stopsAt, std::vector<int32_t>{3});
    EXPECT_EQ(pausedPumps, 1);
    EXPECT_EQ(trace.file, 0);
    EXPECT_EQ(trace.line, 1);
    // main's call returns to main.jaf's line 0.
    std::vector<uint8_t> expected;
    fileimage::CFileImageMaker image;
    image.WriteInt32(2);
    for (const auto& [name, position] : {std::pair<std::string, std::pair<int32_t, int32_t>>{"main", {-1, -1}},
                                         {"count", {1, 0}}}) {
        image.WriteInt32(model.GetCallFrames().GetFrames()[name == "main" ? 0 : 1].localPage);
        image.WriteString(name);
        image.WriteString(name);
        image.WriteInt32(-1);
        image.WriteInt32(position.first);
        image.WriteInt32(position.second);
    }
    EXPECT_EQ(trace.callStack, image.GetVector());
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
}

}  // namespace
