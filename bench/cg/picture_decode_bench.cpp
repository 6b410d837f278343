// Picture decoding through the decoder front beside the libraries alone: QNT
// beside inflating its two planes with zlib (the goal: at most 1.3 times) and
// beside libpng reading the same picture as a PNG (BM_PNGLibpngOnly, the
// goal: at most 1.5 times), PNG beside libpng's own read into
// blue-green-red-alpha rows, JPEG beside libjpeg's read into red-green-blue
// rows, AJP beside libjpeg reading its colour part and zlib inflating its
// alpha plane. Pictures are 1280x720 and 1920x1080, "photo" (smooth with
// noise) and "flat" (large single-colour areas, as painted art).
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "cg/codecs/cg_decoder.h"
#include "tools/cg/cg_convert.h"
#include "tools/cg/cg_writers.h"

namespace {

cgtools::SPixels BenchPicture(int32_t width, int32_t height, bool flat) {
    cgtools::SPixels p = cgtools::MakeGradient(width, height);
    uint32_t state = 7;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = p.At(x, y);
            if (flat) {
                const int block = (x / 160 + y / 90) % 5;
                px[0] = uint8_t(block * 50);
                px[1] = uint8_t(255 - block * 40);
                px[2] = uint8_t(block * 17);
                px[3] = x % 400 < 200 ? 255 : 0;
            } else {
                state = state * 1103515245u + 12345u;
                for (int c = 0; c < 4; ++c) px[c] = uint8_t(px[c] + ((state >> (8 + 3 * c)) & 7));
            }
        }
    }
    return p;
}

IDecodeCG* BenchFront() {
    static IDecodeCG* front = cgtools::StandaloneDecoder().Detach();
    return front;
}

void DecodeThroughFront(benchmark::State& state, std::vector<uint8_t> file) {
    IDecodeCG* front = BenchFront();
    for (auto _ : state) {
        ICGSurface* picture = front->Decode(file.data(), int32_t(file.size()));
        if (!picture) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(picture->GetPixelAddress(0, 0));
        picture->Release();
    }
}

int32_t BenchWidth(const benchmark::State& state) { return state.range(0) ? 1920 : 1280; }
int32_t BenchHeight(const benchmark::State& state) { return state.range(0) ? 1080 : 720; }

// ---- QNT

void BM_QNTDecode(benchmark::State& state) {
    DecodeThroughFront(state, cgtools::WriteQNT(BenchPicture(BenchWidth(state), BenchHeight(state), state.range(1))));
}

void BM_QNTPlanesInflateOnly(benchmark::State& state) {
    const int32_t w = BenchWidth(state);
    const int32_t h = BenchHeight(state);
    const std::vector<uint8_t> file = cgtools::WriteQNT(BenchPicture(w, h, state.range(1)));
    int32_t colourSize = 0;
    int32_t alphaSize = 0;
    std::memcpy(&colourSize, file.data() + 36, 4);
    std::memcpy(&alphaSize, file.data() + 40, 4);
    const size_t padded = size_t(w + (w & 1)) * size_t(h + (h & 1));
    std::vector<uint8_t> colour(padded * 3);
    std::vector<uint8_t> alpha(padded);
    for (auto _ : state) {
        uLongf n = uLongf(colour.size());
        uncompress(colour.data(), &n, file.data() + 68, uLong(colourSize));
        n = uLongf(alpha.size());
        uncompress(alpha.data(), &n, file.data() + 68 + colourSize, uLong(alphaSize));
        benchmark::DoNotOptimize(colour.data());
        benchmark::DoNotOptimize(alpha.data());
    }
}

// ---- PNG

void BM_PNGDecode(benchmark::State& state) {
    DecodeThroughFront(state, cgtools::WritePNG(BenchPicture(BenchWidth(state), BenchHeight(state), state.range(1))));
}

void BM_PNGLibpngOnly(benchmark::State& state) {
    const std::vector<uint8_t> file =
        cgtools::WritePNG(BenchPicture(BenchWidth(state), BenchHeight(state), state.range(1)));
    std::vector<uint8_t> rows(size_t(BenchWidth(state)) * size_t(BenchHeight(state)) * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_BGRA;
        png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr);
        benchmark::DoNotOptimize(rows.data());
    }
}

// ---- JPEG

void BM_JPEGDecode(benchmark::State& state) {
    DecodeThroughFront(state, cgtools::WriteJPEG(BenchPicture(BenchWidth(state), BenchHeight(state), state.range(1)), 90));
}

