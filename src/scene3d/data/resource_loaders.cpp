// The typed getters of the resource manager: each cached kind goes through
// its cache's GetOrLoad with a loader that reads the resource's bytes (loose
// file in debug mode, else the archive's ZLB container) and builds the
// object with its own reader. The first load of a key decides the object
// every later request gets, until a purge drops it.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/strings.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/definition_store.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/data/zlb_container.h"
#include "scene3d/error_report.h"
#include "scene3d/scene/light_param_list.h"

namespace varrowengine {

namespace {

constexpr char kMotionExtension[] = "mot";
static_assert(CMotionData::kMaxTracks == CPOLReader::kMaxBones);
constexpr char kMotionMarker[] = "\\HasMotion";
constexpr char kSoundExtension[] = ".wav";
// What the refusal of a script's triangles names where a model's file
// would stand.
constexpr char kScriptTrianglesName[] = "CreatePolyData";

// The form in which the archive lists names: '/' as '\', ASCII lowered.
std::string ArchiveListedForm(const std::string& name) {
    std::string listed = common::ToLowerAscii(name);
    std::replace(listed.begin(), listed.end(), '/', '\\');
    return listed;
}

}  // namespace

common::CInterfacePtr<CPolyData> CResourceManager::GetPolyData(const std::string& name, bool combineMeshes,
                                                               CGameTextureCache& textures) {
    const std::string key = DefinedFileKey(MakePolFileName(name), name);
    return m_polyDataCache.GetOrLoad(key, [&]() -> common::CInterfacePtr<CPolyData> {
        const std::string fileName = MakePolFileName(name);
        const std::string entryName = fileName + kCompressedEntrySuffix;
        // An archive model that failed from its own bytes (read whole, its
        // lists at the weight limit 0.2 s, and then a texture it names is
        // missing) fails at once from them, or by its name, until the caches
        // are cleared: every instance of a saved scene naming it read it
        // again. One that failed while anything was refused for the room is
        // read again, as room may be made.
        const bool archived = !LooseFileExists(fileName);
        const std::string file =
            archived && m_archive.IsValid() ? m_archive->GetEntryFile(entryName.c_str()) : std::string();
        if (archived && m_failedModels.NameFailed(entryName, file)) return {};
        const uint64_t roomRefusals = m_roomRefusals.load();
        CResourceData data;
        // The container by its bytes, worked out once for both memories of
        // it: names pointing at one entry, or at copies of it, find the same.
        SContainerKey container;
        std::string bytes;
        const auto before = [&](IMemory* entry) {
            const auto size = size_t(std::max(entry->GetSize(), 0));
            container = {quibb::ComputeCrc32(entry->GetBuffer(), size), int64_t(size)};
            bytes = qpkfactory::CFailedEntries::BytesKey(file, size, container.first);
            if (m_failedModels.BytesFailed(entryName, file, bytes)) return false;
            return MayHaveRoomForModel(entryName, container);
        };
        if (!ReadResourceData(fileName, data, before) || !data.IsPresent()) return {};
        std::shared_lock definitions(m_definitionLock);
        IEXTreeReader* tree = DefinitionTree(name);
        common::CInterfacePtr<CPolyData> object;
        const auto build = [&](uint64_t room) {
            object = common::CInterfacePtr<CPolyData>(new CPolyData(name, &m_polyDataCache));
            object->SetRoom(room);
            const bool built = object->Build(data.GetData(), data.GetSize(), tree, fileName, textures, *this,
                                             m_surfaceFactory.Get(), m_graph.Get(), combineMeshes, data.storedSize);
            return SRoomLoad{built, object->IsRefusedForRoom(), object->GetHeldCharge()};
        };
        // The archive's table may point any number of names at one model,
        // and a model of vertices alone at its weight limit packs into 16 KB
        // and holds 73 MB built, one of empty materials at its tree's budget
        // into 730 bytes and holds 22 MB: 8 such names made 650 MB. So what
        // the archive's models hold is charged to its ledger with its
        // pictures, a model's weight and material tree bounded by the room
        // left before any of it past the room is made.
        if (!data.block.IsValid()) return build(UINT64_MAX).loaded ? object : common::CInterfacePtr<CPolyData>();
        std::unique_ptr<cgmanager::CHeldCharge> charge = LoadWithinRoom(entryName, build);
        if (!charge) {
            if (object.IsValid() && object->IsRefusedForRoom())
                RememberModelPastRoom(container, object->GetHeldCharge());
            else if (!bytes.empty() && m_roomRefusals.load() == roomRefusals)
                m_failedModels.Remember(entryName, file, bytes);
            return {};
        }
        object->HoldCharge(std::move(charge));
        return object;
    });
}

common::CInterfacePtr<CPolyData> CResourceManager::GetPolyData(const std::string& name, CGameTextureCache& textures) {
    return GetPolyData(name, true, textures);
}

std::unique_ptr<cgmanager::CHeldCharge> CResourceManager::LoadWithinRoom(
    const std::string& entryName, const std::function<SRoomLoad(uint64_t room)>& load) {
    const std::shared_ptr<cgmanager::CArchivePictureLedger> ledger = ArchiveLedger(entryName);
    SRoomLoad result = load(ledger->GetRoom());
    if (!result.loaded && result.refusedForRoom) {
        PurgeUnusedHeavy();
        result = load(ledger->GetRoom());
    }
    if (!result.loaded && !result.refusedForRoom) return nullptr;
    if (result.loaded && ledger->TakeMakingRoom(result.charge, [this] { PurgeUnusedHeavy(); }))
        return std::make_unique<cgmanager::CHeldCharge>(ledger, result.charge);
    ReportNoRoom(entryName, *ledger, result.charge);
    return nullptr;
}

bool CResourceManager::MakeRoomFor(const std::string& entryName, uint64_t bytes) {
    const std::shared_ptr<cgmanager::CArchivePictureLedger> ledger = ArchiveLedger(entryName);
    if (bytes <= ledger->GetRoom()) return true;
    PurgeUnusedHeavy();
    if (bytes <= ledger->GetRoom()) return true;
    ReportNoRoom(entryName, *ledger, bytes);
    return false;
}

void CResourceManager::ReportNoRoom(const std::string& entryName, const cgmanager::CArchivePictureLedger& ledger,
                                    uint64_t bytes) {
    ++m_roomRefusals;
    ReportError(common::Format(ResourceText(EResourceText::ArchiveDataTooLarge), entryName.c_str(),
                               filesystem::PrintablePath(ledger.GetArchive()).c_str(),
                               static_cast<unsigned long long>((ledger.GetHeld() + bytes) / 1024),
                               static_cast<unsigned long long>(ledger.GetBudget() / 1024)));
}

common::CInterfacePtr<CMotionData> CResourceManager::GetMotion(const std::string& model, const std::string& motion) {
    const std::string cacheName = model + "/" + motion;
    return m_motionCache.GetOrLoad(MotionCacheKey(model, motion), [&]() -> common::CInterfacePtr<CMotionData> {
        CResourceData data;
        const std::string fileName = MakeMotionFileName(model, motion);
        const auto before = [&](IMemory* container) {
            return HasRoomForMotion(fileName + kCompressedEntrySuffix, container);
        };
        if (!ReadResourceData(fileName, data, before) || !data.IsPresent()) return {};
        std::shared_lock definitions(m_definitionLock);
        IEXTreeReader* tree = DefinitionTree(model);
        common::CInterfacePtr<CMotionData> object;
        const auto load = [&](uint64_t room) {
            object = common::CInterfacePtr<CMotionData>(new CMotionData(cacheName, &m_motionCache));
            object->SetRoom(room);
            const bool loaded = object->Load(data.GetData(), data.GetSize(), tree);
            if (!loaded && object->GetRefusedTrackCount() != 0)
                ReportError(common::Format(ResourceText(EResourceText::MotTooManyTracks), fileName.c_str(),
                                           static_cast<int>(object->GetRefusedTrackCount()),
                                           static_cast<int>(CMotionData::kMaxTracks)));
            return SRoomLoad{loaded, object->IsRefusedForRoom(), object->GetHeldCharge()};
        };
        // The archive's table may point any number of names at one motion
        // that unpacks to 32 MiB from 32 KB: what the archive's motions hold
        // is charged to it, as its models are.
        if (!data.block.IsValid()) return load(UINT64_MAX).loaded ? object : common::CInterfacePtr<CMotionData>();
        std::unique_ptr<cgmanager::CHeldCharge> charge = LoadWithinRoom(fileName + kCompressedEntrySuffix, load);
        if (!charge) return {};
        object->HoldCharge(std::move(charge));
        return object;
    });
}

// A motion's header tells what its tracks will hold from the first bytes of
// its stream: a name refused for the room is not unpacked (a container that
// unpacks to 32 MiB took about 30 ms a name, for nothing held).
bool CResourceManager::HasRoomForMotion(const std::string& entryName, IMemory* container) {
    uint8_t head[CMotionData::kHeaderBytes];
    if (!PeekZlbContainer(container->GetBuffer(), container->GetSize(), head, int(sizeof(head)))) return true;
    return MakeRoomFor(entryName, CMotionData::TracksChargeOfHeader(head, sizeof(head)));
}

// A model's weight shows only as its lists are read, after its container is
// unpacked (16 MB for 16 KB of dense vertices, about 70 ms a name): a
// container refused once is refused again from its bytes while the room is
// below what it came to, however many names point at it.
bool CResourceManager::MayHaveRoomForModel(const std::string& entryName, const SContainerKey& container) {
    uint64_t charge = 0;
    {
        thread::CCriticalLock lock(m_lock);
        const auto found = m_modelsPastRoom.find(container);
        if (found == m_modelsPastRoom.end()) return true;
        charge = found->second;
    }
    return MakeRoomFor(entryName, charge);
}

void CResourceManager::RememberModelPastRoom(const SContainerKey& container, uint64_t charge) {
    thread::CCriticalLock lock(m_lock);
    m_modelsPastRoom[container] = charge;
}

bool CResourceManager::HasMotion(const std::string& model) {
    if (m_debugMode)
        for (const std::string& file : filesystem::ListFiles(m_rootFolder + model))
            if (common::GetLowerExtension(file) == kMotionExtension) return true;
    IQPKFile* archive = m_archive.Get();
    return archive && archive->Exists((model + kMotionMarker).c_str());
}

std::vector<std::string> CResourceManager::ListMotions(const std::string& model) {
    std::vector<std::string> names;
    if (m_debugMode)
        for (const std::string& file : filesystem::ListFiles(m_rootFolder + model))
            if (common::GetLowerExtension(file) == kMotionExtension) names.push_back(common::RemoveExtension(file));
    IQPKFile* archive = m_archive.Get();
    if (!archive) return names;
    // The results are in the archive's listed form, and so is the folder
    // they are compared with.
    const std::string folder = ArchiveListedForm(model);
    const uint64_t changes = archive->GetChangeCount();
    {
        thread::CCriticalLock lock(m_motionListLock);
        const auto kept = std::find_if(m_motionLists.begin(), m_motionLists.end(),
                                       [&](const SKeptMotions& k) { return k.folder == folder; });
        if (kept != m_motionLists.end() && kept->changes == changes) {
            std::rotate(m_motionLists.begin(), kept, kept + 1);
            const std::vector<std::string>& found = m_motionLists.front().names;
            names.insert(names.end(), found.begin(), found.end());
            return names;
        }
    }
    ++m_motionListsSearched;
    SKeptMotions found{folder, changes, {}, sizeof(SKeptMotions) + folder.size()};
    // The slot is the script's too: its search results stay as they are.
    for (const std::string& entry : archive->ListPrefix(folder.c_str())) {
        const int separator = common::FindLastSeparator(entry);
        if (separator < 0 || entry.compare(0, static_cast<size_t>(separator), folder) != 0 ||
            static_cast<size_t>(separator) != folder.size())
            continue;
        if (common::GetLowerExtension(entry) != kMotionExtension) continue;
        found.names.push_back(common::RemoveExtension(entry.substr(static_cast<size_t>(separator) + 1)));
        found.cost += sizeof(std::string) + found.names.back().size();
    }
    names.insert(names.end(), found.names.begin(), found.names.end());
    if (found.cost > kMaxMotionListsCost) return names;
    thread::CCriticalLock lock(m_motionListLock);
    const auto forget = [&](std::vector<SKeptMotions>::iterator kept) {
        m_motionListsCost -= kept->cost;
        return m_motionLists.erase(kept);
    };
    for (auto kept = m_motionLists.begin(); kept != m_motionLists.end();)
        kept = kept->folder == folder ? forget(kept) : kept + 1;
    while (!m_motionLists.empty() &&
           (m_motionLists.size() >= kKeptMotionLists || m_motionListsCost + found.cost > kMaxMotionListsCost))
        forget(std::prev(m_motionLists.end()));
    m_motionListsCost += found.cost;
    m_motionLists.insert(m_motionLists.begin(), std::move(found));
    return names;
}

std::string CResourceManager::DefinedFileKey(const std::string& fileName, const std::string& definition,
                                             const IEXTreeReader* tree) const {
    if (!tree) return FileKey(fileName) + '\0';
    // The definitions are kept by their names' letters lowered, but what
    // follows a dot is looked for as written: the name stands for its tree
    // lowered where that finds the same one, and as given where not.
    const std::string lowered = common::ToLowerAscii(definition);
    const bool folds = DefinitionTree(lowered) == tree;
    return FileKey(fileName) + '\0' + (folds ? lowered : definition);
}

IEXTreeReader* CResourceManager::DefinitionTree(const std::string& name) const {
    return m_definitions ? m_definitions->FindTree(name) : nullptr;
}

std::string CResourceManager::DefinedFileKey(const std::string& fileName, const std::string& definition) {
    std::shared_lock definitions(m_definitionLock);
    return DefinedFileKey(fileName, definition, DefinitionTree(definition));
}

std::string CResourceManager::MotionCacheKey(const std::string& model, const std::string& motion) {
    return DefinedFileKey(MakeMotionFileName(model, motion), model);
}

common::CInterfacePtr<CConstMeshList> CResourceManager::GetConstMeshList(const CPolyData& polyData, bool skinned,
                                                                         int32_t bindingOption) {
    const std::string& name = polyData.GetCacheName();
    // Set before the poly data was first handed out, and never after.
    const std::string& key = polyData.GetCacheKey();
    const auto load = [&](CResourceCache<CConstMeshList>* owner) -> common::CInterfacePtr<CConstMeshList> {
        common::CInterfacePtr<CConstMeshList> list(new CConstMeshList(name, owner));
        if (!list->Build(polyData, skinned, bindingOption, m_bindingFactory)) return {};
        return list;
    };
    // Script-made models have no name to share a list under.
    if (name.empty()) return load(nullptr);
    return m_constMeshCache.GetOrLoad(key, [&] { return load(&m_constMeshCache); });
}

std::unique_ptr<CLightParamList> CResourceManager::ReadLightParams(const std::string& fileName) {
    const std::string key = FileKey(fileName);
    thread::CCriticalLock lock(m_lock);
    auto found = m_lightParams.find(key);
    if (found == m_lightParams.end()) {
        if (IsMissingFile(key, fileName)) return nullptr;
        std::shared_ptr<CLightParamList> read;
        CResourceData data;
        if (ReadResourceData(fileName, data) && data.GetSize() != 0) {
            read = std::make_shared<CLightParamList>();
            fileimage::CFileImageAnalyser image(data.GetData(), data.GetSize());
            if (!read->Read(image)) read.reset();
        }
        found = m_lightParams.emplace(key, std::move(read)).first;
    }
    return found->second ? std::make_unique<CLightParamList>(*found->second) : nullptr;
}

int32_t CResourceManager::CountBillboardFrames(const std::string& base) {
    const std::string key = FileKey(base + ".png");
    thread::CCriticalLock lock(m_lock);
    auto found = m_billboardFrames.find(key);
    if (found == m_billboardFrames.end()) {
        if (IsMissingFile(key, base + ".png")) return 0;
        int32_t frames = 1;
        while (FileExists(base + common::Format("[%d]", frames) + ".png")) ++frames;
        found = m_billboardFrames.emplace(key, frames).first;
    }
    return found->second;
}

std::shared_ptr<const SBoneFile> CResourceManager::ReadBoneFile(const std::string& fileName, bool& refused) {
    const std::string key = FileKey(fileName);
    thread::CCriticalLock lock(m_lock);
    auto found = m_boneFiles.find(key);
    if (found == m_boneFiles.end()) {
        refused = false;
        if (IsMissingFile(key, fileName)) return nullptr;
        std::shared_ptr<const SBoneFile> read;
        bool failed = false;
        CResourceData data;
        if (ReadResourceData(fileName, data) && data.GetSize() != 0) {
            CBoneHierarchy::SRefused limits;
            read = CBoneHierarchy::ReadBoneFile(data.GetData(), data.GetSize(), limits);
            failed = !read;
            const std::string notice = CBoneHierarchy::RefusalNotice(fileName, limits);
            if (!notice.empty()) ReportError(notice);
        }
        found = m_boneFiles.emplace(key, std::make_pair(std::move(read), failed)).first;
    }
    refused = found->second.second;
    return found->second.first;
}

void CResourceManager::ForgetBoneFile(const std::string& fileName) {
    const std::string key = FileKey(fileName);
    thread::CCriticalLock lock(m_lock);
    m_boneFiles.erase(key);
    m_missingFiles.Forget(key);
}

bool CResourceManager::IsMissingFile(const std::string& key, const std::string& fileName) {
    if (m_missingFiles.Find(key)) return true;
    if (FileExists(fileName)) return false;
    m_missingFiles.Keep(key, 0);
    return true;
}

std::shared_ptr<IParticleEffect> CResourceManager::LoadParticleEffect(const std::string& name) {
    if (!m_particleMaker) return nullptr;
    std::shared_ptr<IParticleEffect> effect = m_particleMaker(name);
    if (!effect) return nullptr;
    std::shared_lock definitions(m_definitionLock);
    if (IEXTreeReader* tree = DefinitionTree(name))
        if (!effect->LoadFromTree(*tree)) return nullptr;
    definitions.unlock();
    effect->SetSoundData(GetWaveData(common::ChangeExtension(MakeTxtexFileName(name), kSoundExtension)));
    return effect;
}

bool CResourceManager::ReplacePolyDefinition(const std::string& name, const std::string& text) {
    std::unique_lock definitions(m_definitionLock);
    // The object the name loaded is kept under its tree as it stood then,
    // which may have been none.
    const IEXTreeReader* before = DefinitionTree(name);
    const std::string loaded = DefinedFileKey(MakePolFileName(name), name, before);
    IEXTreeReader* tree = m_definitions ? m_definitions->AddDefinitionText(name, text) : nullptr;
    if (!tree) return false;
    const common::CInterfacePtr<CPolyData> cached = m_polyDataCache.Find(loaded);
    if (!cached.IsValid()) return false;
    cached->ReapplySettings(tree);
    return true;
}

bool CResourceManager::ReplaceMotionDefinition(const std::string& model, const std::string& motion,
                                               const std::string& text) {
    std::unique_lock definitions(m_definitionLock);
    // As for a model: the motion is kept under the model's tree as it stood.
    const IEXTreeReader* before = DefinitionTree(model);
    const std::string loaded = DefinedFileKey(MakeMotionFileName(model, motion), model, before);
    IEXTreeReader* tree = m_definitions ? m_definitions->AddDefinitionText(model, text) : nullptr;
    if (!tree) return false;
    const common::CInterfacePtr<CMotionData> cached = m_motionCache.Find(loaded);
    if (!cached.IsValid()) return false;
    cached->ReloadAdditionalData(tree);
    return true;
}

bool CResourceManager::ReplaceParticleDefinition(const std::string& name, const std::string& text,
                                                 IParticleEffect& effect) {
    std::unique_lock definitions(m_definitionLock);
    IEXTreeReader* tree = m_definitions ? m_definitions->AddDefinitionText(name, text) : nullptr;
    return tree && effect.LoadFromTree(*tree);
}

bool CResourceManager::ScriptTrianglesWithinWeight(size_t positions, bool collision) {
    const uint64_t weight = TrianglePolWeight(positions, collision);
    const size_t limit = CPOLReader::WeightLimitFor(0);
    if (weight <= limit) return true;
    return ReportError(common::Format(ResourceText(EResourceText::PolTooManyVertices), kScriptTrianglesName,
                                      static_cast<int>(std::min<uint64_t>(weight, INT32_MAX)),
                                      static_cast<int>(limit), static_cast<int>(CPOLReader::kTriangleWeight)));
}

common::CInterfacePtr<CPolyData> CResourceManager::CreatePolyDataFromTriangles(const std::vector<Vector3>& vertices,
                                                                               const std::vector<Vector4>& colours,
                                                                               bool collision,
                                                                               CGameTextureCache& textures) {
    if (colours.size() != vertices.size() || !ScriptTrianglesWithinWeight(vertices.size(), collision)) return {};
    const std::vector<uint8_t> image = MakeTrianglePolImage(vertices, colours, collision);
    common::CInterfacePtr<CPolyData> object(new CPolyData(std::string(), nullptr));
    if (!object->Build(image.data(), image.size(), nullptr, std::string(), textures, *this, m_surfaceFactory.Get(),
                       m_graph.Get(), false))
        return {};
    return object;
}

}  // namespace varrowengine
