// The script's "FileDialog" library: the open-file, save-file and folder
// dialogs, owned by the main window. A dialog is shown only while the main
// window exists; a cancelled or refused dialog leaves the script's variable
// as it was.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace filedialog {

enum EFileDialogFunction : unsigned {
    kDialogOpenFile = 0,
    kDialogSaveFile = 1,
    kDialogFolder = 2,
    kDialogFunctionCount = 3,
};

void FileDialogDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterFileDialogLibrary();

}  // namespace filedialog
