/*
 * Turns a resource name into bytes and governs how long what was built from them is kept. In debug
 * mode a loose file below the root wins; otherwise the name plus ".zlb" is loaded from the archive
 * and unpacked. Archive reads go through the decompressor made by Open, so Open comes first.
 * Sounds live in a map of their own under m_lock, and those from the archive carry a charge on its
 * ledger that ends with them.
 */
#include "scene3d/data/resource_manager.h"

#include <algorithm>
#include <utility>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "foundation/compression.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/qpk/qpk_names.h"
#include "foundation/strings.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/definition_store.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/data/zlb_container.h"
#include "scene3d/error_report.h"

namespace varrowengine {

namespace {

constexpr char kResourceFolderName[] = "3D";

// N\B plus the extension, B the last component of N.
std::string ModelFileName(const std::string& name, const char* extension) {
    // For example units\tank with ".pol" gives units\tank\tank.pol.
    return common::AddSeparator(name) + common::GetFileName(name) + extension;
}

// An archive's sound as its effects hold it, charged to the archive while
// it lives.
class CChargedMemory final : public common::SuicideRefCounter<IMemory> {
public:
    CChargedMemory(common::CInterfacePtr<IMemory> block, std::unique_ptr<cgmanager::CHeldCharge> charge)
        : m_block(std::move(block)), m_charge(std::move(charge)) {}

