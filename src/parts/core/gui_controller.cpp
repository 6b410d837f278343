#include "parts/core/gui_controller.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "cg/sprites/frame_check.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/draw_state.h"
#include "parts/core/engine_texts.h"
#include "parts/core/event_args.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"

namespace partsengine {

namespace {

bool g_updating = false;
uint64_t g_focusWalkSteps = 0;

class CUpdatingScope {
public:
    CUpdatingScope() : m_outer(g_updating) { g_updating = true; }
    ~CUpdatingScope() { g_updating = m_outer; }
    CUpdatingScope(const CUpdatingScope&) = delete;
    CUpdatingScope& operator=(const CUpdatingScope&) = delete;

private:
    bool m_outer;
};

// Bottom first: by absolute Z, then screen y, then screen x. Equal keys keep
// the tree order, so that every frame draws the same; with the tree index
// no two keys are equal, and one order is the only sorted one.
bool DrawsBefore(const SComponentScreenKey* a, const SComponentScreenKey* b) {
    if (a->Z != b->Z) return a->Z < b->Z;
    if (a->ScreenY != b->ScreenY) return a->ScreenY < b->ScreenY;
    if (a->ScreenX != b->ScreenX) return a->ScreenX < b->ScreenX;
    return a->TreeIndex < b->TreeIndex;
}

void MarkRoot(CGUIComponent& root, IGUIController* controller) {
    root.SetController(controller);
    root.SetSystemLock(controller != nullptr);
}

}  // namespace

bool IsPartsUpdateRunning() { return g_updating; }

std::unordered_map<const dalvet::CSprite*, std::string>& CheckNames() {
    static auto* const names = new std::unordered_map<const dalvet::CSprite*, std::string>;
    return *names;
}

// ---- one layer

CGUIController::CGUIController(std::shared_ptr<CGUIComponent> auxRoot, std::shared_ptr<CGUIComponent> layerRoot,
                               CPartsListMap* registry, IEventObserver* messages)
    : m_layerRoot(std::move(layerRoot)), m_registry(registry), m_auxRoot(std::move(auxRoot)) {
    MarkRoot(*m_layerRoot, this);
    MarkRoot(*m_auxRoot, this);
    m_input = std::make_unique<CGUIInputController>(m_auxRoot);
    m_input->Subject().AddObserver(messages);
}

CGUIController::~CGUIController() {
    std::vector<int32_t> numbers;
    m_layerRoot->CollectDescendantNumbers(numbers);
    m_registry->RemoveComponents(numbers);
    m_registry->RemoveComponents({m_layerRoot->GetNumber(), m_auxRoot->GetNumber()});
    m_focus.reset();
    m_input.reset();
    // A root someone still holds no longer leads to this layer.
    for (CGUIComponent* root : {m_layerRoot.get(), m_auxRoot.get()})
        if (root->GetController() == this) MarkRoot(*root, nullptr);
    m_auxRoot.reset();
    m_layerRoot.reset();
}

int32_t CGUIController::GetFocusNumber() const {
    const std::shared_ptr<CGUIComponent> focus = m_focus.lock();
    return focus ? focus->GetNumber() : 0;
}

uint64_t CGUIController::FocusWalkSteps() { return g_focusWalkSteps; }

bool CGUIController::IsFocusWithin(const CGUIComponent& component) {
    const CPartsListMap* map = component.GetMap();
    if (!map) return false;
    const int32_t focus = GetFocusNumber();
    // visit(c) -> false ends the walk.
    const auto walkUp = [map, focus](auto visit) {
        constexpr int32_t kFocusWalkSteps = 100000;
        std::shared_ptr<CGUIComponent> c = map->FindComponent(focus);
        for (int32_t steps = 0; c && steps < kFocusWalkSteps && visit(*c); ++steps) {
            ++g_focusWalkSteps;
            c = c->FindParent();
        }
    };
    if (!IsPartsUpdateRunning()) {
        bool found = false;
        walkUp([&](const CGUIComponent& c) {
            found = &c == &component;
            return !found;
        });
        return found;
    }
    const SFocusLineKey key{map, focus, frame_detail::g_layerUpdates, TreeShapeGeneration()};
    if (!(key == m_focusLineKey)) {
        m_focusLineKey = key;
        m_focusLine.clear();
        // A component met again closes a ring: the rest of the walk meets no other.
        walkUp([this](const CGUIComponent& c) { return m_focusLine.insert(&c).second; });
    }
    return m_focusLine.contains(&component);
}

void CGUIController::Update(int32_t time, int32_t altTime, const SMessageWindowState& window, bool active,
                            const std::string& clickSoundName) {
    ++frame_detail::g_layerUpdates;
    if (!dalvet::framecheck::IsOn()) {
        UpdateWithShortcuts(time, altTime, window, active, clickSoundName);
        return;
    }
    const size_t first = dalvet::DrawListSize();
    UpdateWithShortcuts(time, altTime, window, active, clickSoundName);
    CheckWholePass(first, window);
}

void CGUIController::MoveFocus() {
    std::shared_ptr<CGUIComponent> focused = m_layerRoot->FindFocused();
    std::shared_ptr<CGUIComponent> previous = m_focus.lock();
    if (focused == previous) return;
    if (previous) previous->LoseFocus();
    if (focused) focused->GainFocus();
    m_focus = focused;
}

void CGUIController::CheckWholePass(size_t first, const SMessageWindowState& window) {
    std::vector<std::shared_ptr<dalvet::CSprite>> shortcut;
    dalvet::TakeDrawList(first, shortcut);
    std::vector<std::shared_ptr<dalvet::CSprite>> drawn;
    drawn.reserve(shortcut.size());
    for (const std::shared_ptr<dalvet::CSprite>& sprite : shortcut) drawn.push_back(dalvet::MakeWholeCopy(*sprite));

    const uint64_t drawnChanges = frame_detail::g_drawnChanges;
    const uint64_t unsteadyFinds = frame_detail::g_unsteadyFinds;
    const uint64_t ownChanges = m_ownChanges;
    const uint64_t componentMarks = m_componentMarks;
    const std::vector<SMarked> marked = m_marked;
    std::vector<bool> pending;
    pending.reserve(marked.size());
    for (const SMarked& mark : marked)
        pending.push_back(m_registry->PeekComponent(mark.number) == mark.component && mark.component->IsMarkedIn(this));
    {
        const CLayerUpdateScope layer(m_ownChanges, m_componentMarks);
        const dalvet::framecheck::CWholePassScope whole;
        MoveFocus();
        UpdateTree(0, 0, window);
        SortIntoDrawOrder();
        HandOver();
    }
    // What the whole pass marked is forgotten and what it passed over is
    // marked again.
    for (size_t i = marked.size(); i < m_marked.size(); ++i)
        if (m_registry->PeekComponent(m_marked[i].number) == m_marked[i].component)
            m_marked[i].component->ForgetUpdateMark(this);
    m_marked = marked;
    for (size_t i = 0; i < marked.size(); ++i)
        if (pending[i] && m_registry->PeekComponent(marked[i].number) == marked[i].component)
            marked[i].component->RestoreUpdateMark(this);
    frame_detail::g_drawnChanges = drawnChanges;
    frame_detail::g_unsteadyFinds = unsteadyFinds;
    m_ownChanges = ownChanges;
    m_componentMarks = componentMarks;

    // Each sprite of the whole pass named by the component that handed it.
    const std::string layerName = "the layer of root " + std::to_string(GetRootNumber());
    std::vector<std::pair<int32_t, uint32_t>> owners;
    owners.reserve(m_handed.size());
    for (size_t i = 0; i < m_order.size() && i < m_orderCounts.size(); ++i)
        for (uint32_t j = 0; j < m_orderCounts[i]; ++j) owners.emplace_back(m_order[i]->Component->GetNumber(), j);
    for (size_t k = 0; k < m_handed.size() && k < owners.size(); ++k)
        CheckNames()[m_handed[k].get()] = layerName + ", component " + std::to_string(owners[k].first);
    const auto where = [&](size_t k) {
        if (k >= owners.size()) return layerName;
        return layerName + ", component " + std::to_string(owners[k].first) + " (its sprite " +
               std::to_string(owners[k].second) + ")";
    };
    for (size_t k = 0; k < std::max(m_handed.size(), drawn.size()); ++k) {
        if (k >= drawn.size()) {
            dalvet::framecheck::Report(where(k) + ": a sprite the shortcuts did not hand over");
            return;
        }
        if (k >= m_handed.size()) {
            dalvet::framecheck::Report(layerName + ": the shortcuts handed " + std::to_string(drawn.size()) +
                                       " sprites, the whole pass " + std::to_string(m_handed.size()));
            return;
        }
        if (const char* what = dalvet::CSprite::FirstDifference(*m_handed[k], *drawn[k])) {
            dalvet::framecheck::Report(where(k) + ": the " + std::string(what) + " the shortcuts drew is stale");
            return;
        }
    }
}

void CGUIController::UpdateWithShortcuts(int32_t time, int32_t altTime, const SMessageWindowState& window,
                                         bool active, const std::string& clickSoundName) {
    // Nothing marked on this layer or on every layer since a frame whose
    // whole update marked nothing either: the keys, the order and the focus
    // are last frame's still, and only the components marked since need
    // their pass. Inside, the change count is this layer's.
    const CLayerUpdateScope layer(m_ownChanges, m_componentMarks);
    // A clipper's mask reaches the parts it clips in any layer: while
    // clippers are in use, what this update marks, every layer takes.
    struct SClipperReach {
        const CPartsListMap* registry;
        uint64_t& own;
        uint64_t before;
        ~SClipperReach() {
            if (own != before && registry->GetAlphaClipperManager().GetEntryCount() != 0) MarkDrawnChanged();
        }
    } const clipperReach{m_registry, m_ownChanges, m_ownChanges};
    const float windowScale = GetWindowScale();
    const common::CSize viewSize = GetViewSize();
    const auto unmarked = [this] {
        return frame_detail::g_drawnChanges == m_handedDrawn && m_ownChanges - m_componentMarks == m_handedWhole;
    };
    const bool standing = m_handedSettled && unmarked() && window == m_handedWindow &&
                          windowScale == m_handedWindowScale && viewSize.width == m_handedViewSize.width &&
                          viewSize.height == m_handedViewSize.height && dalvet::GetSpriteEngine() == m_handedEngine;
    if (!standing) SortIntoDrawOrder();
    // Marks that a pass reached since, or whose component is gone, ask for nothing.
    std::erase_if(m_marked, [this](const SMarked& marked) {
        return m_registry->PeekComponent(marked.number) != marked.component || !marked.component->IsMarkedIn(this);
    });

    if (active) {
        if (std::as_const(*m_auxRoot).GetModel().SoundNames[3] != clickSoundName)
            m_auxRoot->GetModel().SoundNames[3] = clickSoundName;
        // What changed since the input's last pass: the components of the
        // one pass since, when it passed over marked ones alone, and the
        // ones marked now.
        const std::vector<CGUIComponent*>* changed = nullptr;
        if (standing && (m_passesSinceInput == 0 || (m_passesSinceInput == 1 && m_lastPassMarked))) {
            m_inputChanged.clear();
            if (m_passesSinceInput == 1) m_inputChanged = m_updated;
            // A mark that stands for its subtree (a view above the component
            // written) may hide a state written below it.
            for (const SMarked& marked : m_marked) {
                m_inputChanged.push_back(marked.component);
                if (!marked.component->IsPartsView()) marked.component->CollectDescendants(m_inputChanged);
            }
            changed = &m_inputChanged;
        }
        m_input->Update(time, standing ? OrderForInput() : m_order, standing && m_marked.empty(), changed);
        m_passesSinceInput = 0;
    } else {
        m_input->TellPointerGone();
    }

    // The input may have changed a state or the focus.
    if (standing && unmarked() && m_marked.empty()) {
        dalvet::DrawSprites(m_handed);
        return;
    }

    const uint64_t drawnBefore = frame_detail::g_drawnChanges;
    const uint64_t wholeBefore = m_ownChanges - m_componentMarks;
    const uint64_t unsteadyBefore = GetUnsteadyCount();
    const uint64_t passesBefore = frame_detail::g_componentPasses;
    m_passMarks.swap(m_marked);
    m_marked.clear();
    if (m_passesSinceInput < 2) ++m_passesSinceInput;
    m_lastPassMarked = standing && unmarked() && UpdateMarked(time, altTime);
    if (!m_lastPassMarked) {
        MoveFocus();
        UpdateTree(time, altTime, window);
        // Drawn in the order of the keys this update left: sorted by last
        // frame's, a part moved past another would be drawn in the old order
        // for a frame. The input above took the order it was shown.
        SortIntoDrawOrder();
        HandOver();
    }
    // Marked only in components, what the update changed is theirs to pass
    // again at the next frame; anything else takes the whole tree's.
    m_handedSettled = frame_detail::g_drawnChanges == drawnBefore && m_ownChanges - m_componentMarks == wholeBefore &&
                      GetUnsteadyCount() == unsteadyBefore;
    m_handedDrawn = frame_detail::g_drawnChanges;
    m_handedWhole = m_ownChanges - m_componentMarks;
    m_handedWindow = window;
    m_handedWindowScale = windowScale;
    m_handedViewSize = viewSize;
    m_handedEngine = dalvet::GetSpriteEngine();
    // A marked component the pass did not reach (under a held lock, below
    // the depth the pass goes to, or no longer in the tree) keeps no mark:
    // a write made later marks it again. One the pass reached and that was
    // marked again on the way is among the next frame's marks.
    for (const SMarked& marked : m_passMarks)
        if (m_registry->PeekComponent(marked.number) == marked.component &&
            marked.component->GetPassNumber() <= passesBefore)
            marked.component->ForgetUpdateMark(this);
    m_passMarks.clear();
}

void CGUIController::HandOver() {
    // The part objects of a view hand their sprites to the frame's draw list
    // at once when asked not to collect them.
    const size_t first = dalvet::DrawListSize();
    m_orderCounts.resize(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i) {
        const size_t at = dalvet::DrawListSize();
        CollectSprites(*m_order[i]->Component);
        m_orderCounts[i] = uint32_t(dalvet::DrawListSize() - at);
    }
    m_handed.clear();
    dalvet::CopyDrawList(first, m_handed);
}

void CGUIController::CollectSprites(CGUIComponent& component) {
    const CGUIModel& m = std::as_const(component).GetModel();
    if (!m.Show || !m.ShowOnEditor || m.Alpha == 0) return;
    CGUIView* view = component.GetView();
    if (!view) return;
    const CComponentUpdateScope marks(&component);
    std::vector<CLLParts*> unused;
    view->CollectParts(unused, false);
}

void CGUIController::TakeSprites(CGUIComponent& component, std::vector<std::shared_ptr<dalvet::CSprite>>& out) {
    const size_t end = dalvet::DrawListSize();
    CollectSprites(component);
    dalvet::TakeDrawList(end, out);
}

bool CGUIController::IsInTree(CGUIComponent& component) const {
    const SComponentScreenKey& key = component.GetScreenKey();
    return key.TreeIndex >= 0 && size_t(key.TreeIndex) < m_tree.size() && m_tree[size_t(key.TreeIndex)] == &key;
}

const std::vector<SComponentScreenKey*>& CGUIController::OrderForInput() {
    if (m_marked.empty()) return m_order;
    // A depth written since the last frame reorders the parts under the
    // pointer at once, as the whole tree's pass hands the input.
    bool sorted = true;
    const auto inPlace = [this](const SComponentScreenKey* key) {
        const int32_t at = key->OrderIndex;
        if (at < 0 || size_t(at) >= m_order.size() || m_order[size_t(at)] != key) return false;
        return (at == 0 || DrawsBefore(m_order[size_t(at) - 1], key)) &&
               (size_t(at) + 1 == m_order.size() || DrawsBefore(key, m_order[size_t(at) + 1]));
    };
    for (const SMarked& marked : m_marked) {
        CGUIComponent& component = *marked.component;
        if (!IsInTree(component)) continue;
        m_refreshed.clear();
        static_cast<void>(component.CollectScreenRecords(m_refreshed));
        m_refreshed.push_back(&component.GetScreenKey());
        for (const SComponentScreenKey* key : m_refreshed) sorted = sorted && inPlace(key);
    }
    if (sorted) return m_order;
    m_inputOrder = m_order;
    std::sort(m_inputOrder.begin(), m_inputOrder.end(), DrawsBefore);
    return m_inputOrder;
}

bool CGUIController::UpdateMarked(int32_t time, int32_t altTime) {
    if (!m_treeLinked || std::as_const(*m_layerRoot).GetModel().UpdateLock != 0) return false;
    // Which subtrees, decided before any is updated: a marked component
    // under another marked one is updated with it.
    constexpr size_t kChainLimit = 64;
    std::vector<CGUIComponent*> roots;
    for (const SMarked& marked : m_passMarks) {
        CGUIComponent* c = marked.component;
        if (m_registry->PeekComponent(marked.number) != c || !c->IsMarkedIn(this)) continue;
        if (!IsInTree(*c)) return false;
        bool covered = false;
        size_t steps = 0;
        CGUIComponent* a = c->PeekParent();
        for (; a && a != m_layerRoot.get(); a = a->PeekParent()) {
            if (++steps > kChainLimit) return false;
            if (a->IsUpdatePending()) {
                covered = true;
                break;
            }
            // Under a lock the whole pass still places the keys and reads
            // what is shown from the models: it is the whole pass's to give.
            if (std::as_const(*a).GetModel().UpdateLock != 0) return false;
        }
        if (covered) continue;
        if (!a) return false;
        roots.push_back(c);
    }

    m_updated.clear();
    CGUIComponent::RecordUpdates(&m_updated);
    // Each once: a pass may mark its component again for the next frame.
    const uint64_t passesBefore = frame_detail::g_componentPasses;
    for (CGUIComponent* c : roots)
        if (c->GetPassNumber() <= passesBefore) c->UpdateFromParent(time, altTime, *c->PeekParent());
    // The order and the hand-over from the whole tree, the updates made.
    const auto wholeOrder = [this] {
        SortIntoDrawOrder();
        HandOver();
        return true;
    };
    // A held component on the way keeps its state, but its key and what it
    // shows follow the models as the whole pass has them.
    if (CGUIComponent::RecordUpdates(nullptr)) return wholeOrder();

    // Their keys placed anew, parents first, and their old places found.
    const uint64_t pass = ++m_pass;
    m_moved.clear();
    m_movedFrom.clear();
    for (CGUIComponent* c : m_updated) {
        SComponentScreenKey& key = c->GetScreenKey();
        if (key.Stamp == pass) continue;
        CGUIComponent* parent = c->PeekParent();
        const bool placed = key.OrderIndex >= 0 && size_t(key.OrderIndex) < m_order.size() &&
                            m_order[size_t(key.OrderIndex)] == &key;
        // Not where the last collection found it: the order from the tree.
        if (!parent || !IsInTree(*c) || !placed || m_orderCounts.size() != m_order.size()) return wholeOrder();
        c->RefreshScreenKeyUnder(*parent);
        key.Stamp = pass;
        m_moved.push_back(&key);
        m_movedFrom.push_back(uint32_t(key.OrderIndex));
    }
    PlaceMoved();
    return true;
}

void CGUIController::PlaceMoved() {
    // The keys that stayed, in their order, read only by place; each moved
    // key's new place found among them by its values.
    std::sort(m_movedFrom.begin(), m_movedFrom.end());
    std::sort(m_moved.begin(), m_moved.end(), DrawsBefore);
    const size_t count = m_order.size();
    m_orderScratch.clear();
    m_orderScratch.reserve(count);
    size_t skip = 0;
    for (size_t i = 0; i < count; ++i) {
        if (skip < m_movedFrom.size() && m_movedFrom[skip] == i) {
            ++skip;
            continue;
        }
        m_orderScratch.push_back(m_order[i]);
    }
    m_insertAt.clear();
    for (SComponentScreenKey* key : m_moved)
        m_insertAt.push_back(uint32_t(
            std::lower_bound(m_orderScratch.begin(), m_orderScratch.end(), key, DrawsBefore) - m_orderScratch.begin()));

    // Mostly nothing moved past another: each moved key's sprites replaced
    // where they stand, the list and the order left as they are.
    bool samePlaces = true;
    for (size_t j = 0; j < m_moved.size() && samePlaces; ++j)
        samePlaces = m_insertAt[j] + j == uint32_t(m_moved[j]->OrderIndex);
    if (samePlaces) {
        size_t offset = 0;
        size_t place = 0;
        for (SComponentScreenKey* key : m_moved) {
            const auto at = size_t(key->OrderIndex);
            for (; place < at; ++place) offset += m_orderCounts[place];
            m_fresh.clear();
            TakeSprites(*key->Component, m_fresh);
            const auto first = m_handed.begin() + std::ptrdiff_t(offset);
            const size_t old = m_orderCounts[at];
            if (m_fresh.size() == old) {
                std::move(m_fresh.begin(), m_fresh.end(), first);
            } else {
                m_handed.erase(first, first + std::ptrdiff_t(old));
                m_handed.insert(m_handed.begin() + std::ptrdiff_t(offset), std::make_move_iterator(m_fresh.begin()),
                                std::make_move_iterator(m_fresh.end()));
                m_orderCounts[at] = uint32_t(m_fresh.size());
            }
        }
        m_fresh.clear();
        dalvet::DrawSprites(m_handed);
        return;
    }

    // One walk over the old places: the stayed keys' sprites moved over in
    // runs, the moved keys' collected anew where they now stand.
    m_handedBefore.swap(m_handed);
    m_handed.clear();
    m_handed.reserve(m_handedBefore.size());
    std::vector<SComponentScreenKey*>& order = m_orderBuild;
    order.clear();
    order.reserve(count);
    m_countsBuild.clear();
    m_countsBuild.reserve(count);
    size_t runFirst = 0;
    size_t runEnd = 0;
    const auto flushRun = [&] {
        m_handed.insert(m_handed.end(), std::make_move_iterator(m_handedBefore.begin() + std::ptrdiff_t(runFirst)),
                        std::make_move_iterator(m_handedBefore.begin() + std::ptrdiff_t(runEnd)));
        runFirst = runEnd;
    };
    size_t next = 0;
    const auto placeMoved = [&](size_t stayed) {
        while (next < m_moved.size() && m_insertAt[next] == stayed) {
            flushRun();
            SComponentScreenKey* key = m_moved[next++];
            key->OrderIndex = int32_t(order.size());
            order.push_back(key);
            const size_t before = m_handed.size();
            TakeSprites(*key->Component, m_handed);
            m_countsBuild.push_back(uint32_t(m_handed.size() - before));
        }
    };
    size_t offset = 0;
    size_t stayed = 0;
    skip = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t sprites = m_orderCounts[i];
        if (skip < m_movedFrom.size() && m_movedFrom[skip] == i) {
            ++skip;
            // Its old sprites are left behind.
            flushRun();
            offset += sprites;
            runFirst = runEnd = offset;
            continue;
        }
        placeMoved(stayed);
        SComponentScreenKey* key = m_order[i];
        // Read only where its place changed.
        if (order.size() != i) key->OrderIndex = int32_t(order.size());
        order.push_back(key);
        m_countsBuild.push_back(sprites);
        offset += sprites;
        runEnd = offset;
        ++stayed;
    }
    placeMoved(stayed);
    flushRun();
    m_order.swap(order);
    m_orderCounts.swap(m_countsBuild);
    m_handedBefore.clear();
    dalvet::DrawSprites(m_handed);
}

