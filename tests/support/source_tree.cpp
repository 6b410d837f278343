/*
 * Joins the path to TOVAR_SOURCE_ROOT, a root fixed at compile time; a plain file there gives the
 * empty path too.
 */
#include "support/source_tree.h"

namespace testsupport {

std::filesystem::path FindSourceFolder(const std::string& relative) {
    const std::filesystem::path candidate = std::filesystem::path(TOVAR_SOURCE_ROOT) / relative;
    if (std::filesystem::is_directory(candidate)) return candidate;
    return {};
}

}  // namespace testsupport
