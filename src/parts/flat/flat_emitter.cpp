/*
 * Runs a particle emitter on a layer of a playing flat, giving each live particle one picture
 * slot. Bind attaches the settings and the slots granted, then Update records the parent's draw
 * state for each frame and, on a final update, simulates. The simulation walks the emission frames
 * whose particles are still alive, draws their random values once, places them for their current
 * age and hands each to a slot picture. Random values are kept per emission frame between updates,
 * so a particle keeps its character as it ages. Submitting and hit testing then look only at the
 * slots used by the last simulation. The free functions work out the slots and history an emitter
 * needs before it is bound.
 */
#include "parts/flat/flat_emitter.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "cg/sprites/sprite.h"
#include "foundation/shift_rand.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_particle.h"
#include "parts/flat/flat_player.h"
#include "parts/flat/flat_stop_motion.h"
#include "parts/flat/flat_timeline.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

constexpr int32_t kParentCurrent = 1;
constexpr int32_t kParentAtEmission = 2;

// Emitters read this when they are bound, so a change does not reach those already bound.
std::atomic<int32_t> g_slotCap{kFlatMaxParticleSlots};

// The current generator's words; 0 before any generator is chosen.
class CGeneratorWords final : public IFlatParticleWords {
public:
    explicit CGeneratorWords(math::CShiftRand* generator) : m_generator(generator) {}
    uint32_t NextWord() override { return m_generator ? m_generator->Next() : 0u; }

private:
    math::CShiftRand* m_generator;
};

// The player at the root of the layer's timelines, if any.
CFlatPlayer* RootPlayer(const CFlatLayerInstance& layer) {
    const CFlatTimeLineInstance* t = layer.GetOwner();
    // The climb goes from timeline to owning layer to that layer's timeline. The guard ends it
    // even if the owners were to form a ring, and the result is then null.
    for (int32_t guard = 0; t && guard <= kFlatMaxNesting; ++guard) {
        if (CFlatPlayer* player = t->GetPlayer()) return player;
        const CFlatLayerInstance* owner = t->GetOwnerLayer();
        t = owner ? owner->GetOwner() : nullptr;
    }
    return nullptr;
}

}  // namespace

int64_t FlatEmitterHistoryNeed(const CFlatEmitterData& emitter, int64_t frameCount) {
    // Following the current parent counts as no history, since one entry is overwritten in place.
    // In the other modes a life of 30 in a layer of 100 frames needs 30 entries, unless the
    // history limit is lower, and never less than one.
    if (emitter.ParentMode == kParentCurrent) return 0;
    return std::max<int64_t>(1, std::min<int64_t>({emitter.Life, frameCount, kFlatMaxParentHistory}));
}

void SetFlatParticleSlotCap(int32_t cap) { g_slotCap.store(cap < 1 ? 1 : cap); }
int32_t GetFlatParticleSlotCap() { return g_slotCap.load(); }

CFlatEmitter::CFlatEmitter(CFlatLayerInstance* layer, const CFlatNamePairTable* namePairs)
    : m_layer(layer), m_namePairs(namePairs) {}

CFlatEmitter::~CFlatEmitter() { Reset(); }

int64_t FlatEmitterSlotWeight(const CFlatEmitterData& e) { return e.PathMode != 0 ? kFlatCurvedParticleWeight : 1; }

int64_t FlatEmitterSlotNeed(const CFlatEmitterData& e, int64_t frameCount, int32_t cap) {
    if (e.Count <= 0 || e.Life <= 0) return 0;
    // A particle is emitted only if its whole life fits in the layer. With 100 frames and a life
    // of 30 there are 71 emitting frames; a life longer than the layer leaves none.
    const int64_t emitting = frameCount - e.Life + 1;
    if (emitting < 1) return 0;
    // The schedule rounds float products: a frame's share may pass the even
    // share by a rounding at either end and by the float's error, at most
    // 2^-22 of the count; the shares sum to the count within the same.
    const int64_t count = e.Count;
    const int64_t slack = 2 + (count >> 22);
    // With one emitting frame the share is exactly the count, so no slack is needed. Otherwise the
    // share is rounded up: 1000 particles over 71 frames give 15, plus a slack of 2, so 17.
    const int64_t perFrame = emitting == 1 ? count : (count + emitting - 1) / emitting + slack;
    // At most Life emission frames are alive together. In the same example 30 times 17 is 510,
    // below the other bound of 1002, so 510 slots are asked for.
    const int64_t alive = std::min(std::min<int64_t>(e.Life, emitting) * perFrame, count + slack);
    // Heavier particles get a smaller share of the cap, but an emitter that emits at all may
    // always have one slot.
    return std::clamp<int64_t>(alive, 0, std::max<int64_t>(cap / FlatEmitterSlotWeight(e), 1));
}

