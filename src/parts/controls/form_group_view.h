// The form group (component type 16): no picture of its own, it arranges
// the forms among its component's children. They are stacked in the order
// of the child list, a focused form moving to the front; the shown ones
// stand in tables of columns laid out edge to edge on every update. A form
// whose icon is dropped on another form's edge grip docks beside, above or
// below it; dropped anywhere else it leaves its table. Dragged by the title
// bar close to a screen edge, a form snaps its whole table to that edge.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parts/controls/control_view.h"
#include "parts/controls/form_group_model.h"

namespace partsengine {

class CGUIFormView;

class CGUIFormGroupView final : public CGUIControlView {
public:
    explicit CGUIFormGroupView(CGUIComponent& owner);
    ~CGUIFormGroupView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    void GetSize(int32_t& width, int32_t& height, int32_t) override {
        width = 0;
        height = 0;
    }
    void SetFocus(bool) override {}
    // Drags, drops and focus of the member forms.
    void OnDescendantEvent(CGUIComponent* component, IEventSender* sender, IEventArgs* args) override;
    uint32_t GetHeardDescendantEvents() override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    CGUIFormGroupModel& Model() { return m_model; }
    // The form of that number, when it exists and is one.
    std::shared_ptr<CGUIComponent> FindForm(int32_t number) const;
    // Z order, membership and the layout of every table.
    void Arrange();

private:
    void LayoutTable(const SFormTable& table, int32_t viewWidth, int32_t viewHeight);
    // The component is a form being dragged by the child (its title bar or
    // icon) and has the focus.
    CGUIFormView* DraggedBy(CGUIComponent* component, bool titleBar) const;

    int32_t m_savedX = 0;
    int32_t m_savedY = 0;
    SFormSnap m_savedSnap;
    CGUIFormGroupModel m_model;
};

// The form view of the component, null for any other view.
CGUIFormView* AsFormView(const CGUIComponent* component);

// Fills the view factory's type 16 with the form group.
void RegisterFormGroupView();

}  // namespace partsengine
