// The spin box (component type 11): a text box for the number and two
// buttons that fill the square to its right, up above down. The wheel over
// the box, the Up and Down keys and clicks on the buttons step the value;
// typing changes it as the text changes, and ending the input takes the
// text over and shows the value tidily again. The box reports Changed when
// its value moved and Fixed after every step and finished input.
//
// The value is typed without the input method: the box closes it once when
// made and keeps its text box from opening it, and no step is taken while a
// composition is still in progress.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/control_view.h"
#include "parts/controls/spin_box_model.h"

namespace partsengine {

class CGUIButtonView;
class CGUITextBoxView;

class CGUISpinBoxView final : public CGUIControlView {
public:
    explicit CGUISpinBoxView(CGUIComponent& owner);
    ~CGUISpinBoxView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    // The text box's input begins or ends.
    void BeginTextInput() override;
    void EndTextInput() override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    // The value clamped (a NaN leaves it), and the text shown again.
    void SetValue(float v);
    // n increments from the value, clamped; the text shown again and Fixed
    // raised, also when the value stayed at a limit.
    void Step(int32_t n);
    // The value as the text box shows it.
    void RefreshText();

    CGUISpinBoxModel& Model() { return m_model; }
    CGUIComponent& TextBox() const { return *m_textBox; }
    CGUIComponent& UpButton() const { return *m_upButton; }
    CGUIComponent& DownButton() const { return *m_downButton; }
    float GetNotifiedValue() const { return m_notifiedValue; }

private:
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    void RebuildParts();
    void SyncAndNotify(const SDrawState& drawState);
    void CopyOwnerSettings(CGUIComponent& child);
    // The text box's text as it stands.
    std::string CurrentText();
    CGUITextBoxView* TextBoxView() const;
    CGUIButtonView* ButtonView(CGUIComponent& child) const;

    CGUIComponent* m_textBox;
    CGUIComponent* m_upButton;
    CGUIComponent* m_downButton;
    // The value the last Changed reported.
    float m_notifiedValue = 0.0f;
    CGUISpinBoxModel m_model;
};

// Fills the view factory's type 11 with the spin box.
void RegisterSpinBoxView();

}  // namespace partsengine
