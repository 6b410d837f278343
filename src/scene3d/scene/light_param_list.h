// The 41 light parameters of a 3D scene, and the "LITP" block that stores
// them in light-parameter files, scene images and instance records. What each
// value means is the renderer's business.
#pragma once

#include <array>
#include <cstdint>

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace varrowengine {

class CLightParamList {
public:
    static constexpr int32_t kCount = 41;
    // "LITP", the version, the values.
    static constexpr int32_t kBlockSize = 4 + 4 + kCount * 4;

    CLightParamList();

    void ResetDefaults();
    // Index 0 to 40; any other reads 0 and changes nothing.
    float Get(int32_t index) const;
    void Set(int32_t index, float value);

    // Appends one block.
    void Write(fileimage::CFileImageMaker& image) const;
    // Back to the defaults, then one block. False for a foreign tag, a version
    // other than 0 or a short block, with the defaults in place and the image
    // wherever the failing step left it.
    bool Read(fileimage::CFileImageAnalyser& image);

private:
    std::array<float, kCount> m_values;
};

}  // namespace varrowengine
