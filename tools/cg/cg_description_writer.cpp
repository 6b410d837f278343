/*
 * Builds DCF, PCF and CCR files in memory from a spec. Each writer joins little-endian integers
 * and scrambled names into chunk bodies, then puts a tag and size before each body. Strings serve
 * as byte buffers throughout and may contain zero bytes. The optional counts and sizes in a spec
 * replace the written number without changing the data, so a file can state a size that differs
 * from its contents.
 */
#include "tools/cg/cg_description_writer.h"

#include "tools/cg/cg_writers.h"

namespace cgtools {

namespace {

std::vector<uint8_t> DescriptionBytes(const std::string& file) { return std::vector<uint8_t>(file.begin(), file.end()); }

std::string DescriptionPicture(const std::vector<uint8_t>& picture) { return std::string(picture.begin(), picture.end()); }

}  // namespace

std::string DescriptionInt(int32_t value) {
    // Unsigned, so that negative values shift as plain bits: -1 gives four FF bytes and 258 gives
    // 02 01 00 00.
    const auto v = static_cast<uint32_t>(value);
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

std::string DescriptionName(const std::string& name) {
    // Rotation of 1 to 7 bits taken from the length, so a reader can derive it from the stored
    // length and rotate left to undo it. For "ab" it is 3, which turns 0x61 into 0x2C.
    const unsigned r = unsigned(name.size() % 7) + 1;
    std::string out = DescriptionInt(static_cast<int32_t>(name.size()));
    for (const char c : name) {
        const auto b = static_cast<uint8_t>(c);
        out += static_cast<char>(static_cast<uint8_t>(b >> r | b << (8 - r)));
    }
    return out;
}

// The size counts the data alone, not the eight bytes of tag and size. A tag under four characters
// is not padded, so callers include the trailing space, as in "dcf ".
std::string DescriptionChunk(const std::string& tag, const std::string& data, std::optional<int32_t> sizeOverride) {
    return tag.substr(0, 4) + DescriptionInt(sizeOverride.value_or(static_cast<int32_t>(data.size()))) + data;
}

std::vector<uint8_t> WriteDCF(const SDCFSpec& spec) {
    const std::string head = DescriptionInt(spec.version) + DescriptionInt(spec.width) + DescriptionInt(spec.height) +
                             DescriptionInt(spec.bitDepth) + DescriptionName(spec.baseName) +
                             std::string(spec.headPadding, '\0');
    const std::string flags = DescriptionInt(spec.flagCount.value_or(static_cast<int32_t>(spec.flags.size()))) +
                              std::string(spec.flags.begin(), spec.flags.end());
    // Measures the block before compression, including its four-byte count: three flags give 7.
    // The number itself stays uncompressed ahead of the deflated bytes.
    const std::string unpacked = DescriptionInt(spec.unpackedSize.value_or(static_cast<int32_t>(flags.size())));
    return DescriptionBytes(DescriptionChunk("dcf ", head) + DescriptionChunk("dfdl", unpacked + Deflate(flags)) +
                            DescriptionChunk("dcgd", DescriptionPicture(spec.picture)));
}

std::vector<uint8_t> WritePCF(const SPCFSpec& spec) {
    const std::string head = DescriptionInt(spec.version) + DescriptionInt(spec.width) + DescriptionInt(spec.height) +
                             DescriptionInt(spec.bitDepth) + DescriptionName(spec.name);
    // The padding goes at the end of this chunk, whereas WriteDCF puts it after the name in the
    // first one.
    const std::string margins = DescriptionInt(spec.left) + DescriptionInt(spec.top) + DescriptionInt(spec.right) +
                                DescriptionInt(spec.bottom) + std::string(spec.headPadding, '\0');
    return DescriptionBytes(DescriptionChunk("pcf ", head) + DescriptionChunk("ptdl", margins) +
                            DescriptionChunk("pcgd", DescriptionPicture(spec.picture)));
}

// Holds no picture data, just a rectangle, scales and the name of the source.
std::vector<uint8_t> WriteCCR(const SCCRSpec& spec) {
    const std::string version = DescriptionInt(spec.version) + std::string(spec.headPadding, '\0');
    const std::string cut = DescriptionInt(spec.x) + DescriptionInt(spec.y) + DescriptionInt(spec.width) +
                            DescriptionInt(spec.height) + DescriptionInt(spec.bitDepth) + DescriptionInt(spec.scaleX) +
                            DescriptionInt(spec.scaleY) + DescriptionName(spec.sourceName);
    return DescriptionBytes(DescriptionChunk("ccr ", version) + DescriptionChunk("cuti", cut));
}

}  // namespace cgtools
