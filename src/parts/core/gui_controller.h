// A layer of a scene's GUI and the stack of layers. A layer is two root
// components of its own (the layer root, under which its components hang,
// and the auxiliary root of its input side), its input controller and the
// component that last got the focus in it. The stack keeps a base layer and
// the stacked layers, bottom first, one of which is current and gets the
// input; it owns the scene's registry, answers every lookup by number, keeps
// the script away from the roots and runs the frame of every layer in a
// fixed order. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "parts/core/controller_link.h"
#include "parts/core/gui_component.h"
#include "parts/core/input_controller.h"
#include "parts/core/parts_list.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIMessageList;
class CProjection;
struct SPartsContext;

// Set while a stack runs the frame of its layers: views that compute their
// size lazily reuse it meanwhile.
bool IsPartsUpdateRunning();

// While the frame check is on: the layer and component that handed each
// sprite of the frame, for its reports.
std::unordered_map<const dalvet::CSprite*, std::string>& CheckNames();

// The message window's show state and its two factors, handed to every
// layer's root draw state each frame.
struct SMessageWindowState {
    bool shown = true;
    float colorRate = 1.0f;
    float alphaRate = 1.0f;
    bool operator==(const SMessageWindowState&) const = default;
};

class CGUIController final : public IGUIController {
public:
    // Marks both roots as this layer's (its controller and the root flag
    // the script is refused by); the messages hear the layer's own events.
    CGUIController(std::shared_ptr<CGUIComponent> auxRoot, std::shared_ptr<CGUIComponent> layerRoot,
                   CPartsListMap* registry, IEventObserver* messages);
    // Takes the layer's whole tree out of the registry, then its roots.
    virtual ~CGUIController();
    CGUIController(const CGUIController&) = delete;
    CGUIController& operator=(const CGUIController&) = delete;

    // 0 when the focus component is gone or was never set.
    int32_t GetFocusNumber() const;
    // Whether the component is the focused one or holds it somewhere below:
    // the walk up from the focused component (found by number in the
    // component's map) through the parents meets it. The walk is bounded,
    // as a broken image may link parents in a ring. While the stack runs its
    // frame the ancestors are worked out once a pass and kept: every form
    // of the layer asks at each pass, and a walk each cost the forms times
    // the focus's depth.
    bool IsFocusWithin(const CGUIComponent& component);
    // The steps those walks took, in every layer since the start.
    static uint64_t FocusWalkSteps();
    // The frame of the layer: order, input when active, focus, draw states,
    // then the sprites of the shown components in order.
    void Update(int32_t time, int32_t altTime, const SMessageWindowState& window, bool active,
                const std::string& clickSoundName);
    // The draw states of the layer's tree from a fresh root state.
    void UpdateTree(int32_t time, int32_t altTime, const SMessageWindowState& window);
    // The components of the layer's tree sorted into draw order, their keys
    // refreshed from the draw states of the last frame.
    void SortIntoDrawOrder();
    void ForgetComponent(CGUIComponent& component) override;
    void MarkLayerChanged() override { ++m_ownChanges; }
    void MarkComponentChanged(CGUIComponent& component) override;
    void ResetRootViews();
    // Readable names while the engine keeps debug names; empty otherwise.
    void SetRootNames();

