// The 3D engine's store of resources: where the bytes of a named resource
// come from (a loose file below the debug folder DebugData\01_First\3D in
// debug mode, or an entry of the 3D archive, usually a ZLB container named
// after the file with ".zlb" appended), and the caches that share what is
// built from them by name.
//
// Names are relative paths with backslashes. A model N lives in the folder
// N, its files named after N's last component B: N\B.pol, N\B.txtex,
// N\B.png; a motion K of model M is M\K.mot. Archive entries are compared in
// their listed form (extension dropped, ASCII lowered), loose files through
// the index of the files present at Open, ASCII letters lowered.
//
// One manager per 3D engine object, used from the main thread and the 3D
// worker thread. Open, Close and destruction happen on the main thread while
// no load runs; the getters, existence tests and reads may run on both
// threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cg/manager/cg_archive_budget.h"
#include "foundation/imemory.h"
#include "foundation/interface.h"
#include "foundation/kept_names.h"
#include "foundation/keyed_hash.h"
#include "foundation/math3d.h"
#include "foundation/qpk/qpk_failures.h"
#include "foundation/surface.h"
#include "foundation/thread.h"
#include "scene3d/data/resource_cache.h"
#include "scene3d/data/resource_surface.h"

class IDecodeCG;
class IDecompressor;
class IEXTreeReader;
class IGraph;
class IQPKFile;
class ISurfaceFactory;

namespace varrowengine {

// How many models' archive motions are kept, and what their names may cost
// together (each at its bytes and a string's own size); a model whose names
// cost more alone is looked for at every ask, as before.
inline constexpr size_t kKeptMotionLists = 16;
inline constexpr size_t kMaxMotionListsCost = 32u << 20;

class CConstMeshList;
class CDefinitionStore;
class CGameTextureCache;
class CLightParamList;
class CMotionData;
class CPolyData;
class IMeshBindingFactory;
struct SBoneFile;

// A particle effect as the resource manager makes it: the particles module
// registers the maker; the manager loads it from the definition tree of its
// name and hands it its sound.
class IParticleEffect {
public:
    virtual ~IParticleEffect() = default;
    // False when the tree does not describe an effect.
    virtual bool LoadFromTree(IEXTreeReader& tree) = 0;
    virtual void SetSoundData(common::CInterfacePtr<IMemory> sound) = 0;
    // The smallest first and the largest last frame over the emitters; 0
    // and 0 without emitters.
    virtual void GetFrameRange(float& first, float& last) const {
        first = 0.0f;
        last = 0.0f;
    }
    // The effect's own loop; -1 and -1 when it has none.
    virtual void GetLoopRange(float& start, float& end) const {
        start = -1.0f;
        end = -1.0f;
    }
};
using ParticleEffectMaker = std::function<std::shared_ptr<IParticleEffect>(const std::string& name)>;

// The bytes of one resource, read either way.
// What an archive entry's name adds to the file it keeps in its ZLB
// container.
inline constexpr char kCompressedEntrySuffix[] = ".zlb";

struct CResourceData {
    // Set when the bytes came from the archive.
    common::CInterfacePtr<IMemory> block;
    // Filled when they came from a loose file.
    std::vector<uint8_t> bytes;
    // What the resource takes where it is kept: the packed container of an
    // archive entry, the size of a loose file.
    uint64_t storedSize = 0;

    const uint8_t* GetData() const;
    size_t GetSize() const;
    // A block (even an empty one) or loose bytes.
    bool IsPresent() const { return block.IsValid() || !bytes.empty(); }
};

// <game folder>\DebugData\01_First\3D, the folder the 3D engine opens its
// manager with.
std::string GetDebugResourceFolder();

class CResourceManager {
public:
    // archive: the 3D archive (slot 8), may be empty. debugMode: whether
    // loose files are consulted at all. archiveBytes: the archive file's
    // size, which bounds what its compiled definitions may make (0: as one
    // image).
    CResourceManager(IQPKFile* archive, ISurfaceFactory* surfaceFactory, IGraph* graph, IDecodeCG* decoder,
                     bool debugMode, uint64_t archiveBytes = 0);
    ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // Closes, then makes the decompressor and the definition store and, in
    // debug mode, indexes the files below the root (names indexed by an
    // earlier Open stay). False only when the decompressor cannot be made;
    // a missing archive or folder is no failure.
    bool Open(const std::string& rootFolder);
    // Empties the caches, drops the definition store and the decompressor.
    void Close();
    // Forgets every cached object (holders keep theirs) and the wave data.
    void ClearCaches();
    // Drops the cached objects that only the caches hold, in the order poly
    // data, motions, surfaces, const meshes.
    void PurgeUnused();

