/*
 * Checks how a screen mode is chosen, switched to and restored, without touching a real screen. A
 * fake provider and the device it creates both work on one shared screen record, which says what
 * exists and which steps fail, and which collects the calls in order. The tests drive the
 * DirectDraw class directly, or the setting class above it, which can use the device (its starting
 * method), display settings (1) or the unchanged desktop (2). Results are read from the returned
 * sizes, the recorded calls and the captured error notices.
 */
#include "foundation/display_modes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "support/notice_capture.h"

namespace {

using testsupport::Cp;
using win32only::CDisplayModeDD;
using win32only::CDisplaySetting;
using win32only::IDisplayModeDevice;
using win32only::IDisplayModeProvider;
using win32only::SDisplayMode;

// Gives modes one text form, such as 1024x768x32, for the call list.
std::string ModeText(const SDisplayMode& m) {
    return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bitsPerPixel);
}

// A screen whose every call can be made to fail; the calls are recorded.
struct SFakeScreen {
    common::CSize desktop{1920, 1080};
    int32_t desktopBits = 32;
    bool deviceCreates = true;
    bool deviceInitializes = true;
    bool deviceEnumerates = true;
    bool deviceCooperates = true;
    bool deviceSetsMode = true;
    bool deviceRestores = true;
    // The two lists are separate, since the device offers its own modes and the display settings
    // method walks the other list.
    std::vector<SDisplayMode> deviceModes;
    std::vector<SDisplayMode> settings;
    // Number of coming settings changes that fail; each failure takes one off, so 2 means the
    // third try succeeds.
    int changeFailuresLeft = 0;
    // Provider and device write to the same list, so the order of calls across both can be
    // compared.
    std::vector<std::string> calls;
};

// Refers to the shared screen instead of copying it, so a test can make a step fail after the
// device exists. The destructor leaves an entry, which shows when the device is let go.
class CFakeDevice final : public IDisplayModeDevice {
public:
    explicit CFakeDevice(SFakeScreen& screen) : m_screen(screen) {}
    ~CFakeDevice() override { m_screen.calls.push_back("device released"); }

    bool Initialize() override { return m_screen.deviceInitializes; }
    bool EnumerateModes(std::vector<SDisplayMode>& modes) override {
        // The list is filled even when the call then reports failure.
        modes = m_screen.deviceModes;
        return m_screen.deviceEnumerates;
    }
    bool SetNormalCooperativeLevel() override { return m_screen.deviceCooperates; }
    bool SetMode(const SDisplayMode& mode) override {
        m_screen.calls.push_back("device mode " + ModeText(mode));
        return m_screen.deviceSetsMode;
    }
    bool RestoreMode() override {
        m_screen.calls.push_back("device restore");
        return m_screen.deviceRestores;
    }

private:
    SFakeScreen& m_screen;
};

// Entry point of the fake: the code under test gets its devices, screen size and settings from
// here.
class CFakeProvider final : public IDisplayModeProvider {
public:
    explicit CFakeProvider(SFakeScreen& screen) : m_screen(screen) {}

    common::CSize GetPrimaryScreenSize() override { return m_screen.desktop; }
    int32_t GetDesktopBitsPerPixel() override { return m_screen.desktopBits; }
    std::unique_ptr<IDisplayModeDevice> CreateDevice() override {
        m_screen.calls.push_back("create device");
        if (!m_screen.deviceCreates) return nullptr;
        return std::make_unique<CFakeDevice>(m_screen);
    }
    bool EnumDisplaySettings(int32_t number, SDisplayMode& mode) override {
        // Returning false for a number past the end is what tells a caller counting up from 0 to
        // stop.
        if (number < 0 || static_cast<size_t>(number) >= m_screen.settings.size()) return false;
        mode = m_screen.settings[static_cast<size_t>(number)];
        return true;
    }
    bool ChangeDisplaySettingsFullScreen(int32_t width, int32_t height) override {
        // Recorded before the failure check, so tries that fail are counted too.
        m_screen.calls.push_back("settings change " + std::to_string(width) + "x" + std::to_string(height));
        if (m_screen.changeFailuresLeft > 0) {
            --m_screen.changeFailuresLeft;
            return false;
        }
        return true;
    }
    void RestoreDisplaySettings() override { m_screen.calls.push_back("settings restore"); }

private:
    SFakeScreen& m_screen;
};

