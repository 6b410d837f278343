// Named files kept zlib-compressed in a small image over any ISaveData store:
// the two tag bytes "GD", two version bytes, the unpacked size (int32) and
// the zlib stream. The script machine keeps one over the save folder and one
// over the debug serialize folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/compression.h"
#include "foundation/interface.h"
#include "foundation/savedata.h"
#include "foundation/size_limits.h"

namespace vant3vm {

class CCompressedStore {
public:
    // Unpacked images above this are refused when read, whatever the header
    // claims, and never written: such a save could not be loaded back.
    static constexpr uint32_t kMaxUnpackedSize = 256u << 20;
    // An image unpacks to at most this many bytes for each byte of its
    // stream as stored (and to kMinUnpackedLimit whatever its size). The
    // writer's fastest level packs no tighter than about 230 to 1, so every
    // image it writes reads back; a stream that would pack tighter is padded
    // after its end up to the bound.
    static constexpr uint64_t kUnpackedPerPackedByte = 256;
    static constexpr uint64_t kMinUnpackedLimit = uint64_t{1} << 20;
    // What a stream of `packed` bytes may unpack to.
    static uint64_t UnpackedLimit(uint64_t packed);
    // What reading an image may cost in all, its unpacked bytes and what its
    // reader builds from them (a heap's pages): common::kLoadCostFloor
    // whatever its size, the same share of the stream as stored above it,
    // and never more than kMaxLoadCost.
    static constexpr uint64_t kMaxLoadCost = uint64_t{1} << 30;
    static uint64_t LoadCostLimit(uint64_t packed);

    CCompressedStore(common::CInterfacePtr<ISaveData> store, uint8_t version1 = 1, uint8_t version2 = 1);
    ~CCompressedStore();
    CCompressedStore(const CCompressedStore&) = delete;
    CCompressedStore& operator=(const CCompressedStore&) = delete;

    // Makes the decompressor and the fastest compressor; false when either
    // cannot be made.
    bool Init();

    // Compresses the bytes and hands the image to the store; false (and the
    // store untouched) for more than kMaxUnpackedSize bytes, or when
    // `loadCost`, what its reader will charge in all (the bytes themselves
    // when it builds nothing more), passes kMaxLoadCost: such a save could
    // not be loaded back. The stream is padded so that its limits cover both.
    bool Write(const std::string& name, const void* data, size_t size, uint64_t loadCost = 0);
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t loadCost = 0) {
        return Write(name, bytes.data(), bytes.size(), loadCost);
    }
    // The unpacked bytes. False for a missing file, a damaged image (short,
    // wrong tag or version), a size above UnpackedLimit of the stream (with a
    // log line naming the file) and a stream that does not inflate to
    // exactly that size; the buffer is then empty. `packedSize`, when given,
    // receives the size of the stream as stored.
    bool Read(const std::string& name, std::vector<uint8_t>& buffer, uint64_t* packedSize = nullptr);

    ISaveData* GetStore() const { return m_store.Get(); }

    // For a store over the player's saves: how a file whose load failed is
    // kept aside (renamed away, true when it is gone from its place). The
    // next write of a file remembered by NoteFailedLoad keeps it aside
    // first, and is refused, with a line naming the file, when that fails:
    // a save refused or unreadable at its load is never replaced by what
    // the game went on with in its stead.
    using KeepAsideFunction = bool (*)(const std::string& name);
    void SetKeepAside(KeepAsideFunction keepAside) { m_keepAside = keepAside; }
    // The load of a file of that name failed (it would not read, unpack or
    // load); nothing is remembered for a name without a file.
    void NoteFailedLoad(const std::string& name);

private:
    common::CInterfacePtr<ISaveData> m_store;
    KeepAsideFunction m_keepAside = nullptr;
    // The files (as SaveFileKey names them) whose load failed.
    std::unordered_set<std::string> m_failedLoads;
    uint8_t m_version1;
    uint8_t m_version2;
    common::CInterfacePtr<IDecompressor> m_decompressor;
    common::CInterfacePtr<ICompressor> m_compressor;
};

// What a reader of a stored image says when its load ends: false, with a
// line naming the file and the limit when the load's budget was passed.
bool RefuseLoadPastLimit(const std::string& name, const common::CLoadBudget& budget);

// The debug serialize folder as a store: plain files under
// "DebugData\01_First\Serialize" of the game folder. A name may hold
// sub-folders, which writing creates.
class CSerializer final : public common::SuicideRefCounter<ISaveData> {
public:
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes) override;
    bool Read(const std::string& name, std::vector<uint8_t>& bytes) override;
    bool Exists(const std::string& name) override;
    bool Delete(const std::string& name) override;

    // The file's path: the folder, a backslash and the name.
    static std::string MakePath(const std::string& name);
};

}  // namespace vant3vm
