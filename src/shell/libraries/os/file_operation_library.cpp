/*
 * Carries out the script's file and folder calls. FileOperationDispatch picks a helper by function
 * number, and the helper passes each script path through CheckScriptPath and then works on the
 * full path that comes back, not on the script's text. No state is kept, so every call checks its
 * paths afresh. To the script a refused path looks like a failed operation: false, or an empty
 * list. Results that need more than one value are written into the script's own variables through
 * references in the arguments.
 */
#include "shell/libraries/os/file_operation_library.h"

#include <vector>

#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/proc/process.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace fileoperation {

namespace {

using FileTimeReader = bool (*)(const std::string&, int&, int&, int&, int&, int&, int&, int&);

// The order matters: the disk is asked only about a path that passed the check. False covers both
// a refusal and a status that could not be read, so callers look at the status only after true.
bool StatusOfScriptPath(const std::string& path, std::string& full, platform::fs::SFileStatus& status) {
    return CheckScriptPath(path, full) && platform::fs::GetFileStatus(full, status);
}

// Needs an entry that is not a folder, so this test and IsScriptFolder cannot both be true for one
// status.
bool IsScriptFile(const std::string& path) {
    std::string full;
    platform::fs::SFileStatus status;
    return StatusOfScriptPath(path, full, status) && !status.isDirectory;
}

bool IsScriptFolder(const std::string& path) {
    std::string full;
    platform::fs::SFileStatus status;
    return StatusOfScriptPath(path, full, status) && status.isDirectory;
}

// The folders everything a script reaches lies in: removing one of them (or
// a folder holding one) would take the game or all its user data.
bool HoldsAllowedRoot(const std::string& fullPath) {
    // Stays empty when the path service or its folder is absent; the loop below skips an empty
    // root.
    std::string userData;
    if (IDodudPath* paths = mainsystem::QueryService<IDodudPath>(kIID_IDodudPath))
        if (const char* root = paths->GetUserDataFolder()) userData = root;
    const std::string* roots[] = {&mainsystem::GetGameFolder(), &userData};
    // The test asks whether the root lies in the path, not the reverse. With the game in /a/game,
    // removing /a or /a/game is stopped, while /a/game/save may go.
    for (const std::string* root : roots)
        if (!root->empty() && platform::fs::IsSameOrInside(*root, fullPath)) return true;
    return false;
}

bool RemoveScriptFile(const std::string& path) {
    std::string full;
    platform::fs::SFileStatus status;
    return StatusOfScriptPath(path, full, status) && !status.isDirectory && platform::fs::RemoveFile(full);
}

bool DuplicateScriptFile(const std::string& destination, const std::string& source) {
    std::string from, to;
    // The script names the destination first, but CopyFile takes the source first. Both ends are
    // checked before anything is copied.
    return CheckScriptPath(source, from) && CheckScriptPath(destination, to) && platform::fs::CopyFile(from, to, true);
}

// A link in the source tree is copied (as the file it leads to) only where
// the script could have named that file itself.
bool DuplicateScriptFolder(const std::string& destination, const std::string& source) {
    std::string from, to;
    const auto reachable = [](const std::string& link) {
        std::string full;
        return CheckScriptPath(link, full);
    };
    // CopyFolderTree takes the destination first, unlike CopyFile above, so the two calls must not
    // be made to look alike.
    return CheckScriptPath(source, from) && CheckScriptPath(destination, to) &&
           filesystem::CopyFolderTree(to, from, reachable);
}

bool MakeScriptFolder(std::string path) {
    // One trailing separator is dropped, so "save/" and "save" name the same folder. A path that
    // was only a separator becomes empty and is refused by the check.
    if (common::EndsWithSeparator(path)) path.pop_back();
    std::string full;
    return CheckScriptPath(path, full) && filesystem::CreateFolderTree(full);
}

bool RemoveScriptFolder(const std::string& path) {
    std::string full;
    // The root test needs the full path, since a relative name would not show which folders lie
    // below it. It stands before the deletion so that nothing is removed when it fails.
    return CheckScriptPath(path, full) && !HoldsAllowedRoot(full) && filesystem::DeleteFolderTree(full);
}

// The desktop's file manager, through the opener with the folder as its one
// argument.
bool OpenScriptFolder(const std::string& path) {
    std::string full;
    platform::fs::SFileStatus status;
    if (!StatusOfScriptPath(path, full, status) || !status.isDirectory) return false;
    const std::string native = platform::fs::ToNativePath(full);
    // Only an absolute path is handed over, so a folder name starting with a dash cannot be read
    // as an option. The start's outcome is dropped: true tells the script that the folder exists,
    // not that a window opened.
    if (!native.empty() && native[0] == '/') static_cast<void>(platform::proc::StartProgram({"xdg-open", native}));
    return true;
}

bool ScriptFileLength(const std::string& path, int32_t& size) {
    // Zeroed first because the dispatcher copies the size into the script's variable on failure
    // too.
    size = 0;
    std::string full;
    platform::fs::SFileStatus status;
    if (!StatusOfScriptPath(path, full, status) || status.isDirectory) return false;
    size = static_cast<int32_t>(filesystem::GetFileSize(full));
    return true;
}

// The caller supplies the listing function, so files and folders share the check. A refused path
// gives an empty list, which the script cannot tell from an empty folder.
std::vector<std::string> ListScriptFolder(const std::string& path,
                                          std::vector<std::string> (*list)(const std::string&)) {
    std::string full;
    if (!CheckScriptPath(path, full)) return {};
    return list(full);
}

// Paths below the folder, relative to it.
std::vector<std::string> ListScriptFilesBelow(const std::string& path) {
    std::string full;
    if (!CheckScriptPath(path, full)) return {};
    std::vector<std::string> names = filesystem::ListFilesRecursive(full);
    // The separator belongs to the prefix so that no name keeps a leading one: with "game/save/"
    // as prefix, "game/save/a/b.txt" becomes "a/b.txt". A name without the prefix is left whole.
    const std::string prefix = common::AddSeparator(full);
    for (std::string& name : names)
        if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    return names;
}

int32_t* FileIntRef(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetIntRef() : nullptr;
}

// The seven variables get the time, all 0 when it cannot be read.
bool ScriptFileTime(vant3vm::SHLLArg** args, FileTimeReader read) {
    int parts[7] = {};
    std::string full;
    const bool ok = CheckScriptPath(vant3vm::StringArg(args, 0), full) &&
                    read(full, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
    // Argument 0 is the path, so part i goes to argument i + 1. The parts are not trusted after a
    // failed read, which may have filled some of them. A missing variable is skipped and does not
    // change the result.
    for (size_t i = 0; i < 7; ++i)
        if (int32_t* out = FileIntRef(args, i + 1)) *out = ok ? parts[i] : 0;
    return ok;
}

}  // namespace

bool CheckScriptPath(const std::string& path, std::string& fullPath) {
    // Refused without asking CheckNamedPath; fullPath then keeps what it held, so callers use it
    // only after true.
    if (path.empty()) return false;
    return filesystem::CheckNamedPath(path, filesystem::ENamedPathForm::Any, fullPath);
}

void FileOperationDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    // Without a place for the result nothing is carried out, not even a removal.
    if (result == nullptr) return;
    using vant3vm::StringArg;
    switch (index) {
    case kFileExistsFile: result->SetBool(IsScriptFile(StringArg(args, 0))); return;
    case kFileRemoveFile: result->SetBool(RemoveScriptFile(StringArg(args, 0))); return;
    case kFileDuplicateFile: result->SetBool(DuplicateScriptFile(StringArg(args, 0), StringArg(args, 1))); return;
    case kFileDuplicateFolder: result->SetBool(DuplicateScriptFolder(StringArg(args, 0), StringArg(args, 1))); return;
    case kFileGetCreationTime: result->SetBool(ScriptFileTime(args, &filesystem::GetFileCreationTime)); return;
    case kFileGetAccessTime: result->SetBool(ScriptFileTime(args, &filesystem::GetFileAccessTime)); return;
    case kFileGetWriteTime: result->SetBool(ScriptFileTime(args, &filesystem::GetFileWriteTime)); return;
    case kFileGetFileLength: {
        int32_t size = 0;
        const bool ok = ScriptFileLength(StringArg(args, 0), size);
        if (int32_t* out = FileIntRef(args, 1)) *out = size;
        result->SetBool(ok);
        return;
    }
    case kFileExistsFolder: result->SetBool(IsScriptFolder(StringArg(args, 0))); return;
    case kFileMakeFolder: result->SetBool(MakeScriptFolder(StringArg(args, 0))); return;
    case kFileRemoveFolder: result->SetBool(RemoveScriptFolder(StringArg(args, 0))); return;
    case kFileOpenFolder: result->SetBool(OpenScriptFolder(StringArg(args, 0))); return;
    case kFileGetFiles: result->SetStringArray(ListScriptFolder(StringArg(args, 0), &filesystem::ListFiles)); return;
    case kFileGetFilesRecursive: result->SetStringArray(ListScriptFilesBelow(StringArg(args, 0))); return;
    case kFileGetFolders:
        result->SetStringArray(ListScriptFolder(StringArg(args, 0), &filesystem::ListFolders));
        return;
    default: result->SetInvalid(); return;
    }
}

void RegisterFileOperationLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("FileOperation", &FileOperationDispatch));
}

}  // namespace fileoperation
