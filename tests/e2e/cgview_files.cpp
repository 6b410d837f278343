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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cg/cg_decoder.h"
#include "graphics/surface_factory.h"
#include "shell/mainwindow/window_settings.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"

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
    int worst = 0, worstX = 0, worstY = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* want = picture->GetPixelAddress(0, y);
        const uint8_t* got = frame->GetPixelAddress(left, top + y);
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int difference = std::abs(int(want[x * 4 + c]) - int(got[x * 4 + c]));
                if (difference > worst) worst = difference, worstX = x, worstY = y;
            }
    }
    std::printf("%s: picture %zu (%dx%d) at (%d,%d) in %dx%d, worst difference %d at (%d,%d)\n", framePath.c_str(),
                index, w, h, left, top, frame->GetWidth(), frame->GetHeight(), worst, worstX, worstY);
    return worst <= 2 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "write" && (argc == 3 || argc == 7)) || (mode == "check" && argc == 4))) {
        std::fprintf(stderr,
                     "usage: e2e_cgview_files write GAME_FOLDER [SAVE_FOLDER CLIENT_WIDTH CLIENT_HEIGHT SCALING_MODE]"
                     " | check FRAME.png INDEX\n");
        return 2;
    }
    if (mode == "write" && argc == 7 &&
        !CgviewWriteWindowSettings(argv[3], int32_t(std::atoi(argv[4])), int32_t(std::atoi(argv[5])),
                                   int32_t(std::atoi(argv[6])))) {
        std::fprintf(stderr, "e2e_cgview_files: cannot write the window settings into %s\n", argv[3]);
        return 1;
    }
    if (mode == "write") return CgviewWrite(argv[2]);
    const size_t index = std::strtoul(argv[3], nullptr, 10);
    if (index >= std::size(kCgviewPictures)) return 2;
    if (!surfacefactory::CreateSurfaceFactory() || !decodecg::CreateDecodeCG()) return 1;
    const int status = CgviewCheck(argv[2], index);
    decodecg::DestroyDecodeCG();
    surfacefactory::DestroySurfaceFactory();
    return status;
}