using Calls = std::vector<std::string>;

// Error notices land in the fake main window's error view.
class DisplayModes : public ::testing::Test {
protected:
    // The notices shown, without the heading the error view puts first.
    std::vector<std::string> Notices() const { return m_notices.Notices(); }

    // Must stay above the provider, whose initializer binds a reference to it.
    SFakeScreen m_screen;
    CFakeProvider m_provider{m_screen};

private:
    testsupport::CNoticeCapture m_notices;
};

// The list is cleaned first and the result is an index into what is left. The first mode large
// enough is taken, and a later one replaces it if no value is larger. In the first case 800x600 is
// chosen, 1024x480 is wider and passes by, and 640x480 wins as index 2. With duplicates, 640x480
// is third in the input but has index 1.
TEST_F(DisplayModes, FindModeDependsOnListOrder) {
    struct Case {
        const char* what;
        std::vector<SDisplayMode> modes;
        SDisplayMode request;
        int32_t index;
    };
    const Case cases[] = {
        {"a later mode no larger in any value replaces the choice",
         {{800, 600, 32}, {1024, 480, 32}, {640, 480, 32}},
         {640, 480, 32},
         2},
        {"a wider but lower mode does not", {{800, 600, 32}, {1024, 480, 32}}, {640, 480, 32}, 0},
        {"too few bits never qualify", {{1024, 768, 32}, {800, 600, 16}, {800, 600, 32}}, {640, 480, 32}, 2},
        {"nothing large enough", {{800, 600, 32}}, {1024, 768, 32}, -1},
        {"320x240 is never listed", {{320, 240, 32}, {800, 600, 32}}, {320, 240, 32}, 0},
        {"639 wide and 479 high are dropped", {{639, 480, 32}, {640, 479, 32}, {640, 480, 32}}, {0, 0, 0}, 0},
        {"duplicates are listed once", {{800, 600, 32}, {800, 600, 32}, {640, 480, 32}}, {640, 480, 32}, 1},
        {"an empty list", {}, {640, 480, 32}, -1},
    };
    for (const Case& c : cases) {
        m_screen.deviceModes = c.modes;
        // A new object for each case, as the modes are listed when it is initialized.
        CDisplayModeDD dd(m_provider);
        ASSERT_TRUE(dd.Initialize()) << c.what;
        EXPECT_EQ(dd.FindMode(c.request.width, c.request.height, c.request.bitsPerPixel), c.index) << c.what;
    }
    EXPECT_TRUE(Notices().empty());
}

// Each case switches off one step through a member pointer, then initializes twice. If no device
// could be created, the second call tries again, fails and shows a second notice. If a device
// exists, the second call returns true without any recorded call, even though the step would still
// fail.
TEST_F(DisplayModes, InitializeReportsEachFailingStep) {
    struct Case {
        bool SFakeScreen::*failing;
        const char* notice;
        bool deviceKept;
    };
    const Case cases[] = {
        {&SFakeScreen::deviceCreates, "DirectDrawオブジェクトの作成に失敗しました", false},
        {&SFakeScreen::deviceInitializes, "IDirectDraw2::Initialize()に失敗しました", true},
        {&SFakeScreen::deviceEnumerates, "ディスプレイモードの列挙に失敗しました", true},
    };
    size_t shown = 0;
    for (const Case& c : cases) {
        // Assigned in place, so the reference held by the provider sees the fresh values.
        m_screen = SFakeScreen{};
        m_screen.*c.failing = false;
        CDisplayModeDD dd(m_provider);
        EXPECT_FALSE(dd.Initialize());
        ASSERT_EQ(Notices().size(), shown + 1);
        EXPECT_EQ(Notices()[shown], Cp(c.notice));
        ++shown;
        // A device made before the failure is kept: the next start succeeds at once.
        m_screen.calls.clear();
        EXPECT_EQ(dd.Initialize(), c.deviceKept);
        EXPECT_EQ(m_screen.calls.empty(), c.deviceKept);
        if (!c.deviceKept) ++shown;
    }
}

