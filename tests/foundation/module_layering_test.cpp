// The source modules stack in one order (platform, foundation, vm, exdata,
// shell): a module includes its own headers and those of the modules below,
// never one above, so that each can be built and tested without the ones on
// top of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kModuleOrder = {"platform", "foundation", "vm", "exdata", "shell"};

// Every `#include "module/..."` in the module's sources naming a module above it.
std::vector<std::string> IncludesFromAbove(const std::string& module) {
    const auto own = std::find(kModuleOrder.begin(), kModuleOrder.end(), module);
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::recursive_directory_iterator(std::string(TOVAR_SOURCE_DIR) + "/" + module)) {
        const std::string extension = item.path().extension().string();
        if (!item.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        std::ifstream in(item.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include \"", 0) != 0) continue;
            const std::string target = line.substr(10, line.find('/', 10) - 10);
            if (std::find(own + 1, kModuleOrder.end(), target) != kModuleOrder.end())
                found.push_back(item.path().filename().string() + ": " + line);
        }
    }
    return found;
}

TEST(ModuleLayering, NoModuleIncludesOneAboveIt) {
    for (const std::string& module : kModuleOrder) {
        ASSERT_TRUE(std::filesystem::is_directory(std::string(TOVAR_SOURCE_DIR) + "/" + module)) << module;
        EXPECT_EQ(IncludesFromAbove(module), std::vector<std::string>{}) << module;
    }
}

}  // namespace
