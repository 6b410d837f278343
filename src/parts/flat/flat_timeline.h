// Playing a flat's timelines. A timeline instance plays one timeline: the
// player owns the root instance for the flat's main timeline, and a picture
// layer that shows a nested timeline owns one for it. The instance keeps the
// current frame and, for each layer, a run-time instance: a layer instance
// for a picture layer, a script-key instance for a script layer (jump and
// stop keys), a sound-key instance for a sound layer.
//
// Frames are stepped, never interpolated, and a timeline never wraps by
// itself: it stays on its end frame, and loops exist only as jump keys. A
// key acts once each time its frame is entered. The first layer of a
// timeline is drawn on top, so layers are updated and submitted from the
// last to the first.
//
// Nesting is bounded: a nested timeline that names itself or an ancestor,
// one deeper than kFlatMaxNesting levels, or one that would take the root's
// layer instances over all levels (the picture layers of every level and the
// script and sound layers of every nested one) past kFlatMaxLayerInstances
// shows nothing; a main timeline whose own picture layers pass it shows
// nothing at all.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "parts/core/draw_state.h"
#include "parts/flat/flat_data.h"

namespace dalvet {
class CSprite;
}

namespace partsengine {

class CFlatEmitter;
class CFlatNamePairTable;
class CFlatPlayer;
class CFlatStopMotionInstance;
class CFlatTimeLineInstance;
class CPartsResource;
class ISound;
struct STransformEntry;

inline constexpr int32_t kFlatMaxNesting = 64;
// A picture layer instance costs about 7 KB in a flat sprite (its sprite and
// state): 16,384 of them about 110 MB, far beyond any real animation's
// hundreds, within what a hostile file may cost.
inline constexpr int64_t kFlatMaxLayerInstances = 16384;

// A step follows jump keys until it meets a frame again, and at most this
// many frames: one past them ends the step as a frame met again does. Real
// flats jump once or twice a step; a chain of a key at every frame jumping
// to the next made a step meet as many frames as the file has keys (65,536
// keys, a 214 KB flat, took 0.57 s a step; even kept in a set, 5 ms a step
// and 5 s an update of 1,000 steps).
inline constexpr size_t kFlatMaxFramesAStep = 64;

// What a timeline instance carries from one step to the next, its nested
// instances' with it, for a play-through worked out once to be taken over by
// another instance of the same flat. A layer without a nested instance has
// none (a frame without keys dropped it).
struct SFlatTimeLineState {
    struct SLayer {
        int32_t currentFrame = -1;
        std::unique_ptr<SFlatTimeLineState> nested;
    };
    const CFlatTimeLineData* timeLine = nullptr;
    int32_t currentFrame = 0;
    int32_t pendingJump = -1;
    bool firstFrame = true;
    bool stopped = false;
    std::vector<std::shared_ptr<CFlatKeyDataScript>> scriptKeys;
    std::vector<SLayer> layers;
};

// What a player of the flat makes as it is set, counted from the flat alone
// in one walk of its timelines and kept with it:
// - the layer instances, counted as its root counts them (the main
//   timeline's picture layers, and every nested timeline's picture and key
//   layers for each layer that may show it); a flat that would pass
//   kFlatMaxLayerInstances counts the limit, which no player passes, and one
//   whose main timeline alone passes it nothing. The walk ends at the limit;
// - what its emitters over those instances can come to: the particle slots
//   they may fill (each emitter layer's most alive at once at its slot
//   weight, together at most the player's budget) and the parent history
//   entries they may keep (FlatEmitterHistoryNeed).
SFlatPlayerWork FlatPlayerWork(const CFlatData& data);

// The frames a step has evaluated.
class CFlatVisitedFrames {
public:
    // False when the step has met the frame already or met its most;
    // otherwise the frame is kept.
    bool Visit(int64_t frame);
    void Clear() { m_frames.clear(); }

private:
    std::vector<int64_t> m_frames;
};

class CFlatLayerInstance {
public:
    CFlatLayerInstance(CPartsResource* context, const CFlatNamePairTable* namePairs, CFlatTimeLineInstance* owner);
    ~CFlatLayerInstance();
    CFlatLayerInstance(const CFlatLayerInstance&) = delete;
    CFlatLayerInstance& operator=(const CFlatLayerInstance&) = delete;

