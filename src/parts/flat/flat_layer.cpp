// The layer instance: what one keyed picture layer shows at each frame.
#include <utility>

#include "parts/core/gui_component.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_player.h"
#include "parts/flat/flat_stop_motion.h"
#include "parts/flat/flat_timeline.h"

namespace partsengine {

namespace {


// ComposeDrawState works on an SComposeValues, so Update turns each key into one before folding it
// into the parent's state.
SComposeValues KeyValues(const SFlatKeyFrame& key) {
    SComposeValues v;
    v.x = key.X;
    v.y = key.Y;
    v.scaleX = key.ScaleX;
    v.scaleY = key.ScaleY;
    v.angleX = key.RotateX;
    v.angleY = key.RotateY;
    v.angleZ = key.RotateZ;
    v.areaX = key.Area.x;
    v.areaY = key.Area.y;
    v.areaWidth = key.Area.width;
    v.areaHeight = key.Area.height;
    v.originX = key.OriginX;
    v.originY = key.OriginY;
    v.originType = key.OriginMode;
    v.reverseLR = key.FlipHorizontal;
    v.reverseTB = key.FlipVertical;
    v.addColorR = key.AddColor[0];
    v.addColorG = key.AddColor[1];
    v.addColorB = key.AddColor[2];
    v.mulColorR = key.MulColor[0];
    v.mulColorG = key.MulColor[1];
    v.mulColorB = key.MulColor[2];
    v.drawFilterType = key.Filter;
    v.textureFilterType = key.TextureFiltering;
    v.alpha = key.Alpha;
    return v;
}

// Carries only the geometry of a key for CollectTransforms: its colours, alpha, area, filters and
// origin mode are left out, so a drawn picture cannot be rebuilt from the entry alone.
STransformEntry KeyEntry(const SFlatKeyFrame& key) {
    STransformEntry e;
    e.flipHorizontal = key.FlipHorizontal;
    e.flipVertical = key.FlipVertical;
    e.originX = key.OriginX;
    e.originY = key.OriginY;
    e.x = key.X;
    e.y = key.Y;
    e.scaleX = key.ScaleX;
    e.scaleY = key.ScaleY;
    e.rotateX = key.RotateX;
    e.rotateY = key.RotateY;
    e.rotateZ = key.RotateZ;
    return e;
}

}  // namespace

CFlatLayerInstance::CFlatLayerInstance(CPartsResource* context, const CFlatNamePairTable* namePairs,
                                       CFlatTimeLineInstance* owner)
    : m_context(context), m_namePairs(namePairs), m_owner(owner) {}

CFlatLayerInstance::~CFlatLayerInstance() { Reset(); }

// The playing objects go before the data they were set up with. The enabled and suspended flags
// are left alone, as are the owner, the context and the name pairs, so a layer can be bound again
// and its new children take up the state the layer was in.
void CFlatLayerInstance::Reset() {
    m_currentFrame = -1;
    m_isPicture = m_isTimeLine = m_isEmitter = false;
    m_emitter.reset();
    m_nested.reset();
    m_picture.reset();
    m_nestedData.reset();
    m_layer.reset();
    m_data.reset();
}

// Climbs from the owning timeline through the layers that hold each one and refuses a timeline
// already on that chain, recognised by its address and not its name. The chain may hold
// kFlatMaxNesting timelines at most before another is refused. A layer without an owner may nest
// anything.
bool CFlatLayerInstance::MayNest(const CFlatTimeLineData* timeLine) const {
    int32_t depth = 0;
    for (const CFlatTimeLineInstance* t = m_owner; t;) {
        if (t->GetTimeLine().get() == timeLine) return false;
        if (++depth > kFlatMaxNesting) return false;
        const CFlatLayerInstance* layer = t->GetOwnerLayer();
        t = layer ? layer->GetOwner() : nullptr;
    }
    return true;
}

// A null argument leaves the former binding as it was. Both pointers are taken by value, so Reset
// cannot free the new data even when it is the data already bound. The name is tried as a CG, a
// stop motion, a timeline and an emitter, and the first match wins; a name that matches none
// leaves a layer that shows nothing.
void CFlatLayerInstance::Bind(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatLayerData> layer) {
    if (!data || !layer) return;
    Reset();
    m_data = std::move(data);
    m_layer = std::move(layer);
    const std::string& name = m_layer->ResourceName;
    if (m_data->HasCG(name)) {
        m_isPicture = true;
        m_picture = std::make_unique<CFlatStopMotionInstance>(m_namePairs);
        // A layer may be bound while suspended, so the picture is told before SetUp gives it its
        // data.
        if (suspended) m_picture->Suspend();
        m_picture->SetUp(0, kFlatLoopSingle, m_data, name);
    } else if (m_data->HasStopMotion(name)) {
        // Set even when the stop motion turns out null, which is why users of m_picture test the
        // pointer as well as the flag.
        m_isPicture = true;
        if (const std::shared_ptr<CFlatStopMotionData> motion = m_data->GetStopMotion(name)) {
            m_picture = std::make_unique<CFlatStopMotionInstance>(m_namePairs);
            if (suspended) m_picture->Suspend();
            m_picture->SetUp(motion->FramesPerPicture, motion->LoopMode, m_data, motion->BaseName);
        }
    } else if (m_data->HasTimeLine(name)) {
        std::shared_ptr<CFlatTimeLineData> nested = m_data->GetTimeLine(name);
        // A timeline inside itself would build without end.
        if (nested && MayNest(nested.get())) {
            // Set only after MayNest has agreed, so Update can build the nested timeline again
            // from m_nestedData without another check.
            m_isTimeLine = true;
            m_nestedData = std::move(nested);
            MakeNested();
        }
    } else if (m_data->HasEmitter(name)) {
        m_isEmitter = true;
        MakeEmitter();
    }
}

// May leave m_emitter null. Update then tries again at each update that has keys, so a caller must
// test the pointer afterwards.
void CFlatLayerInstance::MakeEmitter() {
    std::shared_ptr<CFlatEmitterData> emitter = m_data->GetEmitter(m_layer->ResourceName);
    if (!emitter || !m_owner) return;
    // Taken before anything is made: a refused emitter costs nothing, and is
    // asked for again when the layer comes back, as slots may have been
    // given back by then.
    const int64_t slots = FlatEmitterSlotNeed(*emitter, m_layer->FrameCount, GetFlatParticleSlotCap());
    // The reservation is weighted but the emitter is bound with the plain count: a need of 200
    // slots at a weight of 3 reserves 600 and binds 200.
    if (!m_owner->ReserveParticleSlots(slots * FlatEmitterSlotWeight(*emitter), m_layer->ResourceName)) return;
    m_emitter = std::make_unique<CFlatEmitter>(this, m_namePairs);
    if (suspended) m_emitter->SuspendTextures();
    m_emitter->Bind(m_data, std::move(emitter), slots);
}

// The new timeline is given this layer as its owner, the link that MayNest and CollectTransforms
// climb.
void CFlatLayerInstance::MakeNested() {
    m_nested = std::make_unique<CFlatTimeLineInstance>(nullptr, this, m_context, m_namePairs);
    if (suspended) m_nested->Suspend();
    m_nested->SetData(m_data, m_nestedData);
}

bool CFlatLayerInstance::HasKeyAt(int64_t frame) const { return !GetFrameKeys(frame).empty(); }

// Takes a frame of the owning timeline and looks up the layer's own index: with BeginFrame 10 and
// FrameCount 5, frames 10 to 14 give indices 0 to 4 and frame 15 gives nothing. The subtraction is
// done in 64 bits so that extreme frames cannot overflow. The span owns nothing and must not be
// kept past a Reset.
std::span<const SFlatKeyFrame> CFlatLayerInstance::GetFrameKeys(int64_t frame) const {
    if (!m_layer || m_layer->Kind != kPictureLayerKind) return {};
    const int64_t index = frame - m_layer->BeginFrame;
    if (index < 0 || index >= m_layer->FrameCount) return {};
    return m_layer->GetFrameKeys(int32_t(index));
}

// The last key's own value, not composed with the keys before it or with the parent. A frame
// without keys also gives 0, so ask HasKeyAt where the difference matters.
float CFlatLayerInstance::KeyXAt(int64_t frame) const {
    const std::span<const SFlatKeyFrame> keys = GetFrameKeys(frame);
    return keys.empty() ? 0.0f : keys.back().X;
}

float CFlatLayerInstance::KeyYAt(int64_t frame) const {
    const std::span<const SFlatKeyFrame> keys = GetFrameKeys(frame);
    return keys.empty() ? 0.0f : keys.back().Y;
}

void CFlatLayerInstance::Update(int32_t frame, bool playEvents, bool advanceChildren, const SDrawState& parent,
                                bool final) {
    if (!m_data || !m_layer) return;
    // Recorded before the keys are looked at, so that CollectTransforms follows the frame even
    // while the layer shows nothing.
    m_currentFrame = frame;
    // A disabled layer is handled as one without keys: its picture is hidden but kept, while a
    // nested timeline or emitter is dropped.
    const std::span<const SFlatKeyFrame> keys = enabled ? GetFrameKeys(frame) : std::span<const SFlatKeyFrame>();
    if (keys.empty()) {
        if (m_picture) m_picture->SetShown(false);
        // Comes back from its frame 0 when the keys return, and an emitter
        // with an empty history.
        m_nested.reset();
        m_emitter.reset();
        return;
    }
    SDrawState state = parent;
    // Each key composes onto the result of the one before it, so the order of the keys matters.
    for (const SFlatKeyFrame& key : keys) ComposeDrawState(state, KeyValues(key));
    if (m_isPicture) {
        // A picture is drawn from its frame alone, so the steps before the final one can skip it;
        // timelines and emitters are still stepped. The frame is the layer's own: frame 12 of a
        // layer that begins at 10 is drawn as 2.
        if (final && m_picture) m_picture->Draw(int32_t(int64_t(frame) - m_layer->BeginFrame), state);
    } else if (m_isTimeLine) {
        if (!m_nested) MakeNested();
        // Without an advance the nested timeline is only handed the new state, and playEvents does
        // not reach it.
        if (advanceChildren)
            m_nested->Advance(playEvents, state, final);
        else
            m_nested->Reevaluate(state);
    } else if (m_isEmitter) {
        if (!m_emitter) MakeEmitter();
        if (m_emitter) m_emitter->Update(frame, state, final);
    }
}

void CFlatLayerInstance::SubmitPictures() {
    if (m_isPicture) {
        if (m_picture) m_picture->SubmitPictures();
    } else if (m_isTimeLine && m_nested) {
        m_nested->SubmitPictures();
    } else if (m_isEmitter && m_emitter) {
        m_emitter->SubmitPictures();
    }
}

void CFlatLayerInstance::CollectSprites(std::vector<dalvet::CSprite*>& list) const {
    // Bind makes at most one of the three, so the pointers alone decide here and the kind flags
    // are not needed.
    if (m_picture) m_picture->CollectSprites(list);
    if (m_nested) m_nested->CollectSprites(list);
    if (m_emitter) m_emitter->CollectSprites(list);
}

void CFlatLayerInstance::ApplyCGNameReplacement(const std::string& name) {
    if (m_isPicture) {
        if (m_picture) m_picture->ApplyCGNameReplacement(name);
    } else if (m_isTimeLine && m_nested) {
        m_nested->ApplyCGNameReplacement(name);
    } else if (m_isEmitter && m_emitter) {
        m_emitter->ApplyCGNameReplacement(name);
    }
}

void CFlatLayerInstance::ApplySoundNameReplacement(const std::string& name) {
    if (m_nested) m_nested->ApplySoundNameReplacement(name);
}

// Lists the transforms from the inside out, at the frame of each layer's last Update. The keys of
// a layer go in last to first: keys A and B here under an outer key C give B, A, C. The walk ends
// at the first timeline that has a player, whose part transforms close the list.
void CFlatLayerInstance::CollectTransforms(std::vector<STransformEntry>& list) const {
    const CFlatLayerInstance* layer = this;
    // The nesting bound keeps the walk short.
    for (int32_t guard = 0; layer && guard <= kFlatMaxNesting; ++guard) {
        const std::span<const SFlatKeyFrame> keys = layer->GetFrameKeys(layer->m_currentFrame);
        for (size_t k = keys.size(); k-- > 0;) list.push_back(KeyEntry(keys[k]));
        const CFlatTimeLineInstance* owner = layer->m_owner;
        if (!owner) return;
        if (CFlatPlayer* player = owner->GetPlayer()) {
            player->CollectPartTransforms(list);
            return;
        }
        layer = owner->GetOwnerLayer();
    }
}

bool CFlatLayerInstance::HitTest(int32_t x, int32_t y, bool pixelTest) const {
    if (m_picture && m_picture->HitTest(x, y, pixelTest)) return true;
    if (m_nested && m_nested->HitTest(x, y, pixelTest)) return true;
    return m_emitter && m_emitter->HitTest(x, y, pixelTest);
}

// Answers for what exists now: a timeline or emitter layer whose object was dropped for want of
// keys has no pictures until an Update makes it again.
bool CFlatLayerInstance::HasPictures() const {
    if (m_picture) return m_picture->GetPictureCount() > 0;
    if (m_nested) return m_nested->HasPictures();
    return m_emitter && m_emitter->HasPictures();
}

// The flag is kept as well as passed on, because children are dropped and made again during play
// and each new one has to start in this state.
void CFlatLayerInstance::Suspend(bool suspend) {
    suspended = suspend;
    if (m_picture) {
        if (suspend)
            m_picture->Suspend();
        else
            m_picture->Resume();
    } else if (m_nested) {
        if (suspend)
            m_nested->Suspend();
        else
            m_nested->Resume();
    } else if (m_emitter) {
        if (suspend)
            m_emitter->SuspendTextures();
        else
            m_emitter->ResumeTextures();
    }
}

}  // namespace partsengine