    // ---- where bytes come from

    // Debug mode only: root + name, ASCII lowered, is in the index. Never
    // touches the file system.
    bool LooseFileExists(const std::string& name) const;
    // A loose file, or the archive entry name + ".zlb".
    bool FileExists(const std::string& name) const;
    // Under m_lock: whether the file under the key was found missing, now or
    // at an ask still remembered.
    bool IsMissingFile(const std::string& key, const std::string& fileName);
    // The one key of every name that finds the same file: the archive lowers
    // the letters of a name, turns its '/' and drops its extension, and the
    // loose index lowers them, so a saved scene could spell one file in
    // thousands of ways and have each read again.
    std::string FileKey(const std::string& name) const;
    // Asked of an archive entry's container before it is unpacked; false
    // stops the read there, as a failed one.
    using BeforeUnpack = std::function<bool(IMemory* container)>;
    // True when the read did not fail; the data may still be absent.
    bool ReadResourceData(const std::string& fileName, CResourceData& data, const BeforeUnpack& before = {});
    // True with the block untouched when there is no archive or no such
    // entry; false, with a report, when the entry exists but cannot be read.
    bool ReadArchiveEntry(const std::string& entryName, common::CInterfacePtr<IMemory>& block);
    // The ZLB container fileName + ".zlb": true with the block untouched
    // when there is none, false when it cannot be read or unpacked.
    // storedSize, when given, takes the container's size once it is read.
    bool ReadCompressedEntry(const std::string& fileName, common::CInterfacePtr<IMemory>& block,
                             uint64_t* storedSize = nullptr, const BeforeUnpack& before = {});
    // The containers unpacked so far: what a refusal before the unpack
    // spares shows only here (and in time).
    uint64_t UnpackedContainers() const { return m_unpackedContainers.load(); }
    // The whole file at that path; empty on failure.
    common::CInterfacePtr<IMemory> ReadLooseFileToMemory(const std::string& path);
    // Wave data cached by file name; nothing is cached for an absent or
    // failed read, so the next call reads again. Reads are serialised.
    common::CInterfacePtr<IMemory> GetWaveData(const std::string& fileName);

    // ---- names

    static std::string MakePolFileName(const std::string& name);
    static std::string MakeTxtexFileName(const std::string& name);
    static std::string MakePngFileName(const std::string& name);
    static std::string MakeMotionFileName(const std::string& model, const std::string& motion);

    // ---- texture surfaces, cached under P, P":A", C"/"A and C"/"A":A"

    // The picture P from the loose file (debug mode) or the archive entry
    // P + ".qnt"; empty when it is missing or does not decode.
    common::CInterfacePtr<CResourceSurface> GetSurface(const std::string& picture);
    // A colour-only copy of P whose fourth byte is 255 minus P's first byte
    // (0 when P has no alpha channel).
    common::CInterfacePtr<CResourceSurface> GetAlphaSurface(const std::string& picture);
    // The colour picture with its alpha taken from the map: the map's alpha
    // channel, else its first byte; inverted, 255 minus the map's first byte.
    common::CInterfacePtr<CResourceSurface> GetCombinedSurface(const std::string& colour, const std::string& alphaMap,
                                                               bool inverted);
    // What the picture P holds decoded, told by its header before anything
    // of it is decoded: 0 where it cannot be read (nothing is decoded then),
    // the largest picture where its header does not tell.
    uint64_t DecodedBytesOf(const std::string& picture);
    // A load was refused for the room it was given, not for its bytes: a
    // model failing for it is not remembered as failed.
    void NoteRefusedForRoom() { ++m_roomRefusals; }
    // A copy scaled to width >> level and height >> level, each at least 1
    // (level 31 or more gives 1 x 1); empty for a level of 0 or less. Not
    // cached: the caller owns it.
    common::CInterfacePtr<ISurface> CreateReducedSurface(ISurface* surface, int32_t level);

