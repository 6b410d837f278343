// A particle effect: the emitter definitions of one tree of the 3D
// definition file, the effect's loop and its sound. One object per effect
// name, shared by every model instance that shows the effect; the views copy
// what they simulate from it.
//
// Definitions are read-only while views simulate them, except the track
// switches and the two debug switches of an emitter, which the script sets on
// the shared definition while the worker may be copying it: those are
// atomics that copy as plain values.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/imemory.h"
#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/math3d.h"
#include "scene3d/data/resource_manager.h"

class IEXTreeReader;

namespace varrowengine {

// centre + spread × (u − 0.5) per particle; a spread of 0 draws nothing.
struct SRandomValue {
    float centre = 0.0f;
    float spread = 0.0f;
};

// A value drawn at the start and one at the end of a particle's life;
// without animate the start value holds for the whole life.
struct SStartEndRange {
    float startCentre = 0.0f;
    float startSpread = 0.0f;
    float endCentre = 0.0f;
    float endSpread = 0.0f;
    bool animate = true;
};

// The timing curve from (0, 0) through (x1, y1), (x2, y2) to (1, 1); all
// four zero is the identity.
struct SBezierCurve {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;

    bool IsZero() const { return x1 == 0.0f && y1 == 0.0f && x2 == 0.0f && y2 == 0.0f; }
};

// Key records: the interpolation code applies to the span that starts at
// the key. Keys stay in the order of the table's rows.
struct SPositionKey {
    int32_t frame = 0;
    int32_t interpolation = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    float angle = 0.0f;
};

struct SScalarKey {
    int32_t frame = 0;
    int32_t interpolation = 0;
    float value = 0.0f;
};

struct SRotationKey {
    int32_t frame = 0;
    int32_t interpolation = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct SColorKey {
    int32_t frame = 0;
    int32_t interpolation = 0;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

enum EParticleTrack : int32_t {
    kTrackPosition = 0,
    kTrackSize,
    kTrackSizeX,
    kTrackSizeY,
    kTrackSizeZ,
    kTrackRotation,
    kTrackAlpha,
    kTrackMultiplyColor,
    kTrackAddColor,
    kTrackParticleMultiplyColor,
    kTrackParticleAddColor,
    kParticleTrackCount,
};

enum EEmitterKind : int32_t {
    kEmitterBillboard = 0,
    kEmitterModel = 1,
    kEmitterReference = 2,
    kEmitterBoneDriver = 3,
    kEmitterCamera = 4,
    kEmitterDummy = 5,
    kEmitterFolder = 6,
};

// A switch the script flips on a shared definition while the worker copies
// it; copies take its current value.
class CSharedFlag {
public:
    CSharedFlag(bool value = false) : m_value(value) {}  // NOLINT: used as a plain bool
    CSharedFlag(const CSharedFlag& other) : m_value(other.Get()) {}
    CSharedFlag& operator=(const CSharedFlag& other) {
        Set(other.Get());
        return *this;
    }
    CSharedFlag& operator=(bool value) {
        Set(value);
        return *this;
    }
    operator bool() const { return Get(); }  // NOLINT: used as a plain bool
    bool Get() const { return m_value.load(std::memory_order_relaxed); }
    void Set(bool value) { m_value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_value;
};

struct SParticleEmitterDef {
    int32_t id = 0;
    int32_t kind = kEmitterBillboard;
    std::string name;
    // 0 key to key, 1 the keys as Bezier control points.
    int32_t moveType = 0;
    // 0 point, 1 sphere, 2 disc, 3 box, 4 cylinder.
    int32_t spawnShape = 0;
    Vector3 spawnRange;
    int32_t count = 1;
    int32_t spawnDistribution = 0;
    // Frames; a base of 0 never dies.
    int32_t lifetimeBase = 0;
    int32_t lifetimeSpread = 0;
    SStartEndRange size{1.0f, 0.0f, 1.0f, 0.0f, true};
    SStartEndRange sizeX{1.0f, 0.0f, 1.0f, 0.0f, true};
    SStartEndRange sizeY{1.0f, 0.0f, 1.0f, 0.0f, true};
    SStartEndRange sizeZ{1.0f, 0.0f, 1.0f, 0.0f, true};
    SRandomValue offsetX;
    SRandomValue offsetY;
    SRandomValue offsetZ;
    int32_t directionType = 0;
    Vector3 direction;
    float directionAngle = 0.0f;
    float directionAngleZScale = 1.0f;
    int32_t goalType = 0;
    std::string goalEmitterName;
    float goalInfluence = 1.0f;
    int32_t postureType = 1;
    std::string targetName;
    int32_t linkType = 0;
    SRandomValue speed;
    SRandomValue acceleration;
    SRandomValue moveDistance;
    SRandomValue moveCurveExponent{1.0f, 0.0f};
    SBezierCurve moveCurve;
    bool freeFall = false;
    float mass = 0.0f;
    float airResistance = 0.0f;
    SStartEndRange rotationX{0.0f, 0.0f, 0.0f, 0.0f, true};
    SStartEndRange rotationY{0.0f, 0.0f, 0.0f, 0.0f, true};
    SStartEndRange rotationZ{0.0f, 0.0f, 0.0f, 0.0f, true};
    SBezierCurve rotationCurveX;
    SBezierCurve rotationCurveY;
    SBezierCurve rotationCurveZ;
    SRandomValue fadeInFrames;
    SRandomValue fadeOutFrames;
    int32_t blendType = 1;
    bool drawShadow = false;
    bool castShadow = false;
    std::string texture;
    std::string polygon;
    std::string motion;
    std::string referenceBone;
    std::string referenceEmitter;
    std::array<CSharedFlag, kParticleTrackCount> trackEnabled{true, true, true, true, true, true,
                                                              true, true, true, true, true};
    // Every track is read in frame order (keys of one frame in the order
    // they came). A file that listed its position keys out of order keeps
    // the first and the last as listed here, for the frame range.
    std::optional<std::pair<int32_t, int32_t>> positionKeyEndsAsRead;
    // Where the position and rotation tracks' Bezier path segments start,
    // found as the tracks are read, so that a path is searched rather than
    // walked from its first key; a track of another size than keyCount
    // (one set by hand) is walked.
    struct SPathStarts {
        size_t keyCount = 0;
        std::vector<int32_t> starts;
    };
    SPathStarts positionPathStarts;
    SPathStarts rotationPathStarts;
    std::vector<SPositionKey> positionKeys;
    std::vector<SScalarKey> sizeKeys;
    std::vector<SScalarKey> sizeXKeys;
    std::vector<SScalarKey> sizeYKeys;
    std::vector<SScalarKey> sizeZKeys;
    std::vector<SRotationKey> rotationKeys;
    std::vector<SScalarKey> alphaKeys;
    std::vector<SColorKey> multiplyColorKeys;
    std::vector<SColorKey> addColorKeys;
    std::vector<SColorKey> particleMultiplyColorKeys;
    std::vector<SColorKey> particleAddColorKeys;
    bool softFogEdge = true;
    int32_t loopCopies = 0;
    bool independentAfterSpawn = false;
    int32_t randomSeed = 0;
    bool shown = true;
    int32_t parentFolderId = -1;
    CSharedFlag showGizmo;
    CSharedFlag showParticleOutlines;

    // Every field from the emitter's sub-tree, absent ones at their
    // defaults; the id is the caller's.
    void Read(IEXTreeReader& tree);
    // The frames the emitter's particles can live in: from the first position
    // key to the last, plus a life when particles spawn at the last key.
    void GetFrameRange(int32_t& start, int32_t& end) const;
    // 0 without position keys.
    int32_t GetFirstPositionKeyFrame() const;
    int32_t GetLastPositionKeyFrame() const;
    bool IsTrackEnabled(int32_t track) const { return trackEnabled[static_cast<size_t>(track)].Get(); }
};

class CParticleEffect final : public IParticleEffect {
public:
    explicit CParticleEffect(std::string name);

    // Replaces the definitions and drops the sound. False for a null tree or
    // an emitter sub-tree whose name is no number or cannot be taken; the
    // emitters read before it stay, ids as read.
    bool LoadFromEX(IEXTreeReader* tree);

    // IParticleEffect.
    bool LoadFromTree(IEXTreeReader& tree) override { return LoadFromEX(&tree); }
    void SetSoundData(common::CInterfacePtr<IMemory> sound) override { m_sound = std::move(sound); }
    void GetFrameRange(float& first, float& last) const override;
    void GetLoopRange(float& start, float& end) const override;

    int32_t GetRevision() const { return m_revision; }
    const std::string& GetName() const { return m_name; }
    int32_t GetLoopStartFrame() const { return m_loopStartFrame; }
    int32_t GetLoopEndFrame() const { return m_loopEndFrame; }
    const common::CInterfacePtr<IMemory>& GetSound() const { return m_sound; }
    int32_t GetEmitterCount() const { return static_cast<int32_t>(m_emitters.size()); }
    const std::vector<SParticleEmitterDef>& GetEmitters() const { return m_emitters; }

    // Null outside the list.
    SParticleEmitterDef* GetEmitter(int32_t index);
    const SParticleEmitterDef* GetEmitter(int32_t index) const;
    // The first emitter of exactly that name (or id); -1 when none.
    int32_t FindEmitterByName(const std::string& name) const;
    int32_t FindEmitterById(int32_t id) const;
    // The emitter and every folder above it are shown. A folder id no
    // emitter has ends the walk as shown; a chain of folders that comes back
    // on itself answers false.
    bool IsEmitterShown(int32_t index) const;
    // IsEmitterShown of every emitter at once, in n log n: each folder's
    // answer is found once and serves every emitter below it (a frame draws
    // with it, since a walk for each emitter took the cube of the emitters).
    std::vector<uint8_t> ShownEmitters() const;
    // The smallest start and the largest end over the emitters; 0 and 0
    // without emitters.
    void GetFrameRange(int32_t& first, int32_t& last) const;

private:
    // Later holders of an id already taken get the largest id + 1.
    void MakeIdsUnique();

    int32_t m_revision = 0;
    std::vector<SParticleEmitterDef> m_emitters;
    // Each name's first emitter, made as the emitters are read: a gizmo
    // asks for its aim at every key of its track each frame.
    common::NameMap<int32_t> m_emitterNames;
    int32_t m_loopStartFrame = -1;
    int32_t m_loopEndFrame = -1;
    common::CInterfacePtr<IMemory> m_sound;
    std::string m_name;
};

}  // namespace varrowengine
