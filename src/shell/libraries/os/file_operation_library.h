// The script's "FileOperation" library: tests, copies and removals of files
// and folder trees, file times and sizes, folder listings, and showing a
// folder in the desktop's file manager.
//
// Every path a script names goes through the runtime's one path check: once
// normalised it must lie in the game folder or the user-data root, else the
// call is refused as a failure (and the refusal logged). An empty path is
// refused too, and a folder removal may not take either of those two roots
// with it; removing a tree never follows a symbolic link.
#pragma once

#include <string>

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace fileoperation {

enum EFileOperationFunction : unsigned {
    kFileExistsFile = 0,
    kFileRemoveFile = 1,
    kFileDuplicateFile = 2,
    kFileDuplicateFolder = 3,
    kFileGetCreationTime = 4,
    kFileGetAccessTime = 5,
    kFileGetWriteTime = 6,
    kFileGetFileLength = 7,
    kFileExistsFolder = 8,
    kFileMakeFolder = 9,
    kFileRemoveFolder = 10,
    kFileOpenFolder = 11,
    kFileGetFiles = 12,
    kFileGetFilesRecursive = 13,
    kFileGetFolders = 14,
    kFileFunctionCount = 15,
};

// The checked full path of a script's path; false when it is refused.
bool CheckScriptPath(const std::string& path, std::string& fullPath);

void FileOperationDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterFileOperationLibrary();

}  // namespace fileoperation
