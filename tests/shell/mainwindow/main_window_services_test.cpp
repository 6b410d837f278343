// The services the main window answers by GUID.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

#include "foundation/main_system.h"
#include "graphics/graph_engine.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "support/quoted_text.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::CMainWindowTest;

TEST_F(CMainWindowTest, EachServiceIsTheSameObjectEveryTime) {
    ASSERT_TRUE(MakeWindow());
    const GUID answered[] = {kIID_IWinMsg,
                             kIID_IShutdown,
                             mainwindow::kIID_IWindowSetting,
                             kIID_IWindowActive,
                             mainwindow::kIID_IInputDevice,
                             mainwindow::kIID_IMouseWheel,
                             mainwindow::kIID_IMouseCursorPos,
                             mainwindow::kIID_IInputString,
                             mainwindow::kIID_IDXOption,
                             kIID_IOpenWeb};
    // Collects the pointers of the earlier services, so that each new one is compared with all
    // before it: no two GUIDs may lead to the same address.
    std::vector<void*> seen;
    for (const GUID& id : answered) {
        void* first = m_window->QueryService(id);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(m_window->QueryService(id), first);
        // The main system asks the window first, so its answer has to be the very same pointer.
        EXPECT_EQ(m_system.QueryInterface(id), first);
        for (void* other : seen) EXPECT_NE(other, first);
        seen.push_back(first);
    }
    EXPECT_EQ(m_window->QueryService(common::GuidFromString("{00000000-1111-2222-3333-444444444444}")), nullptr);
    // The window does not list itself among its services; the main system answers this GUID on its
    // own.
    EXPECT_EQ(m_window->QueryService(kIID_IMainWindow), nullptr);
}

TEST_F(CMainWindowTest, WindowSettingsByIndex) {
    ASSERT_TRUE(MakeWindow());
    auto* settings = static_cast<mainwindow::IWindowSetting*>(m_system.QueryInterface(mainwindow::kIID_IWindowSetting));
    ASSERT_NE(settings, nullptr);
    // -1 is no value a setting can read back as, so a call that succeeds without writing would
    // show.
    int value = -1;
    ASSERT_TRUE(settings->GetValue(0, &value));
    EXPECT_EQ(value, 1);
    // The valid indexes are 0 to 4. Index 5 is refused for writing and reading alike, and so is a
    // null result pointer at a valid index.
    EXPECT_FALSE(settings->SetValue(5, 1));
    EXPECT_FALSE(settings->GetValue(5, &value));
    EXPECT_FALSE(settings->GetValue(0, nullptr));
    for (int index = 0; index <= 4; ++index) {
        SCOPED_TRACE(index);
        // Settings are stored as on or off: the 7 written here reads back as 1. Index 1 is the
        // exception in this loop and is only ever given 0.
        EXPECT_TRUE(settings->SetValue(index, index == 1 ? 0 : 7));
        ASSERT_TRUE(settings->GetValue(index, &value));
        EXPECT_EQ(value, index == 1 ? 0 : 1);
        EXPECT_TRUE(settings->SetValue(index, 0));
        ASSERT_TRUE(settings->GetValue(index, &value));
        EXPECT_EQ(value, 0);
    }
    // The loop ended by writing 0 to all five indexes; reading the window's own settings shows
    // that the service writes to them and not to a copy.
    EXPECT_FALSE(m_window->Settings().confirmExit);
}

