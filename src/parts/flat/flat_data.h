// The in-memory form of one FLAT file: the header values, the main timeline
// with its layers and keys, and the named resources of its library. It is
// filled once by ReadFlatFile (and given its companion sound by the flat file
// manager), then shared read-only by every flat that plays it: nothing in it
// changes afterwards but the info text, built on first request.
//
// Names are stored as the file gives them; every lookup by name turns the
// asked name into its normal form (NormaliseFlatName) and compares bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "foundation/imemory.h"
#include "foundation/interface.h"
#include "foundation/keyed_hash.h"

namespace partsengine {

struct SFlatTimeLineState;

struct SFlatRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// One key of a picture layer's frame.
struct SFlatKeyFrame {
    float X = 0.0f;
    float Y = 0.0f;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    float RotateX = 0.0f;
    float RotateY = 0.0f;
    float RotateZ = 0.0f;
    // All 0: the whole picture.
    SFlatRect Area;
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    uint8_t OriginMode = 1;
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    std::array<int32_t, 3> MulColor = {255, 255, 255};
    std::array<int32_t, 3> AddColor = {0, 0, 0};
    uint8_t Filter = 0;
    uint8_t TextureFiltering = 1;
    int32_t Alpha = 255;
    // Never filled from a file.
    std::string Text;
};

// A sound key; the sound it plays is its layer's ResourceName.
class CFlatKeyDataSound {
public:
    std::string SoundName;
};

class CFlatKeyDataScript {
public:
    int32_t JumpFrame = -1;
    bool Stop = false;
    std::string Name;
};

class CFlatStopMotionData {
public:
    std::string BaseName;
    int32_t FramesPerPicture = 1;
    int32_t LoopMode = 0;
};

// A particle emitter's settings, in the order the file holds them, and the
// reciprocals the particles use every frame.
class CFlatEmitterData {
public:
    std::string PictureName;
    uint8_t Anchor = 5;
    int32_t Shape = 0;
    float ShapeSizeA = 0.0f;
    float ShapeSizeB = 0.0f;
    int32_t Count = 0;
    int32_t Life = 0;
    float ScaleStart = 0.0f;
    float ScaleStartRange = 0.0f;
    float ScaleEnd = 0.0f;
    float ScaleEndRange = 0.0f;
    float ScaleXStart = 0.0f;
    float ScaleXStartRange = 0.0f;
    float ScaleXEnd = 0.0f;
    float ScaleXEndRange = 0.0f;
    float ScaleYStart = 0.0f;
    float ScaleYStartRange = 0.0f;
    float ScaleYEnd = 0.0f;
    float ScaleYEndRange = 0.0f;
    bool ScaleSharedRange = false;
    int32_t DirectionMode = 0;
    float DirectionX = 0.0f;
    float DirectionY = 0.0f;
    float DirectionZ = 0.0f;
    float Spread = 0.0f;
    int32_t ParentMode = 0;
    int32_t PositionMode = 2;
    int32_t InheritOrigin = 2;
    bool InheritAlpha = false;
    bool InheritRotation = false;
    bool InheritScale = false;
    bool InheritAddColor = false;
    bool InheritMulColor = false;
    bool InheritFilter = false;
    bool InheritFlipHorizontal = false;
    bool InheritFlipVertical = false;
    float Speed = 0.0f;
    float Acceleration = 0.0f;
    float EaseDistance = 0.0f;
    float EaseExponent = 0.0f;
    float SpeedRange = 0.0f;
    bool Gravity = false;
    float Mass = 0.0f;
    float AirResistance = 0.0f;
    bool AlignToDirection = false;
    float RotateXStart = 0.0f;
    float RotateXStartRange = 0.0f;
    float RotateXEnd = 0.0f;
    float RotateXEndRange = 0.0f;
    float RotateYStart = 0.0f;
    float RotateYStartRange = 0.0f;
    float RotateYEnd = 0.0f;
    float RotateYEndRange = 0.0f;
    float RotateZStart = 0.0f;
    float RotateZStartRange = 0.0f;
    float RotateZEnd = 0.0f;
    float RotateZEndRange = 0.0f;
    bool RotateSharedRange = false;
    int32_t FadeIn = 0;
    int32_t FadeOut = 0;
    uint8_t Filter = 0;
    int32_t Seed = 0;
    int32_t PathMode = 0;
    float TargetX = 0.0f;
    float TargetY = 0.0f;
    float TargetZ = 0.0f;
    std::string MaskName;

    // 1 / the value, as computed: a zero gives an infinity.
    float InvLife = 0.0f;
    float InvMass = 0.0f;
    float InvAirResistance = 0.0f;
    float InvFadeIn = 0.0f;
    float InvFadeOut = 0.0f;

