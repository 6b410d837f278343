// The smaller wrappers: font, clipboard, registry key, compiled-in resources
// and loaded-module look-up.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/win32only/clipboard.h"
#include "foundation/win32only/font.h"
#include "foundation/win32only/getdll.h"
#include "foundation/win32only/registry.h"
#include "foundation/win32only/resource.h"
#include "platform/services/resources.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Cp;

TEST(Win32OnlyFont, AFaceThatIsNotInstalledGivesTheMonospacedCjkFont) {
    win32only::CFont font;
    font.SetFaceName(Cp("ＭＳ ゴシック"));
    font.SetSize(16);
    font.SetWeight(400);
    ASSERT_TRUE(font.Create());
    platform::services::SFontInfo info;
    ASSERT_TRUE(platform::services::GetFontInfo(font.GetHandle(), info));
    EXPECT_EQ(info.family, "Noto Sans Mono CJK SC");
    EXPECT_EQ(info.pixelSize, 16);
    EXPECT_TRUE(platform::services::FontHasGlyph(font.GetHandle(), 0x6587));  // 文

    // An installed face is found by its name, cut to 31 bytes.
    font.SetFaceName("Noto Serif CJK SC" + std::string(20, 'x'));
    font.SetUnderline(true);
    ASSERT_TRUE(font.Create());
    ASSERT_TRUE(platform::services::GetFontInfo(font.GetHandle(), info));
    EXPECT_EQ(info.family, "Noto Sans Mono CJK SC");  // "Noto Serif CJK SCxxxxxxxxxxxxxx" is no face
    EXPECT_TRUE(info.underline);
    font.SetFaceName("Noto Serif CJK SC");
    ASSERT_TRUE(font.Create());
    ASSERT_TRUE(platform::services::GetFontInfo(font.GetHandle(), info));
    EXPECT_EQ(info.family, "Noto Serif CJK SC");
}

TEST(Win32OnlyClipboard, TextTravelsInTheCodePage) {
    win32only::CClipboard clipboard;
    const std::string text = Cp("剪贴板 text");
    clipboard.SetText(text);
    EXPECT_EQ(clipboard.GetText(), text);

    clipboard.SetText("");
    EXPECT_EQ(clipboard.GetText(), "");
    clipboard.SetText(std::string("before\0after", 12));
    EXPECT_EQ(clipboard.GetText(), "before");
}

TEST(Win32OnlyRegistry, OpenFindsKeysOfTheRegistryFile) {
    testsupport::CTempDir config;
    testsupport::CScopedEnv env("XDG_CONFIG_HOME", config.NativePath().c_str());
    config.WriteFile("tovar/registry.ini", "[HKEY_CURRENT_USER\\SOFTWARE\\Brimwell\\游戏]\n");
    win32only::CRegistry key;
    EXPECT_FALSE(key.Open(win32only::HKEY_LOCAL_MACHINE, Cp("SOFTWARE\\Brimwell\\游戏")));
    EXPECT_FALSE(key.IsOpen());
    EXPECT_TRUE(key.Open(win32only::HKEY_CURRENT_USER, Cp("SOFTWARE\\Brimwell\\游戏")));
    EXPECT_TRUE(key.IsOpen());
    EXPECT_FALSE(key.Open(win32only::HKEY_CURRENT_USER, "SOFTWARE\\BrimwellGames"));
    EXPECT_FALSE(key.IsOpen());
}

// A registry file that is there and refused (a pipe here) is told once in a
// line naming it, not at each key asked for; once it reads, a refusal later
// is told again.
TEST(Win32OnlyRegistry, ARefusedFileIsToldOnceInALineNamingIt) {
    testsupport::CTempDir config;
    testsupport::CScopedEnv env("XDG_CONFIG_HOME", config.NativePath().c_str());
    config.MakeFolder("tovar");
    const std::string file = config.Native("tovar/registry.ini");
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    testsupport::CLogCapture log;
    const auto lines = [&](bool opens) {
        win32only::CRegistry key;
        for (int ask = 0; ask < 3; ++ask)
            EXPECT_EQ(key.Open(win32only::HKEY_CURRENT_USER, "SOFTWARE\\Brimwell"), opens);
        const std::string all = log.All();
        log.log.texts.clear();
        return all;
    };
    const std::string told = file + ": cannot be read: not a plain file\n";
    EXPECT_EQ(lines(false), told);
    EXPECT_EQ(lines(false), "");
    ASSERT_EQ(::unlink(file.c_str()), 0);
    config.WriteFile("tovar/registry.ini", "[HKEY_CURRENT_USER\\SOFTWARE\\Brimwell]\n");
    EXPECT_EQ(lines(true), "");
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(lines(false), told);
}

const uint8_t kVertexShader[] = {0xDE, 0xAD};

TEST(Win32OnlyResource, ResourcesAreCopiedOutAndEmptyOnesFail) {
    // Registered resources are the process's for good: a repeat of the test
    // finds them there and registering again is refused.
    static const bool registered =
        platform::services::RegisterResource("VSO", "#120", kVertexShader, sizeof kVertexShader) &&
        platform::services::RegisterResource("PSO", "#111", kVertexShader, 0);
    ASSERT_TRUE(registered);
    std::vector<uint8_t> out{9};
    EXPECT_FALSE(win32only::LoadResourceData(nullptr, 111, "PSO", out));
    EXPECT_FALSE(win32only::LoadResourceData(nullptr, 121, "VSO", out));
    EXPECT_EQ(out, std::vector<uint8_t>{9});
    ASSERT_TRUE(win32only::LoadResourceData(nullptr, 120, "VSO", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0xDE, 0xAD}));
    ASSERT_TRUE(win32only::LoadResourceData(nullptr, "#120", "vso", out));
}

TEST(Win32OnlyGetDLL, OnlyModulesTheRuntimeLoadedAreFound) {
    win32only::CGetDLL dll;
    // The C library is in the process but was not loaded by the runtime.
    EXPECT_FALSE(dll.Get("libc.so.6"));
    EXPECT_FALSE(dll.Get("ShaderCompiler.dll"));
    EXPECT_EQ(dll.GetExport("CreateInterface"), nullptr);
}

}  // namespace
