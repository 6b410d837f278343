/*
 * Finds module files beside the running test program through the Linux link /proc/self/exe.
 */
#include "support/built_modules.h"

#include <filesystem>

namespace testsupport {

std::string BuiltModule(const char* fileName) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return (program.parent_path() / fileName).string();
}

}  // namespace testsupport