void CFlatEmitter::Reset() {
    // The slots go back to the owning timeline before the count is zeroed, so a second Reset
    // returns nothing twice. The destructor comes through here too, so the layer and its timeline
    // must still be alive when an emitter holding slots is destroyed.
    if (m_reservedSlots > 0 && m_layer && m_layer->GetOwner()) m_layer->GetOwner()->ReleaseParticleSlots(m_reservedSlots);
    m_reservedSlots = 0;
    m_lastFrame = -1;
    m_pictures.clear();
    m_history.clear();
    m_historyStart = m_historyCount = 0;
    m_usedSlots = 0;
    m_draws.clear();
    m_spareDraws = {};
    m_drawMask = nullptr;
    m_drawnParticles = 0;
    m_spreadTries = 0;
    m_pathSamples = 0;
    m_emitter.reset();
    m_data.reset();
}

void CFlatEmitter::Bind(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatEmitterData> emitter,
                        int64_t slots) {
    if (!data || !emitter) return;
    // This must come before the new values are stored, as it clears the same members and returns
    // the slots of the earlier binding. A null argument returns above and leaves that binding as
    // it was.
    Reset();
    m_data = std::move(data);
    m_emitter = std::move(emitter);
    // The reservation is kept weighted, in the unit Reset gives back, while m_slotCap below counts
    // plain particles.
    m_reservedSlots = slots * FlatEmitterSlotWeight(*m_emitter);
    // Generators beyond the limit are seeded again on their next use, to the
    // same words: the limit only trades time for memory.
    m_generators.SetLimit(std::min(m_emitter->Life, kFlatMaxParticleGenerators));
    m_version = m_data->Version;
    // The slots taken are an upper bound: the cap they set cuts nothing the
    // slot cap alone would not.
    m_slotCap = int32_t(std::clamp<int64_t>(slots, 0, GetFlatParticleSlotCap()));
    m_capReported = false;
}

void CFlatEmitter::HideAll() {
    // Pictures are hidden and not destroyed, so the next simulation can use them again.
    for (auto& picture : m_pictures) picture->SetShown(false);
    m_usedSlots = 0;
}

void CFlatEmitter::Update(int32_t frame, const SDrawState& parent, bool final) {
    if (!m_data || !m_emitter || !m_layer || !m_layer->GetLayer()) return;
    // A hidden parent ends the update before the history is touched, so such a frame adds no
    // entry.
    if (!parent.Visible) {
        HideAll();
        return;
    }
    if (frame < m_layer->GetLayer()->BeginFrame) return;
    // The comparison needs the previous frame number, so m_lastFrame is set only afterwards.
    UpdateParentHistory(parent, frame == m_lastFrame);
    m_lastFrame = frame;
    // An update that is not final still records the parent, so frames that are passed through
    // leave the history later particles need without the cost of placing them.
    if (final) Simulate(frame);
}

void CFlatEmitter::UpdateParentHistory(const SDrawState& parent, bool repeats) {
    const CFlatEmitterData& e = *m_emitter;
    if (e.ParentMode == kParentCurrent) {
        m_history.resize(1);
        m_historyStart = 0;
        m_historyCount = 1;
        m_history[0].drawState = parent;
        return;
    }
    // No particle reads an entry older than its life or than the layer, so
    // the history keeps no more; what is drawn is the same.
    const size_t kept = size_t(FlatEmitterHistoryNeed(e, m_layer->GetLayer()->FrameCount));
    // A repeated update of one frame replaces its newest entry. Adding another would shift every
    // older entry by one frame of age.
    if (repeats && m_historyCount > 0) --m_historyCount;
    if (m_historyCount >= kept) {
        // Only a full ring drops its oldest; the storage is then kept long.
        m_historyStart = (m_historyStart + m_historyCount - kept + 1) % m_history.size();
        m_historyCount = kept - 1;
    }
    // Storage grows only while the entries lie in order from the front. Growing a wrapped ring
    // would put the new place in the middle of the sequence.
    if (m_historyStart == 0 && m_historyCount == m_history.size()) m_history.emplace_back();
    CFlatTransformChain& entry = HistoryEntry(m_historyCount++);
    // Only the draw state is needed in this mode. The chain is cleared because the entry may be a
    // reused one.
    if (e.ParentMode == kParentAtEmission) {
        entry.entries.clear();
        entry.drawState = parent;
        return;
    }
    entry.Capture(*m_layer, parent, e);
}

