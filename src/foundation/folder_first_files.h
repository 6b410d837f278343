// The files of a folder tree in the order the debug folders of pictures,
// sounds and scenario texts are searched in, walked as ListFilesRecursive
// walks (no links to folders followed, the depth and entry caps with files
// counted, one log line when cut), but a cut keeps the files of the folders
// reached before it.
#pragma once

#include <string>
#include <vector>

namespace filesystem {

// Full paths of every plain file below, each folder's own before its
// sub-folders', the sub-folders in the order ListFoldersRecursive gives.
std::vector<std::string> ListFilesFolderFirst(const std::string& folder);

}  // namespace filesystem
