// One node of the parts GUI. Every part the script names by number is a
// component, and so is every piece a control builds for itself. A component
// owns its common model, exactly one view chosen by its type, the subject
// through which its events reach its observers, and the draw state the
// update pass composes; the tree is kept as numbers in the model and
// resolved through the parts list map.
//
// Numbered components live in the map's blocks and have no owner; owned
// components carry the number 1, belong to a control's component set and
// have no parent. Main thread only, but for the view pointer, which is
// read without a lock and replaced under its own.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_subject.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_model.h"
#include "parts/core/gui_view.h"
#include "parts/core/screen_geometry.h"
#include "parts/core/view_factory.h"

class IGraphPlugin;
namespace common {
class CEXTreeReader;
}
namespace dalvet {
class CSprite;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CPartsListMap;
class IGUIController;
struct SPartsContext;

// One transform of the chain the flat sprite applies, from the component
// itself up to the top of its owner or parent chain.
struct STransformEntry {
    bool flipHorizontal = false;
    bool flipVertical = false;
    int32_t originX = 0;
    int32_t originY = 0;
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotateX = 0.0f;
    float rotateY = 0.0f;
    float rotateZ = 0.0f;
};

class CGUIComponent final : public IEventObserver,
                            public std::enable_shared_from_this<CGUIComponent>,
                            public IEventSender {
    struct SConstruct {};

public:
    // Always through here: the component hands out shared pointers to itself.
    static std::shared_ptr<CGUIComponent> Create(int32_t number, CPartsListMap* map, SPartsContext* context,
                                                 CGUIComponent* owner);
    CGUIComponent(SConstruct, int32_t number, CPartsListMap* map, SPartsContext* context, CGUIComponent* owner);
    ~CGUIComponent() override;
    CGUIComponent(const CGUIComponent&) = delete;
    CGUIComponent& operator=(const CGUIComponent&) = delete;

    int32_t GetNumber() const { return m_number; }
    CPartsListMap* GetMap() const { return m_map; }
    SPartsContext* GetContext() const { return m_context; }
    CGUIComponent* GetOwner() const { return m_owner; }
    // The mutable model counts as changed: readers on a mutable component
    // that only read take the const one (std::as_const).
    CGUIModel& GetModel() {
        MarkChanged();
        return m_model;
    }
    const CGUIModel& GetModel() const { return m_model; }
    // One model value written, marked as a change only when it differs:
    // controls lay out their children at every update, mostly with the
    // values they already hold, and a still frame must stay still.
    template <class T>
    void SetModelValue(T CGUIModel::*field, const std::type_identity_t<T>& value) {
        if (m_model.*field == value) return;
        MarkChanged();
        m_model.*field = value;
    }
    // Slot 0 to 3 of the sound names, written the same way.
    void SetModelSoundName(size_t slot, const std::string& name) {
        if (m_model.SoundNames[slot] == name) return;
        MarkChanged();
        m_model.SoundNames[slot] = name;
    }
    // The colours clamped as the model stores them, written the same way.
    void SetModelMultiplyColor(const common::SColor& color);
    void SetModelAddColor(int32_t r, int32_t g, int32_t b);
    SDrawState& GetDrawState() { return m_drawState; }
    const SDrawState& GetDrawState() const { return m_drawState; }
    CEventSubject& GetSubject() { return m_subject; }
    SComponentScreenKey& GetScreenKey() { return m_screenKey; }

    // Set while the component is the root of a layer (or an auxiliary root).
    IGUIController* GetController() const { return m_controller; }
    void SetController(IGUIController* controller) {
        if (m_controller == controller) return;
        MarkDrawnChanged();
        // The layer roots others keep may change with it.
        MarkTreeShapeChanged();
        m_controller = controller;
    }
    bool IsLayerRoot() const { return m_controller != nullptr; }
    // Components under a system lock are refused to the script.
    bool IsSystemLocked() const { return m_systemLock; }
    void SetSystemLock(bool locked) {
        if (m_systemLock == locked) return;
        MarkDrawnChanged();
        m_systemLock = locked;
    }

    float GetLayoutOffsetX() const { return m_layoutOffsetX; }
    float GetLayoutOffsetY() const { return m_layoutOffsetY; }
    void SetLayoutOffset(float x, float y) {
        if (m_layoutOffsetX == x && m_layoutOffsetY == y) return;
        MarkChanged();
        m_layoutOffsetX = x;
        m_layoutOffsetY = y;
    }
    float GetScriptOffsetX() const { return m_scriptOffsetX; }
    float GetScriptOffsetY() const { return m_scriptOffsetY; }
    void SetScriptOffset(float x, float y) {
        if (m_scriptOffsetX == x && m_scriptOffsetY == y) return;
        MarkChanged();
        m_scriptOffsetX = x;
        m_scriptOffsetY = y;
    }
    bool InheritsClipping() const { return m_inheritsClipping; }
    void SetInheritsClipping(bool on) {
        if (m_inheritsClipping == on) return;
        MarkChanged();
        m_inheritsClipping = on;
    }
    int32_t GetOnCursorFadeTime() const { return m_onCursorFadeTime; }
    void SetOnCursorFadeTime(int32_t time) {
        if (m_onCursorFadeTime == time) return;
        MarkChanged();
        m_onCursorFadeTime = time;
    }
    int32_t GetPanelWidth() const { return m_panelWidth; }
    int32_t GetPanelHeight() const { return m_panelHeight; }
    // Kept only while the engine keeps debug names.
    void SetDebugName(const std::string& name);
    const std::string& GetDebugName() const { return m_debugName; }

    // ---- tree
    // The parent through the map: none for a parent number of 0 or less, or
    // one that names no component.
    std::shared_ptr<CGUIComponent> FindParent() const;
    std::shared_ptr<CGUIComponent> GetParent() const { return FindParent(); }
    // Whether FindParent finds one, without taking a reference.
    bool HasParent() const;
    std::shared_ptr<CGUIComponent> TakeParent() const { return FindParent(); }
    // The children that exist, in list order.
    std::vector<std::shared_ptr<CGUIComponent>> GetChildren() const;
    // Position in the child list, -1 when absent.
    int32_t GetChildIndex(int32_t number) const;
    // Its own controller's root, else its owner's layer root, else the first
    // ancestor with a controller (owners of ancestors are not consulted).
    // During a pass each answer is kept for the pass and the tree's shape,
    // by every component the walk up met, so that many components hung
    // below one deep chain walk it once.
    CGUIComponent* GetLayerRoot();
    // The steps up the parents the walks for layer roots took (main thread).
    static uint64_t LayerRootSteps();
    // Marks the component in the layer whose tree holds it, which updates
    // its subtree at the next frame (a view above it other than a part's,
    // which may place or size itself by its children, is marked in its
    // stead); every layer when the component cannot name one for sure
    // (outside a layer's tree, owned by a control, or while clippers are in
    // use, whose look reaches the parts they clip in any layer).
    void MarkChanged();
    // MarkChanged's mark in the layer alone: false when it names none.
    bool MarkInLayer();
    // Marked in its layer and not updated since.
    bool IsUpdatePending() const { return m_updatePending; }
    bool IsMarkedIn(const IGUIController* layer) const { return m_updatePending && m_markedIn == layer; }
    // The layer's pass did not reach it: the mark is forgotten, as a pass
    // of the whole tree would have left it.
    void ForgetUpdateMark(const IGUIController* layer) {
        if (m_markedIn == layer) m_updatePending = false;
    }
    // The frame check puts back a mark its whole pass took.
    void RestoreUpdateMark(const IGUIController* layer) {
        m_updatePending = true;
        m_markedIn = layer;
    }
    // The number of its last pass (see frame_update.h); 0 before the first.
    uint64_t GetPassNumber() const { return m_passNumber; }
    // The number of the last component up the owner chain.
    int32_t GetTopOwnerNumber() const;
    bool IsInActiveController();

    // ---- views
    CGUIView* GetView() const { return m_view.Get(); }
    // The type for a state (a parts view answers its sprite's kind); -1
    // without a view.
    int32_t GetViewType(int32_t state) const;
    bool IsPanelOrForm() const;
    void RememberViewSize();
    bool HasOwnSize() const;
    bool HitTest(int32_t x, int32_t y, bool flag) const;
    int32_t GetParentViewState() const;
    int32_t GetDisplayState() const;
    // Gives the component a view of the type (see the factory table); a
    // negative type counts as 18, so a component never lacks a view.
    void CreateView(int32_t type, int32_t state);
    bool IsViewOfType(int32_t type, int32_t state) const;
    // Each makes sure of its type with state 1 and hands out the view
    // (no reference added; valid until the view is replaced). The view
    // modules reach their own class through ViewAs.
    CGUIView* GetButtonView() { return ViewOfType(0); }
    CGUIView* GetCheckBoxView() { return ViewOfType(1); }
    CGUIView* GetVScrollbarView() { return ViewOfType(2); }
    CGUIView* GetHScrollbarView() { return ViewOfType(3); }
    CGUIView* GetTextBoxView() { return ViewOfType(4); }
    CGUIView* GetListBoxView() { return ViewOfType(5); }
    CGUIView* GetComboBoxView() { return ViewOfType(6); }
    CGUIView* GetMultiTextBoxView() { return ViewOfType(7); }
    CGUIView* GetLayoutBoxView() { return ViewOfType(8); }
    CGUIView* GetRadioButtonBoxView() { return ViewOfType(9); }
    CGUIView* GetMessageWindowView() { return ViewOfType(10); }
    CGUIView* GetSpinBoxView() { return ViewOfType(11); }
    CGUIView* GetVSliderBarView() { return ViewOfType(12); }
    CGUIView* GetHSliderBarView() { return ViewOfType(13); }
    CGUIView* GetPanelView() { return ViewOfType(14); }
    CGUIView* GetFormView() { return ViewOfType(15); }
    CGUIView* GetFormGroupView() { return ViewOfType(16); }
    CGUIView* GetUserComponentView() { return ViewOfType(17); }
    CGUIView* GetPartsView() { return ViewOfType(18); }
    template <class TView>
    TView* ViewAs() const {
        return static_cast<TView*>(GetView());
    }

    // ---- events
    // The view's event, raised again as the component's own and handed up
    // to the ancestors' views while a view of the map hears its code.
    void OnEvent(IEventSender* sender, IEventArgs* args) override;
    void BubbleEvent(CGUIComponent* child, IEventSender* sender, IEventArgs* args);
    // The view begins (ends) its text input, then Focus (LostFocus) is
    // raised like an event of the view.
    void GainFocus();
    void LoseFocus();
    void AddObserver(IEventObserver* observer) { m_subject.AddObserver(observer); }
    void RemoveObserver(IEventObserver* observer) { m_subject.RemoveObserver(observer); }
    // This component or the first of its descendants, depth first, whose
    // view has the focus.
    std::shared_ptr<CGUIComponent> FindFocused();
    // Every view of the subtree loses its focus.
    void ResetViewStateTree();

    // ---- geometry
    int32_t GetAbsoluteZ() const;
    int32_t GetParentZ() const;
    int32_t GetMaxZ() const;
    // Its absolute Z and the largest of its subtree's, the absolute Z taken
    // from the given parent's (parentZ) when it names that parent, as a
    // view placing many children asks once for their parent.
    struct SZRange {
        int32_t own = 0;
        int32_t max = 0;
    };
    SZRange GetZRangeUnder(const CGUIComponent& parent, int32_t parentZ) const;
    // The steps up the parents the walks for absolute Z values took (main thread).
    static uint64_t ParentZSteps();
    // The children the walks for the largest Z of subtrees met (main thread).
    static uint64_t MaxZVisits();
    // A model written other than through GetModel or SetModelValue: the
    // absolute Z values kept are forgotten.
    static void ForgetKeptZ();
    void SetPos(float x, float y);
    float GetPosX() const;
    float GetPosY() const;
    // The position less the scroll position of the linked scroll bar or slider.
    float GetDrawX() const;
    float GetDrawY() const;
    int32_t GetLinkedScrollPos(int32_t number) const;
    void GetScreenPos(float& x, float& y) const;
    float GetScreenX() const;
    float GetScreenY() const;
    // x and y of the four corners (top left, top right, bottom left,
    // bottom right) of the view's rectangle for the state, on the screen.
    void GetScreenCorners(float (&corners)[8], int32_t state) const;
    void GetOriginScreenPos(float& x, float& y, const SDrawState& state, int32_t viewState) const;
    // The offset the origin mode gives a box of that size.
    void GetOriginOffset(int32_t width, int32_t height, int32_t& x, int32_t& y) const;
    void CollectTransforms(std::vector<STransformEntry>& list) const;
    // Refreshes its own screen key, then appends the key of every
    // descendant (each after refreshing it), depth first. True when each
    // descendant names the parent it was found under.
    bool CollectScreenRecords(std::vector<SComponentScreenKey*>& list);
    void RefreshScreenKey();
    // From the model and the last draw state, under the parent's key.
    void RefreshScreenKeyUnder(const CGUIComponent& parent);

    // ---- the update pass
    // Composes the component's draw state from its parent's and its model,
    // follows its links (scroll bars, sliders, check boxes, the on-cursor
    // state of another component, the message window), moves or stretches
    // it with a growing panel or form, lets the view draw, then does the same
    // for the children. A component locked after one more update keeps its
    // state, and so does its subtree; the pass does not go below 1000 levels.
    // Components with "speed up" take the fast time.
    void Update(int32_t time, int32_t fastTime, const SDrawState& parentState, int32_t growWidth, int32_t growHeight);
    // The pass again for this component and its subtree alone, from its
    // parent's last draw state, at the depth of its last pass: what the
    // layer's pass would compose while nothing above it changed.
    void UpdateFromParent(int32_t time, int32_t fastTime, const CGUIComponent& parent);
    // While set, every component of a layer's tree the pass updates is
    // appended to the list. Answers whether the recording that ends here
    // reached a component held by its lock.
    static bool RecordUpdates(std::vector<CGUIComponent*>* list);
    // The depth of the component's last pass (the layer root is 1).
    int32_t GetUpdateDepth() const { return m_updateDepth; }
    bool IsPartsView() const { return m_viewEntry.prepareSprite != nullptr; }
    // The on-cursor display rate moves toward 1 while the linked component
    // has the cursor and toward 0 otherwise, at the fade time's pace.
    void UpdateOnCursorDisplay(int32_t time);
    // What a scroll-alpha link multiplies the alpha by: 1.0 unless the
    // number names a scroll bar or slider.
    float GetLinkedScrollRate(int32_t number) const;
    // False only when the check-box link names an unchecked check box.
    bool IsShownByLinkedCheckBox() const;
    // The linked alpha clipper, unless it is hidden in the editor.
    std::shared_ptr<CGUIComponent> GetAlphaClipper() const;
    // What this component masks the components it clips with: the 2D
    // sprite of a parts view, panel or form; empty for other views.
    std::shared_ptr<dalvet::CSprite> GetClipSurface() const;
    // The control readers: the value of that control's model, or the
    // default (0, 0.0, false) for a view of any other type.
    int32_t GetVScrollPos() const { return ScrollPositionOf(2); }
    int32_t GetHScrollPos() const { return ScrollPositionOf(3); }
    float GetVScrollRate() const { return ScrollRateOf(2); }
    float GetHScrollRate() const { return ScrollRateOf(3); }
    bool IsCheckBoxChecked() const;
    int32_t GetVSliderPos() const { return ScrollPositionOf(12); }
    int32_t GetHSliderPos() const { return ScrollPositionOf(13); }
    float GetVSliderRate() const { return ScrollRateOf(12); }
    float GetHSliderRate() const { return ScrollRateOf(13); }
    // The 2D sprites the view shows for a state (parts views only).
    void CollectSprites(int32_t state, std::vector<dalvet::CSprite*>& list) const;
    // The 3D draw plug-in of a parts view's 3D layer sprite; false for every
    // other view.
    bool SetDrawPlugin(IGraphPlugin* plugin);
    bool ClearDrawPlugin();
    bool DetachDrawPlugin(IGraphPlugin* plugin);

    // ---- model operations
    // Switches the clip area on only when the rectangle changes.
    void SetClipArea(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetInputEnabled(bool enabled);
    void SetNote(const std::string& text) { m_model.SetRemark(text); }
    // Empty outside 0..3.
    std::string GetSoundName(int32_t index) const;
    bool IsTextureSuspended() const;
    bool IsWheelEnabled() const;
    // This one or a component below it is a registered clipper.
    bool HasAlphaClipperInSubtree() const;
    // Components the walks of HasAlphaClipperInSubtree have met in the
    // process, so tests can show that a pass over nested boxes stays linear.
    static uint64_t ClipperWalkVisits();

    // ---- persistence
    // The component image: model record, the view's size for state 1, its
    // type and its own record. Nothing is written when any of it fails.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // A radio button box attaches its members at once unless `attachGroup`
    // is false: a whole component set loads its members after the box and
    // attaches every box once the last of them is there.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool attachGroup = true);
    bool DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const;
    bool LoadFromEX(int32_t componentVersion, int32_t templateVersion, const common::CEXTreeReader& tree,
                    const SEXReadContext& context, std::string& error);

    // ---- family record: the tree operations on numbers
    bool AttachChild(int32_t number);
    bool InsertChild(int32_t position, int32_t number);
    void RemoveChild(int32_t number);
    void RemoveAllChildren();
    void DetachFromTree();
    void MoveUnderLayerRoot();
    // Reports the cycle that making the child a child of this one would close.
    bool HasParentCycle(const CGUIComponent& child) const;
    void RelinkChildren();
    void CollectDescendantNumbers(std::vector<int32_t>& list) const;
    // Every descendant in the tree, depth first, not held.
    void CollectDescendants(std::vector<CGUIComponent*>& list) const;
    void CollectDescendantModelIds(std::vector<int32_t>& list) const;
    void RefreshRadioGroup();

    // FindParent without a reference, for reads that release nothing.
    CGUIComponent* PeekParent() const;

private:
    CGUIView* ViewOfType(int32_t type);
    // The child leaves this component's list for the layer root's.
    void HandChildToRoot(int32_t number, CGUIComponent* root);
    // The walk of HasParentCycle without its report; with cutOthers a
    // cycle among the ancestors that does not pass through the child is
    // cut where it closes (relinking never shows the report).
    bool FindParentCycle(const CGUIComponent& child, bool cutOthers);
    // Drops the view under the exclusive lock.
    void ReleaseView();
    // A fresh parts view, as at construction: a failed load leaves one.
    void ResetToPartsView();
    void PrepareSprite(int32_t kind, int32_t state);
    // The walks: upward ones stop after as many steps as the registry holds
    // components, downward ones visit at most that many components, so that
    // no image can make them loop.
    size_t WalkBudget() const;
    // Depth first, each child after its parent; Visit(child, parent,
    // parent's value, child's value out) -> false to stop.
    template <class Visit>
    void WalkDescendants(int32_t rootValue, Visit visit) const {
        WalkTree<true>(rootValue, visit);
    }
    // The same walk without holding the visited components: for visits that
    // release none.
    template <class Visit>
    void PeekDescendants(int32_t rootValue, Visit visit) const {
        WalkTree<false>(rootValue, visit);
    }
    template <bool kHold, class Visit>
    void WalkTree(int32_t rootValue, Visit visit) const;
    void ScreenPoint(float x, float y, float& outX, float& outY, const SDrawState& state) const;
    int32_t ScrollPositionOf(int32_t type) const;
    float ScrollRateOf(int32_t type) const;
    void UpdateAtDepth(int32_t time, int32_t fastTime, const SDrawState& parentState, int32_t growWidth,
                       int32_t growHeight, int32_t depth);

    CEventSubject m_subject;
    int32_t m_number;
    int32_t m_onCursorFadeTime = 100;
    common::CInterfacePtr<CGUIView> m_view;
    // What the view said it hears from descendants when it was made, counted
    // in the map while it lives.
    uint32_t m_heardDescendantEvents = 0;
    // The factory entry that made the view.
    SViewType m_viewEntry;
    CPartsListMap* m_map;
    CGUIComponent* m_owner;
    SPartsContext* m_context;
    CGUIModel m_model;
    bool m_systemLock = false;
    IGUIController* m_controller = nullptr;
    float m_layoutOffsetX = 0.0f;
    float m_layoutOffsetY = 0.0f;
    float m_scriptOffsetX = 0.0f;
    float m_scriptOffsetY = 0.0f;
    SComponentScreenKey m_screenKey;
    bool m_inheritsClipping = true;
    SDrawState m_drawState;
    int32_t m_panelWidth = 0;
    int32_t m_panelHeight = 0;
    std::string m_debugName;
    // The update pass was cut off below this component and said so once.
    bool m_depthReported = false;
    // Marked in its layer since its last pass, and the layer.
    bool m_updatePending = false;
    const IGUIController* m_markedIn = nullptr;
    uint64_t m_passNumber = 0;
    int32_t m_updateDepth = 1;
    // The view's scale the last pass took back off the children's state.
    float m_childScaleX = 1.0f;
    float m_childScaleY = 1.0f;
    // HasAlphaClipperInSubtree's answer and the tree shape it holds for
    // (0: none), and the last walk that met the component.
    mutable uint64_t m_clipperShape = 0;
    mutable uint64_t m_clipperWalk = 0;
    mutable bool m_clipperBelow = false;
    // The largest absolute Z of the subtree, its own being own.
    int32_t MaxZFrom(int32_t own) const;
    // The first ancestor with a controller by the parents alone, kept for
    // one pass and tree shape (pass 0: none).
    uint64_t m_rootPass = 0;
    uint64_t m_rootShape = 0;
    CGUIComponent* m_rootAbove = nullptr;
    // The absolute Z, kept while no model was written and the tree's shape
    // stands, outside a layer's update (epoch 0: none; see GetAbsoluteZ).
    mutable uint64_t m_zEpoch = 0;
    mutable int32_t m_keptZ = 0;
    // The largest Z of the subtree, kept the same way for the Z the walk
    // that met the component gave it (own).
    mutable uint64_t m_maxEpoch = 0;
    mutable int32_t m_maxOwn = 0;
    mutable int32_t m_keptMax = 0;
};

// The view type an EX definition of a component names (a sprite kind's or
// an unknown name's number is no view type), as LoadFromEX reads it.
int32_t ViewTypeInEX(int32_t templateVersion, const common::CEXTreeReader& tree);

}  // namespace partsengine