    void ComputeReciprocals();
};

// The layer kind whose keys show a picture (a CG, an atlas region, a stop
// motion, a nested timeline or an emitter).
inline constexpr int32_t kPictureLayerKind = 3;
inline constexpr int32_t kSoundLayerKind = 4;
inline constexpr int32_t kScriptLayerKind = 5;

class CFlatLayerData {
public:
    // 3 keyed picture layer, 4 sound layer, 5 script layer; others hold nothing.
    int32_t Kind = 0;
    std::string Name;
    // Kind 3: the CG, atlas region, stop motion, nested timeline or emitter
    // shown; kind 4: the sound played.
    std::string ResourceName;
    int32_t BeginFrame = 0;
    int32_t FrameCount = 0;

    // Kind 3: the keys of frame BeginFrame + index; empty for an index outside
    // the frames added.
    std::span<const SFlatKeyFrame> GetFrameKeys(int32_t index) const;
    size_t GetKeyFrameListCount() const { return m_frameEnds.size(); }
    // Kind 4 only: the sound key at the frame, else null.
    std::shared_ptr<CFlatKeyDataSound> GetSoundKey(int32_t frame) const;
    // Kind 5 only: the script key at the frame, else null.
    std::shared_ptr<CFlatKeyDataScript> GetScriptKey(int32_t frame) const;
    // Kind 5 only: the earliest frame whose key's Name is exactly the name;
    // -1 otherwise. Keys without a name never match.
    int32_t FindNamedKey(const std::string& name) const;

    // ---- building
    // Appends the keys of the next frame.
    void AddFrame(std::span<const SFlatKeyFrame> keys);
    void ReserveFrames(size_t frames, size_t keys);
    // One key with an empty SoundName at each frame; false when a frame comes
    // twice (nothing is set then).
    bool SetSoundKeys(std::vector<int32_t> frames);
    // False when a frame comes twice (nothing is set then).
    bool SetScriptKeys(std::vector<std::pair<int32_t, std::shared_ptr<CFlatKeyDataScript>>> keys);

private:
    std::vector<SFlatKeyFrame> m_keys;
    // The end of each frame's keys in m_keys.
    std::vector<uint32_t> m_frameEnds;
    // Sorted. Every sound key read from a file is the same empty one, so the
    // layer keeps that one and the frames it stands at.
    std::vector<int32_t> m_soundFrames;
    std::shared_ptr<CFlatKeyDataSound> m_soundKey;
    // Sorted by frame.
    std::vector<std::pair<int32_t, std::shared_ptr<CFlatKeyDataScript>>> m_scriptKeys;
};

// Kind 4, the root sound layer's name, no resource, frame 0 only, one sound
// key at frame 0: it plays the flat's companion sound.
void MakeRootSoundLayer(CFlatLayerData& layer);

class CFlatTimeLineData {
public:
    std::vector<std::shared_ptr<CFlatLayerData>> Layers;
    // -1 while there are no layers.
    int32_t EndFrame = -1;
    // The places in Layers of the layers a showing makes instances for
    // (picture, sound and script layers, in order), and how many of them
    // are picture layers, found once the layers are read (IndexLayers): a
    // timeline shown on many layers walked all of its layers, records of no
    // kind too, at every showing (4,096 showings of 262,144 empty layers, a
    // 700 KB flat, took 14.5 s to set).
    std::vector<uint32_t> MadeLayers;
    int64_t PictureLayerCount = 0;

    void IndexLayers();
};

// The particle slots and parent history entries a player's emitters can come
// to (see FlatPlayerWork).
struct SFlatEmitterWork {
    int64_t slots = 0;
    int64_t historyEntries = 0;
};

// What a player of a flat makes as it is set, counted in one walk of its
// timelines (see FlatPlayerWork); layer instances below 0 until worked out.
struct SFlatPlayerWork {
    int64_t layerInstances = -1;
    SFlatEmitterWork emitters;
};

class CFlatData {
public:
    CFlatData() = default;
    CFlatData(const CFlatData&) = delete;
    CFlatData& operator=(const CFlatData&) = delete;
    ~CFlatData() = default;

    int32_t Fps = 0;
    float FrameTime = 0.0f;
    int32_t ViewWidth = 0;
    int32_t ViewHeight = 0;
    float CameraDistance = 0.0f;
    float ViewWidthMetres = 0.0f;
    float PixelsPerMetre = 0.0f;
    float MetresPerPixel = 0.0f;
    int32_t PartWidth = 0;
    int32_t PartHeight = 0;
    int32_t Version = 0;
    bool NamesScrambled = false;
    // What its pictures hold decoded, as they were charged when it was read.
    uint64_t PictureBytes = 0;
    // Null when the file had no main timeline.
    std::shared_ptr<CFlatTimeLineData> TimeLine;

    // Back to the empty state: header 0, no timeline, empty tables and text.
    void Reset();

