// The script's "Clipboard" library: text to and from the system clipboard,
// in the runtime's code page.
#pragma once

#include <string>

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace clipboard {

enum EClipboardFunction : unsigned {
    kClipboardSetText = 0,
    kClipboardGetText = 1,
    kClipboardFunctionCount = 2,
};

// The factory step: a new clipboard object; serves the library together with
// the libraries of files, dialogs and installations, which keep no state of
// their own. Always true.
bool CreateClipboard();
void DestroyClipboard();

// The clipboard's text; empty without the object or without text. The text
// controls read it here too.
std::string GetClipboardText();

void ClipboardDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterClipboardLibrary();

}  // namespace clipboard
