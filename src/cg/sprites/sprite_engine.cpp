/*
 * Drives the sprite frame: sprites are pushed onto the renderer's current list, UpdateFrame
 * prepares that list, and CGraphPlugin draws it on the graphics engine. With keepSnapshot on,
 * UpdateFrame then holds the list as the last frame's picture, which a transition starts from.
 * Holding only marks the sprites; one is copied when it is about to change, and the copy stands in
 * for it. The snapshot is parked, that is, given its own list in the renderer, once the current
 * list is cleared or cut into, or a transition needs it. The free functions at the end forward to
 * one process-wide engine and do nothing while there is none.
 */
#include "cg/sprites/sprite_engine.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>

#include "cg/sprites/frame_check.h"
#include "cg/sprites/sprite_texts.h"
#include "foundation/clock.h"
#include "foundation/usernotice.h"

namespace dalvet {

namespace {

// Owned here through plain new and delete; null before CreateSpriteEngine and after
// DestroySpriteEngine, which the free functions below test for.
CSpriteEngine* g_spriteEngine = nullptr;

constexpr uint32_t kInactiveSleepMilliseconds = 50;

}  // namespace

// ------------------------------------------------------------ frame counter

uint32_t CFPS::GetTime() {
    if (timer) return timer->GetTime();
    // One lock serves all counters that have no timer. The clock is read inside it, so a reading
    // cannot be overtaken by a later one before it is compared. The signed difference keeps time
    // moving over the 32-bit wrap: from 0xFFFFFFF0 to 0x10 it is 32, and the new reading is taken.
    static std::mutex clockLock;
    std::lock_guard lock(clockLock);
    const uint32_t now = thread::GetMonotonicTime();
    // Larger as unsigned 32-bit numbers: never behind the last reading.
    if (static_cast<int32_t>(now - m_lastClock) > 0) m_lastClock = now;
    return m_lastClock;
}

// The source is set before GetTime is called, so that windowStart is read from the same clock that
// Count will compare it with.
void CFPS::Start(ITimer* source) {
    timer = source;
    frames = 0;
    framesPerSecond = 0.0f;
    windowStart = GetTime();
}

// The rate is refreshed once at least 1000 ms have gone by, and keeps its old value until then: 61
// frames in 1016 ms give 61000 / 1016, about 60.04. The unsigned subtraction stays right when the
// clock wraps within a window.
void CFPS::Count() {
    ++frames;
    const uint32_t now = GetTime();
    const uint32_t elapsed = now - windowStart;
    if (elapsed < 1000) return;
    // Multiplied as unsigned, because a signed overflow would be undefined.
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(frames) * 1000u);
    framesPerSecond = static_cast<float>(product) / static_cast<float>(static_cast<double>(elapsed));
    frames = 0;
    windowStart = now;
}

// ------------------------------------------------------------ pacer

void CFrameSkipper::Restart() {
    referenceTime = Now();
    carry = 0.0f;
}

uint32_t CFrameSkipper::Now() const { return timer ? timer->GetTime() : thread::GetMonotonicTime(); }

void CFrameSkipper::Sleep(uint32_t milliseconds) const {
    if (sleep)
        sleep(milliseconds);
    else
        thread::Sleep(milliseconds);
}

// The pacer keeps no pacing state of its own; whether to wait is read from the engine at each
// call.
bool CFrameSkipper::Wait(const CSpriteEngine& engine) { return Wait(engine.pacing != 0, engine.IsSkipping()); }

bool CFrameSkipper::Wait(bool pacing, bool skipping) {
    if (!pacing || skipping) return false;
    const float x = static_cast<float>(static_cast<double>(Now() - referenceTime)) + carry;
    carry = x;
    if (x < kFrameMilliseconds) {
        const auto ms = static_cast<uint32_t>(kFrameMilliseconds - x);
        Sleep(ms);
        carry = kFrameMilliseconds - (static_cast<float>(ms) + x);
        referenceTime = Now();
        return true;
    }
    // A late frame starts afresh: its lateness is dropped, so the next frames are not shortened to
    // catch up.
    carry = 0.0f;
    referenceTime = Now();
    return false;
}

// ------------------------------------------------------------ draw plug-in

CGraphPlugin::~CGraphPlugin() {
    Detach();
    m_backEnd.Reset();
}

