// Folders of the source tree that tests read committed files from (goldens).
// The tests run inside the build folder, which lies in the source tree, so
// the folder is found by walking up from the working folder.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The folder at the relative path below the source root; empty when no
// parent of the working folder holds it.
std::filesystem::path FindSourceFolder(const std::string& relative);

}  // namespace testsupport
