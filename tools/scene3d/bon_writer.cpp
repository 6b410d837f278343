/*
 * Turns a plain description of bones and colliders into the bytes of a BON image, and builds one
 * costly description for load tests. WriteBon puts out the header, the bones and the colliders in
 * file order, then adds the trailing bytes and cuts the result last. Floats travel as the bit
 * patterns of 32-bit integers, so no rounding occurs.
 */
#include "tools/scene3d/bon_writer.h"

#include <bit>

#include "foundation/fileimage.h"

namespace scene3dtools {

SBonFile TouchingSpheres(size_t bones, size_t colliders) {
    SBonFile file;
    file.bones.resize(bones);
    for (SBonBone& bone : file.bones) bone.dynamic = 1;
    // With no bones this is -1, the same value an SBonCollider holds by default.
    const int32_t last = static_cast<int32_t>(bones) - 1;
    file.colliders.resize(colliders, SBonCollider{0, {0, 0, 0}, {0, 0, 0}, 1.0f, last, {}, {}});
    // Centres lie 0 or 0.5 apart, well under the radius sum of 2, so each pair overlaps.
    for (size_t c = 0; c < colliders; ++c) file.colliders[c].offset[0] = (c % 2) ? 0.5f : 0.0f;
    return file;
}

std::string WriteBon(const SBonFile& file) {
    fileimage::CFileImageMaker image;
    const auto floats = [&image](std::initializer_list<float> values) {
        for (const float f : values) image.WriteInt32(std::bit_cast<int32_t>(f));
    };
    image.WriteString(file.tag);
    image.WriteInt32(file.version);
    // An override changes this word alone; the loop below still writes the bones really held.
    image.WriteInt32(file.boneCount.value_or(static_cast<int32_t>(file.bones.size())));
    for (const SBonBone& b : file.bones) {
        image.WriteInt32(b.dynamic);
        floats({b.minimum[0], b.minimum[1], b.minimum[2], b.maximum[0], b.maximum[1], b.maximum[2], b.damping,
                b.mass, b.collisionFactor});
    }
    image.WriteInt32(file.colliderCount.value_or(static_cast<int32_t>(file.colliders.size())));
    for (const SBonCollider& c : file.colliders) {
        image.WriteInt32(c.type);
        floats({c.offset[0], c.offset[1], c.offset[2], c.second[0], c.second[1], c.second[2], c.radius});
        image.WriteInt32(c.bone);
        image.WriteInt32(c.idCount.value_or(static_cast<int32_t>(c.ids.size())));
        for (const int32_t id : c.ids) image.WriteInt32(id);
    }
    std::string bytes(reinterpret_cast<const char*>(image.GetData()), image.GetSize());
    bytes += file.trailingBytes;
    // Only ever shortens: resize to a larger size would pad the image with zero bytes.
    if (file.truncateTo && *file.truncateTo < bytes.size()) bytes.resize(*file.truncateTo);
    return bytes;
}

}  // namespace scene3dtools