    CGUIComponent* GetLayerRoot() const { return m_layerRoot.get(); }
    CGUIComponent* GetAuxRoot() const { return m_auxRoot.get(); }
    int32_t GetRootNumber() const { return m_layerRoot ? m_layerRoot->GetNumber() : 0; }
    CGUIInputController& GetInput() { return *m_input; }
    const CGUIInputController& GetInput() const { return *m_input; }
    // The keys of the last frame, in the order the layer drew them.
    const std::vector<SComponentScreenKey*>& GetOrder() const { return m_order; }

private:
    // A component marked since the layer's last pass over it.
    struct SMarked {
        CGUIComponent* component;
        int32_t number;
    };
    // Update with the shortcuts: a standing layer hands last frame's
    // sprites over, a marked one passes its marked subtrees alone.
    void UpdateWithShortcuts(int32_t time, int32_t altTime, const SMessageWindowState& window, bool active,
                             const std::string& clickSoundName);
    // The frame check (see cg/sprites/frame_check.h): the sprites the
    // shortcuts handed from the place `first` on are taken back, the whole
    // tree passed (at times of 0: the time is spent) and handed over in
    // their stead, and the two compared. The marks stand as the shortcuts
    // left them, so that the next frame's shortcuts are the ones checked.
    void CheckWholePass(size_t first, const SMessageWindowState& window);
    // The focus moves to the first component of the tree whose view has it.
    void MoveFocus();
    // The subtrees of the marked components updated, placed in the order
    // and handed over among the sprites the others handed over last;
    // false, with nothing done, where only the whole tree's pass is sure.
    bool UpdateMarked(int32_t time, int32_t altTime);
    bool IsInTree(CGUIComponent& component) const;
    // The order the input takes while the layer stands with components
    // marked: their keys (and their subtrees') refreshed from their models
    // as the whole tree's collection does, and the kept order when none
    // moved past another, else a copy sorted anew. The kept order and its
    // places stay for the pass that places them.
    const std::vector<SComponentScreenKey*>& OrderForInput();
    // The shown components' sprites to the draw list in order, from their
    // views, each place's count kept beside the order.
    void HandOver();
    // The keys in m_moved (their old places in m_movedFrom) moved to their
    // places in the order, their sprites collected anew, the others' handed
    // over as they were.
    void PlaceMoved();
    void CollectSprites(CGUIComponent& component);
    // The same taken back off the draw list onto `out`.
    void TakeSprites(CGUIComponent& component, std::vector<std::shared_ptr<dalvet::CSprite>>& out);

    std::shared_ptr<CGUIComponent> m_layerRoot;
    CPartsListMap* m_registry;
    std::shared_ptr<CGUIComponent> m_auxRoot;
    std::unique_ptr<CGUIInputController> m_input;
    std::weak_ptr<CGUIComponent> m_focus;
    // The layer root's projection as the draw states share it; replaced only
    // when the root's projection changes.
    std::shared_ptr<CProjection> m_projection;
    std::vector<SComponentScreenKey*> m_order;
    // The keys in tree order, this frame's and the one the order was sorted
    // from: while the tree stays, the order is only checked, not sorted again.
    std::vector<SComponentScreenKey*> m_tree;
    std::vector<SComponentScreenKey*> m_sortedTree;
    // Every component of m_tree names the parent it hangs under, once.
    bool m_treeLinked = false;
    std::vector<SMarked> m_marked;
    // The marks a pass takes: the ones made meanwhile stay for the next.
    std::vector<SMarked> m_passMarks;
    // The components a pass over the marked ones updated.
    std::vector<CGUIComponent*> m_updated;
    // The passes since the input's last, whether the last passed over
    // marked components alone, and what the input is told changed.
    uint32_t m_passesSinceInput = 2;
    bool m_lastPassMarked = false;
    std::vector<CGUIComponent*> m_inputChanged;
    // The updated components' keys, their old places, their new places
    // among the keys that stayed, and the order and counts being rebuilt
    // (kept between frames for their storage).
    std::vector<SComponentScreenKey*> m_moved;
    std::vector<uint32_t> m_movedFrom;
    std::vector<uint32_t> m_insertAt;
    std::vector<SComponentScreenKey*> m_orderScratch;
    std::vector<SComponentScreenKey*> m_inputOrder;
    std::vector<SComponentScreenKey*> m_refreshed;
    std::vector<SComponentScreenKey*> m_orderBuild;
    // How many sprites each place of the order handed over last.
    std::vector<uint32_t> m_orderCounts;
    std::vector<uint32_t> m_countsBuild;
    std::vector<std::shared_ptr<dalvet::CSprite>> m_fresh;
    uint64_t m_pass = 0;
    // What the last update handed to the draw list, and what it found: the
    // engine's and the layer's whole change counts after it, whether the
    // update itself marked nothing beyond components, and the outside
    // values the tree was composed from. A frame that finds all of them as
    // they were updates only the components marked, and with none hands the
    // same sprites over.
    std::vector<std::shared_ptr<dalvet::CSprite>> m_handed;
    std::vector<std::shared_ptr<dalvet::CSprite>> m_handedBefore;
    uint64_t m_handedDrawn = 0;
    uint64_t m_handedWhole = 0;
    // The changes marked on this layer alone (see frame_update.h), and of
    // them the ones that named a component of it.
    uint64_t m_ownChanges = 0;
    uint64_t m_componentMarks = 0;
    bool m_handedSettled = false;
    SMessageWindowState m_handedWindow;
    float m_handedWindowScale = 0.0f;
    common::CSize m_handedViewSize;
    const void* m_handedEngine = nullptr;
    // The focused component and its ancestors as IsFocusWithin last worked
    // them out, and what they hold for: the map, the focus, the layer pass
    // and the tree's shape.
    struct SFocusLineKey {
        const CPartsListMap* map = nullptr;
        int32_t focus = 0;
        uint64_t pass = 0;
        uint64_t shape = 0;
        bool operator==(const SFocusLineKey&) const = default;
    };
    SFocusLineKey m_focusLineKey;
    std::unordered_set<const CGUIComponent*> m_focusLine;
};