void CGUIController::MarkComponentChanged(CGUIComponent& component) {
    ++m_ownChanges;
    ++m_componentMarks;
    m_marked.push_back({&component, component.GetNumber()});
}

void CGUIController::SortIntoDrawOrder() {
    m_tree.clear();
    m_treeLinked = m_layerRoot->CollectScreenRecords(m_tree);
    for (size_t i = 0; i < m_tree.size(); ++i) m_tree[i]->TreeIndex = int32_t(i);
    // A component listed twice keeps the last index.
    for (size_t i = 0; i < m_tree.size() && m_treeLinked; ++i)
        if (m_tree[i]->TreeIndex != int32_t(i)) m_treeLinked = false;
    // The last order holds the same keys only while the tree is the same
    // (compared as addresses: a key of a component gone is not read). Most
    // frames move nothing, and the order sorted last is still sorted.
    if (m_tree == m_sortedTree && std::is_sorted(m_order.begin(), m_order.end(), DrawsBefore)) return;
    m_sortedTree = m_tree;
    m_order = m_tree;
    std::sort(m_order.begin(), m_order.end(), DrawsBefore);
    for (size_t i = 0; i < m_order.size(); ++i) m_order[i]->OrderIndex = int32_t(i);
}

void CGUIController::UpdateTree(int32_t time, int32_t altTime, const SMessageWindowState& window) {
    const CGUIModel& root = std::as_const(*m_layerRoot).GetModel();
    SDrawState state;
    state.Projection = std::move(m_projection);
    state.UpdateProjectionCache(root.Projection);
    m_projection = state.Projection;
    state.MessageWindowShow = window.shown;
    state.MessageWindowColorRate = window.colorRate;
    state.MessageWindowAlphaRate = window.alphaRate;
    // The layer is laid out in view pixels and drawn in window pixels.
    const float scale = GetWindowScale();
    if (root.ScaleX != scale || root.ScaleY != scale) {
        CGUIModel& scaled = m_layerRoot->GetModel();
        scaled.ScaleX = scaled.ScaleY = scale;
    }
    m_layerRoot->Update(time, altTime, state, 0, 0);
}

