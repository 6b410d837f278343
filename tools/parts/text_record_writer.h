// Writes the save records of the text sprite (with its two decorations) and
// of the numeral sprite at any data version, with the layout each version
// had: fields that became one byte at version 39 are an int32 before it, and
// the text's wrap size exists from version 48 on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace partstools {

struct STextDecorationSpec {
    int32_t type = 0;
    int32_t size = 16;
    int32_t red = 255, green = 255, blue = 255;
    float bold = 0.0f;
    float edge = 0.0f;
    int32_t edgeRed = 0, edgeGreen = 0, edgeBlue = 0;
    int32_t charSpace = 0;
    int32_t lineSpace = 0;
};

struct STextRecordSpec {
    STextDecorationSpec text;
    STextDecorationSpec ruby = [] {
        STextDecorationSpec r;
        r.size = 10;
        return r;
    }();
    uint8_t showNewline = 0;
    int32_t clock = 0;
    int32_t charTime = 0;
    int32_t position = 7;
    std::array<int32_t, 4> area{};
    // Start, count, red, green, blue each.
    std::vector<std::array<int32_t, 5>> highlights;
    // Written in place of the highlight count when set.
    bool overrideHighlightCount = false;
    int32_t highlightCount = 0;
    std::string textBytes;
    uint8_t tags = 0;
    uint8_t dashJoin = 1;
    int32_t wrapSize = 0;
};

struct SNumeralRecordSpec {
    std::string cgName;
    int32_t displayType = 0;
    std::vector<int32_t> widths = std::vector<int32_t>(12, 0);
    bool overrideWidthCount = false;
    int32_t widthCount = 0;
    int32_t value = 0;
    uint8_t comma = 0;
    int32_t spacing = 0;
    STextDecorationSpec font;
    uint8_t fullWidth = 0;
    int32_t digitCount = 0;
    uint8_t zeroPadding = 1;
    std::array<int32_t, 4> area{};
};

// The 48-byte decoration record.
std::vector<uint8_t> TextDecorationRecord(const STextDecorationSpec& spec);
std::vector<uint8_t> TextSpriteRecord(const STextRecordSpec& spec, int32_t version);
std::vector<uint8_t> NumeralSpriteRecord(const SNumeralRecordSpec& spec, int32_t version);

}  // namespace partstools
