/*
 * Shows the open, save and folder dialogs for scripts and writes the chosen path back into the
 * script's own string variable. That variable works both ways: its text is the initial choice when
 * the dialog opens, and it is replaced only after the dialog reports success. FileDialogDispatch
 * selects the helper by function number; opening and saving share one helper that differs only in
 * the dialog class used. Nothing is kept between calls.
 */
#include "shell/libraries/os/file_dialog_library.h"

#include <string>

#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "foundation/vm_array_view.h"
#include "foundation/win32only/file_dialog.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace filedialog {

namespace {

// The buffers of the dialogs: an initial name of 512 bytes or more, or a
// folder of 260 or more, does not fit and the call is refused.
constexpr size_t kDialogFileNameBytes = 512;
constexpr size_t kDialogFolderBytes = 260;

platform::WindowHandle DialogOwner() {
    IMainWindow* window = mainsystem::QueryService<IMainWindow>(kIID_IMainWindow);
    return window ? window->GetHWND() : nullptr;
}

std::string DialogText(IString* text) {
    const char* value = text ? text->GetString() : nullptr;
    return value ? value : "";
}

// A null element counts as empty text, so one gap in an array does not end the call by itself.
std::string DialogElement(vant3vm::IVMArray* array, int32_t i) {
    IString* text = array->GetString(i);
    return DialogText(text);
}

// Script arguments: 0 the file name variable, 1 the title, 2 the folder, 3 the filter
// descriptions, 4 the filter patterns.
bool ShowScriptFileDialog(vant3vm::SHLLArg** args, bool save) {
    IString* variable = vant3vm::Arg(args, 0) ? vant3vm::Arg(args, 0)->GetStringObject() : nullptr;
    vant3vm::IVMArray* descriptions = vant3vm::ArrayArg(args, 3);
    vant3vm::IVMArray* patterns = vant3vm::ArrayArg(args, 4);
    const platform::WindowHandle owner = DialogOwner();
    if (!variable || !owner) return false;
    std::string folder = vant3vm::StringArg(args, 2);
    // Cut before the length test, so 260 bytes ending in a one-byte separator still fit as 259.
    if (common::EndsWithSeparator(folder)) folder.pop_back();
    const std::string fileName = DialogText(variable);
    if (folder.size() >= kDialogFolderBytes || fileName.size() >= kDialogFileNameBytes) return false;
    const int32_t count = descriptions ? descriptions->GetCount() : 0;
    // A missing array counts as empty: both missing means no filters, but two descriptions without
    // patterns refuse the call.
    if (count != (patterns ? patterns->GetCount() : 0)) return false;

    win32only::COpenFileDlg openDialog;
    win32only::CSaveFileDlg saveDialog;
    // The cast makes the conditional yield the shared base class by reference, so the set-up below
    // acts on one of the two locals.
    win32only::CCommonFileDlg& dialog = save ? static_cast<win32only::CCommonFileDlg&>(saveDialog) : openDialog;
    dialog.SetOwner(owner);
    if (!folder.empty()) dialog.SetInitialFolder(folder);
    dialog.SetFileName(fileName);
    const std::string title = vant3vm::StringArg(args, 1);
    if (!title.empty()) dialog.SetTitle(title);
    // Descriptions and patterns pair up by index; one rejected pair ends the call before a dialog
    // appears.
    for (int32_t i = 0; i < count; ++i)
        if (!dialog.AddFilter(DialogElement(descriptions, i), DialogElement(patterns, i))) return false;
    if (!dialog.Show()) return false;
    variable->SetString(dialog.GetFileName().c_str());
    return true;
}

bool ShowScriptFolderDialog(vant3vm::SHLLArg** args) {
    IString* variable = vant3vm::Arg(args, 2) ? vant3vm::Arg(args, 2)->GetStringObject() : nullptr;
    const platform::WindowHandle owner = DialogOwner();
    if (!variable || !owner) return false;
    const std::string displayName = vant3vm::StringArg(args, 0);
    const std::string initialFolder = DialogText(variable);
    if (displayName.size() >= kDialogFolderBytes || initialFolder.size() >= kDialogFolderBytes) return false;
    // The choice goes into a local first, so a failed call cannot leave a partial path in the
    // script's variable.
    std::string chosen;
    if (!win32only::BrowseForFolder(chosen, owner, displayName, vant3vm::StringArg(args, 1), initialFolder))
        return false;
    variable->SetString(chosen.c_str());
    return true;
}

}  // namespace

void FileDialogDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    switch (index) {
    case kDialogOpenFile: result->SetBool(ShowScriptFileDialog(args, false)); return;
    case kDialogSaveFile: result->SetBool(ShowScriptFileDialog(args, true)); return;
    case kDialogFolder: result->SetBool(ShowScriptFolderDialog(args)); return;
    default: result->SetInvalid(); return;
    }
}

void RegisterFileDialogLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("FileDialog", &FileDialogDispatch));
}

}  // namespace filedialog