    // The steps behind the getters.
    common::CInterfacePtr<ISurface> LoadLooseSurface(const std::string& picture);
    common::CInterfacePtr<ISurface> LoadArchiveSurface(const std::string& picture);
    common::CInterfacePtr<ISurface> LoadLooseCombinedSurface(const std::string& colour, const std::string& alphaMap,
                                                             bool inverted);
    common::CInterfacePtr<ISurface> LoadArchiveCombinedSurface(const std::string& colour,
                                                               const std::string& alphaMap, bool inverted);
    // Empty when the colour has no pixels; sizes that differ are reported.
    common::CInterfacePtr<ISurface> CombineWithAlphaMap(ISurface* colour, ISurface* alphaMap);
    // The same with the inverted map; sizes that differ give empty silently.
    common::CInterfacePtr<ISurface> CombineWithInvertedAlphaMap(ISurface* colour, ISurface* alphaMap);
    common::CInterfacePtr<ISurface> MakeAlphaSurface(ISurface* surface);

    // ---- models, motions, mesh lists and effects. Each cached kind is
    // loaded by the first request of its key, whose options then hold until
    // the key is purged.

    // The model N, cached under N and built from N\B.pol with N's
    // definition tree; empty when it is missing or does not build.
    common::CInterfacePtr<CPolyData> GetPolyData(const std::string& name, bool combineMeshes,
                                                 CGameTextureCache& textures);
    // The form for particle emitters: meshes always combined.
    common::CInterfacePtr<CPolyData> GetPolyData(const std::string& name, CGameTextureCache& textures);
    // The motion K of model M, cached under M"/"K and read from M\K.mot with
    // M's definition tree for its additional data; empty when it is missing
    // or does not load.
    common::CInterfacePtr<CMotionData> GetMotion(const std::string& model, const std::string& motion);
    // Debug mode: any file of the model's loose folder with the extension
    // "mot" (any case). Otherwise, and without one, the archive's marker
    // M\HasMotion.
    bool HasMotion(const std::string& model);
    // The loose motions of the model's folder (sorted), then the archive's
    // in archive order, each without its extension. A motion in both is
    // listed twice; motions in sub-folders are not listed.
    std::vector<std::string> ListMotions(const std::string& model);
    // How many model folders the archive was searched for.
    size_t GetMotionListsSearched() const { return m_motionListsSearched; }
    // The mesh list of the poly data, cached under its cache name (built anew
    // each time for a model without one); empty when it does not build.
    common::CInterfacePtr<CConstMeshList> GetConstMeshList(const CPolyData& polyData, bool skinned,
                                                           int32_t bindingOption);
    // The light block of the file (its name as given); null when it is
    // missing, empty or does not read. A file is read once until the caches
    // are cleared: a saved scene may name one light file in thousands of
    // records, and a packed one of a few KB inflates to 32 MiB (64 records
    // took 22 s to load).
    std::unique_ptr<CLightParamList> ReadLightParams(const std::string& fileName);
    // The frames of the billboard whose pictures are `base` + ".png", then
    // `base` + "[1].png" and on up to the first missing; 0 when the first
    // is missing. Counted once until the caches are cleared: a saved scene
    // may name one billboard in thousands of records, and an archive's table may list hundreds of thousands of
    // frames (64 records of 16,384 frames took 0.3 s to load).
    int32_t CountBillboardFrames(const std::string& base);
    // The bone file (its name as given), shared; null when it is missing,
    // empty or cannot be read, and null with refused set when it does not
    // parse or passes a bone file's limits (told with a notice naming it).
    // A file is read once until the caches are cleared or it is forgotten:
    // a saved scene may make thousands of instances of one model, and a
    // packed bone file of a few KB inflates to 32 MiB.
    std::shared_ptr<const SBoneFile> ReadBoneFile(const std::string& fileName, bool& refused);
    // The next read of the file reads it again (the script saved it).
    void ForgetBoneFile(const std::string& fileName);
    // A new effect of the name, loaded from its definition tree when there is
    // one, with the sound N\B.wav when there is one; empty when no maker is
    // registered or the tree does not load.
    std::shared_ptr<IParticleEffect> LoadParticleEffect(const std::string& name);
    // The definition text of a model replaced, and the new tree re-applied to
    // the cached object. False when the text gives no tree (release mode has
    // no overlay) or the object is not cached: then the next load reads it.
    bool ReplacePolyDefinition(const std::string& name, const std::string& text);
    bool ReplaceMotionDefinition(const std::string& model, const std::string& motion, const std::string& text);
    // The definition text of an effect replaced, and the effect loaded from
    // the new tree. False when the text gives no tree or the effect does
    // not load from it.
    bool ReplaceParticleDefinition(const std::string& name, const std::string& text, IParticleEffect& effect);
    // Whether a model of so many of a script's positions (three a triangle,
    // with the collision copy when asked) is within what a model may weigh;
    // past it the refusal is reported, naming the call, before the
    // positions or their image are made (a script's arrays of millions of
    // positions made hundreds of MB of image only for the reader to refuse
    // it).
    static bool ScriptTrianglesWithinWeight(size_t positions, bool collision);
    // A model of the triangles (three positions each, a colour per position,
    // components 0 to 1), with the object "collision" when asked; never
    // cached. Empty when the counts differ, they pass the weight
    // (ScriptTrianglesWithinWeight) or it does not build.
    common::CInterfacePtr<CPolyData> CreatePolyDataFromTriangles(const std::vector<Vector3>& vertices,
                                                                 const std::vector<Vector4>& colours,
                                                                 bool collision, CGameTextureCache& textures);