void CGUIController::ForgetComponent(CGUIComponent& component) {
    CGUIView* view = component.GetView();
    if (view && view->HasFocus()) {
        component.ResetViewStateTree();
        SLostFocusEventArgs args;
        component.OnEvent(nullptr, &args);
    }
    // A component on its way out can no longer be locked: forgotten as well.
    const std::shared_ptr<CGUIComponent> focus = m_focus.lock();
    if (!focus || focus.get() == &component) m_focus.reset();
}

void CGUIController::ResetRootViews() {
    m_layerRoot->ResetViewStateTree();
    m_auxRoot->ResetViewStateTree();
}

void CGUIController::SetRootNames() {
    m_layerRoot->SetDebugName(EngineText(EEngineText::LayerRootName));
    m_auxRoot->SetDebugName(EngineText(EEngineText::LayerAuxRootName));
}

// ---- the stack

CGUIControllerStack::CGUIControllerStack(CGUIMessageList* messages, SPartsContext* context)
    : m_messages(messages), m_registry(messages, context) {
    m_registry.SetControllerStack(this);
    CreateBaseController();
}

CGUIControllerStack::~CGUIControllerStack() {
    Clear();
    m_registry.SetControllerStack(nullptr);
}

void CGUIControllerStack::CreateBaseController() {
    common::CIDManager& ids = m_registry.GetSystemIds();
    const int32_t root = ids.CreateID();
    const int32_t aux = ids.CreateID();
    m_base = MakeController(aux, root);
    if (m_base) m_base->SetRootNames();
}