void CFlatEmitter::Simulate(int32_t frame) {
    const CFlatEmitterData& e = *m_emitter;
    const CFlatLayerData& layer = *m_layer->GetLayer();
    if (e.Count <= 0 || e.Life <= 0 || m_historyCount == 0) return;
    const int64_t emitting = int64_t{layer.FrameCount} - e.Life + 1;
    if (emitting < 1) return;
    // With BeginFrame 10, 100 frames and a life of 30 the last emission is at 80, and its
    // particles end at 109, the layer's last frame.
    const int64_t lastEmission = int64_t{layer.BeginFrame} + layer.FrameCount - e.Life;

    m_pictureName = e.PictureName;
    m_framesPerPicture = 0;
    m_loopMode = kFlatLoopSingle;
    if (const auto motion = m_data->GetStopMotion(e.PictureName)) {
        m_pictureName = motion->BaseName;
        m_framesPerPicture = motion->FramesPerPicture;
        m_loopMode = motion->LoopMode;
    }
    int32_t width = 0;
    int32_t height = 0;
    // A replacement is looked up by the resolved base name. GetCGSize gets the original name
    // instead, because it follows the stop motion itself and would otherwise take a second step.
    if (m_namePairs && m_namePairs->IsCGReplaced(m_pictureName))
        m_namePairs->GetCGReplacementSize(m_pictureName, width, height);
    else
        m_data->GetCGSize(e.PictureName, width, height);
    // Anchors 1 to 9 run along three rows of three. Anchor 6 is column 2, row 1, so the origin is
    // the right edge at half height; a value outside the range gives the top left corner.
    const bool anchored = e.Anchor >= 1 && e.Anchor <= 9;
    const int32_t column = anchored ? (e.Anchor - 1) % 3 : 0;
    const int32_t row = anchored ? (e.Anchor - 1) / 3 : 0;
    m_originX = column == 0 ? 0 : column == 1 ? width / 2 : width;
    m_originY = row == 0 ? 0 : row == 1 ? height / 2 : height;

    // This return comes before HideAll, so a frame without a key leaves the pictures as they were.
    if (!m_layer->HasKeyAt(frame)) return;
    HideAll();
    // The oldest emission still alive has age Life - 1: at frame 50 with a life of 30 that is
    // frame 21.
    const int64_t first = std::max<int64_t>(layer.BeginFrame, int64_t{frame} - e.Life + 1);
    const int64_t last = std::min<int64_t>(frame, lastEmission);
    // Draws of frames no longer alive go; so do those past the last frame
    // visited, which the slots cut off.
    int64_t visited = first - 1;
    RecycleDraws(m_draws.begin(), m_draws.lower_bound(int32_t(first)));
    for (int64_t i = first; i <= last; ++i) {
        const int32_t n = FlatEmissionCountAt(e.Count, int32_t(emitting), int32_t(i - layer.BeginFrame));
        if (n <= 0 || !m_layer->HasKeyAt(i)) continue;
        visited = i;
        const int64_t age = frame - i;
        // The newest entry belongs to the current frame, so age counts back from the end. With
        // five entries age 2 reads index 2, and an age beyond the history reads the oldest.
        const size_t index = size_t(std::max<int64_t>(0, int64_t(m_historyCount) - 1 - age));
        const bool chained = e.ParentMode != kParentCurrent && e.ParentMode != kParentAtEmission;
        // The newest entry was captured in this update and needs no refresh. Older ones are
        // refreshed in a copy, which leaves the stored capture as it was at emission.
        if (chained && index + 1 < m_historyCount) {
            // An older capture takes what it inherits from the emitter now.
            CFlatTransformChain refreshed = HistoryEntry(index);
            refreshed.Refresh(HistoryEntry(m_historyCount - 1), e);
            if (!SimulateEmissionFrame(frame, int32_t(i), n, refreshed.drawState)) break;
        } else if (!SimulateEmissionFrame(frame, int32_t(i), n, HistoryEntry(index).drawState)) {
            break;
        }
    }
    // The emission frame cut short by the slots was marked as visited before the call, so its
    // draws stay. If no frame was visited, all draws go.
    RecycleDraws(visited < first ? m_draws.begin() : m_draws.upper_bound(int32_t(visited)), m_draws.end());
}

