// The script's "InputString" library: text typed through the input method.
// Every function forwards to the main window's text-input service, found on
// the first call and kept until the next generation of modules; without the
// service a function does nothing and answers false or an empty text.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace mainwindow {
class IInputString;
}  // namespace mainwindow

namespace inputstring {

enum EInputStringFunction : unsigned {
    kInputSetIMEFont = 0,
    kInputSetIMEPosition = 1,
    kInputEnableInput = 2,
    kInputDisableInput = 3,
    kInputOpenIME = 4,
    kInputCloseIME = 5,
    kInputIsIMEOpen = 6,
    kInputGetInputText = 7,
    kInputClearInputText = 8,
    kInputIsComposing = 9,
    kInputUpdateCandidates = 10,
    kInputFunctionCount = 11,
};

class CApp {
public:
    CApp() = default;
    virtual ~CApp() = default;
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // The window's service, looked up once it is there; null before.
    mainwindow::IInputString* Service();

private:
    mainwindow::IInputString* m_service = nullptr;
};

// The factory step: a new object with an empty cache; serves the library.
// Always true.
bool CreateInputString();
void DestroyInputString();

void InputStringDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterInputStringLibrary();

}  // namespace inputstring
