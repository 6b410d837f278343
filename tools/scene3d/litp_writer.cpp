/*
 * Writes a light block as its tag, a version and a run of 32-bit floats, and supplies the default
 * values for one. No value count is stored, so a block with fewer values is simply shorter. The
 * default block takes 4 + 4 + 41 * 4 = 172 bytes.
 */
#include "tools/scene3d/litp_writer.h"

#include <bit>

#include "foundation/fileimage.h"

namespace scene3dtools {

std::vector<float> SLitpBlock::DefaultLightValues() {
    std::vector<float> v = {1.0f, 1.0f, 0.22f, 0.3f, 0.1f, 0.2f, 0.01f, 0.3f,  // 0-7
                            -1.0f, -1.0f, 1.0f,                             // 8-10: a direction
                            1.2f, 1.2f, 1.2f, 0.5f, 0.5f, 0.5f, 0.3f, 0.3f, 0.3f,
                            0.25f, 1.25f, 0.05f, 140.0f,  // 20-23
                            -1.0f, -1.0f, 1.0f,           // 24-26: a direction
                            1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f};
    // The list above holds 33 values, so this appends eight zeros.
    v.resize(41, 0.0f);  // 33-40
    return v;
}

std::vector<uint8_t> WriteLitpBlock(const SLitpBlock& block) {
    fileimage::CFileImageMaker image;
    image.WriteStringBytes(block.tag);
    image.WriteInt32(block.version);
    for (const float value : block.values) image.WriteInt32(std::bit_cast<int32_t>(value));
    std::vector<uint8_t> bytes = image.GetVector();
    if (block.truncateTo && *block.truncateTo < bytes.size()) bytes.resize(*block.truncateTo);
    return bytes;
}

}  // namespace scene3dtools