std::unique_ptr<CGUIController> CGUIControllerStack::MakeController(int32_t auxNumber, int32_t rootNumber) {
    // One component cannot be both roots, nor a root of two layers: the
    // layers would take each other's components with them.
    if (auxNumber == rootNumber) return nullptr;
    for (const int32_t number : {auxNumber, rootNumber})
        if (const std::shared_ptr<CGUIComponent> taken = m_registry.FindComponent(number); taken && taken->IsLayerRoot())
            return nullptr;
    m_registry.SetControllerStack(nullptr);
    std::shared_ptr<CGUIComponent> auxRoot = m_registry.GetOrCreateComponent(auxNumber);
    std::shared_ptr<CGUIComponent> layerRoot = m_registry.GetOrCreateComponent(rootNumber);
    std::unique_ptr<CGUIController> controller;
    if (auxRoot && layerRoot)
        controller = std::make_unique<CGUIController>(std::move(auxRoot), std::move(layerRoot), &m_registry,
                                                      m_messages);
    if (!m_loading) m_registry.SetControllerStack(this);
    return controller;
}

void CGUIControllerStack::MakeGUIComponent(const std::shared_ptr<CGUIComponent>& component) {
    if (!component) return;
    CGUIController* controller = m_current ? m_current : GetTopController();
    CGUIComponent* root = controller ? controller->GetLayerRoot() : nullptr;
    if (root && root->AttachChild(component->GetNumber())) root->GetModel().AddChild(component->GetNumber());
}

