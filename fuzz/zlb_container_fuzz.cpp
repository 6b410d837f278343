// Feeds arbitrary bytes to the 3D resource manager as the ZLB container of
// an archive entry, straight and through the manager's reads, and checks
// what the reader promises: an unpacked block never exceeds what the header
// may claim (32 MiB, and 1032 bytes a packed byte plus 1 KiB), a peek at
// the first bytes of a file that unpacks gives them, and a read that fails
// caches nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "fuzz_support.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/data/zlb_container.h"
#include "tools/qpk/memory_archive.h"

namespace {

// An archive that holds every ".zlb" entry, each with the bytes under test.
class CFuzzArchive final : public qpktools::CArchiveStandIn {
public:
    IMemory* LoadEx(const char* name, uint32_t) override { return Load(name); }
    IMemory* Load(const char*) override {
        ++loads;
        return new common::CIMemory(data, size);
    }
    bool Exists(const char* name) override {
        const size_t n = std::strlen(name);
        return n >= 4 && std::strcmp(name + n - 4, ".zlb") == 0;
    }

    const uint8_t* data = nullptr;
    size_t size = 0;
    int loads = 0;
};

int32_t HeaderInt(const uint8_t* data, size_t size, size_t at) {
    if (size < at + 4) return 0;
    uint32_t v = 0;
    std::memcpy(&v, data + at, 4);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    static CFuzzArchive* const archive = new CFuzzArchive();
    static varrowengine::CResourceManager* const manager = [] {
        auto* m = new varrowengine::CResourceManager(archive, nullptr, nullptr, nullptr, false);
        if (!m->Open("fuzz")) std::abort();
        return m;
    }();
    static const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();

    // A copy of exactly the input's size, so that a read past it shows.
    std::string copy(reinterpret_cast<const char*>(data), size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy.data());
    common::CInterfacePtr<IMemory> block;
    const bool read = varrowengine::ReadZlbContainer(decompressor.Get(), size ? bytes : nullptr,
                                                     static_cast<int64_t>(size), block);
    if (read != block.IsValid()) std::abort();
    if (read) {
        const int64_t packed = HeaderInt(bytes, size, 12);
        const int64_t produced = block->GetSize();
        if (produced > varrowengine::kZlbMaxUnpackedSize) std::abort();
        if (packed > 0 && produced > varrowengine::kZlbMaxExpansion * packed + varrowengine::kZlbExpansionSlack)
            std::abort();
        if (packed <= 0 && produced != 0) std::abort();
        if (produced != 0 && produced != HeaderInt(bytes, size, 8)) std::abort();
        // The first bytes of a file that unpacks are what a peek gives.
        uint8_t head[16];
        if (produced >= int64_t(sizeof(head)) &&
            (!varrowengine::PeekZlbContainer(bytes, static_cast<int64_t>(size), head, int(sizeof(head))) ||
             std::memcmp(head, block->GetBuffer(), sizeof(head)) != 0))
            std::abort();
    }

    // The same bytes as an entry of the archive the manager reads.
    archive->data = bytes;
    archive->size = size;
    varrowengine::CResourceData resource;
    if (manager->ReadResourceData("m\\m.pol", resource) != read) std::abort();
    if (read && resource.GetSize() != static_cast<size_t>(block->GetSize())) std::abort();
    if (read && resource.GetSize() && std::memcmp(resource.GetData(), block->GetBuffer(), resource.GetSize()) != 0)
        std::abort();
    // Wave data is cached only when read: otherwise the next call reads again.
    archive->loads = 0;
    const common::CInterfacePtr<IMemory> wave = manager->GetWaveData("w.wav");
    const common::CInterfacePtr<IMemory> again = manager->GetWaveData("w.wav");
    if (wave.IsValid() != read || again.Get() != wave.Get() || archive->loads != (read ? 1 : 2)) std::abort();
    manager->ClearCaches();
    if (manager->GetSurfaceCache().GetCount() != 0) std::abort();
    return 0;
}