// Fetches the back end from the host only when none is held, then creates it before adding the
// plug-in to it. On failure the back end stays assigned, and Detach releases it.
bool CGraphPlugin::Attach() {
    if (!m_engine) return false;
    if (!m_backEnd.IsValid()) {
        IGraphEngine* backEnd = m_engine->m_host.graphEngine ? m_engine->m_host.graphEngine() : nullptr;
        if (!backEnd) return false;
        m_backEnd.Assign(backEnd);
    }
    if (!m_backEnd->Create()) return false;
    return m_backEnd->AddPlugin(this);
}

bool CGraphPlugin::Draw() {
    CSpriteRenderer* renderer = m_engine ? m_engine->Renderer() : nullptr;
    // Counts as success: CreateGraphPlugin attaches the plug-in before it makes the renderer, so a
    // draw in between has nothing to show.
    if (!renderer) return true;
    if (!renderer->Draw(m_backEnd.Get())) return usernotice::Error(SpriteText(ESpriteText::ViewDrawFailed));
    return true;
}

// Can be called again at no harm, as each step tests for what it needs; the destructor relies on
// this after an explicit Detach. Once it has run, BackEnd has nothing to give, and PrepareFrame
// fails until a plug-in is attached again.
bool CGraphPlugin::Detach() {
    // The snapshot's sprites go with the lists.
    if (m_engine) m_engine->DropSnapshot();
    if (m_engine && m_engine->Renderer()) m_engine->Renderer()->Clear();
    if (m_backEnd.IsValid()) {
        m_backEnd->RemovePlugin(this);
        m_backEnd.Reset();
    }
    return true;
}

// ------------------------------------------------------------ engine

CSpriteEngine::~CSpriteEngine() {
    // The order matters. The holding ends first, so that no sprite changed later calls on this
    // engine for a copy. The plug-in goes before the renderer, because its Detach clears the
    // renderer's lists through the engine.
    CSprite::EndHolding(this);
    m_plugin.Reset();
    m_renderer.reset();
}

// The graphics engine, the view size and the timer are required; sleep, isActive and viewOption
// may be missing. A plug-in that cannot be attached does not fail Init: there is then no renderer,
// and PrepareFrame returns false.
bool CSpriteEngine::Init(SSpriteEngineHost host) {
    m_host = std::move(host);
    if (!m_host.graphEngine || !m_host.viewSize || !m_host.timer) return false;
    m_fps.Start(m_host.timer);
    m_pacer.timer = m_host.timer;
    m_pacer.sleep = m_host.sleep;
    m_pacer.Restart();
    (void)CreateGraphPlugin();
    return true;
}

// Also serves to start over: the old snapshot, plug-in and renderer go first, in that order. If
// attaching fails, the new plug-in stays in place but m_renderer is null, so users of the engine
// must test both.
bool CSpriteEngine::CreateGraphPlugin() {
    DropSnapshot();
    m_plugin.Reset();
    m_renderer.reset();
    auto* plugin = new CGraphPlugin(this);
    m_plugin.Attach(plugin);
    if (!plugin->Attach()) return false;
    m_renderer = std::make_unique<CSpriteRenderer>();
    return m_renderer->CreateTransition();
}

common::CSize CSpriteEngine::ViewSize() const { return m_host.viewSize ? m_host.viewSize() : common::CSize(); }

common::CRect CSpriteEngine::ListRect() const { return common::CRect(origin, ViewSize()); }

bool CSpriteEngine::PrepareFrame() {
    CGraphPlugin* plugin = Plugin();
    IGraphEngine* backEnd = plugin ? plugin->BackEnd() : nullptr;
    if (!m_renderer || !backEnd || !backEnd->IsCreated()) return false;
    // Outside a transition a preparation lets the snapshot go (the frame
    // function takes the next one right after).
    if (IViewTransition* transition = m_renderer->Transition(); !transition || !transition->IsActive()) {
        // Has to come before the drop, which throws away the copies the check compares with.
        if (framecheck::IsOn()) CheckSnapshot(false);
        DropSnapshot();
    }
    if (!m_renderer->Prepare(backEnd, ListRect())) return usernotice::Error(SpriteText(ESpriteText::ViewBuildFailed));
    return true;
}

