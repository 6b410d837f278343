// Timeline evaluation: steps, jump and stop keys, sound keys.
#include "parts/flat/flat_timeline.h"

#include <algorithm>
#include <utility>

#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_name.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_player.h"
#include "parts/flat/flat_stop_motion.h"
#include "parts/sprites/part_sound.h"

namespace partsengine {

// Notes a frame of the running step and refuses one already noted, which is what ends a ring of
// jump keys: with 5 jumping to 9 and 9 back to 5, the third visit fails. The cap
// kFlatMaxFramesAStep ends long chains of different frames in the same way.
bool CFlatVisitedFrames::Visit(int64_t frame) {
    if (m_frames.size() >= kFlatMaxFramesAStep) return false;
    if (std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end()) return false;
    m_frames.push_back(frame);
    return true;
}

// ---- what a player makes

namespace {

// What an emitter layer adds (see FlatPlayerWork).
void CountEmitterWork(const CFlatData& data, const CFlatLayerData& layer, SFlatEmitterWork& work) {
    const std::shared_ptr<CFlatEmitterData> emitter =
        data.HasEmitter(layer.ResourceName) ? data.GetEmitter(layer.ResourceName) : nullptr;
    if (!emitter) return;
    const int64_t slots =
        FlatEmitterSlotNeed(*emitter, layer.FrameCount, GetFlatParticleSlotCap()) * FlatEmitterSlotWeight(*emitter);
    work.slots = std::min(work.slots + slots, kFlatMaxPlayerParticleSlots);
    work.historyEntries += FlatEmitterHistoryNeed(*emitter, layer.FrameCount);
}

// The layers of the timeline that show a timeline, as Bind decides, each
// counted with what it makes under it, and with `work` the particle slots
// and parent history entries its emitter layers can come to, those of every
// nested timeline counted for each layer that may show it; false once past
// the limit.
bool CountNestedLayers(const CFlatData& data, const CFlatTimeLineData& timeLine,
                       std::vector<const CFlatTimeLineData*>& chain, int64_t& total, SFlatEmitterWork& work) {
    for (const uint32_t index : timeLine.MadeLayers) {
        const CFlatLayerData& layer = *timeLine.Layers[index];
        if (layer.Kind != kPictureLayerKind) continue;
        const std::string& name = layer.ResourceName;
        if (data.HasCG(name) || data.HasStopMotion(name)) continue;
        if (!data.HasTimeLine(name)) {
            CountEmitterWork(data, layer, work);
            continue;
        }
        const std::shared_ptr<CFlatTimeLineData> nested = data.GetTimeLine(name);
        // The chain starts with the main timeline, so its size is the depth the nested one would
        // get. A timeline already in the chain would contain itself and is skipped rather than
        // followed without end.
        if (!nested || chain.size() > size_t(kFlatMaxNesting) ||
            std::find(chain.begin(), chain.end(), nested.get()) != chain.end())
            continue;
        // Counts every made layer, not just pictures, as SetData does for a nested timeline.
        total += int64_t(nested->MadeLayers.size());
        if (total > kFlatMaxLayerInstances) return false;
        chain.push_back(nested.get());
        const bool within = CountNestedLayers(data, *nested, chain, total, work);
        // Only ancestors stay in the chain, so siblings showing the same timeline are each
        // counted: two layers showing one of 10 layers add 20.
        chain.pop_back();
        if (!within) return false;
    }
    return true;
}

}  // namespace

SFlatPlayerWork FlatPlayerWork(const CFlatData& data) {
    // The result is kept with the data, and a negative layerInstances there means it has not been
    // counted yet.
    if (const SFlatPlayerWork kept = data.GetPlayerWork(); kept.layerInstances >= 0) return kept;
    SFlatPlayerWork work;
    work.layerInstances = 0;
    const CFlatTimeLineData* main = data.TimeLine.get();
    if (main && main->PictureLayerCount <= kFlatMaxLayerInstances) {
        work.layerInstances = main->PictureLayerCount;
        std::vector<const CFlatTimeLineData*> chain{main};
        if (!CountNestedLayers(data, *main, chain, work.layerInstances, work.emitters))
            work.layerInstances = kFlatMaxLayerInstances;
    }
    data.KeepPlayerWork(work);
    return work;
}

// ---- script keys

bool CFlatScriptKeyInstance::SetData(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatLayerData> layer) {
    if (!data || !layer) return false;
    m_lastKey.reset();
    m_data = std::move(data);
    m_layer = std::move(layer);
    return true;
}

// A key acts once when the frame reaches it: m_lastKey holds it off while the same key is returned
// again, and a frame without a key clears that memory, so coming back later triggers it anew. On
// return, frame is changed only when jump is true.
void CFlatScriptKeyInstance::Process(int64_t& frame, bool& jump, bool& stop) {
    jump = false;
    stop = false;
    if (!m_data || !m_layer || !enabled) return;
    std::shared_ptr<CFlatKeyDataScript> key;
    if (frame >= INT32_MIN && frame <= INT32_MAX) key = m_layer->GetScriptKey(int32_t(frame));
    if (!key) {
        m_lastKey.reset();
        return;
    }
    if (key == m_lastKey) return;
    m_lastKey = key;
    // A jump outranks a stop on the same key: JumpFrame 0 with Stop set goes to 0 and does not
    // stop.
    if (key->JumpFrame != -1) {
        jump = true;
        frame = key->JumpFrame;
    } else {
        stop = key->Stop;
    }
}

// ---- sound keys

CFlatSoundKeyInstance::CFlatSoundKeyInstance(const CFlatNamePairTable* namePairs) : m_namePairs(namePairs) {}

CFlatSoundKeyInstance::~CFlatSoundKeyInstance() = default;

bool CFlatSoundKeyInstance::SetData(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatLayerData> layer) {
    if (!data || !layer) return false;
    m_lastKeyFrame = -1;
    m_sound.Reset();
    m_data = std::move(data);
    m_layer = std::move(layer);
    ResolveSound();
    return true;
}

// Chooses the sound ahead of time, so Fire only has to play it. m_sound stays empty when the flat
// lacks the sound, and Fire is then silent.
void CFlatSoundKeyInstance::ResolveSound() {
    m_sound.Reset();
    const std::string& name = m_layer->ResourceName;
    // A replacement stands in for a sound of the flat, never for one it lacks.
    IMemory* bytes = m_data->GetSound(name);
    if (!bytes) return;
    if (m_namePairs) {
        if (ISound* replacement = m_namePairs->FindSoundReplacementSound(name)) {
            m_sound = common::CInterfacePtr<ISound>(replacement, common::kAddRef);
            return;
        }
    }
    // The flat data, which this instance holds, keeps the bytes alive.
    m_sound = CreateSoundFromMemory(bytes->GetBuffer(), bytes->GetSize(), name);
}

// Leaves m_lastKeyFrame alone, so swapping the sound on a key's frame does not play it again.
void CFlatSoundKeyInstance::ApplySoundNameReplacement(const std::string& name) {
    if (m_data && m_layer && m_layer->ResourceName == name) ResolveSound();
}

void CFlatSoundKeyInstance::Fire(int64_t frame, bool audible) {
    if (!m_data || !m_layer || !enabled) return;
    const bool hasKey = frame >= INT32_MIN && frame <= INT32_MAX && m_layer->GetSoundKey(int32_t(frame)) != nullptr;
    const int64_t keyFrame = hasKey ? frame : -1;
    // Holding on frame 10 plays its key once; going from a key on 10 to one on 11 plays both, and
    // returning to 10 after a frame without a key plays it again.
    if (keyFrame == m_lastKeyFrame) return;
    // Recorded even when not audible, so a key passed while hidden does not sound late when the
    // part turns visible on that frame.
    m_lastKeyFrame = keyFrame;
    if (hasKey && audible) {
        if (ISound* sound = m_sound.Get()) sound->Play();
    }
}

// ---- the timeline instance

CFlatTimeLineInstance::CFlatTimeLineInstance(CFlatPlayer* player, CFlatLayerInstance* ownerLayer,
                                             CPartsResource* context, const CFlatNamePairTable* namePairs)
    : m_context(context), m_namePairs(namePairs), m_player(player), m_ownerLayer(ownerLayer) {}

// Needed for nested instances, whose share of the layer total is kept in the root and must be
// given back there.
CFlatTimeLineInstance::~CFlatTimeLineInstance() { Reset(); }

// Climbs through the owning layers to the main timeline. The layer total, the particle slots and
// the two reported flags are used on that one alone, so the limits cover the whole tree.
CFlatTimeLineInstance* CFlatTimeLineInstance::Root() {
    CFlatTimeLineInstance* t = this;
    while (t->m_ownerLayer && t->m_ownerLayer->GetOwner()) t = t->m_ownerLayer->GetOwner();
    return t;
}

const CFlatTimeLineInstance* CFlatTimeLineInstance::Root() const {
    return const_cast<CFlatTimeLineInstance*>(this)->Root();
}

int32_t CFlatTimeLineInstance::GetDepth() const {
    int32_t depth = 0;
    for (const CFlatTimeLineInstance* t = this; t->m_ownerLayer && t->m_ownerLayer->GetOwner();
         t = t->m_ownerLayer->GetOwner())
        ++depth;
    return depth;
}

void CFlatTimeLineInstance::Reset() {
    m_currentFrame = 0;
    m_firstFrame = true;
    m_stopped = false;
    m_soundLayers.clear();
    m_scriptLayers.clear();
    // Nested instances give their counts back as they go.
    m_layers.clear();
    // Comes after the layers are cleared and takes off only this timeline's own share; zeroing
    // m_counted keeps a second Reset from subtracting it twice.
    Root()->m_layerTotal -= m_counted;
    m_counted = 0;
    m_timeLine.reset();
    m_data.reset();
}

bool CFlatTimeLineInstance::SetData(std::shared_ptr<const CFlatData> data,
                                    std::shared_ptr<const CFlatTimeLineData> timeLine) {
    if (!data || !timeLine) return false;
    // Done before the limits are checked, so a refused timeline leaves the instance empty and not
    // showing the former one.
    Reset();
    const int64_t pictureLayers = timeLine->PictureLayerCount;
    const int64_t keyLayers = int64_t(timeLine->MadeLayers.size()) - pictureLayers;
    CFlatTimeLineInstance* root = Root();
    // The main timeline counts too: its layers alone may pass the limit, and
    // then the flat shows nothing, with one line naming it.
    if (root == this && pictureLayers > kFlatMaxLayerInstances) {
        if (m_player) m_player->ReportLayerBudget(pictureLayers);
        return false;
    }
    // A nested timeline's script and sound layers are made again for every
    // layer that shows it, as its picture layers are: a timeline of 16,384
    // script layers shown on 1,024 layers (a 47 KB flat) made 16.8 million
    // of them, 1.2 GB in 4.9 to 13.8 s. The main timeline's own are its records.
    const int64_t counted = root == this ? pictureLayers : pictureLayers + keyLayers;
    // Three picture and two script layers cost 5 in a nested timeline but 3 in the main one. A
    // refusal is reported at most once per root, and m_limitReported then also makes CaptureState
    // decline.
    if (root->m_layerTotal + counted > kFlatMaxLayerInstances) {
        if (!root->m_limitReported && root->m_player) root->m_player->ReportNestingLimit();
        root->m_limitReported = true;
        return false;
    }
    m_data = std::move(data);
    m_timeLine = std::move(timeLine);
    m_layers.reserve(size_t(pictureLayers));
    // Charged before the loop, since binding a picture layer can set up a nested timeline that
    // checks this same total.
    root->m_layerTotal += counted;
    m_counted = counted;
    for (const uint32_t index : m_timeLine->MadeLayers) {
        const std::shared_ptr<CFlatLayerData>& layer = m_timeLine->Layers[index];
        switch (layer->Kind) {
            case kPictureLayerKind: {
                auto instance = std::make_unique<CFlatLayerInstance>(m_context, m_namePairs, this);
                instance->suspended = m_suspended;
                CFlatLayerInstance& bound = *instance;
                m_layers.push_back(std::move(instance));
                // Bound in place: a nested timeline finds its ancestors through it.
                bound.Bind(m_data, layer);
                break;
            }
            case kScriptLayerKind: {
                auto instance = std::make_unique<CFlatScriptKeyInstance>();
                instance->SetData(m_data, layer);
                m_scriptLayers.push_back(std::move(instance));
                break;
            }
            case kSoundLayerKind: {
                auto instance = std::make_unique<CFlatSoundKeyInstance>(m_namePairs);
                instance->SetData(m_data, layer);
                m_soundLayers.push_back(std::move(instance));
                break;
            }
            default:
                break;
        }
    }
    return true;
}

// Reserves all of the slots or none: with 30 left, 30 fit and 31 are refused. After a refusal
// nothing was added, so nothing may be released for it; zero or fewer succeed without changing the
// sum.
bool CFlatTimeLineInstance::ReserveParticleSlots(int64_t slots, const std::string& emitterName) {
    CFlatTimeLineInstance* root = Root();
    if (slots <= 0) return true;
    if (root->m_particleSlots + slots > kFlatMaxPlayerParticleSlots) {
        if (!root->m_particleBudgetReported && root->m_player) root->m_player->ReportParticleBudget(emitterName, slots);
        root->m_particleBudgetReported = true;
        return false;
    }
    root->m_particleSlots += slots;
    return true;
}

void CFlatTimeLineInstance::ReleaseParticleSlots(int64_t slots) { Root()->m_particleSlots -= slots; }

bool CFlatTimeLineInstance::Restart() {
    // Held apart: SetData resets what it is given.
    std::shared_ptr<const CFlatData> data = m_data;
    std::shared_ptr<const CFlatTimeLineData> timeLine = m_timeLine;
    return SetData(std::move(data), std::move(timeLine));
}

void CFlatTimeLineInstance::SetFrame(int32_t frame) {
    if (!m_data) return;
    // Makes the next Step evaluate this very frame: after SetFrame(7) and without jump or stop
    // keys, the first Advance shows 7 and the second 8.
    m_firstFrame = true;
    m_stopped = false;
    m_currentFrame = std::max(0, std::min(frame, GetEndFrame()));
}

// Each script layer is handed the same frame, and the last jump among them wins. When one layer
// jumps and another stops, both hold: the jump is still taken and the timeline stands at its
// target.
void CFlatTimeLineInstance::ProcessScriptKeys(int64_t frame) {
    if (m_stopped) return;
    for (const auto& script : m_scriptLayers) {
        int64_t target = frame;
        bool jump = false, stop = false;
        script->Process(target, jump, stop);
        if (jump)
            m_pendingJump = int32_t(target);
        else if (stop)
            m_stopped = true;
    }
}

void CFlatTimeLineInstance::FireSounds(int64_t frame, bool audible) {
    // Script keys run first in Step, so a stop key silences the sound keys of its own frame.
    if (m_stopped) return;
    for (const auto& sound : m_soundLayers) sound->Fire(frame, audible);
}

void CFlatTimeLineInstance::UpdateLayers(int32_t frame, bool playEvents, bool advanceChildren,
                                         const SDrawState& drawState, bool final) {
    for (size_t i = m_layers.size(); i-- > 0;) m_layers[i]->Update(frame, playEvents, advanceChildren, drawState, final);
}

// Moves to one new frame, following jumps within the same call so that only the landing frame
// updates the layers. At frame 9 with a key on 10 jumping to 3, the loop visits 10, then 3, and
// updates for 3.
void CFlatTimeLineInstance::Step(bool playEvents, CFlatVisitedFrames& visited, bool skipScriptKeys,
                                 const SDrawState& drawState, bool final) {
    for (;;) {
        if (!m_data || !m_timeLine) return;
        // A stopped timeline or one just set stays where it is, yet its layers are still updated
        // below.
        int64_t next = m_stopped || m_firstFrame ? int64_t(m_currentFrame) : int64_t(m_currentFrame) + 1;
        if (m_pendingJump != -1) {
            next = m_pendingJump;
            m_pendingJump = -1;
        }
        // A ring of jumps or an overlong chain ends here with no layer update.
        if (!visited.Visit(next)) return;
        m_firstFrame = false;
        // The end frame holds: at the last frame 20, next is 21 and is cut back to 20. Going round
        // again takes a jump key.
        m_currentFrame = int32_t(std::max<int64_t>(0, std::min<int64_t>(next, GetEndFrame())));
        if (!skipScriptKeys) ProcessScriptKeys(m_currentFrame);
        if (m_pendingJump != -1) continue;
        if (playEvents && !skipScriptKeys) FireSounds(m_currentFrame, drawState.Visible);
        UpdateLayers(m_currentFrame, playEvents, true, drawState, final);
        return;
    }
}

void CFlatTimeLineInstance::Advance(bool playEvents, const SDrawState& drawState, bool final) {
    m_visited.Clear();
    Step(playEvents, m_visited, false, drawState, final);
}

// Evaluates the present frame again without moving time on; the layers are told not to advance
// their nested timelines. Keys that have already acted on this frame stay quiet, since Process and
// Fire remember them.
void CFlatTimeLineInstance::Reevaluate(const SDrawState& drawState) {
    m_visited.Clear();
    for (;;) {
        if (!m_data || !m_timeLine) return;
        int64_t frame = m_currentFrame;
        if (m_pendingJump != -1) {
            frame = m_pendingJump;
            m_pendingJump = -1;
        }
        if (!m_visited.Visit(frame)) return;
        ProcessScriptKeys(frame);
        if (m_pendingJump != -1) continue;
        FireSounds(frame, drawState.Visible);
        // The frame is the current one or a jump key's target, both int32.
        UpdateLayers(int32_t(frame), true, false, drawState, true);
        return;
    }
}

// Saves a snapshot for RestoreState, or returns false for what it cannot hold: particles, disabled
// layers and a tree whose limit was hit. On false, state may be partly filled and must not be
// used.
bool CFlatTimeLineInstance::CaptureState(SFlatTimeLineState& state) const {
    if (!m_data || !m_timeLine) return false;
    const CFlatTimeLineInstance* root = Root();
    if (root->m_limitReported || root->m_particleSlots != 0) return false;
    state.timeLine = m_timeLine.get();
    state.currentFrame = m_currentFrame;
    state.pendingJump = m_pendingJump;
    state.firstFrame = m_firstFrame;
    state.stopped = m_stopped;
    state.scriptKeys.clear();
    for (const auto& script : m_scriptLayers) {
        if (!script->enabled) return false;
        state.scriptKeys.push_back(script->GetLastKey());
    }
    for (const auto& sound : m_soundLayers)
        if (!sound->enabled) return false;
    state.layers.clear();
    state.layers.reserve(m_layers.size());
    for (const auto& layer : m_layers) {
        if (!layer->enabled || layer->IsEmitter()) return false;
        SFlatTimeLineState::SLayer& kept = state.layers.emplace_back();
        kept.currentFrame = layer->GetCurrentFrame();
        if (const CFlatTimeLineInstance* nested = layer->GetNested()) {
            // Left null when the layer shows no nested timeline, which Apply reads as an order to
            // drop it.
            kept.nested = std::make_unique<SFlatTimeLineState>();
            if (!nested->CaptureState(*kept.nested)) return false;
        }
    }
    return true;
}

// Checks what Apply relies on, without changing anything. The timeline is compared by address, so
// equal content in other data does not match.
bool CFlatTimeLineInstance::Matches(const SFlatTimeLineState& state) const {
    if (!m_data || !m_timeLine || m_timeLine.get() != state.timeLine) return false;
    if (state.scriptKeys.size() != m_scriptLayers.size() || state.layers.size() != m_layers.size()) return false;
    for (const auto& script : m_scriptLayers)
        if (!script->enabled) return false;
    for (const auto& sound : m_soundLayers)
        if (!sound->enabled) return false;
    for (size_t i = 0; i < m_layers.size(); ++i) {
        const CFlatLayerInstance& layer = *m_layers[i];
        if (!layer.enabled || layer.IsEmitter()) return false;
        // A nested timeline missing from the snapshot is fine, as Apply can drop it; one missing
        // from the layer is not, as Apply cannot make it.
        const SFlatTimeLineState* nested = state.layers[i].nested.get();
        if (nested && (!layer.GetNested() || !layer.GetNested()->Matches(*nested))) return false;
    }
    return true;
}

// Indexes by the snapshot's order without checks, so Matches must have succeeded first.
void CFlatTimeLineInstance::Apply(const SFlatTimeLineState& state) {
    m_currentFrame = state.currentFrame;
    m_pendingJump = state.pendingJump;
    m_firstFrame = state.firstFrame;
    m_stopped = state.stopped;
    for (size_t i = 0; i < m_scriptLayers.size(); ++i) m_scriptLayers[i]->SetLastKey(state.scriptKeys[i]);
    for (size_t i = 0; i < m_layers.size(); ++i) {
        CFlatLayerInstance& layer = *m_layers[i];
        const SFlatTimeLineState::SLayer& kept = state.layers[i];
        layer.SetCurrentFrame(kept.currentFrame);
        if (!kept.nested)
            layer.DropNested();
        else
            layer.GetNested()->Apply(*kept.nested);
    }
}

bool CFlatTimeLineInstance::RestoreState(const SFlatTimeLineState& state) {
    // The whole tree is checked before the first write, so a failed restore leaves the timeline as
    // it was.
    if (!Matches(state)) return false;
    Apply(state);
    return true;
}

// Starts with the first layer, the one SubmitPictures hands over last, and ends at the first hit.
bool CFlatTimeLineInstance::HitTest(int32_t x, int32_t y, bool pixelTest) const {
    for (const auto& layer : m_layers)
        if (layer->HitTest(x, y, pixelTest)) return true;
    return false;
}

bool CFlatTimeLineInstance::HasPictures() const {
    for (const auto& layer : m_layers)
        if (layer->HasPictures()) return true;
    return false;
}

void CFlatTimeLineInstance::CollectSprites(std::vector<dalvet::CSprite*>& list) const {
    for (const auto& layer : m_layers) layer->CollectSprites(list);
}

void CFlatTimeLineInstance::SubmitPictures() {
    for (size_t i = m_layers.size(); i-- > 0;) m_layers[i]->SubmitPictures();
}

void CFlatTimeLineInstance::Suspend() {
    m_suspended = true;
    for (const auto& layer : m_layers) layer->Suspend(true);
}

void CFlatTimeLineInstance::Resume() {
    m_suspended = false;
    for (const auto& layer : m_layers) layer->Suspend(false);
}

// Names need not be unique: all layers of this timeline with the name are switched, whatever their
// kind, while nested timelines are not searched.
void CFlatTimeLineInstance::SetLayerEnabled(const std::string& name, bool enabled) {
    for (const auto& sound : m_soundLayers)
        if (sound->GetLayer()->Name == name) sound->enabled = enabled;
    for (const auto& script : m_scriptLayers)
        if (script->GetLayer()->Name == name) script->enabled = enabled;
    for (const auto& layer : m_layers)
        if (layer->GetLayer() && layer->GetLayer()->Name == name) layer->enabled = enabled;
}

// One enabled layer of the name is enough; an unknown name gives false.
bool CFlatTimeLineInstance::IsLayerEnabled(const std::string& name) const {
    for (const auto& sound : m_soundLayers)
        if (sound->GetLayer()->Name == name && sound->enabled) return true;
    for (const auto& script : m_scriptLayers)
        if (script->GetLayer()->Name == name && script->enabled) return true;
    for (const auto& layer : m_layers)
        if (layer->GetLayer() && layer->GetLayer()->Name == name && layer->enabled) return true;
    return false;
}

void CFlatTimeLineInstance::ApplyCGNameReplacement(const std::string& name) {
    for (const auto& layer : m_layers) layer->ApplyCGNameReplacement(name);
}

void CFlatTimeLineInstance::ApplySoundNameReplacement(const std::string& name) {
    // Passed on through the picture layers, since nested timelines have sound layers of their own.
    for (const auto& layer : m_layers) layer->ApplySoundNameReplacement(name);
    for (const auto& sound : m_soundLayers) sound->ApplySoundNameReplacement(name);
}

}  // namespace partsengine
