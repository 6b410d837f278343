// The pictures of cgview's end-to-end game, and the check of its frames.
//
//   e2e_cgview_files write GAME_FOLDER [SAVE_FOLDER CLIENT_WIDTH CLIENT_HEIGHT SCALING_MODE]
//       writes the CG archive: opaque noise pictures in several formats, of
//       odd and even sizes, so that any resampling or misplacement shows;
//       with a save folder also the window settings of a saved client size
//       and scaling mode (0 linear, 1 bicubic).
//   e2e_cgview_files check FRAME.png INDEX
//       decodes the frame and the INDEX-th picture (as the runtime decodes
//       both) and compares the picture with the frame's centre region, colour
//       by colour, within 2 levels.
//   e2e_cgview_files xvfb CGVIEW GAME_FOLDER SCREENSHOT.png
//       runs cgview in a real window on an X server of its own with the
//       three pictures: the first must show on the screen, centred in the
//       window, a key must bring the second, a click the third, Escape must
//       end cgview with status 0. The screen with the first picture is written to
//       SCREENSHOT.png. Prints "cgview xvfb skipped" without Xvfb or xdotool.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "graphics/surface_factory.h"
#include "shell/mainwindow/window_settings.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace {

enum class ECgviewFormat { Png, Qnt, Bmp };

struct SCgviewPicture {
    const char* entry;  // the name in the archive
    ECgviewFormat format;
    int32_t width;
    int32_t height;
};

// In the order the test shows them.
constexpr SCgviewPicture kCgviewPictures[] = {
    {"cg\\wide.png", ECgviewFormat::Png, 320, 180},
    {"tall.qnt", ECgviewFormat::Qnt, 91, 151},
    {"photo.bmp", ECgviewFormat::Bmp, 101, 67},
};

std::vector<uint8_t> CgviewPictureBytes(size_t index) {
    const SCgviewPicture& spec = kCgviewPictures[index];
    cgtools::SPixels pixels = cgtools::MakePattern(spec.width, spec.height, uint32_t(index) + 7);
    // Opaque, so that the frame shows the picture's own colours.
    for (size_t i = 3; i < pixels.rgba.size(); i += 4) pixels.rgba[i] = 255;
    switch (spec.format) {
    case ECgviewFormat::Png: return cgtools::WritePNG(pixels);
    case ECgviewFormat::Qnt: return cgtools::WriteQNT(pixels);
    case ECgviewFormat::Bmp: return cgtools::WriteBMP(pixels);
    }
    return {};
}

struct CgviewPictureRelease {
    void operator()(ICGSurface* s) const {
        if (s) s->Release();
    }
};
using CgviewDecoded = std::unique_ptr<ICGSurface, CgviewPictureRelease>;

CgviewDecoded CgviewDecode(std::vector<uint8_t> bytes) {
    const auto front = decodecg::GetDecodeCG();
    return CgviewDecoded(bytes.empty() ? nullptr : front->Decode(bytes.data(), int32_t(bytes.size())));
}

bool CgviewWriteWindowSettings(const std::string& save, int32_t clientWidth, int32_t clientHeight,
                               int32_t scalingMode) {
    mainwindow::CWindowSettings settings;
    settings.clientWidth = clientWidth;
    settings.clientHeight = clientHeight;
    settings.scalingMode = scalingMode;
    const std::vector<uint8_t> image = settings.MakeImage();
    std::filesystem::create_directories(save);
    std::ofstream out(save + "/" + mainwindow::kWindowSettingFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return bool(out);
}

int CgviewWrite(const std::string& game) {
    qpktools::CQPKWriter archive;
    for (size_t i = 0; i < std::size(kCgviewPictures); ++i) {
        const std::vector<uint8_t> bytes = CgviewPictureBytes(i);
        archive.Add(kCgviewPictures[i].entry, std::string(bytes.begin(), bytes.end()));
    }
    if (archive.WriteFile(game + "/codeCG.qpk")) return 0;
    std::fprintf(stderr, "e2e_cgview_files: cannot write the CG archive into %s\n", game.c_str());
    return 1;
}

// The largest colour difference between the picture and the region of the
// same size whose top left is (left, top) in a frame read through rgbAt
// (0xRRGGBB).
int CgviewWorstDifference(ICGSurface& picture, int32_t left, int32_t top,
                          const std::function<uint32_t(int32_t, int32_t)>& rgbAt) {
    int worst = 0;
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* want = picture.GetPixelAddress(0, y);
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const uint32_t got = rgbAt(left + x, top + y);
            for (int c = 0; c < 3; ++c) {
                const int channel = int((got >> (16 - 8 * c)) & 0xFF);
                worst = std::max(worst, std::abs(int(want[x * 4 + c]) - channel));
            }
        }
    }
    return worst;
}

