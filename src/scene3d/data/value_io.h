// The small value readers and writers that the 3D engine's save images, its
// light and emitter records and the model reader share. All values are
// little-endian 32-bit.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math3d.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace varrowengine {

// The count, then each value.
void WriteIntArray(fileimage::CFileImageMaker& image, const std::vector<int32_t>& values);
// The count, then that many values. A negative count, or fewer bytes than
// the values need, fails with the count consumed and the vector untouched.
bool ReadIntArray(fileimage::CFileImageAnalyser& image, std::vector<int32_t>& values);
// All or nothing: false, reading nothing, when fewer than 12 (16) bytes remain.
bool ReadVector3(fileimage::CFileImageAnalyser& image, Vector3& out);
bool ReadVector4(fileimage::CFileImageAnalyser& image, Vector4& out);
// For callers that have made sure 12 bytes remain; a value past the end
// reads as 0.
void ReadInt3(fileimage::CFileImageAnalyser& image, int32_t (&out)[3]);
// Modes 1 and 2: out = a + (b - a) x t, component by component; any other
// mode: out = a.
void LerpVector4(const Vector4& a, float t, Vector4& out, const Vector4& b, int32_t mode);

}  // namespace varrowengine