// While skipping, only every kSkipInterval-th call prepares: with an interval of 3 the counter
// goes 1, 2, then 3 and back to 0, and the third call prepares. A skipped call restarts the pacer,
// and still takes a snapshot if one is kept. A failed preparation returns before the snapshot is
// taken.
bool CSpriteEngine::UpdateFrame() {
    CountFrame();
    bool prepare = true;
    if (IsSkipping()) {
        ++skipCounter;
        if (skipCounter < kSkipInterval) {
            m_pacer.Restart();
            prepare = false;
        } else {
            skipCounter = 0;
        }
    }
    if (prepare && !PrepareFrame()) {
        framecheck::EndFrame();
        return false;
    }
    if (keepSnapshot && m_renderer) TakeSnapshot();
    framecheck::EndFrame();
    return true;
}

// Copies no sprite and no list: the snapshot is at first the leading m_heldCount entries of the
// current list, with each sprite marked by the holding and its place. For a list A, B, A the marks
// say A at 0 and B at 1, and place 2 goes to m_heldAgain, since a sprite has room for one place
// only.
void CSpriteEngine::TakeSnapshot() {
    const std::vector<std::shared_ptr<CSprite>>& current = m_renderer->CurrentList().Sprites();
    ClearStandIns();
    m_heldAgain.Clear();
    m_replaced.clear();
    m_masked.Clear();
    const uint16_t holding = CSprite::BeginHolding(this);
    for (size_t i = 0; i < current.size(); ++i) {
        FetchSpritesAhead(current, i, CSprite::EWalk::Texture);
        if (!current[i]->Hold(holding, static_cast<uint32_t>(i)))
            m_heldAgain.Add(current[i].get(), static_cast<uint32_t>(i));
        // A mask is held as well, because a change to it alters the picture of the sprites drawn
        // through it. If it was met in the list before, its mark keeps the real place; if it comes
        // later in the list, Hold refuses it there and that place goes to m_heldAgain.
        if (const std::shared_ptr<CSprite>& mask = current[i]->MaskSprite()) {
            m_masked.Add(mask.get(), static_cast<uint32_t>(i));
            static_cast<void>(mask->Hold(holding, kMaskPlace));
        }
    }
    // Set after the marking, together with the count, as sprites pushed from now on lie beyond
    // m_heldCount and are not part of the snapshot.
    m_heldInCurrent = true;
    m_heldCount = current.size();
    if (framecheck::IsOn()) {
        m_checkCopies.clear();
        m_checkHeld.clear();
        for (const std::shared_ptr<CSprite>& sprite : current) {
            m_checkCopies.push_back(MakeWholeCopy(*sprite));
            m_checkHeld.push_back(sprite.get());
        }
    }
    // A transition under way draws the snapshot from its own list.
    if (IViewTransition* transition = m_renderer->Transition(); transition && transition->IsActive())
        ParkSnapshot(false);
}

// Gives the snapshot its own list, so that the current one can change freely. With move the
// vectors are swapped, which spares copying the pointers but leaves the current list with the old
// snapshot's sprites, for the caller to clear. Without it the sprites are shared by both lists.
// The marks stay valid either way, as places do not shift. Does nothing when no snapshot is held
// in the current list.
void CSpriteEngine::ParkSnapshot(bool move) {
    if (!m_heldInCurrent || !m_renderer) return;
    m_heldInCurrent = false;
    std::vector<std::shared_ptr<CSprite>>& snapshot = m_renderer->SnapshotList().Sprites();
    std::vector<std::shared_ptr<CSprite>>& current = m_renderer->CurrentList().Sprites();
    const size_t held = std::min(m_heldCount, current.size());
    if (move) {
        // What the snapshot held before goes with the list being let go.
        snapshot.swap(current);
        // Cuts off the sprites pushed after the snapshot was taken.
        snapshot.resize(held);
    } else {
        snapshot.assign(current.begin(), current.begin() + std::ptrdiff_t(held));
    }
    for (auto& [place, copy] : m_standIns)
        if (place < snapshot.size()) snapshot[place] = std::move(copy);
    ClearStandIns();
}

void CSpriteEngine::ClearStandIns() {
    m_standIns.clear();
    m_standInAt.clear();
}

