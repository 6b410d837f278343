#include "platform/services/registry.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace ps = platform::services;
using ps::RegistryRoot;

constexpr char kIni[] =
    "; installations\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BrimwellGames\\FirstGame]\n"
    "InstallPath=C:\\Games\\First\n"
    "\n"
    "  [ HKEY_CURRENT_USER\\Software\\Brimwell\\Second Game ]  \r\n"
    "# [HKEY_CURRENT_USER\\SOFTWARE\\Commented]\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Broken\\\\Key]\n";

bool Opens(RegistryRoot root, const char* subKey) {
    ps::RegistryKeyHandle key = ps::OpenRegistryKeyIn(kIni, root, subKey);
    ps::CloseRegistryKey(key);
    return key != nullptr;
}

TEST(ServicesRegistry, KeysOpenWhenListedOrAboveAListedKey) {
    struct SCase {
        RegistryRoot root;
        const char* subKey;
        bool opens;
    } const cases[] = {
        {RegistryRoot::LocalMachine, "SOFTWARE\\BrimwellGames\\FirstGame", true},
        {RegistryRoot::LocalMachine, "software\\brimwellgames\\firstgame", true},
        {RegistryRoot::LocalMachine, "SOFTWARE\\BrimwellGames", true},
        {RegistryRoot::LocalMachine, "SOFTWARE\\BrimwellGames\\FirstGame\\", true},
        {RegistryRoot::LocalMachine, "", true},
        // A name that only begins like a listed one is another key.
        {RegistryRoot::LocalMachine, "SOFTWARE\\Brimwell", false},
        {RegistryRoot::LocalMachine, "SOFTWARE\\BrimwellGames\\First", false},
        {RegistryRoot::CurrentUser, "SOFTWARE\\BrimwellGames\\FirstGame", false},
        {RegistryRoot::CurrentUser, "SOFTWARE\\Brimwell\\Second Game", true},
        {RegistryRoot::CurrentUser, "SOFTWARE\\Commented", false},
        {RegistryRoot::CurrentUser, "SOFTWARE\\Broken", false},
        {RegistryRoot::LocalMachine, "SOFTWARE\\\\BrimwellGames", false},
        {static_cast<RegistryRoot>(0x80000009u), "", false},
    };
    for (const SCase& c : cases) EXPECT_EQ(Opens(c.root, c.subKey), c.opens) << c.subKey;
}

TEST(ServicesRegistry, TheFileLivesInTheConfigurationFolder) {
    testsupport::CTempDir config;
    testsupport::CScopedEnv env("XDG_CONFIG_HOME", config.NativePath().c_str());
    EXPECT_EQ(ps::RegistryFilePath(), config.NativePath() + "/tovar/registry.ini");

    // No file: only roots open.
    EXPECT_EQ(ps::OpenRegistryKey(RegistryRoot::CurrentUser, "SOFTWARE\\Brimwell\\Second Game"), nullptr);
    config.WriteFile("tovar/registry.ini", kIni);
    ps::RegistryKeyHandle key = ps::OpenRegistryKey(RegistryRoot::CurrentUser, "SOFTWARE\\Brimwell\\Second Game");
    EXPECT_NE(key, nullptr);
    ps::CloseRegistryKey(key);
}

}  // namespace