class CGUIControllerStack final : public IGUIControllerStack {
public:
    static constexpr size_t kMaxControllers = 10000;

    // The registry reports new components to this stack and to the messages;
    // the base layer is made at once with two fresh system numbers.
    CGUIControllerStack(CGUIMessageList* messages, SPartsContext* context);
    virtual ~CGUIControllerStack();
    CGUIControllerStack(const CGUIControllerStack&) = delete;
    CGUIControllerStack& operator=(const CGUIControllerStack&) = delete;

    // ---- the hooks of the registry
    // A new component starts under the current layer's root.
    void MakeGUIComponent(const std::shared_ptr<CGUIComponent>& component) override;
    int32_t GetTopRootNumber() override;

    // ---- layers
    // Refused at kMaxControllers. A negative index is one above the current
    // layer; an index at or past the count appends. The new layer is current.
    void PushController(int32_t auxNumber, int32_t rootNumber, int32_t index);
    void PushControllerAfter(int32_t auxNumber, int32_t rootNumber, int32_t afterRootNumber);
    // The last stacked layer is never popped. A negative index is the
    // current layer, one at or past the count the top. The user values of
    // the layer's components, in tree order, go to out.
    void PopController(std::vector<int32_t>& out, int32_t index);
    void PopControllerByRoot(std::vector<int32_t>& out, int32_t rootNumber);
    void MoveController(int32_t rootNumber, int32_t index);
    // Pushes a layer with two fresh system numbers on an empty stack; null
    // only when none can be made.
    CGUIController* GetTopController();
    // Of the current layer; count - 1 when it is not stacked.
    int32_t CurrentIndex() const;
    // The layer root's number of the layer at the index (negative: the
    // current one; past the top: the top); -1 for an empty stack.
    int32_t GetControllerIdAt(int32_t index) const;
    // The base layer first, then the stack from the top down.
    CGUIController* FindController(int32_t rootNumber) const;
    // Position in the stack, -1 when no stacked layer has the root.
    int32_t IndexOfController(int32_t rootNumber) const;
    // The layer of that root (the base layer first, then the stack from the
    // top down) becomes current; none found clears the choice, so that the
    // top counts as current.
    void SetCurrentController(int32_t rootNumber) { m_current = FindController(rootNumber); }
    // Every layer and the registry emptied; no base layer afterwards.
    void Clear();
    // A base layer with two fresh system numbers, as at construction.
    void CreateBaseController();

    // ---- input
    void SetInputEnabled(bool enabled);
    bool IsInputEnabled() const { return m_inputEnabled; }
    void BeginInput();
    void EndInput();
    int32_t GetInputDepth() const { return m_inputDepth; }
    void RefreshLayerRoots();
    void ResetInput();
    void SetClickSoundName(const std::string& name) { m_clickSoundName = name; }
    const std::string& GetClickSoundName() const { return m_clickSoundName; }