// Sorts only when first asked after places were added, so a frame in which nothing held changes
// pays for no sort. The size comparison is enough to notice additions, since places are only
// appended between clears. The span points into m_sorted and lasts until the next sort;
// KeepMaskAsItIs walks one while nested copies ask again, which is fine as they add no places.
std::span<const CSpriteEngine::CHeldPlaces::SPlace> CSpriteEngine::CHeldPlaces::Of(const CSprite* sprite) {
    const auto bySprite = [](const SPlace& a, const SPlace& b) { return std::less<>()(a.sprite, b.sprite); };
    if (m_sorted.size() != m_inOrder.size()) {
        m_sorted = m_inOrder;
        // Places were met in order, so a stable sort keeps each sprite's in
        // it; one mask over the whole list leaves nothing to sort.
        if (!std::is_sorted(m_sorted.begin(), m_sorted.end(), bySprite))
            std::stable_sort(m_sorted.begin(), m_sorted.end(), bySprite);
    }
    const auto [first, last] = std::equal_range(m_sorted.begin(), m_sorted.end(), SPlace{sprite, 0}, bySprite);
    return {first, last};
}

void CSpriteEngine::CheckSnapshot(bool drawCopies) {
    if (m_checkCopies.empty() || !m_renderer) return;
    const size_t count = m_checkCopies.size();
    std::vector<const CSprite*> held;
    held.reserve(count);
    if (m_heldInCurrent) {
        const std::vector<std::shared_ptr<CSprite>>& current = m_renderer->CurrentList().Sprites();
        for (size_t i = 0; i < std::min(m_heldCount, current.size()); ++i) held.push_back(current[i].get());
        for (const auto& [place, copy] : m_standIns)
            if (place < held.size()) held[place] = copy.get();
    } else {
        for (const std::shared_ptr<CSprite>& sprite : m_renderer->SnapshotList().Sprites()) held.push_back(sprite.get());
    }
    if (held.size() != count) {
        framecheck::Report("the snapshot holds " + std::to_string(held.size()) + " sprites of the frame's " +
                           std::to_string(count));
    } else {
        for (size_t i = 0; i < count; ++i) {
            if (const char* what = CSprite::FirstDifference(*held[i], *m_checkCopies[i])) {
                framecheck::Report("the snapshot's " + std::string(what) + " of " +
                                   framecheck::NameOf(m_checkHeld[i]) + " (draw list place " + std::to_string(i) +
                                   ") is not the frame's");
                break;
            }
        }
    }
    // Only a parked list may be overwritten; the current list belongs to the frame.
    // UpdateTransition therefore parks before it asks for this.
    if (drawCopies && !m_heldInCurrent) m_renderer->SnapshotList().Sprites() = m_checkCopies;
    m_checkCopies.clear();
    m_checkHeld.clear();
}

// Ending the holding makes all marks void, so later changes copy nothing. m_heldCount keeps its
// old value, which is harmless because it counts only together with m_heldInCurrent or ahead of
// ParkSnapshot, which tests that flag.
void CSpriteEngine::DropSnapshot() {
    m_checkCopies.clear();
    m_checkHeld.clear();
    CSprite::EndHolding(this);
    m_heldInCurrent = false;
    ClearStandIns();
    m_heldAgain.Clear();
    m_replaced.clear();
    m_masked.Clear();
    if (m_renderer) m_renderer->SnapshotList().Sprites().clear();
}

// Parks first, so that copies go straight into the snapshot's list, then copies what is still
// held. A sprite standing at several places is replaced at all of them by its first copy, and the
// later places are then found not held.
void CSpriteEngine::LetGo() {
    if (!m_renderer) return;
    ParkSnapshot(false);
    const std::vector<std::shared_ptr<CSprite>>& snapshot = m_renderer->SnapshotList().Sprites();
    for (size_t i = 0; i < snapshot.size(); ++i)
        if (snapshot[i]->IsHeld()) CopyBeforeChange(*snapshot[i], static_cast<uint32_t>(i));
    // The masks the list does not hold itself.
    for (const CHeldPlaces::SPlace& masked : m_masked.InOrder())
        if (masked.place < snapshot.size())
            if (const std::shared_ptr<CSprite> mask = snapshot[masked.place]->MaskSprite(); mask && mask->IsHeld())
                mask->LeaveHolding();
    // Nothing is held any more, so no further change will ask for these places.
    m_heldAgain.Clear();
    m_masked.Clear();
}

