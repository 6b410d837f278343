/*
 * Keeps the single clipboard object and answers the script's calls to set and read its text.
 * CreateClipboard has to run first: before it, and again after DestroyClipboard, setting text does
 * nothing and reading gives an empty string. Text controls and scripts share the one read path,
 * GetClipboardText.
 */
#include "shell/libraries/os/clipboard_library.h"

#include <memory>

#include "foundation/win32only/clipboard.h"
#include "shell/libraries/os/file_dialog_library.h"
#include "shell/libraries/os/file_operation_library.h"
#include "shell/libraries/os/install_info_library.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace clipboard {

namespace {

std::unique_ptr<win32only::CClipboard>& ClipboardObject() {
    static std::unique_ptr<win32only::CClipboard> object;
    return object;
}

}  // namespace

bool CreateClipboard() {
    // On a repeated call the new object is built before the old one is destroyed.
    ClipboardObject() = std::make_unique<win32only::CClipboard>();
    RegisterClipboardLibrary();
    fileoperation::RegisterFileOperationLibrary();
    filedialog::RegisterFileDialogLibrary();
    installinfo::RegisterInstallInfoLibrary();
    return true;
}

void DestroyClipboard() { ClipboardObject().reset(); }

std::string GetClipboardText() { return ClipboardObject() ? ClipboardObject()->GetText() : std::string(); }

void ClipboardDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    // Without a place for the result the call is dropped before the clipboard is touched.
    if (result == nullptr) return;
    switch (index) {
    case kClipboardSetText:
        if (ClipboardObject()) ClipboardObject()->SetText(vant3vm::StringArg(args, 0));
        result->SetType(vant3vm::kTypeVoid);
        return;
    case kClipboardGetText: result->SetString(GetClipboardText()); return;
    default: result->SetInvalid(); return;
    }
}

void RegisterClipboardLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("Clipboard", &ClipboardDispatch));
}

}  // namespace clipboard
