/*
 * Checks the names the runtime derives for files: a file name for each object name, the folder
 * that holds locks, and the shared object name that stands for a DLL. Environment variables are
 * set for a scope only, so the cases do not disturb one another.
 */
#include "platform/services/runtime_names.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/services/patch_module.h"
#include "support/temp_dir.h"

namespace {

using platform::services::LockFolder;
using platform::services::ObjectNameToFileName;
using testsupport::CScopedEnv;
using testsupport::CTempDir;

TEST(ServicesNames, ObjectNamesBecomeDistinctFileNames) {
    // Bytes outside the plain set become % and two hex digits. The percent sign is escaped as
    // well, so an escaped name cannot collide with one that held "%20" from the start. Only a
    // leading dot is escaped, which keeps "../x" from climbing out of the folder.
    struct SCase {
        const char* name;
        const char* file;
    } const cases[] = {
        {"TovarRunUserMessage", "TovarRunUserMessage"},
        {"a-b_c.d", "a-b_c.d"},
        {"a b", "a%20b"},
        {"a_b", "a_b"},
        {"../x", "%2E.%2Fx"},
        {"Global\\Name", "Global%5CName"},
        {"100%", "100%25"},
        {"\xD6\xD0", "%D6%D0"},
    };
    for (const SCase& c : cases) EXPECT_EQ(ObjectNameToFileName(c.name), c.file) << c.name;

    const std::string longA(300, 'a');
    // The two names differ only in their 300th character, so simply cutting them to 220 would make
    // them equal.
    const std::string longB = std::string(299, 'a') + "b";
    const std::string fileA = ObjectNameToFileName(longA);
    EXPECT_LE(fileA.size(), 220u);
    EXPECT_NE(fileA, ObjectNameToFileName(longB));
    EXPECT_EQ(fileA, ObjectNameToFileName(longA));
}

TEST(ServicesNames, LockFolderPrefersTheRuntimeFolderAndNeverASharedOne) {
    CTempDir runtime, cache;
    {
        CScopedEnv r("XDG_RUNTIME_DIR", runtime.NativePath().c_str());
        EXPECT_EQ(LockFolder(), runtime.NativePath());
    }
    {
        CScopedEnv r("XDG_RUNTIME_DIR", nullptr);
        CScopedEnv c("XDG_CACHE_HOME", cache.NativePath().c_str());
        EXPECT_EQ(LockFolder(), cache.NativePath() + "/tovar");
    }
    {
        // A runtime folder others may write into is passed over.
        runtime.MakeFolder("open");
        // Mode 0777 lets every user write here, which is enough for the folder to be refused and
        // the cache folder used instead.
        ASSERT_EQ(::chmod(runtime.Native("open").c_str(), 0777), 0);
        CScopedEnv r("XDG_RUNTIME_DIR", runtime.Native("open").c_str());
        CScopedEnv c("XDG_CACHE_HOME", cache.NativePath().c_str());
        EXPECT_EQ(LockFolder(), cache.NativePath() + "/tovar");
    }
}

TEST(ServicesNames, DllNamesBecomeSharedObjectNames) {
    using platform::services::SharedObjectNameForDll;
    EXPECT_EQ(SharedObjectNameForDll("/g/TovarRunPatch.dll"), "/g/TovarRunPatch.so");
    EXPECT_EQ(SharedObjectNameForDll("Shader.DLL"), "Shader.so");
    EXPECT_EQ(SharedObjectNameForDll("libfoo.so"), "libfoo.so");
    // Without a dot there is no extension to replace, so the name stays whole.
    EXPECT_EQ(SharedObjectNameForDll("dll"), "dll");
}

}  // namespace