    // ---- components
    // A layer's root: logs the refusal.
    bool IsAccessBlocked(int32_t number) const;
    std::shared_ptr<CGUIComponent> GetComponent(int32_t number) { return m_registry.GetOrCreateComponent(number); }
    std::shared_ptr<CGUIComponent> GetComponentChecked(int32_t number);
    std::shared_ptr<CGUIComponent> FindComponent(int32_t number) const { return m_registry.FindComponent(number); }
    void ForEachComponent(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& function) const {
        m_registry.ForEachComponent(function);
    }
    // The component (made when missing) with a view of the type; null only
    // when no component can be had.
    CGUIView* GetViewOfType(int32_t number, int32_t type);
    CGUIView* GetButtonView(int32_t number) { return GetViewOfType(number, 0); }
    CGUIView* GetCheckBoxView(int32_t number) { return GetViewOfType(number, 1); }
    CGUIView* GetVScrollbarView(int32_t number) { return GetViewOfType(number, 2); }
    CGUIView* GetHScrollbarView(int32_t number) { return GetViewOfType(number, 3); }
    CGUIView* GetTextBoxView(int32_t number) { return GetViewOfType(number, 4); }
    CGUIView* GetListBoxView(int32_t number) { return GetViewOfType(number, 5); }
    CGUIView* GetComboBoxView(int32_t number) { return GetViewOfType(number, 6); }
    CGUIView* GetMultiTextBoxView(int32_t number) { return GetViewOfType(number, 7); }
    CGUIView* GetLayoutBoxView(int32_t number) { return GetViewOfType(number, 8); }
    CGUIView* GetRadioButtonBoxView(int32_t number) { return GetViewOfType(number, 9); }
    CGUIView* GetMessageWindowView(int32_t number) { return GetViewOfType(number, 10); }
    CGUIView* GetSpinBoxView(int32_t number) { return GetViewOfType(number, 11); }
    CGUIView* GetVSliderBarView(int32_t number) { return GetViewOfType(number, 12); }
    CGUIView* GetHSliderBarView(int32_t number) { return GetViewOfType(number, 13); }
    CGUIView* GetPanelView(int32_t number) { return GetViewOfType(number, 14); }
    CGUIView* GetFormView(int32_t number) { return GetViewOfType(number, 15); }
    CGUIView* GetFormGroupView(int32_t number) { return GetViewOfType(number, 16); }
    CGUIView* GetUserComponentView(int32_t number) { return GetViewOfType(number, 17); }
    CGUIView* GetPartsView(int32_t number) { return GetViewOfType(number, 18); }

    // ---- the frame
    // Every stacked layer bottom first, then the base layer; only the active
    // one (the current, else the top) takes input, and only while input is
    // enabled.
    void UpdateAll(int32_t time, int32_t altTime, const SMessageWindowState& window);
    // The draw states alone, with times of 0.
    void RefreshAll(const SMessageWindowState& window);

    // ---- the stack record of a scene image
    bool Save(fileimage::CFileImageMaker& maker, bool filtered) const;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);

    CPartsListMap& GetRegistry() { return m_registry; }
    const CPartsListMap& GetRegistry() const { return m_registry; }
    CGUIController* GetBaseController() const { return m_base.get(); }
    CGUIController* GetCurrent() const { return m_current; }
    size_t GetCount() const { return m_controllers.size(); }
    CGUIController* GetAt(size_t index) const { return m_controllers[index].get(); }

private:
    // The roots are made while the registry has no owner, so that neither
    // hangs under a layer; the owner comes back unless a load is running.
    std::unique_ptr<CGUIController> MakeController(int32_t auxNumber, int32_t rootNumber);
    int32_t IndexOf(const CGUIController* controller) const;
    bool LoadController(fileimage::CFileImageAnalyser& reader, bool base);

    CGUIMessageList* m_messages;
    CPartsListMap m_registry;
    std::unique_ptr<CGUIController> m_base;
    std::vector<std::unique_ptr<CGUIController>> m_controllers;
    CGUIController* m_current = nullptr;
    std::string m_clickSoundName;
    int32_t m_inputDepth = 0;
    bool m_inputEnabled = true;
    bool m_loading = false;
};

}  // namespace partsengine
