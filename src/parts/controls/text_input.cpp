#include "parts/controls/text_input.h"

#include "foundation/main_system.h"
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
    return input && (input->UpdateCandidates() || input->IsComposing());
}

}  // namespace partsengine
