// The check box (component type 1): two children, the box and the caption,
// both parts views. The box shows the unchecked or checked look of the
// cursor state (a flat, a CG, or a box drawn by the plain painter); the
// caption stands to its right. A release of the left button while the
// cursor is on either child toggles the box. In button mode the caption is
// written on the box instead and the checked box looks pressed.
//
// Besides the view's own subject a second one carries ChangedFlg alone, to
// the controls that follow the box (a radio button box unchecks the others
// there); what they set back inside that notification decides whether the
// owner hears of the change at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "parts/controls/check_box_model.h"
#include "parts/controls/control_view.h"

namespace partsengine {

class CGUIPartsView;
class IAddConstructionPartsProcess;

// What the plain painter paints for a drawn box state.
struct SCheckBoxPaint {
    enum EStyle { kNormal, kCursorOn, kPressed, kPressedCursorOn, kDisabled };

    EStyle style = kNormal;
    // The painter moves the mark of the pressed style a pixel itself.
    bool checkMark = false;
    int32_t color[3] = {200, 200, 200};
};

// The painter's look of a box state (1 normal, 2 cursor on, 3 pressed).
SCheckBoxPaint PlanCheckBoxPaint(const CGUICheckBoxModel& model, int32_t state);

// Makes the painter of a drawn state; the box uses it at once and drops it.
using CheckBoxPainterMaker = std::unique_ptr<IAddConstructionPartsProcess> (*)(const SCheckBoxPaint& paint);
// The plain painter's module registers its maker here at start; without
// one a drawn box is a clear surface with the caption. Main thread.
void SetCheckBoxPainterMaker(CheckBoxPainterMaker maker);

class CGUICheckBoxView final : public CGUIControlView {
public:
    explicit CGUICheckBoxView(CGUIComponent& owner);
    ~CGUICheckBoxView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // The unchecked box's normal (or disabled) picture by its name, else the
    // model's size; the caption beside it unless in button mode.
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    // The face, and the caption drawn on it as a construction's text step
    // draws: every character a picture at the caption's font.
    int64_t DrawCharge() override;
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    // Nothing on a disabled box. A change goes to the ChangedFlg subject
    // first, then to the owner only while the box still holds it.
    void SetChecked(bool value);
    // Null and observers already present are ignored.
    void AddChangedFlgObserver(IEventObserver* observer) { m_changedFlg.AddObserver(observer); }
    void RemoveChangedFlgObserver(IEventObserver* observer) { m_changedFlg.RemoveObserver(observer); }
    // The unchecked normal box CG's size, else the model's.
    int32_t GetBoxWidth();
    int32_t GetBoxHeight();

    CGUICheckBoxModel& Model() { return m_model; }
    CGUIComponent& Box() const { return *m_box; }
    CGUIComponent& Caption() const { return *m_caption; }
    CEventSubject& ChangedFlgSubject() { return m_changedFlg; }
    bool IsKeyPressed() const { return m_keyPressed; }
    // The box's three states and the caption built again from the model.
    void Rebuild();

private:
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    void SetChildStates(int32_t state);
    void BuildBoxState(CGUIPartsView& view, const std::string& suffix, int32_t state);
    void BuildCaption();
    void LayoutChildren(const SDrawState& drawState);

    CEventSubject m_changedFlg;
    CGUIComponent* m_box;
    CGUIComponent* m_caption;
    bool m_keyPressed = false;
    CGUICheckBoxModel m_model;
};

// Fills the view factory's type 1 with the check box.
void RegisterCheckBoxView();

}  // namespace partsengine