CSprite* CSpriteEngine::SnapshotSpriteAt(uint32_t place) const {
    if (!m_renderer) return nullptr;
    if (!m_heldInCurrent) {
        const std::vector<std::shared_ptr<CSprite>>& snapshot = m_renderer->SnapshotList().Sprites();
        return place < snapshot.size() ? snapshot[place].get() : nullptr;
    }
    if (place < m_standInAt.size() && m_standInAt[place] != 0) {
        ++m_placeVisits;
        return m_standIns[m_standInAt[place] - 1].second.get();
    }
    const std::vector<std::shared_ptr<CSprite>>& current = m_renderer->CurrentList().Sprites();
    return place < std::min(m_heldCount, current.size()) ? current[place].get() : nullptr;
}

// Makes the snapshot's sprites draw through a copy of the mask before the mask changes. The
// caller's copy is used if it made one, otherwise one is made at the first need and shared by all
// places.
void CSpriteEngine::KeepMaskAsItIs(const CSprite& mask, std::shared_ptr<CSprite> copy) {
    // A place drawn through this mask drew through it when it was held: a
    // sprite held is copied before its mask changes, and a copy takes only
    // a copy of a mask.
    for (const CHeldPlaces::SPlace& masked : m_masked.Of(&mask)) {
        ++m_placeVisits;
        const uint32_t at = masked.place;
        CSprite* drawn = SnapshotSpriteAt(at);
        if (!drawn || drawn->MaskSprite().get() != &mask) continue;
        // A held sprite is still the owner's live one, and its mask must not be swapped. It is
        // copied first, and the place is looked up again to get the copy; if that did not give a
        // copy drawing through this mask, the place is left alone.
        if (drawn->IsHeld()) {
            drawn->LeaveHolding();
            drawn = SnapshotSpriteAt(at);
            if (!drawn || drawn->IsHeld() || drawn->MaskSprite().get() != &mask) continue;
        }
        if (!copy) copy = MakeSprite(mask);
        drawn->SetMaskSprite(copy);
    }
}

// Puts one copy at all places where the snapshot shows the sprite. If A changes in a held list A,
// B, A, the copy is entered for places 0 and 2, and m_standInAt becomes 1, 0, 2. The current list
// itself is not touched, while a parked list has its entries replaced.
void CSpriteEngine::CopyBeforeChange(const CSprite& sprite, uint32_t place) {
    if (!m_renderer) return;
    std::vector<std::shared_ptr<CSprite>>& held =
        m_heldInCurrent ? m_renderer->CurrentList().Sprites() : m_renderer->SnapshotList().Sprites();
    const size_t count = m_heldInCurrent ? std::min(m_heldCount, held.size()) : held.size();
    std::shared_ptr<CSprite> copy;
    // A place is taken only where the sprite still stands: a list changed
    // by other hands since the holding never gets a stranger's copy.
    const auto standIn = [&](uint32_t at) {
        // Also turns away a sprite held only as a mask, whose mark names no place of its own in
        // the list.
        if (at >= count || held[at].get() != &sprite) return;
        if (!copy) copy = MakeSprite(sprite);
        if (m_heldInCurrent) {
            m_standIns.emplace_back(at, copy);
            if (m_standInAt.size() < count) m_standInAt.resize(count, 0);
            m_standInAt[at] = static_cast<uint32_t>(m_standIns.size());
        } else {
            // The original is kept alive here: the call comes from within its own change, and the
            // snapshot may have been its last owner. The next snapshot or a drop releases it.
            m_replaced.push_back(std::move(held[at]));
            held[at] = copy;
        }
    };
    standIn(place);
    // Only the places the sprite was held at can still show it.
    for (const CHeldPlaces::SPlace& again : m_heldAgain.Of(&sprite)) {
        ++m_placeVisits;
        standIn(again.place);
    }
    // A sprite that draws through this one reads it at draw time.
    if (!m_masked.Empty()) KeepMaskAsItIs(sprite, std::move(copy));
}

