// The main window's sizes on a real X server: the scale, a resize from
// outside (xdotool) snapped back to the picture's aspect, and full screen
// and back; and the picture a resized window shows, which must be the one a
// window started at that size shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/await.h"

#include "foundation/main_system.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/view_test_plugins.h"
#include "shell/mainwindow/window_settings.h"
#include "support/temp_dir.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

// The value is the result of the child process and also the index into kSizeText, so the two lists
// have to keep the same order. Success has to stay 0.
enum SizeOutcome : int {
    kSizesSeen = 0,
    kSizeNoSdl,
    kSizeNoWindow,
    kSizeScaleNotShown,
    kSizeXdotoolFailed,
    kSizeNotSnapped,
    kSizeFullScreenRefused,
    kSizeFullScreenNotShown,
    kSizeNotBack,
};

// One line for each SizeOutcome, in the same order; a new outcome needs its text at the same
// place.
constexpr const char* kSizeText[] = {
    "as expected",
    "the SDL back end did not start",
    "the main window was not created",
    "the scaled window is not 640 x 360 on the server",
    "xdotool failed",
    "the resized window was not snapped to 1200 x 675",
    "full screen was refused",
    "the full-screen window does not cover the screen",
    "the window did not come back to 640 x 360",
};

// Pumps until the server shows the window's client at the size.
bool WaitForSize(mainwindow::CMainWindow& window, const std::string& display, int width, int height) {
    // The window reacts to the server's events while its messages are pumped, so pumping is part
    // of the condition. Waiting without it would leave a resize from outside unanswered.
    if (testsupport::AwaitUntil([&] {
            window.PumpMessages(false);
            int x = 0, y = 0, w = 0, h = 0;
            return testsupport::FindWindowGeometry(display, "WindowTest", x, y, w, h) && w == width && h == height;
        }))
        return true;
    // The geometry is asked for once more after the time is up, so that the log shows the size the
    // window did reach.
    int x = 0, y = 0, w = 0, h = 0;
    testsupport::FindWindowGeometry(display, "WindowTest", x, y, w, h);
    std::fprintf(stderr, "the server shows the window at %d, %d, %d x %d\n", x, y, w, h);
    return false;
}

int RunSizeScenario(const std::string& display) {
    // SDL reads these variables when it starts, so they are set before the back end is selected.
    // The scenario runs in a child process, which keeps the changed environment and the SDL state
    // out of the other tests.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kSizeNoSdl;
    testsupport::CWindowTestSystem system;
    auto* window = new mainwindow::CMainWindow(nullptr);
    system.window = window;
    if (!window->Create(&system)) return kSizeNoWindow;
    window->SetScale(0.5f);
    if (!WaitForSize(*window, display, 640, 360)) return kSizeScaleNotShown;

    // Widened (here: resized from outside) to 1200: the height follows.
    if (testsupport::XdotoolOnWindow("WindowTest", {"windowsize", "%1", "1200",
                                 "360"}) != 0)
        return kSizeXdotoolFailed;
    if (!WaitForSize(*window, display, 1200, 675)) return kSizeNotSnapped;

    // The factor is the same as before, yet setting it again has to bring the client back from
    // 1200 x 675 to 640 x 360.
    window->SetScale(0.5f);
    if (!WaitForSize(*window, display, 640, 360)) return kSizeScaleNotShown;
    if (!window->EnterFullScreen()) return kSizeFullScreenRefused;
    // This is the size of the screen the test starts the server with; the two have to be changed
    // together.
    if (!WaitForSize(*window, display, 1600, 1000)) return kSizeFullScreenNotShown;
    if (!window->LeaveFullScreen() || !WaitForSize(*window, display, 640, 360)) return kSizeNotBack;
    window->Release();
    return kSizesSeen;
}

TEST(MainWindowSizesXvfb, ScaledResizedSnappedAndFullScreenAndBack) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start("1600x1000x24"));
    const int outcome = testsupport::RunInChildProcess([&] { return RunSizeScenario(server.Display()); });
    // A negative result means that the child gave no outcome of its own. This check and the next
    // one have to come before the text is looked up, because the outcome is used as an index.
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kSizeText)));
    EXPECT_EQ(outcome, kSizesSeen) << kSizeText[outcome];
}

// ---- the picture after a resize from outside

