// Feeds arbitrary bytes to the resume loader of a started machine. A refused
// image must leave the machine as it was; an accepted one must save again,
// and when it does, that image must load and save to the same bytes. The
// comments a save menu reads from the same bytes must be within their
// limits and read the same once written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fast_buffers.h"
#include "fuzz_support.h"
#include "resume_image_machine.h"
#include "vm/fixed_int_stack.h"
#include "vm/heap/page_table.h"
#include "vm/memory_storage.h"
#include "vm/resume.h"
#include "vm/vm.h"

namespace {

struct SState {
    int32_t ip = 0;
    std::vector<int32_t> values;
    int32_t depths[4] = {};
    int32_t pages = 0;
    int32_t entries = 0;

    bool operator==(const SState& o) const {
        for (int i = 0; i < 4; ++i)
            if (depths[i] != o.depths[i]) return false;
        return ip == o.ip && values == o.values && pages == o.pages && entries == o.entries;
    }
};

SState Snapshot(vant3vm::CStrellVM& vm) {
    SState s;
    s.ip = vm.GetCodeOffset();
    const memory::CFastIntVector& stack = vm.GetValueStack();
    s.values.assign(stack.GetData(), stack.GetData() + stack.GetCount());
    s.depths[0] = vm.GetReturnStack().GetDepth();
    s.depths[1] = vm.GetLocalPageStack().GetDepth();
    s.depths[2] = vm.GetCallKindStack().GetDepth();
    s.depths[3] = vm.GetStructPageStack().GetDepth();
    s.pages = vm.GetPageTable().CountPages();
    s.entries = vm.GetPageTable().GetEntryCount();
    return s;
}

std::vector<uint8_t> SaveAs(vant3vm::CStrellVM& vm, const std::string& name) {
    vant3vm::CMemoryStorage& store = vm.GetMemoryStorage();
    store.Delete(name);
    vant3vm::CResumeFile file;
    std::vector<uint8_t> bytes;
    if (!file.Save(name, vm, "key", store) || !store.Read(name, bytes, false)) return {};
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    // Saves up to 1 MiB, the largest a hostile one may be.
    if (size > (1u << 20)) return 0;
    vant3vm::CStrellVM* vm = resumefuzz::GetMachine();
    if (!vm) __builtin_trap();
    vant3vm::CMemoryStorage& store = vm->GetMemoryStorage();
    if (!store.Write("<memory>in", std::vector<uint8_t>(data, data + size), false)) return 0;

    std::vector<std::string> comments;
    if (vant3vm::ReadResumeComments("<memory>in", "key", comments, store)) {
        if (comments.size() > static_cast<size_t>(vant3vm::CResumeFile::kMaxComments)) __builtin_trap();
        store.Delete("<memory>comments");
        std::vector<std::string> again;
        if (!vant3vm::WriteResumeComments("<memory>comments", "key", comments, store) ||
            !vant3vm::ReadResumeComments("<memory>comments", "key", again, store) || again != comments)
            __builtin_trap();
    }

    const SState before = Snapshot(*vm);
    vant3vm::CResumeFile file;
    if (!file.Load("<memory>in", *vm, "key", store)) {
        if (!(Snapshot(*vm) == before)) __builtin_trap();
        return 0;
    }
    const std::vector<uint8_t> first = SaveAs(*vm, "<memory>first");
    if (first.empty()) return 0;
    vant3vm::CResumeFile again;
    if (!again.Load("<memory>first", *vm, "key", store)) __builtin_trap();
    if (SaveAs(*vm, "<memory>second") != first) __builtin_trap();
    return 0;
}
