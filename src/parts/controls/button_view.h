// The push button (component type 0): one child, the face, a parts view
// whose three state sprites show the button's look for normal, cursor on
// and pressed. The look is a flat animation, a CG with the caption written
// on it, or a frame drawn by a construction procedure (the plain painter by
// default) with the caption; a disabled button shows its disabled look in
// every state, makes no sound and swallows its clicks.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/button_model.h"
#include "parts/controls/control_view.h"

namespace partsengine {

class CGUIPartsView;

// What one state of the face shows.
struct SButtonFace {
    enum ELook { kNone, kFlat, kCG, kDrawn };
    // The painter's styles of a drawn look.
    enum EStyle { kNormal, kCursorOn, kPressed, kDisabled };

    ELook look = kNone;
    // The flat or CG name.
    std::string name;
    // The surface of a drawn look.
    int32_t width = 0;
    int32_t height = 0;
    // The caption on a CG or drawn look.
    int32_t captionX = 0;
    int32_t captionY = 0;
    EStyle style = kNormal;
    // Null: the plain painter in the button colour.
    IAddConstructionPartsProcess* procedure = nullptr;
};

// The face of a state (1 normal, 2 cursor on, 3 pressed) as the model
// describes it, the picture sources asked in the order flat, CG, drawn.
SButtonFace PlanButtonFace(const CGUIButtonModel& model, int32_t state, const SPartsContext* context);

class CGUIButtonView final : public CGUIControlView {
public:
    explicit CGUIButtonView(CGUIComponent& owner);
    ~CGUIButtonView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // The normal (or disabled) picture's size when a name is set, else the
    // model's; the names decide, not whether the pictures exist.
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    // The face, and the caption drawn on it as a construction's text step
    // draws: every character a picture at the caption's font.
    int64_t DrawCharge() override;
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    CGUIButtonModel& Model() { return m_model; }
    CGUIComponent& Face() const { return *m_face; }
    // The three state sprites built again from the model.
    void Rebuild();

private:
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    void LayoutFace();
    void BuildState(CGUIPartsView& view, int32_t state);

    CGUIComponent* m_face;
    CGUIButtonModel m_model;
};

// Fills the view factory's type 0 with the button.
void RegisterButtonView();

}  // namespace partsengine