TEST_F(CMainWindowTest, CursorReadsInViewCoordinatesAndClampsWhileCaptured) {
    ASSERT_TRUE(MakeWindow());
    auto* device = static_cast<mainwindow::IInputDevice*>(m_system.QueryInterface(mainwindow::kIID_IInputDevice));
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->GetCursorPos(nullptr, nullptr));
    // A client area the size of the view: its points are view points.
    headless::InjectSize(1280, 720);
    headless::InjectMouseMove(100, 50);
    EXPECT_TRUE(m_window->PumpMessages(false));
    int x = -1, y = -1;
    EXPECT_TRUE(device->GetCursorPos(&x, &y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);

    // The held button takes the capture, and under capture the position is clamped to the 1280 by
    // 720 view: 5000 becomes 1279 and -300 becomes 0.
    headless::InjectMouseButton(0, true, 100, 50);
    headless::InjectMouseMove(5000, -300);
    EXPECT_TRUE(m_window->PumpMessages(false));
    ASSERT_EQ(m_window->GetCaptureCount(), 1);
    EXPECT_TRUE(device->GetCursorPos(&x, &y));
    EXPECT_EQ(x, 1279);
    EXPECT_EQ(y, 0);
}

TEST_F(CMainWindowTest, MousePosIsKnownFromTheFirstEventOnUnclampedAndWhileInactive) {
    ASSERT_TRUE(MakeWindow());
    auto* device = static_cast<mainwindow::IInputDevice*>(m_system.QueryInterface(mainwindow::kIID_IInputDevice));
    ASSERT_NE(device, nullptr);
    m_window->SetFreeSize(true);
    // Twice the view's 1280 by 720 in each direction, so every client position below is halved to
    // give the view point.
    headless::InjectSize(2560, 1440);
    EXPECT_TRUE(m_window->PumpMessages(false));
    int x = -1, y = -1;
    // No mouse event has arrived yet, so there is no position to give; the call fails and leaves x
    // and y untouched.
    EXPECT_FALSE(device->GetMousePos(&x, &y));
    EXPECT_FALSE(device->GetMousePos(nullptr, nullptr));
    EXPECT_EQ(x, -1);
    struct SCase {
        int32_t clientX, clientY;
        int viewX, viewY;
    };
    // Picture pixels of the enlarged picture, beyond its edges too.
    for (const SCase& c : {SCase{1000, 500, 500, 250}, SCase{3000, -20, 1500, -10}, SCase{-40, 1500, -20, 750}}) {
        SCOPED_TRACE(testing::Message() << c.clientX << "," << c.clientY);
        headless::InjectMouseMove(c.clientX, c.clientY);
        EXPECT_TRUE(m_window->PumpMessages(false));
        ASSERT_TRUE(device->GetMousePos(&x, &y));
        // Unlike the captured cursor read, nothing is clamped: client 3000 gives 1500, well past
        // the last view column 1279, and -20 gives -10.
        EXPECT_EQ(x, c.viewX);
        EXPECT_EQ(y, c.viewY);
    }
    // An inactive window still tells where the pointer was last seen.
    headless::InjectFocus(false);
    EXPECT_TRUE(m_window->PumpMessages(false));
    // The two reads part here: GetCursorPos refuses while the window is inactive, whereas
    // GetMousePos repeats the last case, client (-40, 1500), as (-20, 750).
    EXPECT_FALSE(device->GetCursorPos(&x, &y));
    ASSERT_TRUE(device->GetMousePos(&x, &y));
    EXPECT_EQ(x, -20);
    EXPECT_EQ(y, 750);
}

TEST_F(CMainWindowTest, CursorInsideAnEnlargedPictureIsJudgedOnTheClientArea) {
    ASSERT_TRUE(MakeWindow());
    auto* device = static_cast<mainwindow::IInputDevice*>(m_system.QueryInterface(mainwindow::kIID_IInputDevice));
    ASSERT_NE(device, nullptr);
    // Free size: the window takes the dragged size as it is.
    m_window->SetFreeSize(true);
    // The picture is shown at twice its size, so two client pixels share one view pixel and an
    // edge can only be judged exactly in client pixels.
    headless::InjectSize(2560, 1440);
    struct SCase {
        int32_t clientX, clientY;
        bool inside;
        int viewX, viewY;
    };
    // One client pixel beyond an edge is outside even where the view point
    // rounds to an edge row or column of the picture.
    const SCase cases[] = {
        {0, 0, true, 0, 0},          {2559, 1439, true, 1279, 719}, {1000, 500, true, 500, 250},
        {-1, 10, false, 0, 5},       {10, -1, false, 5, 0},         {2560, 10, false, 1280, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clientX << "," << c.clientY);
        headless::InjectMouseMove(c.clientX, c.clientY);
        EXPECT_TRUE(m_window->PumpMessages(false));
        int x = -1, y = -1;
        // Client y -1 halves to view y 0, which looks like the top row, yet the answer must be
        // outside. The view point is written even when the answer is false, so both are checked in
        // each case.
        EXPECT_EQ(device->GetCursorPos(&x, &y), c.inside);
        EXPECT_EQ(x, c.viewX);
        EXPECT_EQ(y, c.viewY);
    }
}

