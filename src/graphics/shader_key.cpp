/*
 * Packs the switches of a parameter block into a 32-bit key and turns keys back into text. The
 * Make functions choose the family first and then add only the switches that matter to that stage,
 * so that parameter sets differing in other switches share one shader. Post effects take their
 * pixel key from a position in the file table instead. BuildShaderPrologue reads the same bit
 * positions back, so a change to the layout has to be made on both sides.
 */
#include "graphics/shader_key.h"

#include <array>
#include <string_view>

#include "graphics/shader_param.h"

namespace graphengined3d11 {

namespace {

// The order is part of the key format: a file's id is its index plus one, so inserting or moving a
// name changes the keys of others. The id has four bits, which leaves room for 15 files.
constexpr std::array<std::string_view, 13> kShaderKeyFilterFiles{
    "ps_bicubic.fx",    "ps_ssao.fx",       "ps_dof.fx",         "ps_shadeoff3.fx",  "ps_shadeoff3w.fx",
    "ps_shadeoff5.fx",  "ps_shadeoff5g.fx", "ps_shadeoff5w.fx",  "ps_shadeoff7.fx",  "ps_shadeoff9.fx",
    "ps_shadeoff11.fx", "ps_shadeoff11w.fx", "ps_shadeoff15w.fx"};

// Any value but 0 sets the bit, so 1 and 2 give the same key.
uint32_t ShaderKeyFlag(uint8_t value, uint32_t bit) { return value != 0 ? bit : 0; }

// Integer switches are masked to their field so that an out-of-range value
// cannot spill into a neighbouring switch.
uint32_t ShaderKeyField(int32_t value, uint32_t shift, uint32_t width) {
    // A value of 5 in the two-bit field at shift 17 keeps 5 & 3 = 1 and becomes 0x20000; -1
    // becomes 3 in that field.
    return (static_cast<uint32_t>(value) & ((1u << width) - 1)) << shift;
}

uint32_t ShaderKeyUnpack(uint32_t key, uint32_t shift, uint32_t width) { return (key >> shift) & ((1u << width) - 1); }

}  // namespace

bool IsFilterKind(IShaderParam& param) {
    return param.IsShadeOff() || param.IsDepthOfField() || param.IsSSAO() || param.IsBicubic();
}

// The shadow map test comes first and wins even when filter is true. All filters share the one key
// 1. A renderer block with only Z and texture on gives 3 + 8 + 16 = 0x1B.
uint32_t MakeVertexShaderKey(IShaderParam& param, bool filter) {
    if (param.IsShadowMap()) {
        return kKeyFamilyShadowMap | ShaderKeyFlag(param.GetVertexOperation(), kKeyVertexOperation) |
               ShaderKeyFlag(param.GetDrawInstancing(), kKeyDrawInstancing);
    }
    if (filter) return kKeyFamilyFilter;
    return kKeyFamilyRenderer | ShaderKeyFlag(param.GetZ(), kKeyZ) | ShaderKeyFlag(param.GetTexture(), kKeyTexture) |
           ShaderKeyFlag(param.GetLighting(), kKeyLighting) | ShaderKeyFlag(param.GetEnvMapping(), kKeyEnvMapping) |
           ShaderKeyFlag(param.GetFog(), kKeyFog) | ShaderKeyFlag(param.GetVertexOperation(), kKeyVertexOperation) |
           ShaderKeyFlag(param.GetSkyDome(), kKeySkyDome) | ShaderKeyFlag(param.GetSoftFogEdge(), kKeySoftFogEdge) |
           ShaderKeyField(param.GetBumpMode(), kKeyBumpShift, 2) | ShaderKeyFlag(param.GetZOffset(), kKeyZOffset) |
           ShaderKeyFlag(param.GetShadowMode(), kKeyShadowMode) |
           ShaderKeyFlag(param.GetSpecularMode(), kKeySpecularMode) | ShaderKeyFlag(param.GetEdge(), kKeyEdge) |
           ShaderKeyFlag(param.GetDrawInstancing(), kKeyDrawInstancing);
}

// Lapping, debug, light map, grayscale and alpha test appear only in pixel keys; fog, environment
// mapping, sky dome, Z offset, edge, vertex operation and instancing only in vertex keys.
uint32_t MakePixelShaderKey(IShaderParam& param, bool alphaTest) {
    if (param.IsShadowMap()) return kKeyFamilyShadowMap | kKeyPixel | (alphaTest ? kKeyAlphaTest : 0);
    if (param.IsShadeOff()) {
        // Taps 11 with W gives "ps_shadeoff11w.fx", the twelfth name, so the key is 12 x 16 + 5 =
        // 197. G takes precedence over W, and a combination with no file in the table, such as 7
        // with W, ends as key 0.
        std::string name = "ps_shadeoff" + std::to_string(param.GetShadeOffTaps());
        if (param.UseShadeOffG() != 0) {
            name += "g";
        } else if (param.UseShadeOffW() != 0) {
            name += "w";
        }
        return FilterShaderKey(name + ".fx");
    }
    if (param.IsDepthOfField()) return FilterShaderKey("ps_dof.fx");
    if (param.IsSSAO()) return FilterShaderKey("ps_ssao.fx");
    if (param.IsBicubic()) return FilterShaderKey("ps_bicubic.fx");
    return kKeyFamilyRenderer | kKeyPixel | ShaderKeyFlag(param.GetZ(), kKeyZ) |
           ShaderKeyFlag(param.GetTexture(), kKeyTexture) |
           ShaderKeyField(param.GetTextureLapping(), kKeyLappingShift, 2) |
           ShaderKeyFlag(param.GetLighting(), kKeyLighting) | ShaderKeyField(param.GetDebug(), kKeyDebugShift, 3) |
           ShaderKeyFlag(param.GetLightMap(), kKeyLightMap) | ShaderKeyFlag(param.GetSoftFogEdge(), kKeySoftFogEdge) |
           ShaderKeyField(param.GetBumpMode(), kKeyBumpShift, 2) |
           ShaderKeyFlag(param.GetShadowMode(), kKeyShadowMode) | ShaderKeyFlag(param.GetGrayscale(), kKeyGrayscale) |
           ShaderKeyFlag(param.GetSpecularMode(), kKeySpecularMode) | (alphaTest ? kKeyAlphaTest : 0);
}

uint32_t FilterShaderKey(const std::string& fileName) {
    for (size_t i = 0; i < kShaderKeyFilterFiles.size(); ++i) {
        // The 5 is the filter family (1) plus the pixel bit (4); the id starts at bit 4.
        // "ps_dof.fx" is third and gives 53.
        if (kShaderKeyFilterFiles[i] == fileName) return static_cast<uint32_t>(i + 1) * 16 + 5;
    }
    return 0;
}

std::string FilterShaderFileName(uint32_t key) {
    if ((key & kKeyFamilyMask) != kKeyFamilyFilter) return {};
    const uint32_t id = ShaderKeyUnpack(key, 4, 4);
    // The plain filter vertex key 1 has id 0 and ends here, as do ids 14 and 15, which the field
    // can hold but the table does not.
    if (id < 1 || id > kShaderKeyFilterFiles.size()) return {};
    return std::string(kShaderKeyFilterFiles[id - 1]);
}

std::vector<uint8_t> BuildShaderPrologue(uint32_t key) {
    struct SPrologueLine {
        std::string_view text;
        uint32_t shift;
        uint32_t width;
    };
    // Shift and width repeat the key layout as plain numbers and must follow the constants in the
    // header. For key 0x1B the lines for nZ and nTexture print 1 and the others 0.
    static constexpr SPrologueLine kLines[] = {
        {"static int nShadowMode\t\t= ", 20, 1},   {"static int nBumpMode\t\t= ", 17, 2},
        {"static int nSpecularMode\t= ", 22, 1},   {"static int nFog\t\t\t\t= ", 13, 1},
        {"static int nLightMap\t\t= ", 12, 1},     {"static int nZ\t\t\t\t= ", 3, 1},
        {"static int nLighting\t\t= ", 7, 1},      {"static int nSoftFogEdge\t\t= ", 16, 1},
        {"static int TextureLapping\t= ", 5, 2},   {"static int nTexture\t\t\t= ", 4, 1},
        {"static int nDebug\t\t\t= ", 9, 3},       {"static int nVertexOperation\t= ", 14, 1},
        {"static int nEnvMapping\t\t= ", 8, 1},    {"static int SkyDome\t\t\t= ", 15, 1},
        {"static int ZOffset\t\t\t= ", 19, 1},     {"static int Grayscale\t\t\t= ", 21, 1},
        {"static int Edge\t\t\t\t= ", 23, 1},
    };
    std::string text;
    for (const SPrologueLine& line : kLines) {
        text += line.text;
        text += std::to_string(ShaderKeyUnpack(key, line.shift, line.width));
        text += ";\r\n";
    }
    // These three are tested by the preprocessor, so they are defined or absent instead of being 0
    // or 1. The soft fog edge is given in both forms.
    if ((key & kKeyAlphaTest) != 0) text += "\r\n#define ALPHATEST\r\n";
    if ((key & kKeyDrawInstancing) != 0) text += "\r\n#define DRAWINSTANCING\r\n";
    if ((key & kKeySoftFogEdge) != 0) text += "\r\n#define SOFTFOGEDGE\r\n";
    return {text.begin(), text.end()};
}

}  // namespace graphengined3d11
