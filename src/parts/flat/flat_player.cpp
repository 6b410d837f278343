/*
 * Turns played time, seeks and restarts into steps of a root timeline instance, and hands drawing,
 * hit tests and suspension on to it. SetData builds that root; afterwards AddElapsed and the seek
 * methods mostly just record what is wanted, and the next Update carries it out. Steps are limited
 * twice: per call by the layer count, and per frame update by a total that all players share. The
 * draw state set by PrepareDrawState is the one passed to the root at each step, so it should be
 * current before Update runs.
 */
#include "parts/flat/flat_player.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/float_to_int.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_component.h"
#include "parts/flat/flat_name_pairs.h"

namespace partsengine {

namespace {

constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kCameraEpsilon = 1.1920929e-7f;

// Clamps at the int64 limits instead of overflowing. A sum can only overflow in the direction of
// b's sign, so that sign picks the limit.
int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// The layer steps the players have taken in the frame update of that number.
struct SFrameSteps {
    uint64_t frame = 0;
    int64_t taken = 0;
};
// One total for all players: what one player steps in a frame update leaves less for those updated
// after it. Update sets it back to zero when the frame number changes.
SFrameSteps g_frameSteps;

int32_t SaturateToInt32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Sizes must match exactly, while the planes and the angle may differ by the epsilon, which is
// absolute and not scaled to the values.
bool SameFlatCamera(const CProjection& a, const CProjection& b) {
    return a.Width == b.Width && a.Height == b.Height && std::fabs(a.Near - b.Near) <= kCameraEpsilon &&
           std::fabs(a.Far - b.Far) <= kCameraEpsilon && std::fabs(a.Angle - b.Angle) <= kCameraEpsilon;
}

CFlatPlayer::CFlatPlayer(IFlatPlayerHost* host, CPartsResource* context, const CFlatNamePairTable* namePairs)
    : m_namePairs(namePairs), m_projection(1024, 768, 30.0f), m_context(context), m_host(host) {}

CFlatPlayer::~CFlatPlayer() {
    m_drawState = SDrawState();
    m_root.reset();
}

void CFlatPlayer::ClearData() {
    m_framesToStep = 0;
    m_paused = false;
    m_seekPending = false;
    m_restartPending = true;
    m_elapsedMs = 0;
    m_lastFrame = 0;
    m_root.reset();
    m_data.reset();
}

// Null is refused and leaves the present data playing. The data already held returns true without
// a restart; any other data starts from a clean state.
bool CFlatPlayer::SetData(std::shared_ptr<const CFlatData> data) {
    if (!data) return false;
    if (data == m_data) return true;
    ClearData();
    m_data = std::move(data);
    // Half the view width over the camera distance gives half the angle of view. A width of 2 at
    // distance 1 gives atan2(1, 1), 45 degrees, so the full angle is 90.
    const float half = std::atan2(m_data->ViewWidthMetres * 0.5f, m_data->CameraDistance);
    const float angle = half * kDegreesPerRadian + half * kDegreesPerRadian;
    m_projection.Setup(m_data->ViewWidth, m_data->ViewHeight, 0, angle);
    m_root = std::make_unique<CFlatTimeLineInstance>(this, nullptr, m_context, m_namePairs);
    // A new root knows nothing of an earlier Suspend call, so the remembered flag is applied to it
    // here.
    if (m_suspended) m_root->Suspend();
    m_untouched = true;
    return m_root->SetData(m_data, m_data->TimeLine);
}

void CFlatPlayer::AddElapsed(int32_t milliseconds) {
    // Time is dropped until an Update has carried out the pending restart, so a wait before the
    // first update does not skip frames.
    if (m_restartPending) return;
    const float rate = m_namePairs ? m_namePairs->rate : 1.0f;
    m_elapsedMs = SaturatingAdd(m_elapsedMs, common::FloatToInt(float(milliseconds) * rate));
}

int64_t CFlatPlayer::LayersAStep() const {
    // The picture layers of every level (nested timelines are bound as
    // steps reach them, so this is counted at each call) and the main
    // timeline's other layers.
    int64_t layers = 0;
    if (m_root) layers = m_root->GetLayerInstanceTotal() - int64_t(m_root->GetLayers().size());
    if (m_data && m_data->TimeLine) layers += int64_t(m_data->TimeLine->Layers.size());
    return layers;
}

// Every step but the last counts once for each layer, and the last counts kFlatFinalStepWeight
// times. The extra 1 keeps the work above zero for a timeline without layers.
int64_t CFlatPlayer::LayerStepWork(int64_t steps) const {
    return (steps - 1 + kFlatFinalStepWeight) * (LayersAStep() + 1);
}

// The more layers a step touches, the fewer steps a call may take, but at least one is allowed, so
// playing always moves on.
int64_t CFlatPlayer::StepsPerCall() const {
    return std::clamp<int64_t>(kFlatMaxLayerStepsPerCall / (LayersAStep() + 1), 1, kFlatMaxStepsPerCall);
}

// Takes count intermediate steps and then a final one, whose last argument is true. A count of
// zero or less still takes the final step. The clamp leaves room for it within StepsPerCall, and
// the result is the number of steps really taken, which may be less than asked.
int64_t CFlatPlayer::AdvanceSteps(int64_t count, bool silent) {
    count = std::clamp<int64_t>(count, 0, StepsPerCall() - 1);
    for (int64_t i = 0; i < count; ++i) {
        if (silent) {
            m_visited.Clear();
            m_root->Step(true, m_visited, true, m_drawState, false);
        } else {
            m_root->Advance(true, m_drawState, false);
        }
    }
    m_root->Advance(true, m_drawState, true);
    return count + 1;
}

void CFlatPlayer::Update() {
    if (!m_root || !m_data) return;
    const float msPerFrame = 1000.0f / float(m_data->Fps);
    // At 50 frames a second a frame lasts 20 ms, so 100 ms played gives target 5.
    const int64_t target = common::FloatToInt(float(m_elapsedMs) / msPerFrame);
    const bool inFrame = IsInFrameUpdate();
    if (inFrame) {
        if (g_frameSteps.frame != FrameUpdateNumber()) g_frameSteps = {FrameUpdateNumber(), 0};
        // Weighed before it is taken; the frame's first update always is,
        // so that a far seek is never put off for good.
        int64_t asked = 1;
        if (m_seekPending)
            asked = m_framesToStep;
        else if (!m_restartPending && !m_paused)
            asked = target - m_lastFrame;
        const int64_t work = LayerStepWork(std::clamp<int64_t>(asked, 1, StepsPerCall()));
        if (g_frameSteps.taken > 0 && work > kFlatLayerStepsPerFrame - g_frameSteps.taken) {
            if (m_host && m_data->FirstFrameBudgetMiss()) m_host->ReportFrameStepBudget();
            // Nothing of this player has changed yet, so the elapsed time and any pending seek
            // wait for a later update.
            return;
        }
    }
    m_untouched = false;
    int64_t steps = 1;
    bool done = false;
    if (m_seekPending) {
        if (m_framesToStep >= 1) {
            // The final step inside AdvanceSteps is one of those asked for: a seek from frame 10
            // to 15 needs 5 steps, so 4 are passed.
            steps = AdvanceSteps(m_framesToStep - 1, true);
            m_restartPending = false;
            done = true;
        } else if (m_framesToStep == 0) {
            m_root->Reevaluate(m_drawState);
            m_restartPending = false;
            done = true;
        }
    }
    if (!done) {
        if (m_restartPending) {
            m_restartPending = false;
            m_root->Advance(true, m_drawState, true);
        } else if (m_paused || m_lastFrame == target) {
            // No frame is due, but the current one is worked out again with the present draw
            // state.
            m_root->Reevaluate(m_drawState);
        } else {
            // With target 5 and last frame 2 this passes 2, and the final step makes 3.
            steps = AdvanceSteps(target - 1 - m_lastFrame, false);
        }
    }
    m_seekPending = false;
    m_framesToStep = 0;
    // Set even when paused, seeking or cut short by the step limit. Time that passed meanwhile is
    // thus used up, and playing goes on from here without a jump to catch up.
    m_lastFrame = target;
    // The layers are counted again after stepping, as the steps may have bound nested timelines,
    // so the charge can differ from the work weighed above.
    if (inFrame) g_frameSteps.taken += LayerStepWork(steps);
}

void CFlatPlayer::Restart() {
    m_untouched = false;
    m_restartPending = true;
    if (m_root) m_root->Restart();
}

bool CFlatPlayer::SeekFrame(int32_t frame) {
    if (!m_root) return false;
    StartSeek(frame);
    return true;
}

// A frame behind the current one is set at once, leaving a single advance to the next Update. A
// frame ahead is only noted as a number of steps, which Update takes so that the frames between
// are played. The stopped state is cleared first in both cases.
void CFlatPlayer::StartSeek(int32_t frame) {
    if (!m_root) return;
    m_untouched = false;
    const int32_t current = m_root->GetCurrentFrame();
    m_root->ClearStopped();
    if (frame < current) {
        m_root->SetFrame(frame);
        m_restartPending = true;
        return;
    }
    m_seekPending = true;
    m_framesToStep = int64_t(frame) - current;
}

bool CFlatPlayer::SeekToEnd() {
    if (!m_root || !m_data) return false;
    m_untouched = false;
    m_root->SetFrame(m_data->TimeLine ? m_data->TimeLine->EndFrame : -1);
    return true;
}

// Includes the steps of a seek not yet carried out, so the frame sought is reported straight away.
// IsAtEnd looks at the root's own frame only.
int32_t CFlatPlayer::GetFrame() const {
    if (!m_root) return 0;
    return SaturateToInt32(int64_t(m_root->GetCurrentFrame()) + m_framesToStep);
}

int32_t CFlatPlayer::GetEndFrame() const {
    if (!m_root || !m_data || !m_data->TimeLine) return -1;
    return m_data->TimeLine->EndFrame;
}

bool CFlatPlayer::IsAtEnd() const {
    if (!m_root || !m_data) return true;
    if (!m_data->TimeLine) return m_root->GetCurrentFrame() == -1;
    return m_root->GetCurrentFrame() == m_data->TimeLine->EndFrame;
}

// Plays on to the end, a stop, a jump or the step limit within this call. A first run from the
// start, of data without emitters, is taken from the state kept in the shared data, or leaves its
// own there for other players.
void CFlatPlayer::PlayThroughSilently() {
    if (!m_root) return;
    // A flat's first play-through from its start is the same for every
    // player: 2,000 frames of 50 layers took 22 ms a part, and a saved state
    // may name one flat in thousands of parts.
    const bool fromStart = m_untouched && m_data && m_data->EmitterCount() == 0 && m_lastFrame == 0;
    m_untouched = false;
    if (fromStart) {
        const std::shared_ptr<const SFlatTimeLineState> played = m_data->GetPlayThrough();
        // If the state cannot be restored, the frames are played below as usual.
        if (played && m_root->RestoreState(*played)) {
            m_visited.Clear();
            m_root->Step(false, m_visited, false, m_drawState, true);
            return;
        }
    }
    const int64_t end = m_data && m_data->TimeLine ? m_data->TimeLine->EndFrame : -1;
    int64_t steps = 0;
    const int64_t most = StepsPerCall();
    // Ends one step early because the closing step follows the loop: from 0 with end frame 10,
    // nine steps run here and the tenth below.
    for (int64_t i = m_lastFrame; i < end - 1 && steps < most - 1; ++i, ++steps) {
        const bool first = m_root->IsFirstFrame();
        const int64_t frame = m_root->GetCurrentFrame();
        m_visited.Clear();
        m_root->Step(false, m_visited, false, m_drawState, false);
        if (first) continue;
        // A stop key, or a jump key that moved the frame elsewhere.
        if (m_root->IsStopped() || m_root->GetCurrentFrame() != frame + 1) break;
    }
    // Captured before the closing step, since a player that restores this state takes that step
    // itself.
    if (fromStart && !m_data->GetPlayThrough()) {
        auto played = std::make_shared<SFlatTimeLineState>();
        if (m_root->CaptureState(*played)) m_data->KeepPlayThrough(std::move(played));
    }
    m_visited.Clear();
    m_root->Step(false, m_visited, false, m_drawState, true);
}

bool CFlatPlayer::HitTest(int32_t x, int32_t y, bool pixelTest) {
    if (!m_root) return false;
    // Brings the root up to date with the present draw state before the point is tested.
    m_root->Reevaluate(m_drawState);
    return m_root->HitTest(x, y, pixelTest);
}

void CFlatPlayer::CollectSprites(std::vector<dalvet::CSprite*>& list) const {
    if (m_root) m_root->CollectSprites(list);
}

void CFlatPlayer::SubmitPictures() {
    if (m_root) m_root->SubmitPictures();
}

void CFlatPlayer::Suspend(bool suspend) {
    m_suspended = suspend;
    if (!m_root) return;
    if (suspend)
        m_root->Suspend();
    else
        m_root->Resume();
}

void CFlatPlayer::PrepareDrawState(SDrawState& record, int32_t areaX, int32_t areaY, int32_t areaWidth,
                                   int32_t areaHeight) {
    record.AreaX = areaX;
    record.AreaY = areaY;
    record.AreaWidth = areaWidth;
    record.AreaHeight = areaHeight;
    m_drawState = record;
    // With an equal camera the caller's transform serves as it is. Otherwise the part's transforms
    // are applied again under this player's projection, in the reverse of the order collected, and
    // replace the one in m_drawState; the caller's record keeps its own.
    if (SameFlatCamera(m_drawState.GetProjection(), m_projection)) return;
    std::vector<STransformEntry> entries;
    CollectPartTransforms(entries);
    std::reverse(entries.begin(), entries.end());
    SDrawTransform t;
    t.Init();
    for (const STransformEntry& e : entries)
        t.Apply(e.x, e.y, &m_projection, e.scaleX, e.scaleY, e.rotateX, e.rotateY, e.rotateZ, e.originX, e.originY,
                e.flipHorizontal, e.flipVertical);
    m_drawState.UpdateProjectionCache(m_projection);
    m_drawState.Transform = t;
}

void CFlatPlayer::CollectPartTransforms(std::vector<STransformEntry>& list) const {
    if (!m_host) return;
    if (const CGUIComponent* component = m_host->GetPartComponent()) component->CollectTransforms(list);
}

void CFlatPlayer::ReportNestingLimit() {
    if (m_host) m_host->ReportNestingLimit();
}

void CFlatPlayer::ReportParticleLimit() {
    if (m_host) m_host->ReportParticleLimit();
}

void CFlatPlayer::ReportParticleBudget(const std::string& emitterName, int64_t slots) {
    if (m_host) m_host->ReportParticleBudget(emitterName, slots);
}

void CFlatPlayer::ReportLayerBudget(int64_t layers) {
    if (m_host) m_host->ReportLayerBudget(layers);
}

}  // namespace partsengine