void CFlatEmitter::RecycleDraws(DrawMap::iterator from, DrawMap::iterator to) {
    // The largest storage is kept for the next frame drawn: a frame of
    // thousands of particles is megabytes, which the sanitizers' allocator
    // maps afresh and clears every time.
    for (auto it = from; it != to; ++it)
        if (it->second.capacity() > m_spareDraws.capacity()) m_spareDraws = std::move(it->second);
    m_draws.erase(from, to);
}

bool CFlatEmitter::SimulateEmissionFrame(int32_t frame, int32_t emission, int32_t count,
                                         const SDrawState& entryState) {
    const CFlatEmitterData& e = *m_emitter;
    const CFlatData& data = *m_data;
    const int32_t age = frame - emission;

    SFlatParticleInput input;
    input.emitter = &e;
    input.version = m_version;
    input.frameTime = data.FrameTime;
    input.pixelsPerMetre = data.PixelsPerMetre;
    input.metresPerPixel = data.MetresPerPixel;
    input.age = age;
    input.spreadCandidates = FlatOldSpreadCandidates(count);
    const float x = m_layer->KeyXAt(emission);
    const float y = m_layer->KeyYAt(emission);
    // Movement is the step from the previous key, or towards the next one when there is none
    // before. Keys at x 10 and then 14 with the same y give (4, 0, 0) before it is normalised.
    if (m_layer->HasKeyAt(int64_t{emission} - 1))
        input.movement = {x - m_layer->KeyXAt(int64_t{emission} - 1), y - m_layer->KeyYAt(int64_t{emission} - 1), 0.0f};
    else if (m_layer->HasKeyAt(int64_t{emission} + 1))
        input.movement = {m_layer->KeyXAt(int64_t{emission} + 1) - x, m_layer->KeyYAt(int64_t{emission} + 1) - y, 0.0f};
    input.movement.Normalize(input.movement);
    // Mode 1 uses the layer's key now, so live particles move along with it. Mode 2 leaves them at
    // the key of their emission, and any other value keeps the default origin.
    if (e.PositionMode == 1)
        input.origin = {m_layer->KeyXAt(frame), m_layer->KeyYAt(frame), 0.0f};
    else if (e.PositionMode == 2)
        input.origin = {x, y, 0.0f};
    if (e.PathMode == 2) {
        // A replacement surface for the mask takes precedence over the flat's own picture.
        ISurface* replaced = m_namePairs ? m_namePairs->FindCGReplacementSurface(e.MaskName) : nullptr;
        input.mask = replaced ? replaced : static_cast<ISurface*>(data.GetCG(e.MaskName));
    }

    // The mask is an input to the random draws, so draws made with another one no longer hold and
    // every frame's are dropped.
    if (input.mask != m_drawMask) {
        RecycleDraws(m_draws.begin(), m_draws.end());
        m_drawMask = input.mask;
    }

    // Particles of one emission frame share their age, so the fall and the parent's state are
    // worked out once here. The fall is applied before the parent is composed.
    SDrawState base;
    base.UpdateProjectionCache(entryState.GetProjection());
    base.Translate(0.0f, FlatParticleFall(e, data.FrameTime, age) * data.PixelsPerMetre);
    base.Compose(entryState);

    // The particles the slots leave room for, drawn once; a frame drawn short
    // for want of slots is drawn again from its first word when there is
    // more room.
    const auto wanted = size_t(std::clamp(m_slotCap - m_usedSlots, 0, count));
    const auto [entry, added] = m_draws.try_emplace(emission);
    std::vector<SFlatParticleDraws>& draws = entry->second;
    if (added) {
        // The spare storage is taken over to save an allocation. It still holds another frame's
        // values, so it is cleared.
        draws.swap(m_spareDraws);
        draws.clear();
    }
    if (draws.size() < wanted) {
        // The generator's id is the 32-bit product, wrapped.
        const uint32_t id = uint32_t(e.Seed) * uint32_t(int64_t{emission} - m_layer->GetLayer()->BeginFrame + 1);
        m_generators.Select(int32_t(id));
        CGeneratorWords words(m_generators.GetCurrent());
        draws.resize(wanted);
        for (SFlatParticleDraws& drawn : draws) {
            DrawFlatParticle(input, words, drawn);
            m_spreadTries += drawn.spreadTries;
            if (drawn.path.IsMeasured()) m_pathSamples += CFlatBezierPath::kSamples;
        }
        m_drawnParticles += int64_t(wanted);
    }
    // This trims a list drawn when more slots were free; the values that stay are the same.
    draws.resize(wanted);

    SFlatParticle particle;
    SComposeValues values;
    values.originX = m_originX;
    values.originY = m_originY;
    values.originType = 1;
    values.drawFilterType = e.Filter;
    values.textureFilterType = 1;
    for (int32_t p = 0; p < count; ++p) {
        // The cap is reached exactly when the drawn values run out, so this test also keeps
        // draws[p] in range below. The player is told once for each binding.
        if (m_usedSlots >= m_slotCap) {
            if (!m_capReported) {
                m_capReported = true;
                if (CFlatPlayer* player = RootPlayer(*m_layer)) player->ReportParticleLimit();
            }
            return false;
        }
        PlaceFlatParticle(input, draws[size_t(p)], particle);
        m_pathSamples += particle.pathSamples;
        // Particle places are in metres, while the draw state works in pixels.
        values.x = (particle.shape.x + particle.offset.x) * data.PixelsPerMetre;
        values.y = (particle.shape.y + particle.offset.y) * data.PixelsPerMetre;
        values.scaleX = particle.scaleX;
        values.scaleY = particle.scaleY;
        values.angleX = particle.rotateX;
        values.angleY = particle.rotateY;
        values.angleZ = particle.rotateZ;
        values.alpha = particle.alpha;
        // Composing changes the state, so each particle starts from its own copy of the shared
        // base.
        SDrawState state = base;
        ComposeDrawState(state, values);
        CFlatStopMotionInstance& picture = SlotPicture(m_usedSlots++);
        picture.SetShown(true);
        // The picture is given the particle's age and not the layer's frame, so time for it counts
        // from its emission.
        picture.Draw(age, state);
    }
    return true;
}

