// The analysis tool link fed a hostile tool: the input is a heap for a fake
// machine (its first two bytes give that part's length) followed by a stream
// of tool frames, decoded by the runtime's frame decoder and handed to the
// analysis controller as the pump would. Value edits must never write
// outside a page, and no request may crash whatever the heap says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/debugfile/debug_file.h"
#include "debugger/host/controller.h"
#include "debugger/host/tool_hub.h"
#include "debugger_fake_heap.h"
#include "foundation/main_system.h"
#include "fuzz_support.h"
#include "platform/ipc/tool_socket.h"
#include "tool_link_frames.h"
#include "vm/vm.h"

namespace {

class CServices final : public IMainSystem {
public:
    CServices(IVM* vm, IDebugFile* debugFile) : m_vm(vm), m_debugFile(debugFile) {}
    void* QueryInterface(const GUID& id) override {
        if (IsEqualGUID(id, kIID_IVM)) return m_vm;
        if (IsEqualGUID(id, kIID_IDebugFile)) return m_debugFile;
        return nullptr;
    }
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override {}
    bool IsReloadRequested() override { return false; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }

private:
    IVM* m_vm;
    IDebugFile* m_debugFile;
};

const debugfile::CDebugFile& DebugFile() {
    static const debugfile::CDebugFile* file = [] {
        auto* made = new debugfile::CDebugFile();
        const std::vector<uint8_t> bytes = fuzztoollink::SampleDebugFile();
        (void)made->LoadFromMemory(bytes.data(), bytes.size());
        return made;
    }();
    return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size < 2 || size > (1u << 18)) return 0;
    const size_t heapSize = std::min<size_t>(size - 2, data[0] | data[1] << 8);
    debuggertest::CFakeVM vm;
    fuzzdebugger::DecodeHeap(data + 2, heapSize, vm);
    CServices system(&vm, const_cast<debugfile::CDebugFile*>(&DebugFile()));
    mainsystem::SetMainSystem(&system);
    {
        common::CInterfacePtr<zelkanalysis::CController> controller(new zelkanalysis::CController(nullptr, nullptr));
        if (controller->Initialize()) {
            const uint8_t* stream = data + 2 + heapSize;
            size_t left = size - 2 - heapSize;
            for (;;) {
                platform::ipc::SToolFrame frame;
                size_t consumed = 0;
                if (platform::ipc::DecodeToolFrame(stream, left, frame, consumed) != platform::ipc::EToolDecode::kFrame)
                    break;
                stream += consumed;
                left -= consumed;
                debugplugin::DeliverToolFrame(1, frame, [&](uint32_t message, int64_t wParam, int64_t lParam) {
                    controller->OnWindowMessage(nullptr, message, wParam, lParam);
                });
                (void)controller->OnInstruction(vm.codeOffset);
            }
        }
        controller->Close();
    }
    mainsystem::SetMainSystem(nullptr);
    return 0;
}
