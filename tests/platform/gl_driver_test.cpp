#include "platform/dl/gl_driver.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/built_modules.h"
#include "support/temp_dir.h"

namespace {

// GLX unloads the driver when the display closes; what the driver made once
// for the process and keeps in its globals must stay reachable (LeakSanitizer
// would report it as ours). A module beside the driver, outside a "dri"
// folder, is left to its loader: the control that unloading happens at all.
struct SDriverFolderCase {
    const char* folder;
    bool kept;
};

constexpr SDriverFolderCase kDriverFolderCases[] = {{"dri", true}, {"lib", false}};

TEST(GlDriverKeep, OnlyTheDriverOutlivesItsLoader) {
    using OnceBlock = void* (*)();
    for (const SDriverFolderCase& c : kDriverFolderCases) {
        SCOPED_TRACE(c.folder);
        testsupport::CTempDir dir;
        dir.MakeFolder(c.folder);
        const std::string path = dir.Native(std::string(c.folder) + "/test_dri.so");
        std::filesystem::copy_file(testsupport::BuiltModule(TOVAR_TEST_DRIVER_FILE), path);

        // What GLX does: load the driver, which sets itself up, and let go
        // of it when the display closes.
        void* loader = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(loader, nullptr) << dlerror();
        void* block = nullptr;
        if (c.kept) {
            auto once = reinterpret_cast<OnceBlock>(dlsym(loader, "test_driver_once_block"));
            ASSERT_NE(once, nullptr);
            block = once();
        }
        platform::dl::KeepGlDriverLoaded();
        dlclose(loader);

        void* again = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(again != nullptr, c.kept);
        if (again == nullptr) continue;
        // The same globals, the block still held by them.
        auto once = reinterpret_cast<OnceBlock>(dlsym(again, "test_driver_once_block"));
        ASSERT_NE(once, nullptr);
        EXPECT_EQ(once(), block);
        dlclose(again);
    }
}

}  // namespace