CFlatStopMotionInstance& CFlatEmitter::SlotPicture(int32_t slot) {
    // Slots are handed out in order from 0 after HideAll, so a new one is at most one past the end
    // and a single append is enough. Older pictures need no new setup, since the picture settings
    // stay the same until Reset clears the list.
    if (size_t(slot) >= m_pictures.size()) {
        auto picture = std::make_unique<CFlatStopMotionInstance>(m_namePairs);
        // SuspendTextures reaches only the pictures that exist at the time, so one made later
        // takes on the suspended state here.
        if (m_suspended) picture->Suspend();
        picture->SetUp(m_framesPerPicture, m_loopMode, m_data, m_pictureName);
        m_pictures.push_back(std::move(picture));
    }
    return *m_pictures[size_t(slot)];
}

void CFlatEmitter::SuspendTextures() {
    m_suspended = true;
    for (auto& picture : m_pictures) picture->Suspend();
}

void CFlatEmitter::ResumeTextures() {
    m_suspended = false;
    for (auto& picture : m_pictures) picture->Resume();
}

void CFlatEmitter::CollectSprites(std::vector<dalvet::CSprite*>& list) const {
    // Pictures hidden at the moment are included.
    for (const auto& picture : m_pictures) picture->CollectSprites(list);
}

void CFlatEmitter::SubmitPictures() {
    // Only the slots of the last simulation are submitted; the second test covers a list shorter
    // than the count.
    for (int32_t i = 0; i < m_usedSlots && size_t(i) < m_pictures.size(); ++i) m_pictures[size_t(i)]->SubmitPictures();
}

bool CFlatEmitter::HitTest(int32_t x, int32_t y, bool pixelTest) const {
    // Slots left over from busier frames keep their last places while hidden.
    for (int32_t i = 0; i < m_usedSlots && size_t(i) < m_pictures.size(); ++i)
        if (m_pictures[size_t(i)]->HitTest(x, y, pixelTest)) return true;
    return false;
}

void CFlatEmitter::ApplyCGNameReplacement(const std::string& name) {
    // Hidden pictures are told too, as they may be used again. The origin needs no update here,
    // because Simulate reads the size afresh each time.
    for (auto& picture : m_pictures) picture->ApplyCGNameReplacement(name);
}

bool CFlatEmitter::HasPictures() const {
    // Hidden slots count as well, so this can be true while no particle is showing.
    for (const auto& picture : m_pictures)
        if (picture->GetPictureCount() > 0) return true;
    return false;
}

}  // namespace partsengine
