/*
 * Binds script calls about the input method to the main window's text-input service.
 * InputStringDispatch asks InputService for the service on every valid call; that goes through the
 * CApp held in InputStringApp, whose cached pointer spares repeated lookups. CreateInputString
 * must have run first, since without a CApp the functions answer as if the window had no service.
 */
#include "shell/libraries/os/input_string_library.h"

#include <memory>

#include "foundation/main_system.h"
#include "shell/mainwindow/services.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace inputstring {

namespace {

std::unique_ptr<CApp>& InputStringApp() {
    static std::unique_ptr<CApp> app;
    return app;
}

mainwindow::IInputString* InputService() {
    return InputStringApp() ? InputStringApp()->Service() : nullptr;
}

}  // namespace

// A failed lookup is not remembered, so a call made before the window offers its service leaves
// the next call free to ask again. A found pointer is reused unchecked until CreateInputString
// replaces the object.
mainwindow::IInputString* CApp::Service() {
    if (!m_service) m_service = mainsystem::QueryService<mainwindow::IInputString>(mainwindow::kIID_IInputString);
    return m_service;
}

bool CreateInputString() {
    InputStringApp() = std::make_unique<CApp>();
    RegisterInputStringLibrary();
    return true;
}

void DestroyInputString() { InputStringApp().reset(); }

void InputStringDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    if (index >= kInputFunctionCount) {
        result->SetInvalid();
        return;
    }
    mainwindow::IInputString* service = InputService();
    switch (index) {
    case kInputIsIMEOpen: result->SetBool(service && service->IsOpen()); return;
    case kInputGetInputText: result->SetCString(service ? service->GetText() : ""); return;
    case kInputIsComposing: result->SetBool(service && service->IsComposing()); return;
    case kInputUpdateCandidates: result->SetBool(service && service->UpdateCandidates()); return;
    // Functions without a result leave here for the second switch.
    default: break;
    }
    // Set before the service check, so that these functions still answer void when there is no
    // service.
    result->SetType(vant3vm::kTypeVoid);
    if (!service) return;
    switch (index) {
    case kInputSetIMEFont:
        service->SetFont(vant3vm::IntArg(args, 0), vant3vm::StringArg(args, 1).c_str(), vant3vm::IntArg(args, 2));
        return;
    case kInputSetIMEPosition: service->SetPosition(vant3vm::IntArg(args, 0), vant3vm::IntArg(args, 1)); return;
    case kInputEnableInput: service->Enable(); return;
    case kInputDisableInput: service->Disable(); return;
    case kInputOpenIME: service->Open(); return;
    case kInputCloseIME: service->Close(); return;
    case kInputClearInputText: service->Clear(); return;
    default: return;
    }
}

void RegisterInputStringLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("InputString", &InputStringDispatch));
}

}  // namespace inputstring
