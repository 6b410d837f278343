// The services the main window answers by GUID.
#include <gtest/gtest.h>

#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"

namespace {

using namespace platform;
using testsupport::CMainWindowTest;

TEST_F(CMainWindowTest, EachServiceIsTheSameObjectEveryTime) {
    ASSERT_TRUE(MakeWindow());
    const GUID answered[] = {kIID_IWinMsg,          kIID_IShutdown,          mainwindow::kIID_IWindowSetting,
                             kIID_IWindowActive,    mainwindow::kIID_IInputDevice, mainwindow::kIID_IMouseWheel,
                             mainwindow::kIID_IMouseCursorPos, mainwindow::kIID_IInputString};
    std::vector<void*> seen;
    for (const GUID& id : answered) {
        void* first = m_window->QueryService(id);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(m_window->QueryService(id), first);
        EXPECT_EQ(m_system.QueryInterface(id), first);
        for (void* other : seen) EXPECT_NE(other, first);
        seen.push_back(first);
    }
    EXPECT_EQ(m_window->QueryService(common::GuidFromString("{00000000-1111-2222-3333-444444444444}")), nullptr);
    EXPECT_EQ(m_window->QueryService(kIID_IMainWindow), nullptr);
}

TEST_F(CMainWindowTest, WindowSettingsByIndex) {
    ASSERT_TRUE(MakeWindow());
    auto* settings = static_cast<mainwindow::IWindowSetting*>(m_system.QueryInterface(mainwindow::kIID_IWindowSetting));
    ASSERT_NE(settings, nullptr);
    int value = -1;
    ASSERT_TRUE(settings->GetValue(0, &value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(settings->SetValue(5, 1));
    EXPECT_FALSE(settings->GetValue(5, &value));
    EXPECT_FALSE(settings->GetValue(0, nullptr));
    for (int index = 0; index <= 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(settings->SetValue(index, index == 1 ? 0 : 7));
        ASSERT_TRUE(settings->GetValue(index, &value));
        EXPECT_EQ(value, index == 1 ? 0 : 1);
        EXPECT_TRUE(settings->SetValue(index, 0));
        ASSERT_TRUE(settings->GetValue(index, &value));
        EXPECT_EQ(value, 0);
    }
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

    headless::InjectMouseButton(0, true, 100, 50);
    headless::InjectMouseMove(5000, -300);
    EXPECT_TRUE(m_window->PumpMessages(false));
    ASSERT_EQ(m_window->GetCaptureCount(), 1);
    EXPECT_TRUE(device->GetCursorPos(&x, &y));
    EXPECT_EQ(x, 1279);
    EXPECT_EQ(y, 0);
}

TEST_F(CMainWindowTest, CursorInsideAnEnlargedPictureIsJudgedOnTheClientArea) {
    ASSERT_TRUE(MakeWindow());
    auto* device = static_cast<mainwindow::IInputDevice*>(m_system.QueryInterface(mainwindow::kIID_IInputDevice));
    ASSERT_NE(device, nullptr);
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
        EXPECT_EQ(device->GetCursorPos(&x, &y), c.inside);
        EXPECT_EQ(x, c.viewX);
        EXPECT_EQ(y, c.viewY);
    }
}

}  // namespace
