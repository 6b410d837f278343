// Writers of the picture formats for tests, fuzz seeds and hand-made game
// folders, with knobs for the broken and unusual files a reader must survive.
// Pixels come in as tightly packed red, green, blue, alpha rows, top row first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cgtools {

struct SPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    uint8_t* At(int32_t x, int32_t y) { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    const uint8_t* At(int32_t x, int32_t y) const {
        return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    }
};

// A picture with every byte different from its neighbours (a seeded pattern),
// so that a shifted row, a swapped channel or a lost pixel shows.
SPixels MakePattern(int32_t width, int32_t height, uint32_t seed = 1);
// A smooth picture, as a photograph or a painted background compresses.
SPixels MakeGradient(int32_t width, int32_t height);

// ---- QNT

struct SQNTOptions {
    int32_t version = 2;
    // Bytes before the colour plane; -1: 48 for version 0, 68 otherwise. The
    // header's unused tail is zero.
    int32_t headerSize = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t bitDepth = 24;
    bool colour = true;
    bool alpha = true;
    // Plane bytes written as they stand in place of the compressed planes.
    std::optional<std::string> rawColour;
    std::optional<std::string> rawAlpha;
    // Header fields written in place of the true values.
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<int32_t> colourSize;
    std::optional<int32_t> alphaSize;
};

std::vector<uint8_t> WriteQNT(const SPixels& pixels, const SQNTOptions& options = {});

// A complete zlib stream (level 9) of the bytes.
std::string Deflate(const std::string& bytes);

// ---- AJP

struct SAJPOptions {
    int32_t version = 1;
    bool colour = true;
    bool alpha = true;
    // The colour part drawn at another size than the header's (a pattern).
    std::optional<int32_t> colourWidth;
    std::optional<int32_t> colourHeight;
    // Part bytes before masking, in place of the encoded parts.
    std::optional<std::string> rawColour;
    std::optional<std::string> rawAlpha;
    bool mask = true;
    // Header fields written in place of the true values.
    std::optional<int32_t> colourOffset;
    std::optional<int32_t> colourSize;
    std::optional<int32_t> alphaOffset;
    std::optional<int32_t> alphaSize;
    std::optional<int32_t> alphaLength;
    int quality = 95;
};

// A 40-byte header, the colour part, then the alpha part.
std::vector<uint8_t> WriteAJP(const SPixels& pixels, const SAJPOptions& options = {});

// ---- BMP and TGA

struct SBMPOptions {
    int bitCount = 24;  // 8 (the alpha bytes become the indexes), 24, 32; others for refusal tests
    // 8 bits: palette entries, 0 meaning 256 (the field is written as given).
    int32_t coloursUsed = 0;
    bool topDown = false;  // negative height, rows top first
};
std::vector<uint8_t> WriteBMP(const SPixels& pixels, const SBMPOptions& options = {});

struct STGAOptions {
    int type = 2;  // 2 raw, 10 run-length; others for refusal tests
    int depth = 32;
    std::string idField;
    bool topLeftOrigin = false;  // rows top first, with the descriptor bit set
    bool footer = true;
    // Run-length packets that run on from one row into the next.
    bool packetsAcrossRows = false;
};
std::vector<uint8_t> WriteTGA(const SPixels& pixels, const STGAOptions& options = {});

// ---- JPEG and PNG

// `components` 3: red, green, blue samples; 1: grey. Empty on failure.
std::vector<uint8_t> WriteJPEG(const std::vector<uint8_t>& samples, int32_t width, int32_t height, int components,
                               int quality = 95);
// The colour bytes of a picture as a JFIF JPEG (4:2:0).
std::vector<uint8_t> WriteJPEG(const SPixels& pixels, int quality = 95);

// A progressive JFIF JPEG of the colour bytes (4:4:4, libjpeg's simple
// progression of ten scans) whose last scan, a refinement of the luma, is
// repeated until the stream holds `scans` scans (at least the ten). Empty on
// failure.
std::vector<uint8_t> WriteProgressiveJPEG(const SPixels& pixels, int32_t scans);

struct SPNGOptions {
    int colourType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    // Compressed text chunks (zTXt) before the image data, each of
    // `textBytes` letters.
    int textChunks = 0;
    size_t textBytes = 0;
};
// `samples`: rows packed as libpng takes them for the colour type and depth
// (16-bit samples big-endian, depths below 8 packed high bit first). A
// palette image gets a 256-entry palette of its own. Empty on failure.
std::vector<uint8_t> WritePNG(const std::vector<uint8_t>& samples, int32_t width, int32_t height,
                              const SPNGOptions& options);
// The picture as an 8-bit RGBA PNG.
std::vector<uint8_t> WritePNG(const SPixels& pixels, bool interlaced = false);

}  // namespace cgtools