int32_t CGUIControllerStack::GetTopRootNumber() {
    const CGUIController* top = GetTopController();
    return top ? top->GetRootNumber() : 0;
}

int32_t CGUIControllerStack::IndexOf(const CGUIController* controller) const {
    for (size_t i = 0; i < m_controllers.size(); ++i)
        if (m_controllers[i].get() == controller) return int32_t(i);
    return -1;
}

void CGUIControllerStack::PushController(int32_t auxNumber, int32_t rootNumber, int32_t index) {
    if (m_controllers.size() >= kMaxControllers) return;
    std::unique_ptr<CGUIController> controller = MakeController(auxNumber, rootNumber);
    if (!controller) return;
    controller->SetRootNames();
    if (m_inputDepth >= 1) {
        controller->ResetRootViews();
        CGUIInputController& input = controller->GetInput();
        if (!input.enabled) {
            input.enabled = true;
            input.ResetKeepingButtons();
        }
    }
    const auto count = int32_t(m_controllers.size());
    int32_t at = index < 0 ? CurrentIndex() + 1 : index;
    at = std::clamp(at, 0, count);
    m_current = controller.get();
    m_controllers.insert(m_controllers.begin() + at, std::move(controller));
}

void CGUIControllerStack::PushControllerAfter(int32_t auxNumber, int32_t rootNumber, int32_t afterRootNumber) {
    const int32_t after = IndexOfController(afterRootNumber);
    PushController(auxNumber, rootNumber, after >= 0 ? after + 1 : -1);
}

