#include "support/source_tree.h"

namespace testsupport {

std::filesystem::path FindSourceFolder(const std::string& relative) {
    std::filesystem::path at = std::filesystem::current_path();
    for (int i = 0; i < 8; ++i, at = at.parent_path()) {
        const std::filesystem::path candidate = at / relative;
        if (std::filesystem::is_directory(candidate)) return candidate;
        if (!at.has_parent_path() || at.parent_path() == at) break;
    }
    return {};
}

}  // namespace testsupport
