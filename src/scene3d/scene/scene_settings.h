// The setting blocks a scene keeps for its renderer and saves with its
// state: depth of field, shadow maps, render order, projection. Reading
// checks every count against the bytes that remain before anything is
// sized, since save images come from outside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/math3d.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace varrowengine {

void WriteFloatBits(fileimage::CFileImageMaker& image, float value);

struct CDofSettings {
    bool enabled = false;
    float focus1 = 0.0f;
    float focus2 = 0.0f;
    float focus3 = 0.0f;

    void Write(fileimage::CFileImageMaker& image) const;
    bool Read(fileimage::CFileImageAnalyser& image);
};

struct CShadowSettings {
    // The renderer's shadow maps.
    static constexpr size_t kMapCount = 1;

    int32_t enabled = 0;
    int32_t fitMode = 0;
    Vector3 lightDirection{0.0f, -1.0f, 0.0f};
    float bias = 0.007f;
    int32_t sizeLevel = 2;
    std::vector<float> margins = std::vector<float>(4, 0.0f);
    std::vector<float> splits = {0.0f, 0.965f, 0.975f, 1.0f};
    float factor = 0.5f;
    float minRadius = 0.1f;

    void Write(fileimage::CFileImageMaker& image) const;
    // Fails, keeping the settings, for a cut image and for fewer margins
    // than maps or fewer splits than maps + 1.
    bool Read(fileimage::CFileImageAnalyser& image);
};

struct CRenderSettings {
    std::map<int32_t, int32_t> order = {{0, 0}, {1, 1}, {2, 0}};
    std::array<int32_t, 8> values{};

    void Write(fileimage::CFileImageMaker& image) const;
    // Fails unless 8 × count + 32 bytes remain; a negative count reads no
    // entries.
    bool Read(fileimage::CFileImageAnalyser& image);
};

// The projection matrix (row vectors) and what it was made from.
struct CProjectionParam {
    Matrix4 matrix;
    int32_t width = 1280;
    int32_t height = 720;
    float nearZ = 10.0f;
    float farZ = 70.0f;
    float fov = 45.0f;

    CProjectionParam() { Set(1280, 720, 10.0f, 70.0f, 45.0f); }
    // fov > 0: perspective with a horizontal field of view in degrees;
    // otherwise orthographic with -fov as the horizontal scale.
    void Set(int32_t width, int32_t height, float nearZ, float farZ, float fov);
};

}  // namespace varrowengine
