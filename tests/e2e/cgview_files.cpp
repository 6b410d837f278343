// The pictures of cgview's end-to-end game, and the checks of its frames.
//
//   e2e_cgview_files write GAME_FOLDER [SAVE_FOLDER CLIENT_WIDTH CLIENT_HEIGHT SCALING_MODE]
//       writes the CG archive: opaque noise pictures in every format, of odd
//       and even sizes, so that any resampling or misplacement shows, and a
//       difference CG over the first of them; with a save folder also the
//       window settings of a saved client size and scaling mode (0 linear,
//       1 bicubic).
//   e2e_cgview_files check FRAME.png INDEX
//       decodes the frame and works out the INDEX-th picture (decoding its
//       file as the runtime does), and compares the picture with the frame's
//       centre region, colour by colour, within 2 levels.
//   e2e_cgview_files checkscaled FRAME.png INDEX VIEW_WIDTH VIEW_HEIGHT SCALING_MODE
//       the same for a frame that scales the view into the client: the view
//       (the picture centred on black) is scaled by the mode's own filter,
//       worked out here in double precision, letterboxed as the main view
//       does, and compared around the picture within 2 levels.
//   e2e_cgview_files compare A.png B.png
//       two frames of the same size, colour by colour, within 1 level.
//   e2e_cgview_files xvfb CGVIEW GAME_FOLDER SCREENSHOT.png
//       runs cgview in a real window on an X server of its own with the
//       three first pictures: the first must show on the screen, centred in
//       the window, a key must bring the second, a click the third, Escape
//       must end cgview with status 0. The screen with the first picture is
//       written to SCREENSHOT.png. Prints "cgview xvfb skipped" without Xvfb
//       or xdotool.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "tools/cg/cg_description_writer.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace cgviewfiles {

enum class ECgviewFormat { Png, Qnt, Bmp, Ajp, Jpeg, Tga, Dcf };

struct SCgviewPicture {
    const char* entry;  // the name in the archive
    ECgviewFormat format;
    int32_t width;
    int32_t height;
};

// In the order the test shows them. The difference CG takes the first
// picture as its base.
constexpr SCgviewPicture kCgviewPictures[] = {
    {"cg\\wide.png", ECgviewFormat::Png, 320, 180}, {"tall.qnt", ECgviewFormat::Qnt, 91, 151},
    {"photo.bmp", ECgviewFormat::Bmp, 101, 67},      {"mask.ajp", ECgviewFormat::Ajp, 75, 44},
    {"scene.jpg", ECgviewFormat::Jpeg, 64, 48},      {"badge.tga", ECgviewFormat::Tga, 45, 33},
    {"diff", ECgviewFormat::Dcf, 320, 180},
};
constexpr int32_t kCgviewTile = 16;

cgtools::SPixels CgviewOpaquePattern(int32_t width, int32_t height, uint32_t seed) {
    cgtools::SPixels pixels = cgtools::MakePattern(width, height, seed);
    // Opaque, so that the frame shows the picture's own colours.
    for (size_t i = 3; i < pixels.rgba.size(); i += 4) pixels.rgba[i] = 255;
    return pixels;
}

// Which of the difference CG's 16 x 16 tiles come from its base.
bool CgviewTileFromBase(int32_t column, int32_t row) { return (column + 2 * row) % 3 == 0; }

