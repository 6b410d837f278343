// A skeletal motion: one track per bone with one key per frame, read from a
// MOT file, plus the colour, alpha and texture-animation keys of the whole
// object and of named meshes that the model's definition tree gives the
// motion. Cached by the resource manager under "<model>/<motion>" and shared
// by every instance that plays it; instances sample it every frame through
// a CMotionRef.
//
// The tracks never change after the load; only ReloadAdditionalData (main
// thread, when the model's definition text is replaced) rebuilds the key
// lists, under the writer side of GetLock(). Readers of the key lists on
// other threads hold it shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "cg/manager/cg_archive_budget.h"
#include "foundation/keyed_hash.h"
#include "foundation/math3d.h"
#include "scene3d/data/resource_cache.h"
#include "scene3d/data/resource_ref.h"
#include "scene3d/render/transform.h"

class IEXTreeReader;

namespace varrowengine {

class CResourceManager;

struct SMotionTrack {
    std::string name;
    int32_t id = -1;
    int32_t parentId = -1;
    // The track of the parent bone; -1 for a root or a parent id no track has.
    int32_t parentIndex = -1;
    // One per frame.
    std::vector<CTransform> keys;
};

// A key's reach: the latest frame of the keys of its list after the first,
// up to it. A lookup searches the keys by it, finding the key a walk from
// the first would (the last before the first later key past the frame),
// also in a list left in the order read, where a key may come before those
// ahead of it. Below every frame until the list is read whole, where a list
// in frame order needs none.
inline constexpr int32_t kNoKeyReach = INT32_MIN;

struct SMotionColorKey {
    int32_t frame = 0;
    int32_t interpolation = 1;
    // Red, green, blue; the fourth component 0.
    Vector4 colour;
    int32_t reach = kNoKeyReach;
};

struct SMotionValueKey {
    int32_t frame = 0;
    // 1 for alpha keys, 0 for texture-animation keys.
    int32_t interpolation = 1;
    union {
        float alpha;
        int32_t textureFrame;
    };
    int32_t reach = kNoKeyReach;
    SMotionValueKey() : alpha(0.0f) {}
};

class CMotionData final : public CResourceCacheObject<CMotionData> {
public:
    // Positions are stored in file units; the model's unit is this many.
    static constexpr float kPositionScale = 0.0254f;

    using ColorKeys = std::vector<SMotionColorKey>;
    using ValueKeys = std::vector<SMotionValueKey>;

    // name: the cache key, "<model>/<motion>".
    CMotionData(std::string name, CResourceCache<CMotionData>* owner);

    // A track drives a bone, and a model has at most as many bones as this
    // (the POL reader's limit): a motion of more tracks is refused. Each
    // track costs about ten times the 9 bytes it may take, and every frame
    // drawn walks all of them.
    static constexpr uint32_t kMaxTracks = 16384;

    // The MOT image, then the additional data of the tree (may be null).
    // False, with the motion empty, only when the image does not parse or
    // has more than kMaxTracks tracks (GetRefusedTrackCount tells).
    bool Load(const void* data, size_t size, IEXTreeReader* definitions);
    uint32_t GetRefusedTrackCount() const { return m_refusedTrackCount; }
    // What the motion's archive has room for; set before Load, which then
    // refuses tracks whose keys would pass it before making them, without a
    // notice of its own.
    void SetRoom(uint64_t bytes) { m_room = bytes; }
    // What a motion's tracks hold, as GetHeldCharge tells after a load; from
    // the first kHeaderBytes of an image, 0 where they are no header or name
    // more tracks than Load takes.
    static constexpr size_t kHeaderBytes = 16;
    static uint64_t TracksCharge(uint32_t frames, uint32_t trackCount);
    static uint64_t TracksChargeOfHeader(const void* head, size_t size);
    // After Load: whether it failed for the room alone, and what the tracks
    // hold (or would have).
    bool IsRefusedForRoom() const { return m_refusedForRoom; }
    uint64_t GetHeldCharge() const { return m_charge; }
    // The charge the motion's archive keeps for it while it lives.
    void HoldCharge(std::unique_ptr<cgmanager::CHeldCharge> charge) { m_heldCharge = std::move(charge); }
    // The seven key lists emptied and read again (tracks stay); false when
    // a frame name does not parse (reported; the keys before it stay).
    bool ReloadAdditionalData(IEXTreeReader* definitions);