    // Decides once what the layer shows: a CG or atlas region, a stop
    // motion, a nested timeline, an emitter's particles, or nothing.
    void Bind(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatLayerData> layer);
    void Reset();
    // Composes the frame's keys onto the parent state and hands the result to
    // what the layer shows; a frame without keys (or a disabled layer) hides
    // the picture and drops the nested timeline and the emitter.
    void Update(int32_t frame, bool playEvents, bool advanceChildren, const SDrawState& parent, bool final);
    void SubmitPictures();
    void CollectSprites(std::vector<dalvet::CSprite*>& list) const;
    void ApplyCGNameReplacement(const std::string& name);
    void ApplySoundNameReplacement(const std::string& name);
    // This layer's keys at its current frame, then those of the enclosing
    // layers, then the chain of the flat sprite's part.
    void CollectTransforms(std::vector<STransformEntry>& list) const;
    bool HasKeyAt(int64_t frame) const;
    // Empty outside the layer and for other kinds.
    std::span<const SFlatKeyFrame> GetFrameKeys(int64_t frame) const;
    float KeyXAt(int64_t frame) const;
    float KeyYAt(int64_t frame) const;
    bool HitTest(int32_t x, int32_t y, bool pixelTest) const;
    bool HasPictures() const;
    void Suspend(bool suspend);

    const std::shared_ptr<const CFlatLayerData>& GetLayer() const { return m_layer; }
    CFlatTimeLineInstance* GetOwner() const { return m_owner; }
    CFlatStopMotionInstance* GetPicture() const { return m_picture.get(); }
    CFlatTimeLineInstance* GetNested() const { return m_nested.get(); }
    CFlatEmitter* GetEmitter() const { return m_emitter.get(); }
    bool IsPicture() const { return m_isPicture; }
    bool IsTimeLine() const { return m_isTimeLine; }
    bool IsEmitter() const { return m_isEmitter; }
    int32_t GetCurrentFrame() const { return m_currentFrame; }
    // A taken-over state: the frame last updated, and the nested timeline
    // gone as a frame without keys leaves it.
    void SetCurrentFrame(int32_t frame) { m_currentFrame = frame; }
    void DropNested() { m_nested.reset(); }

    bool enabled = true;

private:
    void MakeNested();
    void MakeEmitter();
    // Whether the timeline may nest here: not itself or an ancestor, and not
    // too deep.
    bool MayNest(const CFlatTimeLineData* timeLine) const;

    CPartsResource* m_context;
    std::shared_ptr<const CFlatData> m_data;
    std::shared_ptr<const CFlatLayerData> m_layer;
    std::shared_ptr<const CFlatTimeLineData> m_nestedData;
    const CFlatNamePairTable* m_namePairs;
    CFlatTimeLineInstance* m_owner;
    std::unique_ptr<CFlatStopMotionInstance> m_picture;
    std::unique_ptr<CFlatTimeLineInstance> m_nested;
    std::unique_ptr<CFlatEmitter> m_emitter;
    bool m_isPicture = false;
    bool m_isTimeLine = false;
    bool m_isEmitter = false;
    int32_t m_currentFrame = -1;

public:
    bool suspended = false;
};

class CFlatScriptKeyInstance {
public:
    bool SetData(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatLayerData> layer);
    // frame becomes the jump target when the key jumps.
    void Process(int64_t& frame, bool& jump, bool& stop);

    const std::shared_ptr<const CFlatLayerData>& GetLayer() const { return m_layer; }
    // The key last met, which acts again only once another has been met.
    const std::shared_ptr<CFlatKeyDataScript>& GetLastKey() const { return m_lastKey; }
    void SetLastKey(std::shared_ptr<CFlatKeyDataScript> key) { m_lastKey = std::move(key); }
    bool enabled = true;

private:
    std::shared_ptr<const CFlatData> m_data;
    std::shared_ptr<const CFlatLayerData> m_layer;
    std::shared_ptr<CFlatKeyDataScript> m_lastKey;
};

class CFlatSoundKeyInstance {
public:
    explicit CFlatSoundKeyInstance(const CFlatNamePairTable* namePairs);
    ~CFlatSoundKeyInstance();
    CFlatSoundKeyInstance(const CFlatSoundKeyInstance&) = delete;
    CFlatSoundKeyInstance& operator=(const CFlatSoundKeyInstance&) = delete;

    bool SetData(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatLayerData> layer);
    // Plays the sound when a key's frame is entered and the part is shown; a
    // key met while hidden still counts as met.
    void Fire(int64_t frame, bool audible);
    // Resolves the sound again when the layer plays that name.
    void ApplySoundNameReplacement(const std::string& name);

    const std::shared_ptr<const CFlatLayerData>& GetLayer() const { return m_layer; }
    ISound* GetSound() const { return m_sound.Get(); }
    bool enabled = true;

private:
    void ResolveSound();

    std::shared_ptr<const CFlatData> m_data;
    std::shared_ptr<const CFlatLayerData> m_layer;
    const CFlatNamePairTable* m_namePairs;
    common::CInterfacePtr<ISound> m_sound;
    // Every sound key of a layer may be one shared object, so the key last
    // met is told by its frame: -1 for none.
    int64_t m_lastKeyFrame = -1;
};

class CFlatTimeLineInstance {
public:
    // A root instance has the player and no owner layer; a nested one the
    // reverse.
    CFlatTimeLineInstance(CFlatPlayer* player, CFlatLayerInstance* ownerLayer, CPartsResource* context,
                          const CFlatNamePairTable* namePairs);
    ~CFlatTimeLineInstance();
    CFlatTimeLineInstance(const CFlatTimeLineInstance&) = delete;
    CFlatTimeLineInstance& operator=(const CFlatTimeLineInstance&) = delete;

