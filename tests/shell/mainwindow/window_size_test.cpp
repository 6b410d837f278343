// The window's size arithmetic, scale, full screen, the user's drag and the
// settings file that remembers them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/savedata.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/window_geometry.h"
#include "shell/mainwindow/window_settings.h"

namespace {

using namespace platform;
using mainwindow::ESizingEdge;
using testsupport::CMainWindowTest;

// A 1280 x 720 picture in a frame that adds 8 columns and 31 rows. The track limits are for the
// whole window, frame included, while the base and the requested size are for the client area.
mainwindow::SSizingLimits Limits1280() {
    mainwindow::SSizingLimits limits;
    limits.frameWidth = 8;
    limits.frameHeight = 31;
    limits.requestedWidth = 1280;
    limits.requestedHeight = 720;
    limits.baseWidth = 1280;
    limits.baseHeight = 720;
    limits.alternativeWidth = 1280;
    limits.alternativeHeight = 720;
    limits.maxTrackWidth = 1936;
    limits.maxTrackHeight = 1096;
    return limits;
}

// A window rectangle at (100, 50) with the given client size.
SRect At100(int32_t clientWidth, int32_t clientHeight) {
    return {100, 50, 100 + clientWidth + 8, 50 + clientHeight + 31};
}

TEST(WindowGeometry, DraggedFramesSnapAndKeepTheAspect) {
    struct SCase {
        const char* what;
        ESizingEdge edge;
        SRect dragged;
        SRect expected;
    };
    // The side that drives the size depends on the edge, and divisions drop the fraction: 1200
    // wide gives 1200 * 720 / 1280 = 675 rows, 1000 wide gives 562, 600 high gives 1066. At a
    // corner, 800 x 600 is narrower than 16:9 and so goes by its height, while 1000 x 400 is wider
    // and goes by its width. For the top-left corner the bottom stays at 200 + 400 + 31 = 631, so
    // the top moves to 631 - 562 - 31 = 38.
    const SCase cases[] = {
        {"right edge within 32 of the base snaps to it", ESizingEdge::Right, At100(1270, 720), At100(1280, 720)},
        {"right edge beyond the snap keeps the aspect", ESizingEdge::Right, At100(1200, 720), At100(1200, 675)},
        {"left edge moves the left side", ESizingEdge::Left, {300, 50, 300 + 1000 + 8, 50 + 720 + 31},
         {300, 50, 300 + 1000 + 8, 50 + 562 + 31}},
        {"bottom edge sets the width", ESizingEdge::Bottom, At100(1280, 540), At100(960, 540)},
        {"top edge moves the top side, the right edge follows", ESizingEdge::Top,
         {100, 230, 100 + 1280 + 8, 230 + 540 + 31}, {100, 230, 100 + 960 + 8, 230 + 540 + 31}},
        {"corner with a tall client is driven by its height", ESizingEdge::BottomRight, At100(800, 600),
         At100(1066, 600)},
        {"corner with a wide client is driven by its width", ESizingEdge::BottomRight, At100(1000, 400),
         At100(1000, 562)},
        {"top-left corner driven by width moves the top", ESizingEdge::TopLeft,
         {100, 200, 100 + 1000 + 8, 200 + 400 + 31}, {100, 38, 100 + 1000 + 8, 38 + 562 + 31}},
        {"a rectangle above the screen comes down to it", ESizingEdge::Right, {100, -20, 100 + 1200 + 8, -20 + 720 + 31},
         {100, 0, 100 + 1200 + 8, 675 + 31}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SRect got = mainwindow::AdjustSizingRect(c.edge, c.dragged, Limits1280());
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
    }
}

TEST(WindowGeometry, AWindowTallerThanTheLargestIsCutToItWithTheAspect) {
    mainwindow::SSizingLimits limits = Limits1280();
    // The limit is for the whole window, so the client may have 600 - 31 = 569 rows.
    limits.maxTrackHeight = 600;
    // A 1600-wide client wants 900 rows: 331 too many for 600 with the frame.
    const SRect got = mainwindow::AdjustSizingRect(ESizingEdge::Right, At100(1600, 720), limits);
    EXPECT_EQ(got.bottom - got.top, 600);
    // The width follows from the rows that are left: 569 * 1280 / 720 = 1011, to which the frame's
    // 8 columns are added.
    EXPECT_EQ(got.right - got.left - 8, (900 - 331) * 1280 / 720);
}

TEST(WindowGeometry, ScaleIsKeptBetweenATenthAndOne) {
    const struct {
        float in, out;
    } cases[] = {{2.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.1f, 0.1f}, {0.05f, 0.1f}, {-3.0f, 0.1f}};
    // Exact comparison works here because a value inside the range comes back unchanged and one
    // outside it comes back as the limit itself.
    for (const auto& c : cases) EXPECT_EQ(mainwindow::ClampWindowScale(c.in), c.out) << c.in;
    // NaN compares false with both limits, so it needs a rule of its own; it becomes 1, the
    // unscaled size.
    EXPECT_EQ(mainwindow::ClampWindowScale(std::nanf("")), 1.0f);
}

// ---- the settings file

// A settings image of any version as that version stored it.
std::vector<uint8_t> WriteOldSettings(int32_t version, int32_t scaleTimes100) {
    // The order of the writes is the file format. Fields came and went with the version, so the
    // conditions have to agree with what the reader expects for that version; one field too many
    // or too few shifts everything after it.
    fileimage::CFileImageMaker image;
    image.WriteString("AWS");
    image.WriteInt32(version);
    image.WriteInt32(0);   // keepDesktopMode
    image.WriteInt32(0);   // scalingMode
    // These two fields exist in versions 1 to 6 and 2 to 7. No test checks their values, but a
    // reader has to step over them, or the fields behind them would be read from the wrong place.
    if (version >= 1 && version <= 6) image.WriteInt32(0x11111111);
    if (version >= 2 && version <= 7) image.WriteInt32(0x22222222);
    if (version >= 3) image.WriteInt32(0);  // minimizeOnDeactivate
    if (version >= 4) {
        image.WriteBool(false);
        image.WriteBool(false);
    }
    image.WriteInt32(1);  // fullScreen
    image.WriteInt32(10);
    image.WriteInt32(20);
    image.WriteInt32(640);
    image.WriteInt32(360);
    if (version >= 5) {
        const float scale = static_cast<float>(scaleTimes100) / 100.0f;
        // The scale is stored as the bit pattern of a 32-bit float inside an integer field. memcpy
        // takes the bits over without a conversion, so 50 is written as the bits of 0.5.
        int32_t bits = 0;
        std::memcpy(&bits, &scale, 4);
        image.WriteInt32(bits);
    }
    if (version >= 6) image.WriteBool(false);
    return image.GetVector();
}

TEST(WindowSettingsFile, EveryVersionReadsWithItsDefaultsForWhatItLacks) {
    // The image holds 0 or false for the flags that each version has, while their defaults are
    // true. A flag that reads true therefore shows that the default was kept: minimizeOnDeactivate
    // below version 3, the two confirmations below 4 and resizable below 6. The scale works the
    // same way, with 0.5 stored from version 5 on and 1 as its default.
    for (int32_t version = 0; version <= 8; ++version) {
        SCOPED_TRACE(version);
        mainwindow::CWindowSettings settings;
        ASSERT_TRUE(settings.ParseImage(WriteOldSettings(version, 50)));
        EXPECT_FALSE(settings.keepDesktopMode);
        EXPECT_EQ(settings.scalingMode, 0);
        EXPECT_EQ(settings.minimizeOnDeactivate, version < 3);
        EXPECT_EQ(settings.confirmReturnToTitle, version < 4);
        EXPECT_EQ(settings.confirmExit, version < 4);
        EXPECT_TRUE(settings.fullScreen);
        EXPECT_EQ(settings.windowX, 10);
        EXPECT_EQ(settings.windowY, 20);
        EXPECT_EQ(settings.clientWidth, 640);
        EXPECT_EQ(settings.clientHeight, 360);
        EXPECT_EQ(settings.scale, version < 5 ? 1.0f : 0.5f);
        EXPECT_EQ(settings.resizable, version < 6);
    }
}

TEST(WindowSettingsFile, VersionEightIsWrittenInFortySevenBytesAndReadBack) {
    mainwindow::CWindowSettings written;
    written.keepDesktopMode = false;
    written.scalingMode = 0;
    written.confirmExit = false;
    written.fullScreen = true;
    // A negative position shows that the coordinates keep their sign through the file.
    written.windowX = -7;
    written.windowY = 33;
    written.clientWidth = 960;
    written.clientHeight = 540;
    written.scale = 0.75f;
    written.resizable = false;
    const std::vector<uint8_t> image = written.MakeImage();
    // The sum is 4 bytes for the tag with its end zero, 4 for the version, three integers (12),
    // two flags of one byte (2), the full-screen integer (4), the rectangle (16), the scale (4)
    // and the last flag (1).
    ASSERT_EQ(image.size(), 47u);
    EXPECT_EQ(std::memcmp(image.data(), "AWS\0\x08\0\0\0", 8), 0);
    // This flag was not set above, so the 1 is its default. The offsets follow from the layout:
    // tag, version and three integers fill bytes 0 to 19.
    EXPECT_EQ(image[20], 1);  // confirmReturnToTitle
    EXPECT_EQ(image[21], 0);  // confirmExit
    mainwindow::CWindowSettings read;
    ASSERT_TRUE(read.ParseImage(image));
    // Writing the settings again and comparing the bytes covers each stored field at once.
    EXPECT_EQ(read.MakeImage(), image);
}

TEST(WindowSettingsFile, ForeignNewerAndShortImagesAreRefused) {
    std::vector<uint8_t> wrongTag = WriteOldSettings(8, 100);
    wrongTag[0] = 'B';
    std::vector<uint8_t> newer = WriteOldSettings(8, 100);
    // Byte 4 is the lowest byte of the version, so this makes version 9, one above the newest that
    // is read.
    newer[4] = 9;
    std::vector<uint8_t> cut = WriteOldSettings(8, 100);
    // The last byte is the resizable flag; with just that one missing, the image is refused as a
    // whole.
    cut.resize(cut.size() - 1);
    const std::vector<uint8_t> twoBytes{'A', 'W'};
    const std::vector<const std::vector<uint8_t>*> refused{&wrongTag, &newer, &cut, &twoBytes};
    for (const std::vector<uint8_t>* bytes : refused) {
        mainwindow::CWindowSettings settings;
        EXPECT_FALSE(settings.ParseImage(*bytes));
    }
    // A stored flag counts only as 1.
    std::vector<uint8_t> two = WriteOldSettings(8, 100);
    // Byte 22 is the lowest byte of the full-screen integer, which WriteOldSettings sets to 1.
    // With 2 in it the image is still accepted, but the flag reads as false.
    two[22] = 2;
    mainwindow::CWindowSettings settings;
    ASSERT_TRUE(settings.ParseImage(two));
    EXPECT_FALSE(settings.fullScreen);
}

// ---- the window

class WindowSizeTest : public CMainWindowTest {
protected:
    // The base class takes its part down first, and the screen size is put back after that. The
    // size belongs to the headless back end and not to the window, so a 1280 x 800 screen set by
    // one test would otherwise reach later ones, which count on 1920 x 1080.
    void TearDown() override {
        CMainWindowTest::TearDown();
        headless::SetScreenSize(0, 0);
    }
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    mainwindow::SSize Client() const {
        SRect rect;
        GetClientRect(Handle(), rect);
        return {rect.right, rect.bottom};
    }
};

TEST_F(WindowSizeTest, ScaleSetsTheBaseAndClientSize) {
    ASSERT_TRUE(MakeWindow());
    const struct {
        float scale;
        float kept;
        // Factors outside the range are brought to its limits: 2 is kept as 1 and 0.05 as 0.1,
        // which gives a tenth of 1280 x 720. The window goes through the cases without being made
        // anew, so both shrinking and growing are covered.
        int32_t width, height;
    } cases[] = {{2.0f, 1.0f, 1280, 720}, {0.05f, 0.1f, 128, 72}, {0.5f, 0.5f, 640, 360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        m_window->SetScale(c.scale);
        EXPECT_EQ(m_window->GetScale(), c.kept);
        EXPECT_EQ(m_window->GetBaseSize().width, c.width);
        EXPECT_EQ(m_window->GetBaseSize().height, c.height);
        EXPECT_EQ(Client().width, c.width);
        EXPECT_EQ(Client().height, c.height);
        // Drawing has to be on again once the new size is in place.
        EXPECT_TRUE(m_window->IsDrawingEnabled());
    }
}

TEST_F(WindowSizeTest, AWindowTooLargeForTheScreenStartsFullScreen) {
    // The screen has to be set before the window is made, because the choice of full screen falls
    // at the start. A 1280-wide client fills the screen's width and leaves no room for the frame.
    headless::SetScreenSize(1280, 800);
    ASSERT_TRUE(MakeWindow());
    EXPECT_TRUE(m_window->IsFullScreen());
    EXPECT_TRUE(m_window->GetFullScreenSetting());
    EXPECT_EQ(Client().width, 1280);
    EXPECT_EQ(Client().height, 800);
    ASSERT_TRUE(m_window->LeaveFullScreen());
    // Back in its frame it still does not fit.
    EXPECT_EQ(m_window->ApplyWindowSize(false), 2);
    EXPECT_FALSE(m_window->IsFullScreen());
}

TEST_F(WindowSizeTest, FullScreenComesAndGoesWithTheWindowRectangle) {
    ASSERT_TRUE(MakeWindow());
    EXPECT_TRUE(m_window->LeaveFullScreen()) << "leaving when windowed changes nothing";
    SRect before;
    // The rectangle is taken before the switch, so that the return can be compared on all four
    // sides.
    GetWindowRect(Handle(), before);
    ASSERT_TRUE(m_window->EnterFullScreen());
    EXPECT_TRUE(IsFullScreenWindow(Handle()));
    // Full screen takes the caption and the sizing border away; the return has to bring the sizing
    // border back.
    EXPECT_EQ(GetWindowStyle(Handle()) & (WS_CAPTION | WS_THICKFRAME), 0u);
    // The client covers the whole 1920 x 1080 screen, not the 1280 x 720 of the picture, because
    // the desktop's mode is kept by default.
    EXPECT_EQ(Client().width, 1920);
    EXPECT_EQ(Client().height, 1080);
    EXPECT_TRUE(m_window->EnterFullScreen()) << "entering twice is no change";
    ASSERT_TRUE(m_window->LeaveFullScreen());
    EXPECT_FALSE(m_window->IsFullScreen());
    EXPECT_FALSE(m_window->GetFullScreenSetting());
    SRect after;
    GetWindowRect(Handle(), after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_NE(GetWindowStyle(Handle()) & WS_THICKFRAME, 0u);
    EXPECT_TRUE(m_window->IsDrawingEnabled());
}

TEST_F(WindowSizeTest, AFailedSwitchSaysSoAndStaysWindowedWithDrawingOn) {
    ASSERT_TRUE(MakeWindow());
    // This makes just the next switch fail, so it has to be called directly before
    // EnterFullScreen.
    headless::FailNextFullScreen();
    EXPECT_FALSE(m_window->EnterFullScreen());
    EXPECT_FALSE(m_window->IsFullScreen());
    // The setting has to stay off as well as the state, otherwise the settings would ask for full
    // screen although the window is not in it.
    EXPECT_FALSE(m_window->GetFullScreenSetting());
    EXPECT_TRUE(m_window->IsDrawingEnabled());
    ASSERT_EQ(m_dialogs.ShownMessageBoxes().size(), 1u);
    EXPECT_NE(m_dialogs.ShownMessageBoxes()[0].request.text.find("全屏への切り替えに失敗しました"), std::string::npos);
}

TEST_F(WindowSizeTest, TheModeChangesToTheClientSizeUnlessTheDesktopModeIsKept) {
    ASSERT_TRUE(MakeWindow());
    // Both the setting and the scale have to be in place before the switch, since the mode is
    // picked from the client size at that moment: 1280 x 720 at 0.5 gives 640 x 360.
    m_window->Settings().keepDesktopMode = false;
    m_window->SetScale(0.5f);
    ASSERT_TRUE(m_window->EnterFullScreen());
    EXPECT_EQ(Client().width, 640);
    EXPECT_EQ(Client().height, 360);
    ASSERT_TRUE(m_window->LeaveFullScreen());
    EXPECT_EQ(Client().width, 640);
}

TEST_F(WindowSizeTest, TheUsersDragIsSnappedAfterTheFact) {
    ASSERT_TRUE(MakeWindow());
    const struct {
        int32_t width, height, snappedWidth, snappedHeight;
    } cases[] = {{1270, 720, 1280, 720}, {1200, 720, 1200, 675}, {1000, 600, 1066, 600}};
    // Each drag starts from the size that the one before was snapped to. 1270 is within 32 of 1280
    // and goes there; 1200 gets 675 rows; 1000 x 600 is narrower than 16:9, so its height decides
    // and the width becomes 600 * 1280 / 720 = 1066.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        headless::InjectSize(c.width, c.height);
        EXPECT_TRUE(m_window->PumpMessages(false));
        EXPECT_EQ(Client().width, c.snappedWidth);
        EXPECT_EQ(Client().height, c.snappedHeight);
    }
    // In free-size mode the drag stands.
    m_window->SetFreeSize(true);
    headless::InjectSize(700, 700);
    EXPECT_TRUE(m_window->PumpMessages(false));
    EXPECT_EQ(Client().width, 700);
    EXPECT_EQ(Client().height, 700);
    // The width the window keeps for itself has to follow the drag too, not just the one the
    // platform reports.
    EXPECT_EQ(m_window->GetClientWidth(), 700);
}

TEST_F(WindowSizeTest, ClientSizeCentresWithoutASavedRectangleAndKeepsOne) {
    ASSERT_TRUE(MakeWindow());
    EXPECT_EQ(m_window->SetClientSize(800, 450), 0);
    SRect rect;
    GetWindowRect(Handle(), rect);
    EXPECT_EQ(Client().width, 800);
    EXPECT_EQ(Client().height, 450);
    // With no saved rectangle the window is centred: half of what the 1920 columns leave beside
    // the whole window, frame included, is on its left.
    EXPECT_EQ(rect.left, (1920 - (rect.right - rect.left)) / 2);
    // A saved client size wins over the one asked for: the call below asks for 640 x 360 and gets
    // 1000 columns at 5, 6.
    m_window->Settings().clientWidth = 1000;
    m_window->Settings().clientHeight = 562;
    m_window->Settings().windowX = 5;
    m_window->Settings().windowY = 6;
    EXPECT_EQ(m_window->SetClientSize(640, 360), 0);
    GetWindowRect(Handle(), rect);
    EXPECT_EQ(Client().width, 1000);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 6);
}

TEST_F(WindowSizeTest, SettingsAreWrittenOnlyByTheOrderlyEnd) {
    ASSERT_TRUE(MakeWindow());
    EXPECT_FALSE(m_saveDir.Exists(mainwindow::kWindowSettingFileName));
    m_window->SetScale(0.5f);
    // Changing the scale alters the settings in memory, but it does not write the file.
    EXPECT_FALSE(m_saveDir.Exists(mainwindow::kWindowSettingFileName));
    auto* shutdown = static_cast<IShutdown*>(m_system.QueryInterface(kIID_IShutdown));
    ASSERT_NE(shutdown, nullptr);
    shutdown->Shutdown();
    // The end is carried out through messages, so the loop has to run until it quits before the
    // file can be looked for.
    EXPECT_TRUE(PumpUntilQuit());
    ASSERT_TRUE(m_saveDir.Exists(mainwindow::kWindowSettingFileName));
    const std::string bytes = m_saveDir.ReadFile(mainwindow::kWindowSettingFileName);
    mainwindow::CWindowSettings saved;
    ASSERT_TRUE(saved.ParseImage(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    EXPECT_EQ(saved.scale, 0.5f);
    EXPECT_EQ(saved.clientWidth, 640);
    EXPECT_EQ(saved.clientHeight, 360);

    // The next window starts where this one ended; the first start's delete
    // leaves the defaults to a run that does not end in order.
    m_window->Release();
    // The released window must not be used again; MakeWindow puts the new one in its place.
    m_window = nullptr;
    ASSERT_TRUE(MakeWindow());
    EXPECT_EQ(Client().width, 640);
    EXPECT_EQ(m_window->GetScale(), 0.5f);
    EXPECT_TRUE(m_window->DeleteWindowSettingFile());
    EXPECT_FALSE(m_saveDir.Exists(mainwindow::kWindowSettingFileName));
}

TEST_F(WindowSizeTest, ASavedRectangleOfAbsurdSizeIsNoFault) {
    mainwindow::CWindowSettings damaged;
    // Adding a frame to this width would overflow a 32-bit integer, and so would a difference
    // taken with the position below. The test asks for no particular size, just that a window
    // exists afterwards.
    damaged.clientWidth = 0x7FFFFFFF;
    damaged.clientHeight = 0x7FFFFFFF;
    damaged.windowX = -0x7FFFFFFF;
    const std::vector<uint8_t> image = damaged.MakeImage();
    m_saveDir.WriteFile(mainwindow::kWindowSettingFileName, std::string(image.begin(), image.end()));
    ASSERT_TRUE(MakeWindow());
    EXPECT_TRUE(IsWindow(Handle()));
    // The same sizes now come through a call instead of the file, so that path is covered too.
    m_window->SetClientSize(0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_TRUE(IsWindow(Handle()));
}

TEST_F(WindowSizeTest, AnUnreadableSettingsFileKeepsTheDefaults) {
    m_saveDir.WriteFile(mainwindow::kWindowSettingFileName, "AWS\0\x09\0\0\0junk");
    ASSERT_TRUE(MakeWindow());
    EXPECT_EQ(m_window->GetScale(), 1.0f);
    EXPECT_EQ(Client().width, 1280);
    // Settings that cannot be read are passed over without telling the user.
    EXPECT_TRUE(m_dialogs.ShownMessageBoxes().empty());
}

}  // namespace
