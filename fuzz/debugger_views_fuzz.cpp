// Builds a fake machine from arbitrary bytes (pages of any kind and size,
// types, call frames and stacks) and runs the analysis model over it: every
// image for every page and slot, the audit, the reference search, the call
// frames, and variable reads by name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/debugfile/token_result.h"
#include "debugger/host/model.h"
#include "debugger/host/model_images.h"
#include "debugger_fake_heap.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "fuzz_support.h"
#include "vm/vm.h"

namespace {

// Stands in for the main system and hands out just the fake machine; every other query gets null
// and the remaining calls do nothing.
class CMachineService final : public IMainSystem {
public:
    explicit CMachineService(IVM* vm) : m_vm(vm) {}
    void* QueryInterface(const GUID& id) override { return IsEqualGUID(id, kIID_IVM) ? m_vm : nullptr; }
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override {}
    bool IsReloadRequested() override { return false; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }

private:
    // Held as IVM* so that the void* from QueryInterface carries the address of that interface,
    // not of the whole fake object. Not owned.
    IVM* m_vm;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    // Inputs of up to 65536 bytes are run; longer ones are dropped before decoding.
    if (size > (1u << 16)) return 0;
    debuggertest::CFakeVM vm;
    fuzzdebugger::DecodeHeap(data, size, vm);
    // The machine and this service are declared before the model, so they are destroyed after it.
    CMachineService system(&vm);
    mainsystem::SetMainSystem(&system);
    zelkanalysis::CModel model(nullptr, std::string());
    size_t total = 0;
    if (model.Bind()) {
        model.GetCallFrames().Rebuild();
        const int32_t pages = vm.GetPageCount();
        // Runs past both ends on purpose: with eight pages it tries -3 to 8, and slots -1 to 8 for
        // each, so invalid numbers reach the writers too.
        for (int32_t page = -3; page <= pages; ++page) {
            for (int32_t slot = -1; slot <= 8; ++slot) {
                // New makers for every slot, so each size added to the total covers one record
                // only.
                fileimage::CFileImageMaker element;
                fileimage::CFileImageMaker content;
                zelkanalysis::SResolvedPage resolved;
                total += zelkanalysis::WriteElementRecord(model, element, page, slot) ? element.GetSize() : 0;
                total += zelkanalysis::WritePageContent(model, content, page, slot, resolved) ? content.GetSize() : 0;
            }
            std::vector<zelkanalysis::SReferenceHit> hits;
            if (model.FindReferences(page, hits)) total += hits.size();
        }
        fileimage::CFileImageMaker list;
        zelkanalysis::WritePageList(model, list);
        fileimage::CFileImageMaker stack;
        zelkanalysis::WriteCallStack(model, stack);
        std::vector<zelkanalysis::SReferenceMismatch> mismatches;
        total += model.AuditReferences(mismatches) ? 1 : mismatches.size();
        total += list.GetSize() + stack.GetSize() + static_cast<size_t>(model.TotalPageBytes());
        // Goes one name past the last global: with nine globals, "v9" is looked up as well and
        // matches none of them.
        for (size_t i = 0; i < vm.globals.size() + 1; ++i) {
            const auto value = zelkanalysis::CTokenResult::FromName(fuzzdebugger::VariableName(i), model.GetContext());
            total += value.Describe().size();
        }
    }
    // The service lives on this stack frame, so the global pointer must be cleared on every path
    // from here, including a failed Bind, or it would dangle into the next input.
    mainsystem::SetMainSystem(nullptr);
    // Returning through the total keeps the gathered sizes in use; the result is 0 for any total
    // but SIZE_MAX.
    return total == SIZE_MAX ? 1 : 0;
}