    bool Allocate(int n) override { return m_block->Allocate(n); }
    bool Resize(int n) override { return m_block->Resize(n); }
    void Clear() override { m_block->Clear(); }
    int GetSize() override { return m_block->GetSize(); }
    uint8_t* GetBuffer() override { return m_block->GetBuffer(); }
    // The answer stays true only while nobody can take a new reference, so ask it under the lock
    // that guards handing them out.
    bool IsHeldOnce() const { return GetRefCount() == 1; }

private:
    const common::CInterfacePtr<IMemory> m_block;
    const std::unique_ptr<cgmanager::CHeldCharge> m_charge;
};

}  // namespace

// ---- data

const uint8_t* CResourceData::GetData() const {
    // A valid block decides even when it is empty. Empty loose bytes give null explicitly, because
    // data() of an empty vector may be non-null.
    if (block.IsValid()) return block->GetBuffer();
    return bytes.empty() ? nullptr : bytes.data();
}

// Makes the same choice as GetData, so pointer and size describe the same source.
size_t CResourceData::GetSize() const {
    if (block.IsValid()) return static_cast<size_t>(block->GetSize());
    return bytes.size();
}

std::string GetDebugResourceFolder() {
    filesystem::CFilePath path;
    path.SetToDebugFirstFolder();
    path.AddSeparator();
    path.Append(kResourceFolderName);
    return path.GetPath();
}

// ---- life

CResourceManager::CResourceManager(IQPKFile* archive, ISurfaceFactory* surfaceFactory, IGraph* graph,
                                   IDecodeCG* decoder, bool debugMode, uint64_t archiveBytes)
    : m_debugMode(debugMode),
      m_archiveBytes(archiveBytes),
      m_surfaceFactory(surfaceFactory, common::kAddRef),
      m_graph(graph, common::kAddRef),
      m_decoder(decoder, common::kAddRef),
      m_archive(archive, common::kAddRef) {}

CResourceManager::~CResourceManager() {
    {
        thread::CCriticalLock lock(m_lock);
        m_waveData.clear();
        m_lightParams.clear();
        m_boneFiles.clear();
    }
    m_constMeshCache.Clear();
    m_surfaceCache.Clear();
    m_motionCache.Clear();
    m_polyDataCache.Clear();
    m_decompressor.Reset();
    // The store was given a plain pointer to the archive, so it goes before the manager's own
    // reference does.
    m_definitions.reset();
    m_archive.Reset();
}

bool CResourceManager::Open(const std::string& rootFolder) {
    // A second Open must not answer from objects, or from remembered misses, that belong to the
    // previous root.
    Close();
    // Later code joins root and name directly, so the separator has to be in place here.
    m_rootFolder = common::AddSeparator(rootFolder);
    m_decompressor = quibb::CreateZlibDecompressor();
    if (!m_decompressor.IsValid()) return false;
    m_definitions =
        std::make_unique<CDefinitionStore>(m_archive.Get(), m_debugMode ? m_rootFolder : std::string(), m_archiveBytes);
    // The index is a snapshot of full paths: a file added later is not found until the next Open.
    if (m_debugMode)
        for (const std::string& path : filesystem::ListFilesRecursive(m_rootFolder))
            m_looseFiles.insert(common::ToLowerAscii(path));
    return true;
}

// The archive reference, root folder and loose index survive, so the manager can be opened again.
void CResourceManager::Close() {
    ClearCaches();
    m_definitions.reset();
    m_decompressor.Reset();
}

void CResourceManager::ClearCaches() {
    m_constMeshCache.Clear();
    m_surfaceCache.Clear();
    m_motionCache.Clear();
    m_polyDataCache.Clear();
    thread::CCriticalLock lock(m_lock);
    m_waveData.clear();
    m_lightParams.clear();
    m_boneFiles.clear();
    m_billboardFrames.clear();
    // Failures are forgotten along with successes, so a file that has appeared since is looked for
    // again.
    m_missingFiles.Clear();
    m_failedPictures.Clear();
    m_failedModels.Clear();
}

void CResourceManager::PurgeUnused() {
    m_polyDataCache.PurgeUnused();
    m_motionCache.PurgeUnused();
    m_surfaceCache.PurgeUnused();
    m_constMeshCache.PurgeUnused();
}

void CResourceManager::PurgeUnusedHeavy() {
    // Mesh lists first, then models: each may be what keeps the next alive.
    m_constMeshCache.PurgeUnused();
    m_polyDataCache.PurgeUnused();
    m_motionCache.PurgeUnused();
    m_surfaceCache.PurgeUnused();
    // Declared before the lock and so destroyed after it: the last release of each sound, which
    // also gives back its charge, runs once this function's lock is gone.
    std::vector<common::CInterfacePtr<IMemory>> dropped;
    thread::CCriticalLock lock(m_lock);
    for (auto it = m_waveData.begin(); it != m_waveData.end();) {
        // Exactly 1 is the map's own: an effect's copy is taken only from the
        // map, under this lock.
        if (auto* charged = dynamic_cast<CChargedMemory*>(it->second.Get()); charged && charged->IsHeldOnce()) {
            dropped.push_back(std::move(it->second));
            it = m_waveData.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- where bytes come from

bool CResourceManager::LooseFileExists(const std::string& name) const {
    // Only letter case is folded, so a name spelled with '/' does not match a path indexed with a
    // backslash.
    return m_debugMode && m_looseFiles.count(common::ToLowerAscii(m_rootFolder + name)) != 0;
}

bool CResourceManager::FileExists(const std::string& name) const {
    if (LooseFileExists(name)) return true;
    IQPKFile* archive = m_archive.Get();
    return archive && archive->Exists((name + kCompressedEntrySuffix).c_str());
}

std::string CResourceManager::FileKey(const std::string& name) const {
    // No entry's listed form begins with a 0 byte.
    if (LooseFileExists(name)) return std::string(1, '\0') + common::ToLowerAscii(name);
    // The suffix is added first because normalising drops the extension: N\B.wav becomes n\b.wav.
    // Without it, N\B.wav and N\B.png would share the key n\b.
    return qpkfactory::NormalizeEntryName(name + kCompressedEntrySuffix);
}

bool CResourceManager::ReadArchiveEntry(const std::string& entryName, common::CInterfacePtr<IMemory>& block) {
    IQPKFile* archive = m_archive.Get();
    if (!archive || !archive->Exists(entryName.c_str())) return true;
    common::CInterfacePtr<IMemory> entry(archive->Load(entryName.c_str()));
    if (!entry.IsValid())
        return ReportError(common::Format(ResourceText(EResourceText::ArchiveEntryReadFailed), entryName.c_str()));
    block = std::move(entry);
    return true;
}

bool CResourceManager::ReadCompressedEntry(const std::string& fileName, common::CInterfacePtr<IMemory>& block,
                                           uint64_t* storedSize, const BeforeUnpack& before) {
    common::CInterfacePtr<IMemory> entry;
    if (!ReadArchiveEntry(fileName + kCompressedEntrySuffix, entry)) return false;
    if (!entry.IsValid()) return true;
    // A negative size would turn into a huge unsigned number, hence the floor of 0.
    if (storedSize) *storedSize = static_cast<uint64_t>(std::max(entry->GetSize(), 0));
    // Asked before the counter moves, so a refused container is not counted, while one that fails
    // during unpacking is.
    if (before && !before(entry.Get())) return false;
    ++m_unpackedContainers;
    SZlbRefusal refusal;
    if (ReadZlbContainer(m_decompressor.Get(), entry->GetBuffer(), entry->GetSize(), block, &refusal)) return true;
    // A nonzero limit marks a container refused for its size, the one unpacking failure reported
    // here; others just return false.
    if (refusal.limit != 0)
        ReportError(common::Format(ResourceText(EResourceText::ZlbTooLarge), (fileName + kCompressedEntrySuffix).c_str(),
                                   static_cast<long long>(refusal.unpacked), static_cast<long long>(refusal.limit)));
    return false;
}

bool CResourceManager::ReadResourceData(const std::string& fileName, CResourceData& data, const BeforeUnpack& before) {
    // A listed loose file hides the archive entry completely: if reading it fails, the call fails
    // without trying the archive. The before check is not asked for loose files.
    if (LooseFileExists(fileName)) {
        if (!filesystem::ReadFileAll(m_rootFolder + fileName, data.bytes)) return false;
        data.storedSize = data.bytes.size();
        return true;
    }
    return ReadCompressedEntry(fileName, data.block, &data.storedSize, before);
}

common::CInterfacePtr<IMemory> CResourceManager::ReadLooseFileToMemory(const std::string& path) {
    return filesystem::ReadFileToMemory(path);
}

// An effect's sound is kept whole from its first use, and the archive's
// table may point any number of effects' sounds at one container that
// unpacks to 32 MiB: what the archive's sounds hold is charged to its ledger
// with its pictures and models.
common::CInterfacePtr<IMemory> CResourceManager::GetWaveData(const std::string& fileName) {
    const std::string key = FileKey(fileName);
    // Held through the read, so two threads asking for one sound do not both load it.
    thread::CCriticalLock lock(m_lock);
    if (const auto it = m_waveData.find(key); it != m_waveData.end()) return it->second;
    common::CInterfacePtr<IMemory> block;
    if (LooseFileExists(fileName)) {
        block = ReadLooseFileToMemory(m_rootFolder + fileName);
    } else {
        if (!ReadCompressedEntry(fileName, block) || !block.IsValid()) return {};
        const auto bytes = static_cast<uint64_t>(std::max(block->GetSize(), 0));
        // The sound is already unpacked, so the callback only compares sizes and can cheaply be
        // run again after a purge. With 10 MiB of room, a 12 MiB sound answers not loaded, refused
        // for room, charge 12 MiB.
        std::unique_ptr<cgmanager::CHeldCharge> charge =
            LoadWithinRoom(fileName + kCompressedEntrySuffix,
                           [bytes](uint64_t room) { return SRoomLoad{bytes <= room, bytes > room, bytes}; });
        if (!charge) return {};
        // The wrapper takes the block over before Attach runs, so block is already empty when it
        // receives the wrapper.
        block.Attach(new CChargedMemory(std::move(block), std::move(charge)));
    }
    if (!block.IsValid()) return {};
    m_waveData.emplace(key, block);
    return block;
}

// ---- names

std::string CResourceManager::MakePolFileName(const std::string& name) { return ModelFileName(name, ".pol"); }

std::string CResourceManager::MakeTxtexFileName(const std::string& name) { return ModelFileName(name, ".txtex"); }

std::string CResourceManager::MakePngFileName(const std::string& name) { return ModelFileName(name, ".png"); }

// A motion keeps its own name instead of repeating the folder's: chars\hero with walk gives
// chars\hero\walk.mot.
std::string CResourceManager::MakeMotionFileName(const std::string& model, const std::string& motion) {
    return common::AddSeparator(model) + motion + ".mot";
}

}  // namespace varrowengine