    // One local transform per track at the frame.
    std::vector<CTransform> SamplePose(float frame) const;
    // The same into out, reusing its storage.
    void SamplePose(float frame, std::vector<CTransform>& out) const;
    // Bone-to-model matrices, one per track of this motion, of this motion
    // at frameA blended with other at frameB by weight (0 this, 1 other).
    // Tracks the other motion lacks are this motion's alone.
    void SampleBlendedWorldMatrices(float frameA, const CMotionData* other, float frameB, float weight,
                                    std::vector<Matrix4>& out) const;

    int32_t GetFrameCount() const { return m_frameCount; }
    const std::vector<SMotionTrack>& GetTracks() const { return m_tracks; }
    // The first track of that name, -1 when none: emitters that follow a
    // bone ask at every update, so through an index made as the tracks are
    // read, not a walk of them all.
    int32_t FindTrack(const std::string& name) const;
    const ColorKeys& GetObjectDiffuseKeys() const { return m_objectDiffuse; }
    const ColorKeys& GetObjectAmbientKeys() const { return m_objectAmbient; }
    const ValueKeys& GetObjectAlphaKeys() const { return m_objectAlpha; }
    const common::NameMap<ColorKeys>& GetMeshDiffuseKeys() const { return m_meshDiffuse; }
    const common::NameMap<ColorKeys>& GetMeshAmbientKeys() const { return m_meshAmbient; }
    const common::NameMap<ValueKeys>& GetMeshAlphaKeys() const { return m_meshAlpha; }
    const common::NameMap<ValueKeys>& GetMeshTextureKeys() const { return m_meshTexture; }
    // Shared to read the key lists off the main thread, exclusive to reload.
    std::shared_mutex& GetLock() const { return m_lock; }

private:
    ~CMotionData() override = default;

    void Clear();
    void ClearAdditionalData();
    bool ReadTracks(const void* data, size_t size);
    bool ReadAdditionalData(IEXTreeReader* definitions);
    // Every key list in frame order where sort is set, then each key's reach.
    void FinishAdditionalData(bool sort);
    // The track's transform at a frame split into a key index pair.
    void Interpolate(const SMotionTrack& track, int32_t i, int32_t j, float t, CTransform& out) const;

    int32_t m_frameCount = 0;
    uint32_t m_refusedTrackCount = 0;
    uint64_t m_room = UINT64_MAX;
    uint64_t m_charge = 0;
    bool m_refusedForRoom = false;
    std::unique_ptr<cgmanager::CHeldCharge> m_heldCharge;
    std::vector<SMotionTrack> m_tracks;
    common::NameMap<int32_t> m_trackByName;
    ColorKeys m_objectDiffuse;
    ColorKeys m_objectAmbient;
    ValueKeys m_objectAlpha;
    common::NameMap<ColorKeys> m_meshDiffuse;
    common::NameMap<ColorKeys> m_meshAmbient;
    common::NameMap<ValueKeys> m_meshAlpha;
    common::NameMap<ValueKeys> m_meshTexture;
    mutable std::shared_mutex m_lock;
};

// A model instance's motion.
class CMotionRef : public CResourceRef<CMotionData> {
public:
    // Clears, then holds the motion "<folder>/<name>" of the manager (loaded
    // when not cached). An empty name succeeds and holds nothing; false when
    // the manager has no such motion.
    bool Load(const std::string& folder, const std::string& name, CResourceManager& manager);
    // An empty pose when nothing is held.
    std::vector<CTransform> SamplePose(float frame) const;
    // The same into out, reusing its storage; false, with out empty, when
    // nothing is held.
    bool SamplePose(float frame, std::vector<CTransform>& out) const;
    // The same for a skeleton of that many bones: a pose of another size
    // fits none of its bones, so only a motion of as many tracks is sampled
    // and out is left empty for any other (a motion may hold 16,384 tracks
    // for a model of one bone, each sampled every frame for nothing).
    bool SamplePose(float frame, size_t bones, std::vector<CTransform>& out) const;
    // The first track of that bone name; -1 when none or nothing is held.
    int32_t FindMotionIndex(const std::string& boneName) const;
};

}  // namespace varrowengine