void CGUIControllerStack::PopController(std::vector<int32_t>& out, int32_t index) {
    out.clear();
    if (m_controllers.size() <= 1) return;
    const auto count = int32_t(m_controllers.size());
    const int32_t at = index < 0 ? CurrentIndex() : std::min(index, count - 1);
    m_controllers[size_t(at)]->GetLayerRoot()->CollectDescendantModelIds(out);
    std::unique_ptr<CGUIController> popped = std::move(m_controllers[size_t(at)]);
    m_controllers.erase(m_controllers.begin() + at);
    if (m_current == popped.get()) m_current = m_controllers[size_t(std::max(at - 1, 0))].get();
    popped.reset();
}

void CGUIControllerStack::PopControllerByRoot(std::vector<int32_t>& out, int32_t rootNumber) {
    PopController(out, IndexOfController(rootNumber));
}

void CGUIControllerStack::MoveController(int32_t rootNumber, int32_t index) {
    const int32_t from = IndexOfController(rootNumber);
    if (from < 0) return;
    int32_t to = std::clamp(index, 0, int32_t(m_controllers.size()));
    if (from == to) return;
    std::unique_ptr<CGUIController> moved = std::move(m_controllers[size_t(from)]);
    m_controllers.erase(m_controllers.begin() + from);
    if (from < to) --to;
    m_controllers.insert(m_controllers.begin() + to, std::move(moved));
}

