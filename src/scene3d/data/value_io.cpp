/*
 * Moves integer lists and vectors between memory and file images, and blends two vectors. The
 * readers check the bytes that remain before they change their output, except ReadInt3, which
 * leaves that to its caller.
 */
#include "scene3d/data/value_io.h"

#include "foundation/fileimage.h"

namespace varrowengine {

void WriteIntArray(fileimage::CFileImageMaker& image, const std::vector<int32_t>& values) {
    image.WriteInt32(static_cast<int32_t>(values.size()));
    for (const int32_t v : values) image.WriteInt32(v);
}

bool ReadIntArray(fileimage::CFileImageAnalyser& image, std::vector<int32_t>& values) {
    int32_t count = 0;
    if (!image.ReadInt32(count) || count < 0) return false;
    // The count comes from the file: it sizes nothing until the bytes are there.
    if (image.GetRemaining() / 4 < static_cast<size_t>(count)) return false;
    // The test above divides the remaining bytes instead of multiplying the count, which could
    // overflow: with 10 bytes left, 10 / 4 = 2 refuses a count of 3.
    values.resize(static_cast<size_t>(count));
    return image.ReadInt32Array(values);
}

bool ReadVector3(fileimage::CFileImageAnalyser& image, Vector3& out) {
    if (image.GetRemaining() < 12) return false;
    return image.ReadFloat(out.x) && image.ReadFloat(out.y) && image.ReadFloat(out.z);
}

bool ReadVector4(fileimage::CFileImageAnalyser& image, Vector4& out) {
    if (image.GetRemaining() < 16) return false;
    return image.ReadFloat(out.x) && image.ReadFloat(out.y) && image.ReadFloat(out.z) && image.ReadFloat(out.w);
}

void ReadInt3(fileimage::CFileImageAnalyser& image, int32_t (&out)[3]) {
    for (int32_t& v : out) v = image.ReadInt32Unchecked();
}

// t is not clamped: 2 and 6 with t = 1.5 give 8. The blend is built whole before it is assigned,
// so out may be a or b.
void LerpVector4(const Vector4& a, float t, Vector4& out, const Vector4& b, int32_t mode) {
    if (mode != 1 && mode != 2) {
        out = a;
        return;
    }
    out = Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

}  // namespace varrowengine