    // Registered at start by the modules that make these; not owned.
    void SetMeshBindingFactory(IMeshBindingFactory* factory) { m_bindingFactory = factory; }
    void SetParticleEffectMaker(ParticleEffectMaker maker) { m_particleMaker = std::move(maker); }

    // ---- what the loaders share

    bool IsDebugMode() const { return m_debugMode; }
    // With its trailing backslash once opened.
    const std::string& GetRootFolder() const { return m_rootFolder; }
    IQPKFile* GetArchive() const { return m_archive.Get(); }
    ISurfaceFactory* GetSurfaceFactory() const { return m_surfaceFactory.Get(); }
    IGraph* GetGraph() const { return m_graph.Get(); }
    IDecodeCG* GetDecoder() const { return m_decoder.Get(); }
    // Null until Open and after Close.
    CDefinitionStore* GetDefinitionStore() const { return m_definitions.get(); }
    CResourceCache<CResourceSurface>& GetSurfaceCache() { return m_surfaceCache; }
    CResourceCache<CPolyData>& GetPolyDataCache() { return m_polyDataCache; }
    CResourceCache<CMotionData>& GetMotionCache() { return m_motionCache; }
    CResourceCache<CConstMeshList>& GetConstMeshCache() { return m_constMeshCache; }
    // The key GetMotion keeps the motion under.
    std::string MotionCacheKey(const std::string& model, const std::string& motion);

private:
    // The definition tree of the name; null without one or before Open. The
    // caller holds the definitions' lock.
    IEXTreeReader* DefinitionTree(const std::string& name) const;
    // The key of a model's or motion's file read with the definition tree of
    // that name (or none): the file's key, and the name where it finds a tree.
    std::string DefinedFileKey(const std::string& fileName, const std::string& definition,
                               const IEXTreeReader* tree) const;
    // The same, the tree looked for under the definitions' shared lock.
    std::string DefinedFileKey(const std::string& fileName, const std::string& definition);
    common::CInterfacePtr<ISurface> LoadSurface(const std::string& picture);
    // The ledger of what the archive's decoded pictures, models and effect
    // sounds hold, made at the first with the archive file's budget.
    std::shared_ptr<cgmanager::CArchivePictureLedger> ArchiveLedger(const std::string& entryName);
    // A surface made from an archive picture (its alpha surface, its
    // combination with an alpha map) held at its own bytes, as the picture
    // it stands for was.
    common::CInterfacePtr<ISurface> ChargeAsItsSource(const common::CInterfacePtr<ISurface>& made, ISurface* source);
    // What loading an archive entry within a room did: whether it loaded or
    // was refused for the room alone, and what it holds (or would have).
    struct SRoomLoad {
        bool loaded = false;
        bool refusedForRoom = false;
        uint64_t charge = 0;
    };
    // Runs load within the room the archive's ledger has left (once more
    // after the caches let go of what only they keep, where the room was too
    // small) and takes its charge, which the holder returned gives back; null
    // when the load failed or, with a notice naming the entry, did not fit.
    std::unique_ptr<cgmanager::CHeldCharge> LoadWithinRoom(const std::string& entryName,
                                                           const std::function<SRoomLoad(uint64_t room)>& load);
    // Whether the archive's ledger has room for bytes, once the caches have
    // let go of what only they keep where it had not; where not, with the
    // notice naming the entry.
    bool MakeRoomFor(const std::string& entryName, uint64_t bytes);
    void ReportNoRoom(const std::string& entryName, const cgmanager::CArchivePictureLedger& ledger, uint64_t bytes);
    // False, with the notice, for an archive motion whose container's
    // header asks more room than its archive has; true where the load is to
    // decide.
    bool HasRoomForMotion(const std::string& entryName, IMemory* container);
    // A container (by its bytes) that a model's load found past the room,
    // and what it would have come to: false, with the notice, while the room
    // is still below that, once the caches have let go of what only they
    // keep.
    // A container by its bytes' CRC-32 and size.
    using SContainerKey = std::pair<uint32_t, int64_t>;
    bool MayHaveRoomForModel(const std::string& entryName, const SContainerKey& container);
    void RememberModelPastRoom(const SContainerKey& container, uint64_t charge);
    // Lets go of the mesh lists, models, motions, pictures and sounds only
    // the caches hold.
    void PurgeUnusedHeavy();