enum ResizeOutcome : int {
    // Like SizeOutcome, these values are the child's result and the index into kResizeText. Open
    // also returns them, with kResizeSame meaning that it went well.
    kResizeSame = 0,
    kResizeNoSdl,
    kResizeNoWindow,
    kResizeNoEngine,
    kResizeXdotoolFailed,
    kResizeNotShown,
    kResizeSettingsNotWritten,
    kResizeStartNotShown,
    kResizeDiffers,
};

constexpr const char* kResizeText[] = {
    "as expected",
    "the SDL back end did not start",
    "the main window was not created",
    "the window's engine or its picture could not be made",
    "xdotool failed",
    "the resized window did not show a steady 800 x 450 picture",
    "the settings of a start could not be written",
    "a window did not show a steady picture at its start",
    "the resized window's picture differs from a start at its size by more than 1 level",
};

// The client area's pixels as the server shows them.
struct SClientPixels {
    int width = 0;
    int height = 0;
    // One value for each pixel, row by row from the top, so the count is width * height.
    std::vector<uint32_t> rgb;
};

// Presents the window's frames until the server shows its client at the
// size with the same pixels twice in a row (frames come slowly on a busy
// machine).
bool PresentUntilSteady(mainwindow::CMainWindow& window, const std::string& display, int width, int height,
                        SClientPixels& shown) {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kAwaitPatience;
    SClientPixels last;
    // A frame of the wrong size or a failed capture is skipped and leaves the last good picture in
    // place. At least two captures are needed, since the first is compared with an empty one.
    while (std::chrono::steady_clock::now() < deadline) {
        window.PumpMessages(false);
        window.Present();
        int x = 0, y = 0, w = 0, h = 0;
        testsupport::SScreenImage screen;
        if (!testsupport::FindWindowGeometry(display, "WindowTest", x, y, w, h) || w != width || h != height ||
            !testsupport::CaptureScreen(display, screen))
            continue;
        SClientPixels now{w, h, {}};
        // The capture shows the whole screen, so the window's position is added to get at its
        // client area.
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) now.rgb.push_back(screen.At(x + px, y + py));
        if (now.rgb == last.rgb) {
            shown = std::move(now);
            return true;
        }
        last = std::move(now);
    }
    return false;
}

