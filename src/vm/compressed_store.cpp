/*
 * Packs byte buffers into tagged, versioned zlib images on their way into a store, and checks and
 * unpacks them on the way out. Init has to make the compressor and decompressor first; until then
 * Write and Read just return false. Both directions work from the same limits: Write pads a stream
 * that packed too tightly for the load cost it was given, and Read refuses a header that claims
 * more than its stream may unpack to. NoteFailedLoad remembers files whose load failed, and the
 * next Write of such a name moves the old file away before storing. CSerializer is a store of
 * plain files that can sit underneath.
 */
#include "vm/compressed_store.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/size_limits.h"
#include "platform/fs/file_ops.h"

namespace vant3vm {

namespace {

constexpr size_t kStoreHeaderSize = 8;
constexpr uint8_t kTag0 = 0x47;  // 'G'
constexpr uint8_t kTag1 = 0x44;  // 'D'
const char* const kSerializeFolder = "DebugData\\01_First\\Serialize";

// Assembles the value byte by byte, so the result does not depend on the host's byte order or on
// the alignment of p. It reads back what the size loop in Write stores.
uint32_t ReadStoreLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The file a name reaches in the save folder, whatever its spelling; the
// name itself for a store elsewhere.
std::string FailedLoadKey(const std::string& name) {
    std::string key = SaveFileKey(name);
    return key.empty() ? name : key;
}

}  // namespace

// At 256 bytes per stream byte, the 1 MiB minimum applies up to a stream of 4096 bytes, and the
// 256 MiB maximum is reached at a stream of 1 MiB.
uint64_t CCompressedStore::UnpackedLimit(uint64_t packed) {
    return common::ProportionalLimit(packed, kUnpackedPerPackedByte, kMinUnpackedLimit, kMaxUnpackedSize);
}

uint64_t CCompressedStore::LoadCostLimit(uint64_t packed) {
    return common::ProportionalLimit(packed, kUnpackedPerPackedByte, common::kLoadCostFloor, kMaxLoadCost);
}

CCompressedStore::CCompressedStore(common::CInterfacePtr<ISaveData> store, uint8_t version1, uint8_t version2)
    : m_store(std::move(store)), m_version1(version1), m_version2(version2) {}

CCompressedStore::~CCompressedStore() {
    // The compressor goes first and the store last.
    m_compressor.Reset();
    m_decompressor.Reset();
    m_store.Reset();
}

// Write tests only the compressor and Read only the decompressor, so when one of them cannot be
// made the other direction still works.
bool CCompressedStore::Init() {
    m_decompressor = quibb::CreateZlibDecompressor();
    m_compressor = quibb::CreateZlibCompressor(1);
    return m_decompressor.IsValid() && m_compressor.IsValid();
}

bool CCompressedStore::Write(const std::string& name, const void* data, size_t size, uint64_t loadCost) {
    ICompressor* compressor = m_compressor.Get();
    ISaveData* store = m_store.Get();
    // A reader pays at least for the bytes themselves, so the default of 0 becomes the plain size.
    loadCost = std::max<uint64_t>(loadCost, size);
    // The size bound also keeps the cast to int below in range.
    if (!compressor || !store || size > kMaxUnpackedSize || loadCost > kMaxLoadCost) return false;
    common::CInterfacePtr<IMemory> packed(compressor->Compress(data, static_cast<int>(size)));
    if (!packed.IsValid() || packed->GetSize() < 0) return false;

    const int packedSize = packed->GetSize();
    // Zeros after the stream's end, which inflating leaves unread, keep an
    // image that packed tighter than a reader takes within its bounds.
    size_t stored = static_cast<size_t>(packedSize);
    // The division rounds up, because one byte too few would leave the limit under the cost: when
    // padding is needed, a load cost of 268435457 takes 1048577 bytes, as 1048576 would cover only
    // 268435456.
    if (LoadCostLimit(stored) < loadCost)
        stored = static_cast<size_t>((loadCost + kUnpackedPerPackedByte - 1) / kUnpackedPerPackedByte);
    std::vector<uint8_t> image(kStoreHeaderSize + stored, 0);
    image[0] = kTag0;
    image[1] = kTag1;
    image[2] = m_version1;
    image[3] = m_version2;
    const uint32_t unpacked = static_cast<uint32_t>(size);
    // Low byte first at offsets 4 to 7: a size of 300 is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(unpacked >> (8 * i));
    if (packedSize > 0) std::memcpy(image.data() + kStoreHeaderSize, packed->GetBuffer(), static_cast<size_t>(packedSize));
    // The file's load failed: kept aside, it is never replaced by what the
    // game went on with in its stead.
    if (!m_failedLoads.empty()) {
        // Reached only after compression has succeeded, so a refusal further up leaves the failed
        // file in its place.
        const auto failed = m_failedLoads.find(FailedLoadKey(name));
        if (failed != m_failedLoads.end()) {
            // Called without a null test because NoteFailedLoad adds names only while the function
            // is set; it has to stay set as long as names are pending.
            if (!m_keepAside(name)) {
                WriteLogLine(filesystem::PrintablePath(name) +
                             ": its load failed and it could not be kept aside; it is not written over");
                return false;
            }
            // The old file is out of its place now, so later writes of this name go straight to
            // the store.
            m_failedLoads.erase(failed);
        }
    }
    return store->Write(name, image);
}

bool CCompressedStore::Read(const std::string& name, std::vector<uint8_t>& buffer, uint64_t* packedSize) {
    // Cleared before the first check, so the early refusals also leave the caller with an empty
    // buffer.
    buffer.clear();
    IDecompressor* decompressor = m_decompressor.Get();
    ISaveData* store = m_store.Get();
    if (!decompressor || !store) return false;
    std::vector<uint8_t> image;
    if (!store->Read(name, image)) return false;
    // The length test comes first, since the others index into the header.
    if (image.size() < kStoreHeaderSize || image[0] != kTag0 || image[1] != kTag1 || image[2] != m_version1 ||
        image[3] != m_version2) {
        return false;
    }
    const uint32_t unpacked = ReadStoreLE32(image.data() + 4);
    // Counts any padding Write added, as the limits are based on the stream as stored.
    const uint64_t packed = image.size() - kStoreHeaderSize;
    if (packed > INT_MAX) return false;
    // Refused before anything is allocated for it.
    const uint64_t limit = UnpackedLimit(packed);
    if (unpacked > limit) {
        WriteLogLine(common::Format(messages::Text(messages::Id::StoreImageTooLarge), name, common::KiBForLog(unpacked),
                                    common::KiBForLog(limit)));
        return false;
    }
    buffer.resize(unpacked);
    if (!quibb::DecompressExact(decompressor, buffer.data(), static_cast<int>(unpacked),
                                image.data() + kStoreHeaderSize, static_cast<int>(packed))) {
        buffer.clear();
        return false;
    }
    // Set only on success. Passing this size to LoadCostLimit gives a limit that covers the load
    // cost Write was given.
    if (packedSize) *packedSize = packed;
    return true;
}

void CCompressedStore::NoteFailedLoad(const std::string& name) {
    // Without a keep-aside function nothing is remembered, and a later Write replaces the file as
    // usual.
    if (m_keepAside && m_store.IsValid() && m_store->Exists(name)) m_failedLoads.insert(FailedLoadKey(name));
}

// The result is false whatever the budget says, so a reader can return this call directly from any
// failed load.
bool RefuseLoadPastLimit(const std::string& name, const common::CLoadBudget& budget) {
    if (budget.IsExceeded())
        WriteLogLine(common::Format(messages::Text(messages::Id::StoreLoadTooCostly), name,
                                    common::KiBForLog(budget.GetLimit())));
    return false;
}

// ---- CSerializer

std::string CSerializer::MakePath(const std::string& name) {
    return filesystem::MakeFullPath(std::string(kSerializeFolder) + "\\" + name);
}

bool CSerializer::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = MakePath(name);
    // Taken from the full path, so sub-folders within the name are created too.
    const std::string folder = filesystem::CFilePath(path).GetDirectory();
    platform::fs::SFileStatus status;
    if (!folder.empty() && (!platform::fs::GetFileStatus(folder, status) || !status.isDirectory) &&
        !filesystem::CreateFolderTree(folder)) {
        return false;
    }
    // Files beyond INT_MAX bytes could not be read back.
    if (bytes.size() > size_t(INT_MAX)) return false;
    // A crash or a full disk mid-write must leave the old file whole, as with
    // every other save.
    return filesystem::WriteFileWhole(path, bytes.data(), bytes.size());
}

bool CSerializer::Read(const std::string& name, std::vector<uint8_t>& bytes) {
    return filesystem::ReadFileAll(MakePath(name), bytes);
}

bool CSerializer::Exists(const std::string& name) {
    platform::fs::SFileStatus status;
    return platform::fs::GetFileStatus(MakePath(name), status) && !status.isDirectory;
}

bool CSerializer::Delete(const std::string& name) {
    // A file that is already absent counts as deleted. A directory of that name also gives true
    // and is left alone, since Exists answers only for files.
    if (!Exists(name)) return true;
    return platform::fs::RemoveFile(MakePath(name));
}

}  // namespace vant3vm
