/*
 * Keeps a fixed array of floats behind an index check and turns it into a tagged block and back.
 * Construction and Read both start from one default table, so no value is ever unset. Write and
 * Read must agree on the layout: the tag, the version, then the values in index order as raw float
 * bits.
 */
#include "scene3d/scene/light_param_list.h"

#include <bit>
#include <string>

#include "foundation/fileimage.h"

namespace varrowengine {

namespace {

constexpr char kLightBlockTag[] = "LITP";
constexpr int32_t kLightBlockVersion = 0;

// The table is copied whole, so its order is the index order. An entry too few would still compile
// and leave a zero at the end.
constexpr std::array<float, CLightParamList::kCount> kLightDefaults = {
    1.0f,  1.0f,  0.22f, 0.3f,  0.1f,   0.2f,  0.01f, 0.3f,  // 0-7
    -1.0f, -1.0f, 1.0f,                                    // 8-10
    1.2f,  1.2f,  1.2f,                                    // 11-13
    0.5f,  0.5f,  0.5f,                                    // 14-16
    0.3f,  0.3f,  0.3f,                                    // 17-19
    0.25f, 1.25f, 0.05f, 140.0f,                           // 20-23
    -1.0f, -1.0f, 1.0f,                                    // 24-26
    1.0f,  1.0f,  1.0f,                                    // 27-29
    0.5f,  0.5f,  0.5f,                                    // 30-32
    0.0f,  0.0f,  0.0f,  0.0f,  0.0f,   0.0f,  0.0f,  0.0f,  // 33-40
};

}  // namespace

CLightParamList::CLightParamList() { ResetDefaults(); }

void CLightParamList::ResetDefaults() { m_values = kLightDefaults; }

float CLightParamList::Get(int32_t index) const {
    if (index < 0 || index >= kCount) return 0.0f;
    return m_values[static_cast<size_t>(index)];
}

void CLightParamList::Set(int32_t index, float value) {
    if (index < 0 || index >= kCount) return;
    m_values[static_cast<size_t>(index)] = value;
}

void CLightParamList::Write(fileimage::CFileImageMaker& image) const {
    image.WriteStringBytes(kLightBlockTag);
    image.WriteInt32(kLightBlockVersion);
    for (const float v : m_values) image.WriteInt32(std::bit_cast<int32_t>(v));
}

bool CLightParamList::Read(fileimage::CFileImageAnalyser& image) {
    ResetDefaults();
    std::string tag;
    if (!image.ReadFixedString(tag, 4) || tag != kLightBlockTag) return false;
    int32_t version = 0;
    if (!image.ReadInt32(version) || version != kLightBlockVersion) return false;
    // All or nothing: a short block must not leave half the values read.
    if (image.GetRemaining() < size_t{kCount} * 4) return false;
    // The check above made sure of 41 * 4 = 164 bytes, so these reads cannot run short and their
    // results are dropped.
    for (float& v : m_values) static_cast<void>(image.ReadFloat(v));
    return true;
}

}  // namespace varrowengine
