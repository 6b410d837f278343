// The form (component type 15): a movable, resizable window in the parts
// scene. A title band with an icon, the title and a close button sits above
// a client area that shows the form component's first layout box, scrolled
// by two scroll bars when it does not fit. Four edge grips resize the form,
// the title bar moves it, a double click on it folds the form to its band,
// and the icon dragged onto another form docks the two in their form group.
// Closing takes two updates: Closing is raised first, so that the owner can
// still cancel, and the form hides on the update after.
//
// The title bar's hit area stays at the component's origin whatever the
// origin mode: only its picture moves with the form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parts/controls/control_view.h"
#include "parts/controls/form_model.h"

namespace dalvet {
class CSprite;
}

namespace partsengine {

class CGUIScrollbarView;
class CGUIFormGroupView;

class CGUIFormView final : public CGUIControlView {
public:
    explicit CGUIFormView(CGUIComponent& owner);
    ~CGUIFormView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // The width and the shown height.
    void GetSize(int32_t& width, int32_t& height, int32_t) override {
        width = m_model.width;
        height = m_model.GetShownHeight();
    }
    // The grips and highlights go to the second list, after every other
    // target, so that whatever lies on the form is hit before its edges.
    void CollectInputTargets(std::vector<CPartsController*>& list, std::vector<CPartsController*>& secondList,
                             bool second) override;
    void CollectParts(std::vector<CLLParts*>& list, bool collect) override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    // The client panel's picture, which masks what names the form as its
    // alpha clipper.
    std::shared_ptr<dalvet::CSprite> GetSurface();
    // The children's pictures and the client layout made again from the
    // model; nothing while the form has no area.
    void Rebuild();
    // The layer's focus lies on the form or below it.
    bool IsActive();

    CGUIFormModel& Model() { return m_model; }
    CGUIComponent& Frame() const { return *m_frame; }
    CGUIComponent& Client() const { return *m_client; }
    CGUIComponent& Title() const { return *m_title; }
    CGUIComponent& VScrollBar() const { return *m_vScrollBar; }
    CGUIComponent& HScrollBar() const { return *m_hScrollBar; }
    CGUIComponent& TitleBar() const { return *m_titleBar; }
    CGUIComponent& CloseButton() const { return *m_closeButton; }
    CGUIComponent& LeftGrip() const { return *m_leftGrip; }
    CGUIComponent& RightGrip() const { return *m_rightGrip; }
    CGUIComponent& TopGrip() const { return *m_topGrip; }
    CGUIComponent& BottomGrip() const { return *m_bottomGrip; }
    CGUIComponent& Icon() const { return *m_icon; }
    CGUIComponent& DragLine() const { return *m_dragLine; }
    CGUIComponent& VHighlight() const { return *m_vHighlight; }
    CGUIComponent& HHighlight() const { return *m_hHighlight; }
    // The child that received the last DragBegin (Dropped); null before.
    CGUIComponent* GetDragChild() const { return m_dragChild; }
    CGUIComponent* GetDropChild() const { return m_dropChild; }
    // The edges the current grip drag moves.
    bool DragsLeft() const { return m_dragLeft; }
    bool DragsRight() const { return m_dragRight; }
    bool DragsTop() const { return m_dragTop; }
    bool DragsBottom() const { return m_dragBottom; }

private:
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    CGUIComponent* ChildOf(IEventSender* sender) const;
    bool IsGrip(const CGUIComponent* child) const;
    void Place();
    // The content's size decides which bars are needed and how large the
    // client area is.
    void LayoutClient();
    void LayoutBar(CGUIComponent& bar, bool needed, int32_t length, int32_t total, bool roomForBars);
    void BuildIcon();
    void ClipTitleBand();
    std::shared_ptr<CGUIComponent> FindContent() const;
    CGUIFormGroupView* Group() const;
    // The table's first form (for the position) and the column's first form
    // (for the size) when the form is docked; itself otherwise.
    void DragForms(std::shared_ptr<CGUIComponent>& positionForm, std::shared_ptr<CGUIComponent>& sizeForm);
    bool TableSnappedTo(bool bottom) const;
    void BeginDrag();
    void Drag(int32_t pressX, int32_t pressY, int32_t x, int32_t y);
    void ScrollByWheel(int32_t delta);
    void ShowHighlight(CGUIComponent& highlight, CGUIComponent& first, CGUIComponent& second, int32_t x,
                       int32_t y);
    CGUIScrollbarView* BarView(CGUIComponent& bar) const;

    CGUIComponent* m_frame;
    CGUIComponent* m_client;
    CGUIComponent* m_title;
    CGUIComponent* m_vScrollBar;
    CGUIComponent* m_hScrollBar;
    CGUIComponent* m_titleBar;
    CGUIComponent* m_closeButton;
    CGUIComponent* m_leftGrip;
    CGUIComponent* m_rightGrip;
    CGUIComponent* m_topGrip;
    CGUIComponent* m_bottomGrip;
    CGUIComponent* m_icon;
    CGUIComponent* m_dragLine;
    CGUIComponent* m_vHighlight;
    CGUIComponent* m_hHighlight;
    CGUIComponent* m_dragChild = nullptr;
    CGUIComponent* m_dropChild = nullptr;
    int32_t m_dragStartX = 0;
    int32_t m_dragStartY = 0;
    int32_t m_dragStartWidth = 0;
    int32_t m_dragStartHeight = 0;
    bool m_dragLeft = false;
    bool m_dragRight = false;
    bool m_dragTop = false;
    bool m_dragBottom = false;
    CGUIFormModel m_model;
};

// Fills the view factory's type 15 with the form.
void RegisterFormView();

}  // namespace partsengine