CGUIController* CGUIControllerStack::GetTopController() {
    if (m_controllers.empty()) {
        common::CIDManager& ids = m_registry.GetSystemIds();
        const int32_t root = ids.CreateID();
        const int32_t aux = ids.CreateID();
        PushController(aux, root, 0);
    }
    return m_controllers.empty() ? nullptr : m_controllers.back().get();
}

int32_t CGUIControllerStack::CurrentIndex() const {
    const int32_t index = IndexOf(m_current);
    return index >= 0 ? index : int32_t(m_controllers.size()) - 1;
}

int32_t CGUIControllerStack::GetControllerIdAt(int32_t index) const {
    if (m_controllers.empty()) return -1;
    const int32_t at = index < 0 ? CurrentIndex() : std::min(index, int32_t(m_controllers.size()) - 1);
    return m_controllers[size_t(at)]->GetRootNumber();
}

CGUIController* CGUIControllerStack::FindController(int32_t rootNumber) const {
    if (m_base && m_base->GetRootNumber() == rootNumber) return m_base.get();
    const int32_t index = IndexOfController(rootNumber);
    return index >= 0 ? m_controllers[size_t(index)].get() : nullptr;
}

int32_t CGUIControllerStack::IndexOfController(int32_t rootNumber) const {
    for (size_t i = m_controllers.size(); i-- > 0;)
        if (m_controllers[i]->GetRootNumber() == rootNumber) return int32_t(i);
    return -1;
}

void CGUIControllerStack::Clear() {
    // Without an owner nothing released on the way makes a layer anew.
    m_registry.SetControllerStack(nullptr);
    m_registry.Clear();
    m_current = nullptr;
    m_base.reset();
    while (!m_controllers.empty()) m_controllers.pop_back();
    m_registry.SetControllerStack(this);
}

// ---- input

void CGUIControllerStack::SetInputEnabled(bool enabled) {
    if (m_inputEnabled == enabled) return;
    m_inputEnabled = enabled;
    if (enabled) return;
    for (const auto& controller : m_controllers) controller->GetInput().Reset();
    if (m_base) m_base->GetInput().Reset();
}

void CGUIControllerStack::RefreshLayerRoots() {
    const auto refresh = [](CGUIController& controller) {
        controller.ResetRootViews();
        CGUIInputController& input = controller.GetInput();
        if (input.enabled) return;
        input.enabled = true;
        input.ResetKeepingButtons();
    };
    if (m_base) refresh(*m_base);
    for (const auto& controller : m_controllers) refresh(*controller);
}

void CGUIControllerStack::ResetInput() {
    const auto reset = [](CGUIController& controller) {
        controller.GetInput().enabled = false;
        controller.GetInput().Reset();
    };
    for (const auto& controller : m_controllers) reset(*controller);
    if (m_base) reset(*m_base);
}

void CGUIControllerStack::BeginInput() {
    // A nested begin starts from a clean state.
    if (m_inputDepth >= 1) ResetInput();
    RefreshLayerRoots();
    ++m_inputDepth;
}