TEST_F(CMainWindowTest, ServicesNotThereYetAnswerNothingAndAreLoggedOnce) {
    ASSERT_TRUE(MakeWindow());
    const GUID missing[] = {mainwindow::kIID_IJoystick, mainwindow::kIID_IMouseCursorConfig,
                            mainwindow::kIID_IHideMouseCursorByGame};
    // The log lines are read from standard output, so console mode has to be on before the capture
    // starts and goes off again once the text is taken.
    mainsystem::SetConsoleMode(true);
    testing::internal::CaptureStdout();
    // The second round asks for the same three services again: the answer stays null, but no
    // further line may be logged.
    for (int round = 0; round < 2; ++round)
        for (const GUID& id : missing) EXPECT_EQ(m_window->QueryService(id), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    mainsystem::SetConsoleMode(false);
    for (const char* name :
         {"IJoystick", "IMouseCursorConfig", "IHideMouseCursorByGame"}) {
        SCOPED_TRACE(name);
        const std::string line = std::string("main window: the service ") + name + " is not available yet";
        const size_t first = log.find(line);
        ASSERT_NE(first, std::string::npos) << log;
        // The search goes on from just behind the first hit, so a second copy of the line anywhere
        // later in the log is found.
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    }
}

TEST_F(CMainWindowTest, AntialiasOptionTakesIndexZeroOnly) {
    ASSERT_TRUE(MakeWindow());
    auto* option = static_cast<mainwindow::IDXOption*>(m_system.QueryInterface(mainwindow::kIID_IDXOption));
    ASSERT_NE(option, nullptr);
    int value = -1;
    ASSERT_TRUE(option->GetValue(0, &value));
    EXPECT_EQ(value, 0);
    // Only index 0 exists. The refused write of 5 must not reach it either, which the read of 0
    // further down confirms.
    EXPECT_FALSE(option->SetValue(1, 5));
    EXPECT_FALSE(option->GetValue(1, &value));
    EXPECT_FALSE(option->GetValue(0, nullptr));
    ASSERT_TRUE(option->GetValue(0, &value));
    EXPECT_EQ(value, 0);
    // Without a device the rebuild has nothing to do and succeeds.
    EXPECT_TRUE(option->SetValue(0, 4));
    // Setting the level that is already in force succeeds as well.
    EXPECT_TRUE(option->SetValue(0, 4));
    ASSERT_TRUE(option->GetValue(0, &value));
    EXPECT_EQ(value, 4);
}

TEST_F(CMainWindowTest, TheEngineMakesItsDeviceForTheAntialiasOption) {
    ASSERT_TRUE(MakeWindow());
    auto* option = static_cast<mainwindow::IDXOption*>(m_system.QueryInterface(mainwindow::kIID_IDXOption));
    ASSERT_NE(option, nullptr);
    // Set before the engine exists, as the SystemService library may.
    ASSERT_TRUE(option->SetValue(0, 2));
    // The fixture's graphEngine is null in this test, so this lookup falls through to the window,
    // which supplies a real engine.
    auto* engine = static_cast<graphengined3d11::CGraphEngine*>(m_system.QueryInterface(mainwindow::kIID_IGraphEngine));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetAntialiasLevel(), 2);
    // The checks up to here need no graphics device; those that follow do, and are skipped on a
    // machine without one.
    if (!engine->Create()) GTEST_SKIP() << "no headless graphics device";
    ASSERT_FALSE(engine->GetDevice()->SampleCountsAsked().empty());
    // Only the first count the device was asked for is tied to the level: level 1 asks for 2
    // samples and level 2 for 4.
    EXPECT_EQ(engine->GetDevice()->SampleCountsAsked().front(), 4u) << "level 2 asks for 4 samples";
    // A new level rebuilds the device for it.
    ASSERT_TRUE(option->SetValue(0, 1));
    EXPECT_EQ(engine->GetAntialiasLevel(), 1);
    ASSERT_TRUE(engine->IsCreated());
    ASSERT_FALSE(engine->GetDevice()->SampleCountsAsked().empty());
    EXPECT_EQ(engine->GetDevice()->SampleCountsAsked().front(), 2u) << "level 1 asks for 2 samples";
    // A level the engine does not know reads as none.
    ASSERT_TRUE(option->SetValue(0, 7));
    // The option itself accepts 7; it is the engine that reads the unknown level as 0 and renders
    // with a single sample.
    EXPECT_EQ(engine->GetAntialiasLevel(), 0);
    EXPECT_EQ(engine->Device().SampleCount(), 1u);
}

