/*
 * Surrounds the debugger plug-ins with a small made-up world: a temporary game folder, debug
 * information for two sources, a machine stopped with two frames, and an open tool link. SetUp
 * registers the machine, the debug file and the paths as services but leaves loading the host to
 * the tests, which may set hooks first. Pump carries the link's messages into the host, and
 * TearDown gives back the process-wide state.
 */
#include "debugger/host/plugin_fixture.h"

#include "debugger/host/controller.h"
#include "debugger/host/tool_hub.h"
#include "foundation/main_system.h"
#include "tools/debuginfo/debug_info_writer.h"
#include "vm/vm.h"

namespace debuggertest {

void CPluginFixture::SetUp() {
    m_oldGameFolder = mainsystem::GetGameFolder();
    mainsystem::SetGameFolder(dir.InternalPath() + "\\");
    paths.gameFolder = dir.InternalPath() + "\\";
    // Where the tools live, and the breakpoint file with them.
    dir.MakeFolder("Zelk");
    paths.userDataFolder = dir.Internal("user") + "\\";

    debuginfotools::SDebugInfo info;
    debuginfotools::SDebugVariable n;
    n.kind = 0;
    n.name = "n";
    n.index = 0;
    debuginfotools::SDebugVariable k;
    k.kind = 1;
    k.name = "k";
    k.index = 0;
    k.function = 0;
    debuginfotools::SDebugVariable untyped;
    untyped.kind = 2;
    untyped.name = "c";
    untyped.type = {0, "", 0, {}};
    untyped.intValue = 3;
    untyped.floatValue = 1.5f;
    untyped.stringValue = "cs";
    info.files = {{"main.jaf", "a\nb\nc\nd\ne\nf\n", {0, -1, 10, 20, 30, 40, 1000}, std::nullopt, {n, k, untyped}},
                  {"lib.jaf", "", {1000, 1010, 1020, 2000}, std::nullopt, {}}};
    info.functions = {{"main", "", {0, "", 0, {}}, {}, "int main()", 7}, {"S@run", "", {0, "", 0, {}}, {}, "", 0}};
    info.structs = {{"S", "struct S", 0, {{"run", "", {0, "", 0, {}}, {}, "void run()", 2}}}};
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
    ASSERT_TRUE(debugFile.LoadFromMemory(bytes.data(), bytes.size()));

    // The order matches info.functions and info.structs above, since indices tie the two together:
    // function 0 is main, function 1 is S@run, struct 0 is S.
    vm.functions = {{"main", {{"k", Type(10)}}}, {"S@run", {{"p", Type(12)}}}};
    vm.structs = {{"S", {{"a", Type(10)}, {"b", Type(10)}}}};
    vm.globals = {{"n", Type(10)}, {"f", Type(11)}, {"s", Type(12)}, {"b", Type(47)},
                  {"e", Type(92, "E")}, {"arr", Type(79, "", {Type(10)})}, {"obj", Type(13, "S")}};
    // The global page starts empty because its words include the page numbers of text, array and
    // object, which exist only after those pages are added. It is filled below, one word per entry
    // of vm.globals in the same order.
    global = vm.AddPage(0, {});
    text = vm.AddStringPage("hi");
    array = vm.AddArrayPage(Type(10), {10, 20});
    object = vm.AddStructPage(0, {5, 6});
    mainPage = vm.AddFunctionPage(0, {9});
    methodPage = vm.AddFunctionPage(1, {text}, object);
    vm.pages[static_cast<size_t>(global)].memory.bytes = WordBytes({7, FloatBits(0.5f), text, 1, 2, array, object});
    vm.globalPage = global;
    vm.frames = {methodPage, mainPage};
    vm.returns = {-1, 25};
    vm.structStack = {object};

    notices.System().Register(kIID_IVM, static_cast<IVM*>(&vm));
    notices.System().Register(kIID_IDebugFile, static_cast<IDebugFile*>(&debugFile));
    notices.System().Register(kIID_IDodudPath, static_cast<IDodudPath*>(&paths));
    ASSERT_TRUE(debugplugin::OpenToolLink(dir.Native("tools.sock")));
}

void CPluginFixture::TearDown() {
    // Plug-ins go first, while the link and the controller they work with are still there.
    host.UnloadAll();
    zelkanalysis::ReleaseController();
    debugplugin::CloseToolLink();
    mainsystem::SetGameFolder(m_oldGameFolder);
}

void CPluginFixture::Pump() {
    debugplugin::PumpToolLink([this](uint32_t message, int64_t wParam, int64_t lParam) {
        host.OnWindowMessage(nullptr, message, wParam, lParam);
    });
}

// Send pumps the link before it returns, so the host has had the chance to take the hello by then.
bool CPluginFixture::Attach(uint32_t hello) {
    if (!client.Connect(dir.Native("tools.sock"))) return false;
    return client.Send(hello);
}

}  // namespace debuggertest