std::vector<uint8_t> CgviewPictureBytes(size_t index) {
    const SCgviewPicture& spec = kCgviewPictures[index];
    const cgtools::SPixels pixels = CgviewOpaquePattern(spec.width, spec.height, uint32_t(index) + 7);
    switch (spec.format) {
    case ECgviewFormat::Png: return cgtools::WritePNG(pixels);
    case ECgviewFormat::Qnt: return cgtools::WriteQNT(pixels);
    case ECgviewFormat::Bmp: return cgtools::WriteBMP(pixels);
    case ECgviewFormat::Ajp: return cgtools::WriteAJP(pixels);
    case ECgviewFormat::Jpeg: return cgtools::WriteJPEG(pixels);
    case ECgviewFormat::Tga: return cgtools::WriteTGA(pixels);
    case ECgviewFormat::Dcf: {
        cgtools::SDCFSpec dcf;
        dcf.width = spec.width;
        dcf.height = spec.height;
        dcf.baseName = "cg\\wide";
        for (int32_t row = 0; row < spec.height / kCgviewTile; ++row)
            for (int32_t column = 0; column < spec.width / kCgviewTile; ++column)
                dcf.flags.push_back(CgviewTileFromBase(column, row) ? 1 : 0);
        dcf.picture = cgtools::WritePNG(pixels);
        return cgtools::WriteDCF(dcf);
    }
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

// A decoded picture's red, green, blue and alpha rows; empty when it does
// not decode.
cgtools::SPixels CgviewDecodedPixels(std::vector<uint8_t> bytes) {
    const CgviewDecoded picture = CgviewDecode(std::move(bytes));
    cgtools::SPixels pixels;
    if (!picture) return pixels;
    pixels.width = picture->GetWidth();
    pixels.height = picture->GetHeight();
    for (int32_t y = 0; y < pixels.height; ++y) {
        const uint8_t* row = picture->GetPixelAddress(0, y);
        pixels.rgba.insert(pixels.rgba.end(), row, row + size_t(pixels.width) * 4);
    }
    return pixels;
}

// What the INDEX-th picture shows: its file decoded as the runtime decodes
// it, or for the difference CG its own picture with the flagged whole tiles
// taken from its base.
cgtools::SPixels CgviewExpected(size_t index) {
    if (kCgviewPictures[index].format != ECgviewFormat::Dcf) return CgviewDecodedPixels(CgviewPictureBytes(index));
    const cgtools::SPixels base = CgviewDecodedPixels(CgviewPictureBytes(0));
    cgtools::SPixels own =
        CgviewDecodedPixels(cgtools::WritePNG(CgviewOpaquePattern(kCgviewPictures[index].width,
                                                                  kCgviewPictures[index].height, uint32_t(index) + 7)));
    if (base.rgba.empty() || own.rgba.empty()) return {};
    for (int32_t y = 0; y < own.height / kCgviewTile * kCgviewTile; ++y)
        for (int32_t x = 0; x < own.width / kCgviewTile * kCgviewTile; ++x)
            if (CgviewTileFromBase(x / kCgviewTile, y / kCgviewTile)) std::copy_n(base.At(x, y), 4, own.At(x, y));
    return own;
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
int CgviewWorstDifference(const cgtools::SPixels& picture, int32_t left, int32_t top,
                          const std::function<uint32_t(int32_t, int32_t)>& rgbAt) {
    int worst = 0;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t* want = picture.At(x, y);
            const uint32_t got = rgbAt(left + x, top + y);
            for (int c = 0; c < 3; ++c) {
                const int channel = int((got >> (16 - 8 * c)) & 0xFF);
                worst = std::max(worst, std::abs(int(want[c]) - channel));
            }
        }
    }
    return worst;
}

cgtools::SPixels CgviewReadFrame(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return CgviewDecodedPixels(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

int CgviewCheck(const std::string& framePath, size_t index) {
    const cgtools::SPixels frame = CgviewReadFrame(framePath);
    const cgtools::SPixels picture = CgviewExpected(index);
    if (frame.rgba.empty() || picture.rgba.empty()) {
        std::fprintf(stderr, "e2e_cgview_files: %s or picture %zu does not decode\n", framePath.c_str(), index);
        return 1;
    }
    const int32_t w = picture.width, h = picture.height;
    const int32_t left = (frame.width - w) / 2, top = (frame.height - h) / 2;
    const int worst = CgviewWorstDifference(picture, left, top, [&](int32_t x, int32_t y) {
        const uint8_t* p = frame.At(x, y);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
    });
    std::printf("%s: picture %zu (%dx%d) at (%d,%d) in %dx%d, worst difference %d\n", framePath.c_str(), index, w, h,
                left, top, frame.width, frame.height, worst);
    return worst <= 2 ? 0 : 1;
}

// Cubic convolution with a = -1, tap i of 0..3 at texel offset i - 1.
double CgviewCubicWeight(int i, double f) {
    switch (i) {
    case 0: return -f * (1 - f) * (1 - f);
    case 1: return f * f * f - 2 * f * f + 1;
    case 2: return f + f * f - f * f * f;
    default: return f * f * (f - 1);
    }
}

// A frame that scales the view (the picture centred on black) into the
// client: each output pixel against the scaling worked out from the view,
// over the part of the output that shows the picture and its border.
int CgviewCheckScaled(const std::string& framePath, size_t index, int32_t viewWidth, int32_t viewHeight, int mode) {
    const cgtools::SPixels frame = CgviewReadFrame(framePath);
    const cgtools::SPixels picture = CgviewExpected(index);
    if (frame.rgba.empty() || picture.rgba.empty() || viewWidth < 1 || viewHeight < 1) {
        std::fprintf(stderr, "e2e_cgview_files: %s or picture %zu does not decode\n", framePath.c_str(), index);
        return 1;
    }
    const int32_t left = (viewWidth - picture.width) / 2, top = (viewHeight - picture.height) / 2;
    auto view = [&](int32_t x, int32_t y, int c) -> double {
        // Taps beyond the view read its edge.
        x = std::clamp(x, 0, viewWidth - 1) - left;
        y = std::clamp(y, 0, viewHeight - 1) - top;
        return x >= 0 && x < picture.width && y >= 0 && y < picture.height ? picture.At(x, y)[c] : 0.0;
    };
    // The view fitted into the client with its aspect kept, centred.
    int64_t outWidth = frame.width, outHeight = int64_t{frame.width} * viewHeight / viewWidth;
    if (frame.height < outHeight) {
        outWidth = int64_t{frame.height} * viewWidth / viewHeight;
        outHeight = frame.height;
    }
    const int64_t ox = (frame.width - outWidth) / 2, oy = (frame.height - outHeight) / 2;
    int worst = 0;
    int64_t compared = 0;
    for (int64_t y = 0; y < outHeight; ++y) {
        const double sy = (double(y) + 0.5) * viewHeight / double(outHeight) - 0.5;
        if (sy < top - 3 || sy > top + picture.height + 2) continue;
        for (int64_t x = 0; x < outWidth; ++x) {
            const double sx = (double(x) + 0.5) * viewWidth / double(outWidth) - 0.5;
            if (sx < left - 3 || sx > left + picture.width + 2) continue;
            const double bx = std::floor(sx), by = std::floor(sy), fx = sx - bx, fy = sy - by;
            const uint8_t* got = frame.At(int32_t(ox + x), int32_t(oy + y));
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                if (mode == 1) {
                    for (int j = 0; j < 4; ++j)
                        for (int i = 0; i < 4; ++i)
                            sum += CgviewCubicWeight(i, fx) * CgviewCubicWeight(j, fy) *
                                   view(int32_t(bx) + i - 1, int32_t(by) + j - 1, c);
                } else {
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i)
                            sum += (i ? fx : 1 - fx) * (j ? fy : 1 - fy) * view(int32_t(bx) + i, int32_t(by) + j, c);
                }
                const int want = int(std::lround(std::clamp(sum, 0.0, 255.0)));
                worst = std::max(worst, std::abs(want - int(got[c])));
            }
            ++compared;
        }
    }
    std::printf("%s: picture %zu (%dx%d) scaled from %dx%d into %lldx%lld of %dx%d, %lld pixels, worst difference %d\n",
                framePath.c_str(), index, picture.width, picture.height, viewWidth, viewHeight,
                static_cast<long long>(outWidth), static_cast<long long>(outHeight), frame.width, frame.height,
                static_cast<long long>(compared), worst);
    return compared > 0 && worst <= 2 ? 0 : 1;
}

int CgviewCompare(const std::string& first, const std::string& second) {
    const cgtools::SPixels a = CgviewReadFrame(first), b = CgviewReadFrame(second);
    if (a.rgba.empty() || b.rgba.empty() || a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "e2e_cgview_files: %s (%dx%d) and %s (%dx%d) are not frames of one size\n",
                     first.c_str(), a.width, a.height, second.c_str(), b.width, b.height);
        return 1;
    }
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    std::printf("%s and %s (%dx%d): worst difference %d\n", first.c_str(), second.c_str(), a.width, a.height, worst);
    return worst <= 1 ? 0 : 1;
}