    // ---- lookups (each normalises the asked name)
    bool HasCG(const std::string& name) const;
    bool HasTimeLine(const std::string& name) const;
    bool HasStopMotion(const std::string& name) const;
    bool HasEmitter(const std::string& name) const;
    // The atlas picture of a region of that name, else the CG of that name,
    // else null. Alive as long as this object.
    ICGSurface* GetCG(const std::string& name) const;
    bool GetAtlasRect(const std::string& name, SFlatRect& rect) const;
    // Through one stop motion of that name to its base name, then an atlas
    // region's size or a CG's picture size; 0, 0 when nothing is found.
    void GetCGSize(const std::string& name, int32_t& width, int32_t& height) const;
    bool IsMipmapped(ICGSurface* cg) const;
    // Alive as long as this object; null when missing.
    IMemory* GetSound(const std::string& name) const;
    std::shared_ptr<CFlatTimeLineData> GetTimeLine(const std::string& name) const;
    std::shared_ptr<CFlatStopMotionData> GetStopMotion(const std::string& name) const;
    std::shared_ptr<CFlatEmitterData> GetEmitter(const std::string& name) const;
    // The list is cleared first; atlas regions, then CGs, in the order added.
    void GetCGNames(std::vector<std::string>& names) const;
    void GetSoundNames(std::vector<std::string>& names) const;
    // The frame of the first script key of that exact name among the main
    // timeline's layers, the earlier layer first; -1 when there is none.
    int32_t FindNamedKey(const std::string& name) const;
    // Built on the first request and kept.
    std::string GetInfoText() const;

    // ---- building. Each Add is false when its table holds the name already.
    bool AddCG(std::string name, common::CInterfacePtr<ICGSurface> cg, int32_t mipmapFlag);
    bool AddAtlasEntry(std::string name, common::CInterfacePtr<ICGSurface> atlas, const SFlatRect& rect);
    void SetMipmapFlag(ICGSurface* cg, int32_t flag);
    bool AddSound(std::string name, common::CInterfacePtr<IMemory> bytes);
    bool AddTimeLine(std::string name, std::shared_ptr<CFlatTimeLineData> timeLine);
    bool AddStopMotion(std::string name, std::shared_ptr<CFlatStopMotionData> stopMotion);
    bool AddEmitter(std::string name, std::shared_ptr<CFlatEmitterData> emitter);
    // Whether a library entry or an atlas region is stored under exactly
    // these bytes.
    bool IsNameUsed(const std::string& storedName) const;
    size_t EmitterCount() const { return m_emitters.Size(); }

    // The main timeline's state after a silent play-through from its start,
    // the same for every player of this flat: the first player to play it
    // through keeps it here and the others take it over, so that a saved
    // state's parts showing one flat play it through once. Main thread only.
    std::shared_ptr<const SFlatTimeLineState> GetPlayThrough() const { return m_playThrough; }
    void KeepPlayThrough(std::shared_ptr<const SFlatTimeLineState> state) const { m_playThrough = std::move(state); }
    // What a player of this flat makes as it is set, as the player counts it
    // (see FlatPlayerWork), once worked out. Main thread only.
    SFlatPlayerWork GetPlayerWork() const { return m_playerWork; }
    void KeepPlayerWork(SFlatPlayerWork work) const { m_playerWork = work; }
    // True the first time only: a player of this flat left unstepped for a
    // frame's budget tells it once. Main thread only.
    bool FirstFrameBudgetMiss() const { return !std::exchange(m_frameBudgetMissed, true); }

private:
    // A name-keyed table that remembers the order of its entries, so that
    // name lists and the info text come out in file order.
    template <class T>
    class CNameTable {
    public:
        bool Add(std::string name, T value) {
            if (m_index.count(name) != 0) return false;
            m_index.emplace(name, m_entries.size());
            m_entries.emplace_back(std::move(name), std::move(value));
            return true;
        }
        const T* Find(const std::string& storedName) const {
            const auto it = m_index.find(storedName);
            return it == m_index.end() ? nullptr : &m_entries[it->second].second;
        }
        bool Contains(const std::string& storedName) const { return m_index.count(storedName) != 0; }
        void Clear() {
            m_entries.clear();
            m_index.clear();
        }
        size_t Size() const { return m_entries.size(); }
        const std::vector<std::pair<std::string, T>>& Entries() const { return m_entries; }

    private:
        std::vector<std::pair<std::string, T>> m_entries;
        common::NameMap<size_t> m_index;
    };

    struct SAtlasEntry {
        common::CInterfacePtr<ICGSurface> atlas;
        SFlatRect rect;
    };

    std::string BuildInfoText() const;

    CNameTable<SAtlasEntry> m_atlasEntries;
    CNameTable<common::CInterfacePtr<ICGSurface>> m_cgs;
    std::map<const ICGSurface*, int32_t> m_mipmapFlags;
    CNameTable<common::CInterfacePtr<IMemory>> m_sounds;
    CNameTable<std::shared_ptr<CFlatTimeLineData>> m_timeLines;
    CNameTable<std::shared_ptr<CFlatStopMotionData>> m_stopMotions;
    CNameTable<std::shared_ptr<CFlatEmitterData>> m_emitters;

    mutable std::shared_ptr<const SFlatTimeLineState> m_playThrough;
    mutable SFlatPlayerWork m_playerWork;
    mutable bool m_frameBudgetMissed = false;
    mutable std::mutex m_infoLock;
    mutable std::string m_infoText;
    mutable bool m_infoBuilt = false;
};

}  // namespace partsengine
