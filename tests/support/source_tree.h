// Folders of the source tree that tests read committed files from (goldens).
// The build hands the test support its source root, so the tests find them
// wherever the build folder lies.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The folder at the relative path below the source root; empty when the
// source root holds no such folder.
std::filesystem::path FindSourceFolder(const std::string& relative);

}  // namespace testsupport
