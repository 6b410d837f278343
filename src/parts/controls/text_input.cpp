/*
 * Passes each request to the host's text input, which every function fetches anew through
 * GetInputString and checks for null, so no pointer is kept between calls and none has to be set
 * up first.
 */
#include "parts/controls/text_input.h"

#include "cg/text/text_property.h"
#include "foundation/main_system.h"
#include "parts/controls/text_box_texts.h"
#include "parts/core/parts_host.h"

namespace partsengine {

void OpenIMEForText(const std::string&) {
    if (mainwindow::IInputString* input = GetInputString()) input->Open();
}

void ReadInputText(std::string& text) {
    mainwindow::IInputString* input = GetInputString();
    const char* typed = input ? input->GetText() : nullptr;
    if (typed)
        text.assign(typed);
    else
        text.clear();
}

bool IsIMEBusy() {
    mainwindow::IInputString* input = GetInputString();
    // UpdateCandidates is asked first; when it answers true, IsComposing is not called at all.
    return input && (input->UpdateCandidates() || input->IsComposing());
}

void SetCompositionFont(const textsurface::CTextSurfaceProperty& property) {
    mainwindow::IInputString* input = GetInputString();
    if (!input) return;
    const int32_t type = property.GetFontType();
    const ETextBoxText face = type == 2 || type == 3 ? ETextBoxText::VerticalFace : ETextBoxText::Face;
    input->SetFont(property.GetCellSize(), TextBoxText(face).c_str(), 0);
}

}  // namespace partsengine