void LibjpegReadRGB(const uint8_t* data, size_t size, std::vector<uint8_t>& rgb) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void BM_JPEGLibjpegOnly(benchmark::State& state) {
    const std::vector<uint8_t> file =
        cgtools::WriteJPEG(BenchPicture(BenchWidth(state), BenchHeight(state), state.range(1)), 90);
    std::vector<uint8_t> rgb(size_t(BenchWidth(state)) * size_t(BenchHeight(state)) * 3);
    for (auto _ : state) {
        LibjpegReadRGB(file.data(), file.size(), rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}

// ---- AJP

cgtools::SAJPOptions BenchAJPOptions(bool masked) {
    cgtools::SAJPOptions options;
    options.quality = 90;
    options.mask = masked;
    return options;
}

void BM_AJPDecode(benchmark::State& state) {
    DecodeThroughFront(state, cgtools::WriteAJP(BenchPicture(BenchWidth(state), BenchHeight(state), state.range(1)),
                                                BenchAJPOptions(true)));
}

// The same parts left unmasked, as the libraries read them.
void BM_AJPLibrariesOnly(benchmark::State& state) {
    const int32_t w = BenchWidth(state);
    const int32_t h = BenchHeight(state);
    const std::vector<uint8_t> file = cgtools::WriteAJP(BenchPicture(w, h, state.range(1)), BenchAJPOptions(false));
    int32_t field[5] = {};
    std::memcpy(field, file.data() + 20, sizeof field);  // colour offset, size, alpha offset, size, length
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    std::vector<uint8_t> alpha(static_cast<size_t>(field[4]));
    for (auto _ : state) {
        LibjpegReadRGB(file.data() + field[0], size_t(field[1]), rgb);
        uLongf n = uLongf(alpha.size());
        uncompress(alpha.data(), &n, file.data() + field[2], uLong(field[3]));
        benchmark::DoNotOptimize(rgb.data());
        benchmark::DoNotOptimize(alpha.data());
    }
}

// ---- What a small file may ask of a decoder

// A 16 x 16 PNG with n compressed text chunks of 7.9 MB of one letter each
// (7.7 KB stored): skipped, they cost their bytes' checksums; inflated, 2.7 s for
// 64 of them in 495 KB.
void BM_PNGTextChunks(benchmark::State& state) {
    cgtools::SPNGOptions options;
    options.textChunks = int(state.range(0));
    options.textBytes = 7900000;
    const cgtools::SPixels p = cgtools::MakePattern(16, 16, 3);
    const std::vector<uint8_t> file = cgtools::WritePNG(p.rgba, p.width, p.height, options);
    state.counters["stored_kb"] = double(file.size()) / 1000;
    DecodeThroughFront(state, file);
}

// A progressive 4096 x 4096 JPEG of n scans, its last (a refinement of the
// luma, a pass over 262,144 blocks) repeated: the most the scan limit lets
// a picture at the pixel limit cost.
void BM_JPEGScansAtThePixelLimit(benchmark::State& state) {
    std::vector<uint8_t> grey(size_t(4096) * 4096 * 4, 0x80);
    const cgtools::SPixels p{4096, 4096, std::move(grey)};
    DecodeThroughFront(state, cgtools::WriteProgressiveJPEG(p, int32_t(state.range(0))));
}

BENCHMARK(BM_PNGTextChunks)->ArgName("chunks")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEGScansAtThePixelLimit)->ArgName("scans")->Arg(10)->Arg(decodecg::kMaxJPEGScans)->Unit(benchmark::kMillisecond)->Iterations(2);

// Arguments: {0: 1280x720, 1: 1920x1080} x {0: photo, 1: flat}.
void PictureArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"fullhd", "flat"})->Unit(benchmark::kMillisecond);
    for (const int size : {0, 1})
        for (const int flat : {0, 1}) b->Args({size, flat});
}

BENCHMARK(BM_QNTDecode)->Apply(PictureArgs);
BENCHMARK(BM_QNTPlanesInflateOnly)->Apply(PictureArgs);
BENCHMARK(BM_PNGDecode)->Apply(PictureArgs);
BENCHMARK(BM_PNGLibpngOnly)->Apply(PictureArgs);
BENCHMARK(BM_JPEGDecode)->Apply(PictureArgs);
BENCHMARK(BM_JPEGLibjpegOnly)->Apply(PictureArgs);
BENCHMARK(BM_AJPDecode)->Apply(PictureArgs);
BENCHMARK(BM_AJPLibrariesOnly)->Apply(PictureArgs);

}  // namespace
