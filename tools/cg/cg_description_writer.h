// Writers of the three CG description formats (difference "dcf ", padded
// "pcf ", cut-out "ccr ") for tests, fuzz seeds and hand-made game folders.
// Every field can be set to a value the reader must refuse, and the header
// chunks can be padded so that they end past the bytes a header reader sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cgtools {

// A name as the files store it: its length, then each byte rotated right by
// (length mod 7) + 1 bits.
std::string DescriptionName(const std::string& name);
// One chunk: the tag, the data's byte count (or the override), the data.
std::string DescriptionChunk(const std::string& tag, const std::string& data,
                             std::optional<int32_t> sizeOverride = std::nullopt);
std::string DescriptionInt(int32_t value);

struct SDCFSpec {
    int32_t version = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 32;
    std::string baseName;
    // One byte a whole 16 x 16 tile, rows first; non-zero takes the base's.
    std::vector<uint8_t> flags;
    // Written in place of the flag count and of the unpacked size.
    std::optional<int32_t> flagCount;
    std::optional<int32_t> unpackedSize;
    // A complete picture file (the difference picture).
    std::vector<uint8_t> picture;
    // Ignored bytes at the end of the "dcf " chunk's data.
    size_t headPadding = 0;
};
std::vector<uint8_t> WriteDCF(const SDCFSpec& spec);

struct SPCFSpec {
    int32_t version = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 32;
    std::string name;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // The picture inside the margins.
    std::vector<uint8_t> picture;
    // Ignored bytes at the end of the "ptdl" chunk's data.
    size_t headPadding = 0;
};
std::vector<uint8_t> WritePCF(const SPCFSpec& spec);

struct SCCRSpec {
    int32_t version = 1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 32;
    int32_t scaleX = 100;
    int32_t scaleY = 100;
    std::string sourceName;
    // Ignored bytes at the end of the "ccr " chunk's data.
    size_t headPadding = 0;
};
std::vector<uint8_t> WriteCCR(const SCCRSpec& spec);

}  // namespace cgtools