int CgviewCheck(const std::string& framePath, size_t index) {
    std::ifstream in(framePath, std::ios::binary);
    std::vector<uint8_t> frameBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const CgviewDecoded frame = CgviewDecode(std::move(frameBytes));
    const CgviewDecoded picture = CgviewDecode(CgviewPictureBytes(index));
    if (!frame || !picture) {
        std::fprintf(stderr, "e2e_cgview_files: %s or picture %zu does not decode\n", framePath.c_str(), index);
        return 1;
    }
    const int32_t w = picture->GetWidth(), h = picture->GetHeight();
    const int32_t left = (frame->GetWidth() - w) / 2, top = (frame->GetHeight() - h) / 2;
    const int worst = CgviewWorstDifference(*picture, left, top, [&](int32_t x, int32_t y) {
        const uint8_t* p = frame->GetPixelAddress(x, y);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
    });
    std::printf("%s: picture %zu (%dx%d) at (%d,%d) in %dx%d, worst difference %d\n", framePath.c_str(), index, w, h,
                left, top, frame->GetWidth(), frame->GetHeight(), worst);
    return worst <= 2 ? 0 : 1;
}

// Waits (up to ten seconds) until the screen shows the picture centred in
// cgview's window; the last screen read is left in screen.
bool CgviewAwaitOnScreen(const std::string& display, size_t index, testsupport::SScreenImage& screen) {
    const CgviewDecoded picture = CgviewDecode(CgviewPictureBytes(index));
    if (!picture) return false;
    int worst = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int x = 0, y = 0, width = 0, height = 0;
        if (testsupport::FindWindowGeometry(display, "E2EGame", x, y, width, height) &&
            testsupport::CaptureScreen(display, screen)) {
            const int32_t left = x + (width - picture->GetWidth()) / 2, top = y + (height - picture->GetHeight()) / 2;
            worst = CgviewWorstDifference(*picture, left, top,
                                          [&](int32_t px, int32_t py) { return screen.At(px, py); });
            if (worst <= 2) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "e2e_cgview_files: picture %zu not on the screen (worst difference %d)\n", index, worst);
    return false;
}

// cgview's exit status, waiting up to ten seconds; -1 (and the process
// ended) when it does not end by itself.
int CgviewAwaitExit(pid_t child) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

int CgviewXvfb(const std::string& cgview, const std::string& game, const std::string& shotPath) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool")) {
        std::printf("cgview xvfb skipped: Xvfb or xdotool is not installed\n");
        return 0;
    }
    testsupport::CXvfb server;
    if (!server.Start()) return 1;
    setenv("DISPLAY", server.Display().c_str(), 1);
    unsetenv("TOVAR_BACKEND");
    unsetenv("TOVAR_FRAME_DIR");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // What the X and GL driver libraries keep to the end of the process (some
    // from modules already unloaded, so no suppression can name them) is not
    // cgview's to report; the headless runs check cgview's own leaks.
    setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execl(cgview.c_str(), cgview.c_str(), game.c_str(), kCgviewPictures[0].entry, "tall", "photo",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    testsupport::SScreenImage screen;
    bool shown = CgviewAwaitOnScreen(server.Display(), 0, screen);
    if (shown) (void)testsupport::WritePng(shotPath, screen);
    const auto key = [](const char* name) {
        return testsupport::RunProgram({"xdotool", "search", "--sync", "--name", "E2EGame", "windowfocus", "--sync",
                                        "%1", "key", name}) == 0;
    };
    const auto click = [] {
        return testsupport::RunProgram({"xdotool", "search", "--sync", "--name", "E2EGame", "windowfocus", "--sync",
                                        "%1", "mousemove", "--window", "%1", "20", "20", "click", "1"}) == 0;
    };
    shown = shown && key("space") && CgviewAwaitOnScreen(server.Display(), 1, screen) && click() &&
            CgviewAwaitOnScreen(server.Display(), 2, screen);
    const bool escaped = shown && key("Escape");
    const int status = CgviewAwaitExit(child);
    std::printf("cgview in a window: pictures shown %d, Escape sent %d, exit status %d\n", int(shown), int(escaped),
                status);
    return shown && escaped && status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "write" && (argc == 3 || argc == 7)) || (mode == "check" && argc == 4) ||
          (mode == "xvfb" && argc == 5))) {
        std::fprintf(stderr,
                     "usage: e2e_cgview_files write GAME_FOLDER [SAVE_FOLDER CLIENT_WIDTH CLIENT_HEIGHT SCALING_MODE]"
                     " | check FRAME.png INDEX | xvfb CGVIEW GAME_FOLDER SCREENSHOT.png\n");
        return 2;
    }
    if (mode == "write" && argc == 7 &&
        !CgviewWriteWindowSettings(argv[3], int32_t(std::atoi(argv[4])), int32_t(std::atoi(argv[5])),
                                   int32_t(std::atoi(argv[6])))) {
        std::fprintf(stderr, "e2e_cgview_files: cannot write the window settings into %s\n", argv[3]);
        return 1;
    }
    if (mode == "write") return CgviewWrite(argv[2]);
    if (!surfacefactory::CreateSurfaceFactory() || !decodecg::CreateDecodeCG()) return 1;
    int status = 1;
    if (mode == "xvfb") {
        status = CgviewXvfb(argv[2], argv[3], argv[4]);
    } else if (const size_t index = std::strtoul(argv[3], nullptr, 10); index < std::size(kCgviewPictures)) {
        status = CgviewCheck(argv[2], index);
    }
    decodecg::DestroyDecodeCG();
    surfacefactory::DestroySurfaceFactory();
    return status;
}