// Waits (up to five minutes: a sanitizer build on a busy machine starts slowly)
// until the screen shows the picture centred in cgview's window; the last
// screen read is left in screen.
bool CgviewAwaitOnScreen(const std::string& display, size_t index, testsupport::SScreenImage& screen) {
    const cgtools::SPixels picture = CgviewExpected(index);
    if (picture.rgba.empty()) return false;
    int worst = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        int x = 0, y = 0, width = 0, height = 0;
        if (testsupport::FindWindowGeometry(display, "E2EGame", x, y, width, height) &&
            testsupport::CaptureScreen(display, screen)) {
            const int32_t left = x + (width - picture.width) / 2, top = y + (height - picture.height) / 2;
            worst = CgviewWorstDifference(picture, left, top, [&](int32_t px, int32_t py) { return screen.At(px, py); });
            if (worst <= 2) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "e2e_cgview_files: picture %zu not on the screen (worst difference %d)\n", index, worst);
    return false;
}

// cgview's exit status once Escape was sent, waiting up to five minutes (a loaded
// machine); -1 (and the process ended) when it does not end by itself, at once when
// nothing asked it to.
int CgviewAwaitExit(pid_t child, bool escaped) {
    for (int attempt = 0; escaped && attempt < 3000; ++attempt) {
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
    setenv("LSAN_OPTIONS", testsupport::WindowRunLeakOptions(std::filesystem::path(shotPath).parent_path().string()).c_str(), 1);
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        // cgview waits for keys; should this program end early, nobody would send them.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl(cgview.c_str(), cgview.c_str(), game.c_str(), kCgviewPictures[0].entry, "tall", "photo",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    testsupport::SScreenImage screen;
    bool shown = CgviewAwaitOnScreen(server.Display(), 0, screen);
    if (shown) (void)testsupport::WritePng(shotPath, screen);
    const auto key = [](const char* name) {
        return testsupport::XdotoolOnWindow("E2EGame", {"windowfocus", "--sync",
                                        "%1", "key", name}) == 0;
    };
    const auto click = [] {
        return testsupport::XdotoolOnWindow("E2EGame", {"windowfocus", "--sync",
                                        "%1", "mousemove", "--window", "%1", "20", "20", "click", "1"}) == 0;
    };
    shown = shown && key("space") && CgviewAwaitOnScreen(server.Display(), 1, screen) && click() &&
            CgviewAwaitOnScreen(server.Display(), 2, screen);
    const bool escaped = shown && key("Escape");
    const int status = CgviewAwaitExit(child, escaped);
    std::printf("cgview in a window: pictures shown %d, Escape sent %d, exit status %d\n", int(shown), int(escaped),
                status);
    return shown && escaped && status == 0 ? 0 : 1;
}

}  // namespace cgviewfiles