TEST_F(CMainWindowTest, CursorMovesToAViewPointInsideThePicture) {
    ASSERT_TRUE(MakeWindow());
    auto* mover = static_cast<mainwindow::IMouseCursorPos*>(m_system.QueryInterface(mainwindow::kIID_IMouseCursorPos));
    auto* device = static_cast<mainwindow::IInputDevice*>(m_system.QueryInterface(mainwindow::kIID_IInputDevice));
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(device, nullptr);
    // The picture shown at twice its size: view points land on client
    // points twice as far out.
    // Free size: the window takes the dragged size as it is.
    m_window->SetFreeSize(true);
    headless::InjectSize(2560, 1440);
    EXPECT_TRUE(m_window->PumpMessages(false));
    // View point (100, 50) becomes client point (200, 100) at double size, and adding the client
    // area's origin gives the screen position checked below.
    ASSERT_TRUE(mover->SetCursorPos(100, 50));
    SPoint origin{0, 0};
    ASSERT_TRUE(ClientToScreen(Handle(), origin));
    SPoint cursor;
    ASSERT_TRUE(GetCursorPos(cursor));
    EXPECT_EQ(cursor.x, origin.x + 200);
    EXPECT_EQ(cursor.y, origin.y + 100);
    int x = -1, y = -1;
    // Read back without a pump in between: the moved cursor is seen at once and converts to the
    // same view point.
    EXPECT_TRUE(device->GetCursorPos(&x, &y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);

    // 1280 and 720 are each one past the last column 1279 and the last row 719, and -1 is one
    // before the first.
    for (const SPoint outside : {SPoint{1280, 0}, SPoint{0, 720}, SPoint{-1, 10}}) {
        SCOPED_TRACE(outside.x);
        EXPECT_FALSE(mover->SetCursorPos(outside.x, outside.y));
    }
    headless::InjectFocus(false);
    EXPECT_TRUE(m_window->PumpMessages(false));
    // (10, 10) lies inside the picture, so only the lost activation can be the reason for
    // refusing. The cursor stays where the last successful move put it.
    EXPECT_FALSE(mover->SetCursorPos(10, 10));
    ASSERT_TRUE(GetCursorPos(cursor));
    EXPECT_EQ(cursor.x, origin.x + 200);
}

// An address needs one of the two schemes in either letter case, at its very start, with something
// behind the slashes. Blanks and control characters such as tab, newline and 0x7F rule it out,
// while shell characters such as $ and ; do not, as the opener receives the address as a single
// argument.
TEST(OpenWebAddress, OnlyHttpAndHttpsAddressesAreWebPages) {
    for (const char* address : {"http://example.com", "https://example.com/a?b=1&c=$(id);`id`", "HTTPS://X.ORG/"})
        EXPECT_TRUE(mainwindow::IsWebAddress(address)) << address;
    for (const char* address : {"", "http://", "https://", "file:///etc/passwd", "javascript:alert(1)", "ftp://x",
                                "-h", "http:/x", "http://a b", "http://a\nb", "http://a\tb", "http://a\x7f", " http://x",
                                "/usr/bin/xterm", "httpx://y"})
        EXPECT_FALSE(mainwindow::IsWebAddress(address)) << address;
}

// The opener on PATH is replaced by a script that records its arguments.
class OpenWebTest : public CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        m_record = dir.Native("record.txt");
        // For each call the script appends the number of its arguments and then each argument in
        // brackets on a line of its own. A call with one argument thus adds two lines, and an
        // address split at a blank would show up as a different number. The record's path becomes
        // part of the script's text, so it has to be quoted.
        dir.WriteFile("bin/xdg-open", "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } >> " +
                                          testsupport::QuotedShellWord(m_record) + "\n");
        // Without the execute permission the lookup along PATH would pass over this script.
        ASSERT_EQ(chmod(dir.Native("bin/xdg-open").c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        m_oldPath = path ? path : "";
        // The first folder on PATH wins, so this script hides an installed opener; the old folders
        // stay behind it for other programs.
        setenv("PATH", (dir.Native("bin") + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so later tests would otherwise keep
        // finding this script.
        setenv("PATH", m_oldPath.c_str(), 1);
        CMainWindowTest::TearDown();
    }

    // The record's entries once it holds `count` of them (sorted: openers run
    // on their own and may finish in any order).
    std::vector<std::string> WaitForEntries(size_t count) {
        std::vector<std::string> entries;
        // The openers are separate processes, so the record is polled. Each try reads it again
        // from the beginning, hence the clear.
        testsupport::AwaitUntil([&] {
            entries.clear();
            if (dir.Exists("record.txt")) {
                const std::string text = dir.ReadFile("record.txt");
                size_t at = 0;
                while (at < text.size()) {
                    const size_t end = text.find('\n', at);
                    entries.push_back(text.substr(at, end - at));
                    // A last line without a newline gives npos: substr then takes the rest of the
                    // text, and setting the position to the size ends the loop.
                    at = end == std::string::npos ? text.size() : end + 1;
                }
            }
            // Two lines are written for each opener call, so two calls are complete at four
            // entries.
            return entries.size() >= 2 * count;
        });
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    testsupport::CTempDir dir;
    std::string m_record;
    std::string m_oldPath;
};

TEST_F(OpenWebTest, WebPagesAndDocumentsGoToTheOpenerAsOneArgument) {
    ASSERT_TRUE(MakeWindow());
    auto* web = static_cast<IOpenWeb*>(m_system.QueryInterface(kIID_IOpenWeb));
    ASSERT_NE(web, nullptr);
    // None of these may start the opener; an entry from any of them would make the record differ
    // from the expected list at the end.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "--help", "http://a b", ""})
        web->OpenWeb(refused);
    web->OpenWeb(nullptr);
    // Neither this text file nor a null name gives an entry, while the HTML document further down
    // does, even with its ending in capitals.
    web->OpenDocument("notes.txt");
    web->OpenDocument(nullptr);
    web->OpenWeb("https://example.com/a?b=1&c=$(id);`id`");
    // The document is named in the internal form with backslashes, and the opener must receive the
    // native path with slashes.
    web->OpenDocument(dir.Internal("Manual\\Index.HTML").c_str());
    const std::vector<std::string> expected = {
        "1", "1", "[" + dir.Native("Manual/Index.HTML") + "]", "[https://example.com/a?b=1&c=$(id);`id`]"};
    std::vector<std::string> sorted = expected;
    // Sorted as WaitForEntries sorts its result, since it is open which of the two openers writes
    // first.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(WaitForEntries(2), sorted);
}

}  // namespace
