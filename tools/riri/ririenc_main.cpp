// ririenc: makes a RIRI movie from frames, for tests and the demo.
//
//   ririenc [--fps N] [--quant Q] [--pattern IBBP] [--sound FILE] [--raw WxH]
//           OUTPUT INPUT...
//
// Inputs are PNG pictures, one frame each, or with --raw files of packed
// 8-bit RGBA frames of the given size, one after another. The sound file
// (WAV or Ogg Vorbis) is stored whole as the movie's sound; without it the
// movie is silent. Pictures follow the pattern of types from the first frame
// on (default "IBBP"); every I picture gets a seek index entry.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/cg/cg_convert.h"
#include "tools/riri/riri_encoder.h"
#include "tools/tool_files.h"

namespace {

int RiriEncUsage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--fps N] [--quant Q] [--pattern IBBP] [--sound FILE] [--raw WxH] OUTPUT INPUT...\n",
                 self);
    return 2;
}

bool RiriEncPng(const std::string& path, std::vector<riritools::SRiriYuv>& frames) {
    std::vector<uint8_t> bytes;
    if (!toolfiles::ReadWholeFile("ririenc", path, bytes)) return false;
    auto front = cgtools::StandaloneDecoder();
    common::CInterfacePtr<ICGSurface> picture(front->Decode(bytes.data(), int32_t(bytes.size())));
    if (!picture.IsValid() || !picture->HasPixels()) {
        std::fprintf(stderr, "ririenc: %s is not a colour picture\n", path.c_str());
        return false;
    }
    frames.push_back(riritools::RiriYuvFromRgba(picture->GetPixelAddress(0, 0), picture->GetWidth(),
                                                picture->GetHeight(), picture->GetPitch()));
    return true;
}

bool RiriEncRaw(const std::string& path, int32_t width, int32_t height, std::vector<riritools::SRiriYuv>& frames) {
    std::vector<uint8_t> bytes;
    if (!toolfiles::ReadWholeFile("ririenc", path, bytes)) return false;
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    if (bytes.empty() || bytes.size() % frameBytes != 0) {
        std::fprintf(stderr, "ririenc: %s does not hold whole %dx%d RGBA frames\n", path.c_str(), width, height);
        return false;
    }
    for (size_t at = 0; at < bytes.size(); at += frameBytes)
        frames.push_back(riritools::RiriYuvFromRgba(bytes.data() + at, width, height, width * 4));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t fps = 30, quant = 4, rawWidth = 0, rawHeight = 0;
    std::string pattern = "IBBP", soundPath;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--fps" && hasValue) {
            fps = std::atoi(argv[++i]);
        } else if (arg == "--quant" && hasValue) {
            quant = std::atoi(argv[++i]);
        } else if (arg == "--pattern" && hasValue) {
            pattern = argv[++i];
        } else if (arg == "--sound" && hasValue) {
            soundPath = argv[++i];
        } else if (arg == "--raw" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &rawWidth, &rawHeight) != 2) return RiriEncUsage(argv[0]);
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() < 2 || fps < 1 || fps > 1000 || quant < 1 || quant > 31 ||
        pattern.find_first_not_of("IPB") != std::string::npos ||
        (rawWidth != 0 && (rawWidth < 1 || rawHeight < 1 || rawWidth > riri::kRiriMaxSide ||
                           rawHeight > riri::kRiriMaxSide)))
        return RiriEncUsage(argv[0]);
    std::vector<riritools::SRiriYuv> frames;
    for (size_t i = 1; i < args.size(); ++i) {
        const bool ok = rawWidth != 0 ? RiriEncRaw(args[i], rawWidth, rawHeight, frames) : RiriEncPng(args[i], frames);
        if (!ok) return 1;
        if (frames.back().width != frames[0].width || frames.back().height != frames[0].height) {
            std::fprintf(stderr, "ririenc: %s differs in size from the first frame\n", args[i].c_str());
            return 1;
        }
    }
    if (frames[0].width > riri::kRiriMaxSide || frames[0].height > riri::kRiriMaxSide) {
        std::fprintf(stderr, "ririenc: frames larger than %d pixels on a side\n", riri::kRiriMaxSide);
        return 1;
    }
    if (int64_t{frames[0].width} * frames[0].height > riri::kRiriMaxPixels) {
        std::fprintf(stderr, "ririenc: frames of more than %lld pixels\n", static_cast<long long>(riri::kRiriMaxPixels));
        return 1;
    }
    riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, uint32_t(1000 / fps), pattern, quant);
    if (!soundPath.empty() && !toolfiles::ReadWholeFile("ririenc", soundPath, movie.sound)) return 1;
    if (!toolfiles::WriteFileReplacing(args[0], riritools::WriteRiriMovie(movie))) {
        std::fprintf(stderr, "ririenc: cannot write %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}
