/*
 * Stores the scene's depth-of-field, shadow and render settings as a plain sequence of values,
 * reads them back, and builds the projection matrix from its inputs. Each Write and its Read take
 * the fields in the same order, so the two must change together. Floats pass through
 * WriteFloatBits, and lists carry their count in front. The projection has no Write or Read of its
 * own here.
 */
#include "scene3d/scene/scene_settings.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/fileimage.h"

namespace varrowengine {

namespace {

// Leaves values alone unless the whole list is read. The size is worked out in 64 bits: a count of
// 0x40000000 times 4 would wrap to 0 in 32 bits and pass the check.
bool ReadFloatList(fileimage::CFileImageAnalyser& image, std::vector<float>& values) {
    int32_t count = 0;
    if (!image.ReadInt32(count) || count < 0 || static_cast<uint64_t>(count) * 4 > image.GetRemaining())
        return false;
    std::vector<float> read(static_cast<size_t>(count));
    for (float& v : read)
        if (!image.ReadFloat(v)) return false;
    values = std::move(read);
    return true;
}

void WriteFloatList(fileimage::CFileImageMaker& image, const std::vector<float>& values) {
    image.WriteInt32(static_cast<int32_t>(values.size()));
    for (float v : values) WriteFloatBits(image, v);
}

}  // namespace

// Copies the bit pattern, so the float comes through exactly: 1.0f is written as 0x3F800000. A
// cast to int32_t would turn 0.965 into 0.
void WriteFloatBits(fileimage::CFileImageMaker& image, float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    image.WriteInt32(bits);
}

void CDofSettings::Write(fileimage::CFileImageMaker& image) const {
    image.WriteBool(enabled);
    WriteFloatBits(image, focus1);
    WriteFloatBits(image, focus2);
    WriteFloatBits(image, focus3);
}

// Stops at the first value that cannot be read; the fields before it already hold the new ones.
bool CDofSettings::Read(fileimage::CFileImageAnalyser& image) {
    return image.ReadBool(enabled) && image.ReadFloat(focus1) && image.ReadFloat(focus2) && image.ReadFloat(focus3);
}

void CShadowSettings::Write(fileimage::CFileImageMaker& image) const {
    image.WriteInt32(enabled);
    image.WriteInt32(fitMode);
    WriteFloatBits(image, lightDirection.x);
    WriteFloatBits(image, lightDirection.y);
    WriteFloatBits(image, lightDirection.z);
    WriteFloatBits(image, bias);
    image.WriteInt32(sizeLevel);
    WriteFloatList(image, margins);
    WriteFloatList(image, splits);
    WriteFloatBits(image, factor);
    WriteFloatBits(image, minRadius);
}

bool CShadowSettings::Read(fileimage::CFileImageAnalyser& image) {
    // Everything lands in a local first, so that a cut or refused image leaves no mix of old and
    // new shadow settings.
    CShadowSettings read;
    if (!(image.ReadInt32(read.enabled) && image.ReadInt32(read.fitMode) && image.ReadFloat(read.lightDirection.x) &&
          image.ReadFloat(read.lightDirection.y) && image.ReadFloat(read.lightDirection.z) &&
          image.ReadFloat(read.bias) && image.ReadInt32(read.sizeLevel) && ReadFloatList(image, read.margins) &&
          ReadFloatList(image, read.splits) && image.ReadFloat(read.factor) && image.ReadFloat(read.minRadius)))
        return false;
    // Every map needs its margin and its depth slice (two splits); the
    // renderer keeps one map.
    if (read.margins.size() < kMapCount || read.splits.size() < kMapCount + 1) return false;
    *this = std::move(read);
    return true;
}

// The map runs in ascending key order, so equal settings give equal bytes. The default three
// entries take 4 + 3 × 8 + 32 = 60 bytes.
void CRenderSettings::Write(fileimage::CFileImageMaker& image) const {
    image.WriteInt32(static_cast<int32_t>(order.size()));
    for (const auto& [key, value] : order) {
        image.WriteInt32(key);
        image.WriteInt32(value);
    }
    for (int32_t v : values) image.WriteInt32(v);
}

bool CRenderSettings::Read(fileimage::CFileImageAnalyser& image) {
    int32_t count = 0;
    if (!image.ReadInt32(count)) return false;
    const uint64_t entries = count < 0 ? 0 : static_cast<uint64_t>(count);
    if (entries * 8 + 32 > image.GetRemaining()) return false;
    std::map<int32_t, int32_t> read;
    for (uint64_t i = 0; i < entries; ++i) {
        int32_t key = 0, value = 0;
        if (!image.ReadInt32(key) || !image.ReadInt32(value)) return false;
        // A key that occurs twice keeps its last value, so the map can end up smaller than the
        // count.
        read[key] = value;
    }
    order = std::move(read);
    for (int32_t& v : values)
        if (!image.ReadInt32(v)) return false;
    return true;
}

// Maps nearZ to depth 0 and farZ to depth 1 in both branches. With the defaults 10 and 70,
// perspective gives z × 70/60 - 700/60 divided by z: 0 at 10 and 1 at 70. Equal planes skip the
// depth terms, which would divide by zero.
void CProjectionParam::Set(int32_t w, int32_t h, float n, float f, float fieldOfView) {
    matrix = Matrix4{};
    const float depth = f - n;
    if (fieldOfView > 0.0f) {
        const float t = std::tan(fieldOfView * 0.5f * 3.14159265f / 180.0f);
        if (t != 0.0f) {
            // For 45 degrees t is about 0.414, so the horizontal scale is about 2.41; at 1280 ×
            // 720 the vertical one is 1280/720 times that, about 4.29.
            matrix.m[0][0] = 1.0f / t;
            // A height of 0 gives no vertical scale rather than a division
            // by zero.
            matrix.m[1][1] = h != 0 ? static_cast<float>(w) / (static_cast<float>(h) * t) : 0.0f;
        }
        if (depth != 0.0f) {
            matrix.m[2][2] = f / depth;
            matrix.m[3][2] = -f * n / depth;
        }
        // Copies z into w, so the later division by w makes distant things smaller. The
        // orthographic branch keeps w at 1, and size does not depend on distance there.
        matrix.m[2][3] = 1.0f;
        matrix.m[3][3] = 0.0f;
    } else {
        // A field of view of -0.1 gives a horizontal scale of 0.1; exactly 0 also comes here and
        // gives a scale of 0.
        const float s = -fieldOfView;
        matrix.m[0][0] = s;
        matrix.m[1][1] = h != 0 ? static_cast<float>(w) * s / static_cast<float>(h) : 0.0f;
        if (depth != 0.0f) {
            matrix.m[2][2] = 1.0f / depth;
            matrix.m[3][2] = -n / depth;
        }
        matrix.m[3][3] = 1.0f;
    }
    width = w;
    height = h;
    nearZ = n;
    farZ = f;
    fov = fieldOfView;
}

}  // namespace varrowengine
