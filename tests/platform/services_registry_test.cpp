#include "platform/services/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

namespace ps = platform::services;
using ps::RegistryRoot;

// The sections carry the oddities the lookup must cope with: blanks inside and around the
// brackets, a carriage return, and a commented key. The last has two backslashes in a row, so an
// empty part, and its section counts for nothing: not even "SOFTWARE\\Broken" opens.
constexpr char kIni[] =
    "; installations\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BrimwellGames\\FirstGame]\n"
    "InstallPath=C:\\Games\\First\n"
    "\n"
    "  [ HKEY_CURRENT_USER\\Software\\Brimwell\\Second Game ]  \r\n"
    "# [HKEY_CURRENT_USER\\SOFTWARE\\Commented]\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Broken\\\\Key]\n";

// Closes the key whether or not it opened, so a null handle reaches CloseRegistryKey for each
// refused case.
bool Opens(RegistryRoot root, const char* subKey) {
    ps::RegistryKeyHandle key = ps::OpenRegistryKeyIn(kIni, root, subKey);
    ps::CloseRegistryKey(key);
    return key != nullptr;
}

TEST(ServicesRegistry, KeysOpenWhenListedOrAboveAListedKey) {
    // Parents of a listed key open too, but names match by whole parts: "SOFTWARE\\Brimwell" is no
    // parent of "BrimwellGames". Case and one trailing backslash are ignored, an empty part in the
    // middle is not. An empty subkey is the root itself, provided the root is a known one.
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
    // The key was refused a moment ago and opens now, so a missing file must not be remembered
    // between calls.
    config.WriteFile("tovar/registry.ini", kIni);
    ps::RegistryKeyHandle key = ps::OpenRegistryKey(RegistryRoot::CurrentUser, "SOFTWARE\\Brimwell\\Second Game");
    EXPECT_NE(key, nullptr);
    ps::CloseRegistryKey(key);
}

// The file is read only as a plain file within its bound: a pipe waited for
// a writer for ever, and a link to /dev/zero (a stated size of 0) was read
// until memory ran out. What is refused is said; a missing file, or a link
// that leads nowhere, is simply no file.
TEST(ServicesRegistry, OnlyAPlainFileWithinItsBoundIsRead) {
    const std::string key = "[HKEY_CURRENT_USER\\SOFTWARE\\Brimwell\\Last]\n";
    // Fills up with a comment line so that the total is exact: the key line has 43 bytes, so the
    // bound of 1048576 takes 1048532 semicolons, a newline and the key. The key comes last, so a
    // read that stops early would miss it.
    const auto padded = [&](int64_t bytes) { return std::string(size_t(bytes) - key.size() - 1, ';') + "\n" + key; };
    struct SCase {
        const char* what;
        std::string bytes;  // a plain file of these bytes, unless `make` puts something else there
        // A plain function pointer, so the lambdas below cannot capture and get the path as an
        // argument. The "missing" case needs one that does nothing, since null would write a file.
        void (*make)(const std::string& native);
        bool opens;
        // The exact reason expected; empty when the file was read or is simply absent.
        const char* refused;
    } const cases[] = {
        {"at the bound", padded(ps::kMaxRegistryFileBytes), nullptr, true, ""},
        {"past the bound", padded(ps::kMaxRegistryFileBytes + 1), nullptr, false, "larger than 1048576 bytes"},
        {"missing", "", [](const std::string&) {}, false, ""},
        {"a link that leads nowhere", "",
         [](const std::string& native) { ASSERT_EQ(::symlink((native + ".gone").c_str(), native.c_str()), 0); },
         false, ""},
        {"a link to /dev/zero", "",
         [](const std::string& native) { ASSERT_EQ(::symlink("/dev/zero", native.c_str()), 0); }, false,
         "not a plain file"},
        {"a pipe", "", [](const std::string& native) { ASSERT_EQ(::mkfifo(native.c_str(), 0600), 0); }, false,
         "not a plain file"},
        {"a folder", "", [](const std::string& native) { ASSERT_EQ(::mkdir(native.c_str(), 0700), 0); }, false,
         "not a plain file"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::CTempDir config;
        testsupport::CScopedEnv env("XDG_CONFIG_HOME", config.NativePath().c_str());
        // symlink, mkfifo and mkdir do not create parent folders, so this one must exist first.
        config.MakeFolder("tovar");
        if (c.make)
            c.make(config.Native("tovar/registry.ini"));
        else
            config.WriteFile("tovar/registry.ini", c.bytes);
        // Filled beforehand to show that the call clears it when there is nothing to refuse.
        std::string refused = "left from before";
        ps::RegistryKeyHandle opened = ps::OpenRegistryKey(RegistryRoot::CurrentUser, "SOFTWARE\\Brimwell\\Last",
                                                           &refused);
        EXPECT_EQ(opened != nullptr, c.opens);
        EXPECT_EQ(refused, c.refused);
        ps::CloseRegistryKey(opened);
    }
}

}  // namespace