int WorstChannelDifference(const SClientPixels& a, const SClientPixels& b) {
    // 256 is more than two 8-bit channels can differ by, so pictures of different sizes fail
    // whatever tolerance is used.
    if (a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    // The shifts 0, 8 and 16 pick the three colour channels and leave the top byte out. The
    // channels are made signed before the subtraction, which would otherwise wrap around when the
    // second is larger.
    for (size_t i = 0; i < a.rgb.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs(int((a.rgb[i] >> shift) & 0xFF) - int((b.rgb[i] >> shift) & 0xFF)));
    return worst;
}

class CPictureWindow {
public:
    explicit CPictureWindow(ISurface* picture) : m_picture(picture) {}
    // The engine was made on the window's handle, so it goes first, then this object's hold on the
    // plug-in, and the window last. If Open was not called there is nothing to release.
    ~CPictureWindow() {
        if (!m_window) return;
        m_window->View().ReleaseEngine();
        m_plugin.Reset();
        m_window->Release();
    }
    // The destructor releases the window, so a copy would release it a second time.
    CPictureWindow(const CPictureWindow&) = delete;
    CPictureWindow& operator=(const CPictureWindow&) = delete;

    // The window, and its engine with the picture drawn over the view.
    int Open() {
        // The member is set before Create is tried, so the destructor also releases a window whose
        // creation failed.
        m_window = new mainwindow::CMainWindow(nullptr);
        m_system.window = m_window;
        if (!m_window->Create(&m_system)) return kResizeNoWindow;
        // The steps build on each other: the view is prepared, the engine is made on the window's
        // handle, and the plug-in is made with that engine before it is added to it.
        m_window->PrepareView();
        auto* engine = m_window->View().CreateEngine(m_window->GetHWND());
        if (!engine || !engine->Create()) return kResizeNoEngine;
        m_plugin.Attach(new testsupport::CPicturePlugin(engine, m_picture, 0xFF000000));
        if (!m_plugin->IsMade() || !engine->AddPlugin(m_plugin.Get())) return kResizeNoEngine;
        return kResizeSame;
    }
    // Valid after Open has made the window; before that the pointer is null.
    mainwindow::CMainWindow& Window() { return *m_window; }

private:
    // The picture belongs to the caller and has to outlive this object.
    ISurface* m_picture;
    testsupport::CWindowTestSystem m_system;
    mainwindow::CMainWindow* m_window = nullptr;
    common::CInterfacePtr<testsupport::CPicturePlugin> m_plugin;
};

// The saved window settings of the next start: half the view's size (640 x
// 360, so that frames come quickly), and a client size when given.
bool WriteStartSettings(const testsupport::CTempDir& saves, int clientWidth, int clientHeight) {
    mainwindow::CWindowSettings settings;
    settings.scale = 0.5f;
    // A size of 0 x 0 stands for no saved size, and the scale then decides the client size.
    settings.clientWidth = clientWidth;
    settings.clientHeight = clientHeight;
    const std::vector<uint8_t> image = settings.MakeImage();
    std::ofstream out(saves.Native(mainwindow::kWindowSettingFileName), std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    // The stream's state tells of a file that could not be opened as well as of a failed write.
    return bool(out);
}

int RunResizedPictureScenario(const std::string& display, const testsupport::CTempDir& saves) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kResizeNoSdl;
    // The save folder has to be set before the first window is made, because the window reads its
    // settings from there.
    mainsystem::SetSaveFolder(saves.InternalPath() + "\\");
    if (!surfacefactory::CreateSurfaceFactory()) return kResizeNoEngine;
    // Fine detail everywhere, so that a picture resampled twice shows.
    common::CInterfacePtr<ISurface> picture(surfacefactory::GetSurfaceFactory()->CreateSurface(640, 360, 32));
    if (!picture.IsValid()) return kResizeNoEngine;
    for (int32_t y = 0; y < 360; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            // The first two channels change from pixel to pixel, and the third has a bright column
            // in every three. At x = 3, y = 0 the bytes are 111, 15, 250 and 255.
            const uint8_t texel[4] = {uint8_t((x * 37 + y * 11) & 0xFF), uint8_t(((x * 5) ^ (y * 29)) & 0xFF),
                                      uint8_t(x % 3 == 0 ? 250 : 10), 255};
            std::memcpy(picture->GetPixelAddress(x, y), texel, 4);
        }

    SClientPixels resized;
    if (!WriteStartSettings(saves, 0, 0)) return kResizeSettingsNotWritten;
    {
        // The block ends the first window before the second starts. Both have the same title, by
        // which the window is looked up on the server.
        CPictureWindow first(picture.Get());
        if (const int opened = first.Open(); opened != kResizeSame) return opened;
        first.Window().PumpMessages(false);
        // A frame is shown at 640 x 360 before the resize, so the engine has already drawn at the
        // old size when the new one comes.
        first.Window().Present();
        // 800 x 450 has the picture's aspect, so the window has no reason to correct it.
        if (testsupport::XdotoolOnWindow("WindowTest", {"windowsize", "%1", "800",
                                     "450"}) != 0)
            return kResizeXdotoolFailed;
        if (!PresentUntilSteady(first.Window(), display, 800, 450, resized)) return kResizeNotShown;
    }
    SClientPixels started;
    // The settings are replaced after the first window is gone, so the second one starts at 800 x
    // 450 and needs no resize.
    if (!WriteStartSettings(saves, 800, 450)) return kResizeSettingsNotWritten;
    {
        CPictureWindow second(picture.Get());
        if (const int opened = second.Open(); opened != kResizeSame) return opened;
        if (!PresentUntilSteady(second.Window(), display, 800, 450, started)) return kResizeStartNotShown;
    }
    const int worst = WorstChannelDifference(resized, started);
    std::fprintf(stderr, "resized and started pictures differ by %d at most\n", worst);
    // The surface is let go before the factory that made it is destroyed.
    picture.Reset();
    surfacefactory::DestroySurfaceFactory();
    SelectWindowBackend(WindowBackend::Headless);
    // One level of difference in a channel is allowed for rounding; a picture scaled twice would
    // blur the fine pattern by more.
    return worst <= 1 ? kResizeSame : kResizeDiffers;
}

TEST(MainWindowSizesXvfb, AResizedWindowShowsWhatAStartAtThatSizeShows) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start("1600x1000x24"));
    // The folder is made in the parent and lasts until the child has finished, so both starts find
    // their settings in it.
    testsupport::CTempDir saves;
    const int outcome = testsupport::RunInChildProcess([&] { return RunResizedPictureScenario(server.Display(), saves); });
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kResizeText)));
    EXPECT_EQ(outcome, kResizeSame) << kResizeText[outcome];
}

}  // namespace