    void Reset();
    // False when either is empty, or for a nested timeline that would take
    // the root past its layer-instance limit (it is left empty then).
    bool SetData(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatTimeLineData> timeLine);
    bool Restart();
    void SetFrame(int32_t frame);
    void Step(bool playEvents, CFlatVisitedFrames& visited, bool skipScriptKeys, const SDrawState& drawState, bool final);
    void Advance(bool playEvents, const SDrawState& drawState, bool final);
    void Reevaluate(const SDrawState& drawState);
    bool HitTest(int32_t x, int32_t y, bool pixelTest) const;
    bool HasPictures() const;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) const;
    void SubmitPictures();
    void Suspend();
    void Resume();
    void SetLayerEnabled(const std::string& name, bool enabled);
    bool IsLayerEnabled(const std::string& name) const;
    void ApplyCGNameReplacement(const std::string& name);
    void ApplySoundNameReplacement(const std::string& name);
    // False, taking nothing, where the state would not play on as this one
    // does when taken over by a new instance of the same timeline: a layer
    // or key layer disabled, a nested timeline refused for the layer limit,
    // an emitter (its particles' history is its own).
    bool CaptureState(SFlatTimeLineState& state) const;
    // Only into an instance just made for the same timeline, nothing played
    // yet; false, changing nothing, where its layers do not match.
    bool RestoreState(const SFlatTimeLineState& state);

    int32_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetEndFrame() const { return m_timeLine ? m_timeLine->EndFrame : -1; }
    bool IsStopped() const { return m_stopped; }
    void ClearStopped() { m_stopped = false; }
    bool IsFirstFrame() const { return m_firstFrame; }
    int32_t GetPendingJump() const { return m_pendingJump; }
    CFlatPlayer* GetPlayer() const { return m_player; }
    CFlatLayerInstance* GetOwnerLayer() const { return m_ownerLayer; }
    const std::shared_ptr<const CFlatTimeLineData>& GetTimeLine() const { return m_timeLine; }
    const std::vector<std::unique_ptr<CFlatLayerInstance>>& GetLayers() const { return m_layers; }
    // Levels above this one: 0 for the root.
    int32_t GetDepth() const;
    // Layer instances over all levels, counted at the root: the picture
    // layers of every level, and the script and sound layers of every
    // nested timeline.
    int64_t GetLayerInstanceTotal() const { return Root()->m_layerTotal; }
    // The particle slots of the emitters of every level, kept at the root:
    // taking fails, with one report for the root, when they would pass
    // kFlatMaxPlayerParticleSlots.
    bool ReserveParticleSlots(int64_t slots, const std::string& emitterName);
    void ReleaseParticleSlots(int64_t slots);
    int64_t GetParticleSlotTotal() const { return Root()->m_particleSlots; }
    bool IsSuspended() const { return m_suspended; }

private:
    CFlatTimeLineInstance* Root();
    const CFlatTimeLineInstance* Root() const;
    void ProcessScriptKeys(int64_t frame);
    void FireSounds(int64_t frame, bool audible);
    void UpdateLayers(int32_t frame, bool playEvents, bool advanceChildren, const SDrawState& drawState, bool final);
    bool Matches(const SFlatTimeLineState& state) const;
    void Apply(const SFlatTimeLineState& state);

    CPartsResource* m_context;
    std::shared_ptr<const CFlatData> m_data;
    std::shared_ptr<const CFlatTimeLineData> m_timeLine;
    const CFlatNamePairTable* m_namePairs;
    CFlatPlayer* m_player;
    CFlatLayerInstance* m_ownerLayer;
    std::vector<std::unique_ptr<CFlatLayerInstance>> m_layers;
    std::vector<std::unique_ptr<CFlatScriptKeyInstance>> m_scriptLayers;
    std::vector<std::unique_ptr<CFlatSoundKeyInstance>> m_soundLayers;
    bool m_firstFrame = true;
    int32_t m_currentFrame = 0;
    bool m_stopped = false;
    int32_t m_pendingJump = -1;
    bool m_suspended = false;
    // What this instance added to the root's layer instances.
    int64_t m_counted = 0;
    // Root only: layer instances of every level, and whether the limit has
    // been reported.
    int64_t m_layerTotal = 0;
    bool m_limitReported = false;
    // Root only: the particle budget taken, and whether a refusal has been
    // reported.
    int64_t m_particleSlots = 0;
    bool m_particleBudgetReported = false;
    // Reused by Advance and Reevaluate, so that steps allocate nothing.
    CFlatVisitedFrames m_visited;
};

}  // namespace partsengine