// The snapshot is parked before the transition starts, as the transition draws it from its own
// list while the current one goes on changing. transitionBegun is set only on success, and
// UpdateTransition refuses to run without it.
bool CSpriteEngine::BeginTransition(int32_t effect) {
    if (!m_renderer) return false;
    ParkSnapshot(false);
    const int32_t option = m_host.viewOption ? m_host.viewOption() : 0;
    CGraphPlugin* plugin = Plugin();
    if (!m_renderer->BeginTransition(plugin ? plugin->BackEnd() : nullptr, effect, option, ViewSize())) return false;
    transitionBegun = 1;
    return true;
}

bool CSpriteEngine::UpdateTransition(float rate) {
    CGraphPlugin* plugin = Plugin();
    if (!m_renderer || !plugin || !transitionBegun) return false;
    CountFrame();
    if (framecheck::IsOn()) {
        ParkSnapshot(false);
        CheckSnapshot(true);
    }
    const bool prepared = m_renderer->PrepareTransition(plugin->BackEnd(), rate, ListRect());
    framecheck::EndFrame();
    if (!prepared) return false;
    // Kept only for a rate that was prepared: CaptureScreen prepares the transition again at this
    // rate.
    lastTransitionRate = rate;
    return true;
}

bool CSpriteEngine::EndTransition() {
    transitionBegun = 0;
    return m_renderer ? m_renderer->EndTransition() : false;
}

// Turning it on takes no snapshot by itself; the next successful UpdateFrame does. Turning it off
// drops the present one at once.
bool CSpriteEngine::SetKeepSnapshot(bool on) {
    if ((keepSnapshot != 0) == on) return true;
    if (!on) DropSnapshot();
    keepSnapshot = on ? 1 : 0;
    return true;
}

bool CSpriteEngine::CaptureScreen(ISurface* target) {
    if (!target || !m_host.graphEngine) return false;
    common::CInterfacePtr<IGraphEngine> backEnd(m_host.graphEngine(), common::kAddRef);
    if (!backEnd.IsValid()) return false;
    if (transitionBegun) {
        (void)UpdateTransition(lastTransitionRate);
        return backEnd->RenderToSurface(target);
    }
    // Between frames the snapshot is the last frame's picture, which a
    // transition begun after the capture starts from: the preparation for
    // the capture keeps it, held or parked.
    CGraphPlugin* plugin = Plugin();
    IGraphEngine* drawing = plugin ? plugin->BackEnd() : nullptr;
    if (!m_renderer || !drawing || !drawing->IsCreated()) return false;
    IViewTransition* transition = m_renderer->Transition();
    const bool keep = !transition || !transition->IsActive();
    std::vector<std::shared_ptr<CSprite>> parked;
    // The parked sprites are set aside so that Prepare finds the snapshot list empty, and are put
    // back before its result is looked at, so a failed capture keeps them too.
    if (keep) parked.swap(m_renderer->SnapshotList().Sprites());
    const bool prepared = m_renderer->Prepare(drawing, ListRect());
    if (keep) m_renderer->SnapshotList().Sprites().swap(parked);
    if (!prepared) return usernotice::Error(SpriteText(ESpriteText::ViewBuildFailed));
    return backEnd->RenderToSurface(target);
}

void CSpriteEngine::DrawSprite(const std::shared_ptr<CSprite>& sprite) {
    if (m_renderer && sprite) m_renderer->CurrentList().Sprites().push_back(sprite);
}

// Moves the sprites from first onwards to the end of out and shortens the list to match.
void CSpriteEngine::TakeDrawList(size_t first, std::vector<std::shared_ptr<CSprite>>& out) {
    if (!m_renderer) return;
    std::vector<std::shared_ptr<CSprite>>& list = m_renderer->CurrentList().Sprites();
    if (first >= list.size()) return;
    // Moving from the held part would leave empty pointers in the snapshot, so it is parked first.
    // With 100 sprites held, taking from 120 leaves it alone, and taking from 80 parks it.
    if (first < m_heldCount) ParkSnapshot(false);
    out.insert(out.end(), std::make_move_iterator(list.begin() + std::ptrdiff_t(first)),
               std::make_move_iterator(list.end()));
    list.resize(first);
}

// The snapshot takes over the list's storage rather than copying it; what comes back in exchange
// is the previous snapshot's content, which the clear then releases.
void CSpriteEngine::ClearDrawList() {
    if (!m_renderer) return;
    ParkSnapshot(true);
    m_renderer->CurrentList().Sprites().clear();
}