void CGUIControllerStack::EndInput() {
    ResetInput();
    if (m_inputDepth > 1) RefreshLayerRoots();
    m_inputDepth = std::max(m_inputDepth - 1, 0);
}

// ---- components

bool CGUIControllerStack::IsAccessBlocked(int32_t number) const {
    const std::shared_ptr<CGUIComponent> component = m_registry.FindComponent(number);
    if (!component || !component->IsSystemLocked()) return false;
    WriteLogString(common::Format(EngineText(EEngineText::AccessBlocked), number));
    return true;
}

std::shared_ptr<CGUIComponent> CGUIControllerStack::GetComponentChecked(int32_t number) {
    if (IsAccessBlocked(number)) return nullptr;
    return GetComponent(number);
}

CGUIView* CGUIControllerStack::GetViewOfType(int32_t number, int32_t type) {
    const std::shared_ptr<CGUIComponent> component = GetComponent(number);
    if (!component) return nullptr;
    component->CreateView(type, 1);
    return component->GetView();
}

// ---- the frame

void CGUIControllerStack::UpdateAll(int32_t time, int32_t altTime, const SMessageWindowState& window) {
    const CUpdatingScope updating;
    const CGUIController* active = m_current ? m_current : GetTopController();
    // By index: nothing of a frame adds or removes layers, but nothing relies on it.
    for (size_t i = 0; i < m_controllers.size(); ++i) {
        CGUIController& controller = *m_controllers[i];
        controller.Update(time, altTime, window, m_inputEnabled && &controller == active, m_clickSoundName);
    }
    if (m_base) m_base->Update(time, altTime, window, m_inputEnabled && m_base.get() == active, m_clickSoundName);
}

void CGUIControllerStack::RefreshAll(const SMessageWindowState& window) {
    // Places the sprites from this window state, which the frame's may not be.
    MarkDrawnChanged();
    for (size_t i = 0; i < m_controllers.size(); ++i) m_controllers[i]->UpdateTree(0, 0, window);
    if (m_base) m_base->UpdateTree(0, 0, window);
}

// ---- the stack record

bool CGUIControllerStack::Save(fileimage::CFileImageMaker& maker, bool filtered) const {
    maker.WriteInt32(m_inputDepth);
    maker.WriteBool(m_inputEnabled);
    maker.WriteString(m_clickSoundName);
    (void)ChargeState(StateCopyCharge(int64_t(m_clickSoundName.size())));
    if (!(filtered ? m_registry.SaveFiltered(maker) : m_registry.SaveAll(maker))) return false;
    maker.WriteInt32(m_current ? m_current->GetRootNumber() : 0);
    const auto saveController = [&maker](const CGUIController& controller) {
        maker.WriteInt32(controller.GetAuxRoot()->GetNumber());
        maker.WriteInt32(controller.GetRootNumber());
        controller.GetInput().Save(maker);
    };
    if (!m_base) return false;
    saveController(*m_base);
    maker.WriteInt32(int32_t(m_controllers.size()));
    for (const auto& controller : m_controllers) saveController(*controller);
    return true;
}

bool CGUIControllerStack::LoadController(fileimage::CFileImageAnalyser& reader, bool base) {
    int32_t aux = 0;
    int32_t root = 0;
    if (!reader.ReadInt32(aux) || !reader.ReadInt32(root)) return false;
    CGUIController* controller = nullptr;
    if (base) {
        m_base = MakeController(aux, root);
        controller = m_base.get();
        if (controller) controller->SetRootNames();
    } else {
        const size_t before = m_controllers.size();
        PushController(aux, root, -1);
        if (m_controllers.size() != before) controller = m_current;
    }
    if (!controller) return false;
    if (!controller->GetInput().Load(reader)) {
        if (base) m_base.reset();
        return false;
    }
    controller->GetLayerRoot()->RelinkChildren();
    return true;
}

bool CGUIControllerStack::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    Clear();
    m_loading = true;
    m_registry.SetControllerStack(nullptr);
    const auto done = [this](bool result) {
        m_loading = false;
        m_registry.SetControllerStack(this);
        return result;
    };
    if (!reader.ReadInt32(m_inputDepth)) return done(false);
    m_inputEnabled = true;
    if (dataVersion >= 38 && !reader.ReadBool(m_inputEnabled)) return done(false);
    if (!reader.ReadString(m_clickSoundName)) return done(false);
    if (!m_registry.Load(dataVersion, reader)) return done(false);
    int32_t currentRoot = 0;
    if (!reader.ReadInt32(currentRoot)) return done(false);
    if (!LoadController(reader, true)) return done(false);
    int32_t count = 0;
    // No stacked layer: a GUI saved before its first layer was pushed, as
    // after construction. More than the stack takes would be read into the
    // top layer.
    if (!reader.ReadInt32(count) || count < 0 || size_t(count) > kMaxControllers) return done(false);
    for (int32_t i = 0; i < count; ++i)
        if (!LoadController(reader, false)) return done(false);
    if (currentRoot != 0) m_current = FindController(currentRoot);
    return done(true);
}

}  // namespace partsengine