    const bool m_debugMode;
    const uint64_t m_archiveBytes;
    std::string m_rootFolder;
    common::CInterfacePtr<ISurfaceFactory> m_surfaceFactory;
    common::CInterfacePtr<IGraph> m_graph;
    common::CInterfacePtr<IDecodeCG> m_decoder;
    common::NameSet m_looseFiles;
    common::CInterfacePtr<IQPKFile> m_archive;
    std::unique_ptr<CDefinitionStore> m_definitions;
    common::CInterfacePtr<IDecompressor> m_decompressor;
    // Guards the wave-data map, the maps below and the archive's ledger.
    thread::CCriticalSection m_lock;
    CResourceCache<CPolyData> m_polyDataCache;
    CResourceCache<CMotionData> m_motionCache;
    CResourceCache<CResourceSurface> m_surfaceCache;
    CResourceCache<CConstMeshList> m_constMeshCache;
    // A definition tree lives until its key's text is replaced: loaders
    // hold this shared while they read a tree, replacements exclusively.
    std::shared_mutex m_definitionLock;
    IMeshBindingFactory* m_bindingFactory = nullptr;
    ParticleEffectMaker m_particleMaker;
    common::NameMap<common::CInterfacePtr<IMemory>> m_waveData;
    // Under m_lock: the containers of models refused for the room, by their
    // CRC and size, with the charge they would have come to. At most one
    // for each distinct container of the archive.
    std::map<SContainerKey, uint64_t> m_modelsPastRoom;
    // Under m_lock; a picture, a model or a sound keeps it for as long as it
    // lives.
    std::shared_ptr<cgmanager::CArchivePictureLedger> m_archiveLedger;
    // Under m_lock; null for a file that did not read.
    common::NameMap<std::shared_ptr<const CLightParamList>> m_lightParams;
    // Under m_lock: the file as read, and whether it was refused.
    common::NameMap<std::pair<std::shared_ptr<const SBoneFile>, bool>> m_boneFiles;
    // Under m_lock.
    common::NameMap<int32_t> m_billboardFrames;
    // Under m_lock: the light files, bone files and billboards found missing,
    // by their keys. A saved scene naming a million distinct missing ones
    // kept a record for each until the caches were cleared: the latest are
    // kept, an older one looked for again.
    common::CKeptNames<char> m_missingFiles{4096, size_t(1) << 20};
    // The archive's motions of the models last listed, most recent first,
    // each under the folder's listed form with the archive's change count
    // it was found at: a listing walks every name of the archive (a 3D
    // archive of 300,000 names took 60 ms an ask), and a script may ask
    // every frame. Under m_motionListLock.
    struct SKeptMotions {
        std::string folder;
        uint64_t changes = 0;
        std::vector<std::string> names;
        size_t cost = 0;
    };
    thread::CCriticalSection m_motionListLock;
    std::vector<SKeptMotions> m_motionLists;
    size_t m_motionListsCost = 0;
    std::atomic<size_t> m_motionListsSearched{0};
    // Archive pictures that failed from their own bytes (0.1 s a decode for
    // a 17 KB PNG read to its last row), asked again by every material,
    // billboard frame or emitter naming them; until the caches are cleared.
    qpkfactory::CFailedEntries m_failedPictures;
    // Archive models that failed from their own bytes and what they name,
    // while nothing was refused for the room; until the caches are cleared.
    qpkfactory::CFailedEntries m_failedModels;
    // How many loads were refused for the archive's room so far.
    std::atomic<uint64_t> m_roomRefusals{0};
    std::atomic<uint64_t> m_unpackedContainers{0};
};

}  // namespace varrowengine