TEST_F(DisplayModes, SetModeSwitchesToTheChosenModeAtDesktopDepth) {
    // The desktop has 32 bits, which rules out the first entry. For 800x600 the larger 32-bit mode
    // is taken first and then replaced by 1024x768; for 1100x900 just 1280x1024 is large enough.
    m_screen.deviceModes = {{1280, 1024, 16}, {1280, 1024, 32}, {1024, 768, 32}};
    CDisplayModeDD dd(m_provider);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(dd.SetMode(800, 600, w, h));  // starts the device itself
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(m_screen.calls, (Calls{"create device", "device mode 1024x768x32"}));

    // A second switch restores the first one before it.
    ASSERT_TRUE(dd.SetMode(1100, 900, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(m_screen.calls.back(), "device mode 1280x1024x32");
    EXPECT_EQ(m_screen.calls[2], "device restore");

    EXPECT_TRUE(dd.RestoreMode());
    m_screen.calls.clear();
    EXPECT_TRUE(dd.RestoreMode());  // nothing in force: nothing to do
    EXPECT_TRUE(m_screen.calls.empty());
    EXPECT_TRUE(Notices().empty());
}

// Three failures at successive steps: no mode fits, the cooperative level is refused, the switch
// itself fails. The first notice gives the requested size, the last the chosen mode, 1024x768
// instead of 800x600. The output sizes keep their -1 throughout.
TEST_F(DisplayModes, SetModeFailuresNameTheMode) {
    m_screen.deviceModes = {{1024, 768, 32}};
    CDisplayModeDD dd(m_provider);
    int32_t w = -1, h = -1;
    EXPECT_FALSE(dd.SetMode(2000, 1500, w, h));
    m_screen.deviceCooperates = false;
    EXPECT_FALSE(dd.SetMode(800, 600, w, h));
    m_screen.deviceCooperates = true;
    m_screen.deviceSetsMode = false;
    EXPECT_FALSE(dd.SetMode(800, 600, w, h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(Notices(), (std::vector<std::string>{Cp("画面モード(2000, 1500, 32 bpp)への切り替えに失敗しました"),
                                                   Cp("DirectDrawによる画面モード切り替えに失敗しました"),
                                                   Cp("DirectDrawによる画面モード(1024, 768, 32 bpp)切り替えに失敗しました")}));
}

TEST_F(DisplayModes, FailedRestoreKeepsTheModeInForce) {
    m_screen.deviceModes = {{1024, 768, 32}};
    {
        CDisplaySetting setting(m_provider);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(setting.ChangeResolution(nullptr, 800, 600, w, h));
        EXPECT_TRUE(setting.IsChanged());
        m_screen.deviceRestores = false;
        EXPECT_FALSE(setting.Restore());
        // The mode still counts as in force after a failed restore, so a later attempt has
        // something to undo.
        EXPECT_TRUE(setting.IsChanged());
        EXPECT_EQ(Notices(), (std::vector<std::string>{Cp("DirectDrawによる画面モード復帰に失敗しました")}));
        m_screen.deviceRestores = true;
        // Cleared inside the scope, so what remains in the list comes from the destructor.
        m_screen.calls.clear();
    }
    // The destructor restores what is still in force, then lets the device go.
    EXPECT_EQ(m_screen.calls, (Calls{"device restore", "device released"}));
}

TEST_F(DisplayModes, DeviceThatFailsToStartFallsBackToDisplaySettings) {
    m_screen.deviceCreates = false;
    m_screen.settings = {{1920, 1080, 32}, {1024, 768, 32}};
    CDisplaySetting setting(m_provider);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(setting.ChangeResolution(nullptr, 800, 600, w, h));
    // The failed start changed the method to 1, which is why the next change goes straight to the
    // display settings. The one notice comes from the device that could not be created.
    EXPECT_EQ(setting.GetMethod(), 1);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(m_screen.calls, (Calls{"create device", "settings change 1024x768"}));
    ASSERT_EQ(Notices().size(), 1u);

    // For the life of the object: the device is not tried again.
    m_screen.calls.clear();
    ASSERT_TRUE(setting.ChangeResolution(nullptr, 1024, 768, w, h));
    EXPECT_EQ(m_screen.calls, (Calls{"settings change 1024x768"}));
    EXPECT_TRUE(setting.Restore());
    EXPECT_EQ(m_screen.calls.back(), "settings restore");
    EXPECT_FALSE(setting.IsChanged());
}

// A candidate must be at least as large as the request, and replaces the choice only if it is
// smaller in both directions. For 1000x730, 1280x720 is too low, so 1024x768 replaces the first
// entry despite its 16 bits. A choice equal to the desktop size succeeds with no call.
TEST_F(DisplayModes, DisplaySettingsChooseBySizeAlone) {
    struct Case {
        const char* what;
        std::vector<SDisplayMode> settings;
        int32_t requestW, requestH;
        bool result;
        int32_t outW, outH;
        Calls calls;
    };
    const std::vector<SDisplayMode> usual = {
        {1920, 1080, 32}, {1280, 720, 32}, {800, 600, 32}, {1024, 768, 16}, {1280, 1024, 32}};
    const Case cases[] = {
        // 1024x768 is narrower than 1280x720 but not lower: both must shrink.
        {"strictly smaller in both", usual, 1000, 700, true, 1280, 720, {"settings change 1280x720"}},
        {"bits do not count", usual, 1000, 730, true, 1024, 768, {"settings change 1024x768"}},
        {"the desktop size changes nothing", usual, 1920, 1080, true, 1920, 1080, {}},
        {"nothing large enough", usual, 2560, 1440, false, -1, -1, {}},
        {"no settings at all", {}, 640, 480, false, -1, -1, {}},
        {"9999 and above are never chosen", {{9999, 9999, 32}}, 640, 480, false, -1, -1, {}},
    };
    for (const Case& c : cases) {
        m_screen.settings = c.settings;
        m_screen.calls.clear();
        CDisplaySetting setting(m_provider);
        // Chosen by hand, so no device is created and the call list holds settings changes alone.
        setting.SetMethod(1);
        int32_t w = -1, h = -1;
        EXPECT_EQ(setting.ChangeResolution(nullptr, c.requestW, c.requestH, w, h), c.result) << c.what;
        EXPECT_EQ(w, c.outW) << c.what;
        EXPECT_EQ(h, c.outH) << c.what;
        EXPECT_EQ(m_screen.calls, c.calls) << c.what;
        // With an empty call list nothing was switched, so there is nothing to restore, even if
        // the request succeeded.
        EXPECT_EQ(setting.IsChanged(), !c.calls.empty()) << c.what;
    }
    EXPECT_TRUE(Notices().empty());  // this method reports nothing
}

// The change is tried three times and then given up. The call still returns true and hands back
// the desktop size, so a caller has to use the sizes it receives and not the ones it asked for.
TEST_F(DisplayModes, ChangeThatNeverTakesReportsTheDesktopSize) {
    m_screen.settings = {{1920, 1080, 32}, {1024, 768, 32}};
    m_screen.changeFailuresLeft = 3;
    CDisplaySetting setting(m_provider);
    setting.SetMethod(1);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(setting.ChangeResolution(nullptr, 800, 600, w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(m_screen.calls.size(), 3u);
    EXPECT_FALSE(setting.IsChanged());

    // Restore after the failed change does nothing.
    m_screen.calls.clear();
    EXPECT_TRUE(setting.Restore());
    EXPECT_TRUE(m_screen.calls.empty());

    // A change that takes on the third try is in force.
    m_screen.changeFailuresLeft = 2;
    // Two failures use up the counter and the third try goes through, giving the chosen 1024x768.
    EXPECT_TRUE(setting.ChangeResolution(nullptr, 800, 600, w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_TRUE(setting.IsChanged());
}

TEST_F(DisplayModes, KeepingTheDesktopReportsItsSize) {
    m_screen.desktop = common::CSize(1366, 768);
    CDisplaySetting setting(m_provider);
    // Method 2 leaves the screen alone and reports the desktop size for smaller, equal and larger
    // requests alike, with no call to the provider.
    setting.SetMethod(2);
    const int32_t requests[][2] = {{640, 480}, {1366, 768}, {4000, 3000}};
    for (const auto& r : requests) {
        int32_t w = 0, h = 0;
        EXPECT_TRUE(setting.ChangeResolution(nullptr, r[0], r[1], w, h));
        EXPECT_EQ(w, 1366);
        EXPECT_EQ(h, 768);
    }
    EXPECT_FALSE(setting.IsChanged());
    EXPECT_TRUE(m_screen.calls.empty());

    // A method number outside those handled makes the change fail.
    setting.SetMethod(3);
    int32_t w = 0, h = 0;
    EXPECT_FALSE(setting.ChangeResolution(nullptr, 640, 480, w, h));
}

}  // namespace