int main(int argc, char** argv) {
    using namespace cgviewfiles;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "write" && (argc == 3 || argc == 7)) || (mode == "check" && argc == 4) ||
          (mode == "checkscaled" && argc == 7) || (mode == "compare" && argc == 4) ||
          (mode == "xvfb" && argc == 5))) {
        std::fprintf(stderr,
                     "usage: e2e_cgview_files write GAME_FOLDER [SAVE_FOLDER CLIENT_WIDTH CLIENT_HEIGHT SCALING_MODE]"
                     " | check FRAME.png INDEX | checkscaled FRAME.png INDEX VIEW_WIDTH VIEW_HEIGHT SCALING_MODE"
                     " | compare A.png B.png | xvfb CGVIEW GAME_FOLDER SCREENSHOT.png\n");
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
    } else if (mode == "compare") {
        status = CgviewCompare(argv[2], argv[3]);
    } else if (const size_t index = std::strtoul(argv[3], nullptr, 10); index < std::size(kCgviewPictures)) {
        status = mode == "check" ? CgviewCheck(argv[2], index)
                                 : CgviewCheckScaled(argv[2], index, int32_t(std::atoi(argv[4])),
                                                     int32_t(std::atoi(argv[5])), std::atoi(argv[6]));
    }
    decodecg::DestroyDecodeCG();
    surfacefactory::DestroySurfaceFactory();
    return status;
}
