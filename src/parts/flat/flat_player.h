// The flat player: holds the flat a flat sprite shows, the flat's own camera,
// the root timeline instance and the draw state of the current frame, and
// turns the play time the sprite accumulates into timeline steps. It does
// not count frames itself: the root instance owns the current frame, and the
// clock only says how far playback has moved since the last update (after a
// restart or a backward seek the timeline starts again while the clock runs
// on). Only the last step of an update places pictures.
//
// One update, a forward seek or a silent play-through takes at most
// kFlatMaxStepsPerCall steps, so that a far seek cannot hold the main thread
// for minutes, and at most kFlatMaxLayerStepsPerCall layer steps (steps
// times the layers each one updates), so that a flat of many layers cannot
// either; every shorter run is taken whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parts/core/draw_state.h"
#include "parts/core/projection.h"
#include "parts/flat/flat_data.h"
#include "parts/flat/flat_timeline.h"

namespace dalvet {
class CSprite;
}

namespace partsengine {

class CFlatNamePairTable;
class CGUIComponent;
class CPartsResource;
struct STransformEntry;

inline constexpr int64_t kFlatMaxStepsPerCall = 65536;
// At most about 30 ms of steps (a layer step costs some 10 to 60 ns): a
// flat of 100 layers still seeks 5,000 frames in one update, one of 65,536
// layer instances takes 7 steps.
inline constexpr int64_t kFlatMaxLayerStepsPerCall = int64_t{1} << 19;
// The layer steps the updates of every player take in one frame update
// (steps times the layers each one updates, the last step weighed as
// kFlatFinalStepWeight, an update that only evaluates one last step): a
// player whose update would take them past it is not stepped that frame
// (and catches up at a later one, as far as a call may), the frame's first
// always is. Twice a call's most, so that a far seek leaves the others
// their steps, and some hundred times what a real game's flats take (a few
// parts of a hundred layers, a step or two a frame); a saved state may show
// a flat in thousands of parts, each at a rate of its own (a frame of 4,096
// parts of 100 layers took 160 ms, 256 of them at a rate of 1,000 2.9 s).
inline constexpr int64_t kFlatLayerStepsPerFrame = 2 * kFlatMaxLayerStepsPerCall;
// An update's last step places every layer's pictures: some eight times the
// work of a step that only moves them (about 400 and 50 ns a layer).
inline constexpr int64_t kFlatFinalStepWeight = 8;

// What the player asks of the sprite that owns it.
class IFlatPlayerHost {
public:
    // The part's component, whose transform chain the flat rebuilds with its
    // own camera; null when there is none.
    virtual const CGUIComponent* GetPartComponent() const = 0;
    // One log line in development mode: a nested timeline of the flat shown
    // was left out for the layer-instance limit.
    virtual void ReportNestingLimit() = 0;
    // One log line in development mode: an emitter of the flat shown had
    // more particles than its slots.
    virtual void ReportParticleLimit() = 0;
    // One log line: an emitter of the flat shown was refused, since the
    // slots it can fill would take the player past its particle budget.
    virtual void ReportParticleBudget(const std::string& emitterName, int64_t slots) = 0;
    // One log line: the main timeline of the flat shown was refused, since
    // its picture layers alone pass the layer-instance limit.
    virtual void ReportLayerBudget(int64_t layers) = 0;
    // One log line, once for the flat: a player of it was not stepped for
    // the frame's layer steps.
    virtual void ReportFrameStepBudget() = 0;

protected:
    ~IFlatPlayerHost() = default;
};

class CFlatPlayer {
public:
    // The host may be null (nothing to report to, no part chain).
    CFlatPlayer(IFlatPlayerHost* host, CPartsResource* context, const CFlatNamePairTable* namePairs);
    ~CFlatPlayer();
    CFlatPlayer(const CFlatPlayer&) = delete;
    CFlatPlayer& operator=(const CFlatPlayer&) = delete;

    void ClearData();
    // False for empty data; true at once for the data already held; else
    // the restart state with a new root instance.
    bool SetData(std::shared_ptr<const CFlatData> data);
    // The milliseconds times the rate; nothing while a restart is pending.
    void AddElapsed(int32_t milliseconds);
    void Update();
    void Restart();
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    bool SeekFrame(int32_t frame);
    bool SeekToEnd();
    // The frame a pending forward seek will reach.
    int32_t GetFrame() const;
    int32_t GetEndFrame() const;
    bool IsAtEnd() const;
    // After a saved sprite was loaded: steps silently towards the end (or the
    // first stop or jump); the next update takes one more step. From a flat
    // just set, where nothing keeps a history of its own (an emitter), the
    // state it reaches is the flat's: worked out by the first player and
    // taken over by the others, each taking the last step itself.
    void PlayThroughSilently();
    bool HitTest(int32_t x, int32_t y, bool pixelTest);
    void CollectSprites(std::vector<dalvet::CSprite*>& list) const;
    void SubmitPictures();
    // The record's area becomes the surface area; the flat's draw state is
    // the record's, with the transform rebuilt from the part's chain under
    // the flat's camera when the part's camera differs.
    void PrepareDrawState(SDrawState& record, int32_t areaX, int32_t areaY, int32_t areaWidth, int32_t areaHeight);
    void Suspend(bool suspend);
    // Like a seek, from EX data: clears the stop, and a frame behind the
    // current one is set for the next update to evaluate.
    void StartSeek(int32_t frame);

    void CollectPartTransforms(std::vector<STransformEntry>& list) const;
    void ReportNestingLimit();
    void ReportParticleLimit();
    void ReportParticleBudget(const std::string& emitterName, int64_t slots);
    void ReportLayerBudget(int64_t layers);

    const std::shared_ptr<const CFlatData>& GetData() const { return m_data; }
    CFlatTimeLineInstance* GetRoot() const { return m_root.get(); }
    const CProjection& GetProjection() const { return m_projection; }
    const SDrawState& GetDrawState() const { return m_drawState; }
    bool IsRestartPending() const { return m_restartPending; }
    bool IsSeekPending() const { return m_seekPending; }
    int64_t GetElapsed() const { return m_elapsedMs; }

private:
    // At most kFlatMaxStepsPerCall in all: count non-final steps, then one
    // final. The steps taken.
    int64_t AdvanceSteps(int64_t count, bool silent);
    // The layers each step updates.
    int64_t LayersAStep() const;
    // What an update of that many steps weighs in the frame's budget.
    int64_t LayerStepWork(int64_t steps) const;
    // The steps one call may take: kFlatMaxStepsPerCall, fewer when the
    // layers of every level (each step's work) pass
    // kFlatMaxLayerStepsPerCall with them.
    int64_t StepsPerCall() const;

    std::shared_ptr<const CFlatData> m_data;
    const CFlatNamePairTable* m_namePairs;
    CProjection m_projection;
    std::unique_ptr<CFlatTimeLineInstance> m_root;
    CPartsResource* m_context;
    SDrawState m_drawState;
    int64_t m_elapsedMs = 0;
    int64_t m_lastFrame = 0;
    bool m_restartPending = true;
    bool m_paused = false;
    bool m_seekPending = false;
    int64_t m_framesToStep = 0;
    IFlatPlayerHost* m_host;
    bool m_suspended = false;
    // Set with the data, cleared by anything that moves the timeline.
    bool m_untouched = false;
    CFlatVisitedFrames m_visited;
};

// Whether two cameras give the same picture: the same view size, and near,
// far and angle each within 1.1920929e-7.
bool SameFlatCamera(const CProjection& a, const CProjection& b);

}  // namespace partsengine