void CSpriteEngine::DetachAllPlugins() {
    // The plug-in's detaching empties both lists and drops the snapshot.
    if (CGraphPlugin* plugin = Plugin()) plugin->Detach();
}

void CSpriteEngine::SetPacing(bool on) {
    if ((pacing != 0) == on) return;
    pacing = on ? 1 : 0;
    // Otherwise the time spent with pacing off would count as part of the first paced frame.
    if (on) m_pacer.Restart();
}

// The longer sleep for an inactive window comes before Wait, which counts it as time already used.
// When Wait has not slept, 1 ms is given up anyway, so the loop never runs without a pause.
void PaceFrame(CFrameSkipper& pacer, bool sleepInactive, bool pacing, bool skipping) {
    if (sleepInactive) pacer.Sleep(kInactiveSleepMilliseconds);
    if (!pacer.Wait(pacing, skipping)) pacer.Sleep(1);
}

// A host without isActive counts as active.
void CSpriteEngine::PaceAfterPresent() {
    PaceFrame(m_pacer, sleepWhenInactive && m_host.isActive && !m_host.isActive(), pacing != 0, IsSkipping());
}

// ------------------------------------------------------------ process-wide

bool CreateSpriteEngine() {
    // Replaces an engine that already exists; deleting null does nothing. The new one needs
    // InitSpriteEngine before it can draw.
    delete g_spriteEngine;
    g_spriteEngine = new CSpriteEngine;
    return true;
}

void DestroySpriteEngine() {
    delete g_spriteEngine;
    g_spriteEngine = nullptr;
}

CSpriteEngine* GetSpriteEngine() { return g_spriteEngine; }

bool InitSpriteEngine(SSpriteEngineHost host) {
    return g_spriteEngine && g_spriteEngine->Init(std::move(host));
}

void DrawSprite(const std::shared_ptr<CSprite>& sprite) {
    if (g_spriteEngine) g_spriteEngine->DrawSprite(sprite);
}

void ClearDrawList() {
    if (g_spriteEngine) g_spriteEngine->ClearDrawList();
}

size_t DrawListSize() {
    CSpriteRenderer* renderer = g_spriteEngine ? g_spriteEngine->Renderer() : nullptr;
    return renderer ? renderer->CurrentList().Sprites().size() : 0;
}

// Appends to out without clearing it and leaves the draw list as it is; a first beyond the end
// adds nothing.
void CopyDrawList(size_t first, std::vector<std::shared_ptr<CSprite>>& out) {
    CSpriteRenderer* renderer = g_spriteEngine ? g_spriteEngine->Renderer() : nullptr;
    if (!renderer) return;
    const std::vector<std::shared_ptr<CSprite>>& list = renderer->CurrentList().Sprites();
    if (first < list.size()) out.insert(out.end(), list.begin() + std::ptrdiff_t(first), list.end());
}

void TakeDrawList(size_t first, std::vector<std::shared_ptr<CSprite>>& out) {
    if (g_spriteEngine) g_spriteEngine->TakeDrawList(first, out);
}

void DrawSprites(const std::vector<std::shared_ptr<CSprite>>& sprites) {
    CSpriteRenderer* renderer = g_spriteEngine ? g_spriteEngine->Renderer() : nullptr;
    if (!renderer) return;
    std::vector<std::shared_ptr<CSprite>>& list = renderer->CurrentList().Sprites();
    // Room is made once for the whole run, so the pushes in the overload below do not reallocate.
    // Empty pointers are skipped there, so the list may grow by less.
    list.reserve(list.size() + sprites.size());
    DrawSprites(sprites.data(), sprites.size());
}

void DrawSprites(const std::shared_ptr<CSprite>* sprites, size_t count) {
    CSpriteRenderer* renderer = g_spriteEngine ? g_spriteEngine->Renderer() : nullptr;
    if (!renderer || count == 0) return;
    std::vector<std::shared_ptr<CSprite>>& list = renderer->CurrentList().Sprites();
    // Grown as push_back grows: a run at a time, the list would be
    // reallocated at every call.
    for (size_t i = 0; i < count; ++i)
        if (sprites[i]) list.push_back(sprites[i]);
}

void DetachAllPlugins() {
    if (g_spriteEngine) g_spriteEngine->DetachAllPlugins();
}

}  // namespace dalvet
