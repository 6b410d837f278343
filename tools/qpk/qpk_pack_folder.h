// Fills an archive writer from a folder of the system's file tree.
#pragma once

#include <string>

namespace qpktools {

class CQPKWriter;

// Adds every plain file below the folder, sorted by path. Entry names are the
// paths below the folder with '\' between the parts, each part in the
// runtime's code page (a part without a code-page form keeps its UTF-8
// bytes). False, with the reason in error, when the folder cannot be listed
// or a file cannot be read.
bool AddFolder(CQPKWriter& writer, const std::string& nativeFolder, std::string& error);

}  // namespace qpktools
