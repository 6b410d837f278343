/*
 * Checks the 32-bit keys that name shaders and what is derived from them. Shader parameters are
 * turned into vertex and pixel keys, filter pixel keys are mapped to file names and back, and a
 * key is expanded into the text placed before a shader's source. The last test walks sampled
 * combinations of switches and asks for a built-in program at each stage, so the key builders and
 * the set of programs must agree on which bits are allowed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/shader_key.h"
#include "graphics/shader_manager_3d_glsl.h"
#include "shader3d_fakes.h"

namespace graphicstest {
namespace {

using namespace graphengined3d11;

TEST(ShaderKeyTest, ShadowMapAndFilterKeys) {
    FakeShaderParam shadow;
    shadow.kind = 1;
    shadow.lighting = shadow.texture = shadow.fog = 1;  // not part of a shadow key
    // The low bits carry the family, 2 for shadow maps, and a pixel key adds 4, which makes 6.
    EXPECT_EQ(MakeVertexShaderKey(shadow, false), 2u);
    EXPECT_EQ(MakePixelShaderKey(shadow, false), 6u);
    // Alpha testing adds 0x1000000 to the pixel key, so it selects a program of its own.
    EXPECT_EQ(MakePixelShaderKey(shadow, true), 0x1000006u);
    shadow.vertexOperation = shadow.drawInstancing = 1;
    // Unlike lighting, texture and fog, these two switches do count in a shadow key: they add
    // 0x4000 and 0x2000000 to the family 2.
    EXPECT_EQ(MakeVertexShaderKey(shadow, false), 0x2004002u);

    for (int32_t kind : {2, 3, 4, 5}) {
        FakeShaderParam filter;
        filter.kind = kind;
        filter.lighting = 1;
        EXPECT_TRUE(IsFilterKind(filter));
        // All four filter kinds share one vertex key, and the lighting switch set above must leave
        // it alone.
        EXPECT_EQ(MakeVertexShaderKey(filter, true), 1u) << kind;
    }
    FakeShaderParam plain;
    EXPECT_FALSE(IsFilterKind(plain));
}

TEST(ShaderKeyTest, FilterPixelKeysFromTheTapsAndVariants) {
    struct Case {
        int32_t kind, taps;
        uint8_t g, w;
        uint32_t key;
    };
    // A filter pixel key is id * 16 + 5, the 5 being family 1 plus the pixel bit 4: 0x45 is id 4.
    // A combination of taps and variant with no shader, such as 4 taps or 15 plain ones, gives key
    // 0.
    const Case cases[] = {
        {2, 3, 0, 0, 0x45}, {2, 3, 0, 1, 0x55}, {2, 5, 1, 0, 0x75}, {2, 5, 1, 1, 0x75},  // g wins over w
        {2, 5, 0, 1, 0x85}, {2, 15, 0, 1, 0xD5}, {2, 4, 0, 0, 0},   {2, 15, 0, 0, 0},
        {3, 0, 0, 0, 0x35}, {4, 0, 0, 0, 0x25}, {5, 0, 0, 0, 0x15},
    };
    for (const Case& c : cases) {
        FakeShaderParam p;
        p.kind = c.kind;
        p.shadeOffTaps = c.taps;
        p.shadeOffG = c.g;
        p.shadeOffW = c.w;
        EXPECT_EQ(MakePixelShaderKey(p, false), c.key) << c.kind << " " << c.taps;
    }
}

TEST(ShaderKeyTest, FilterFileTableBothWays) {
    // The order matters: a file's place in this list, counted from 1, is its id.
    const char* files[] = {"ps_bicubic.fx",    "ps_ssao.fx",        "ps_dof.fx",        "ps_shadeoff3.fx",
                           "ps_shadeoff3w.fx", "ps_shadeoff5.fx",   "ps_shadeoff5g.fx", "ps_shadeoff5w.fx",
                           "ps_shadeoff7.fx",  "ps_shadeoff9.fx",   "ps_shadeoff11.fx", "ps_shadeoff11w.fx",
                           "ps_shadeoff15w.fx"};
    for (uint32_t id = 1; id <= 13; ++id) {
        // The first file gives 1 * 16 + 5 = 0x15 and the last 13 * 16 + 5 = 0xD5. Both directions
        // are checked, so the table cannot drift on one side only.
        EXPECT_EQ(FilterShaderKey(files[id - 1]), id * 16 + 5);
        EXPECT_EQ(FilterShaderFileName(id * 16 + 5), files[id - 1]);
    }
    EXPECT_EQ(FilterShaderKey("ps_shadeoff4.fx"), 0u);
    // Names are matched with their case, so capitals find nothing.
    EXPECT_EQ(FilterShaderKey("PS_BICUBIC.FX"), 0u);
    EXPECT_EQ(FilterShaderFileName(0xE5), "");  // id 14
    EXPECT_EQ(FilterShaderFileName(0x05), "");  // id 0
    // The low bits 7 are the pixel bit plus family 3, the renderer's, so no filter file answers
    // even though the id bits say 1.
    EXPECT_EQ(FilterShaderFileName(0x17), "");  // family 3
}

TEST(ShaderKeyTest, RendererKeysPlaceEachSwitchAndKeepVertexAndPixelApart) {
    // Sets every switch to the largest value its field can hold, so a switch put in the wrong
    // place, or into a key where it does not belong, changes the result.
    FakeShaderParam all;
    all.z = all.texture = all.lighting = all.envMapping = all.fog = all.vertexOperation = all.skyDome = 1;
    all.softFogEdge = all.zOffset = all.shadowMode = all.specularMode = all.edge = all.drawInstancing = 1;
    all.lightMap = all.grayscale = 1;
    all.bumpMode = 3;
    all.textureLapping = 3;
    all.debug = 7;
    // Vertex: every vertex switch, none of light map, lapping, debug, grayscale, alpha test.
    EXPECT_EQ(MakeVertexShaderKey(all, false),
              3u | kKeyZ | kKeyTexture | kKeyLighting | kKeyEnvMapping | kKeyFog | kKeyVertexOperation | kKeySkyDome |
                  kKeySoftFogEdge | (3u << 17) | kKeyZOffset | kKeyShadowMode | kKeySpecularMode | kKeyEdge |
                  kKeyDrawInstancing);
    // The pixel key leaves out environment mapping, fog, vertex operation, sky dome, z offset,
    // edge and instancing, though all are set. Parameters that differ only in these share one
    // pixel shader.
    EXPECT_EQ(MakePixelShaderKey(all, true),
              7u | kKeyZ | kKeyTexture | (3u << 5) | kKeyLighting | (7u << 9) | kKeyLightMap | kKeySoftFogEdge |
                  (3u << 17) | kKeyShadowMode | kKeyGrayscale | kKeySpecularMode | kKeyAlphaTest);
    FakeShaderParam none;
    EXPECT_EQ(MakeVertexShaderKey(none, false), 3u);
    EXPECT_EQ(MakePixelShaderKey(none, false), 7u);
}

TEST(ShaderKeyTest, IntegerSwitchesStayInsideTheirFields) {
    FakeShaderParam p;
    p.bumpMode = 5;         // 101: only 01 fits
    p.textureLapping = -1;  // every bit set
    p.debug = 9;            // 1001: only 001 fits
    // Values are masked to their width before they are shifted: 5 & 3 = 1, -1 & 3 = 3 and 9 & 7 =
    // 1, which gives 0x20267 in all.
    EXPECT_EQ(MakePixelShaderKey(p, false), 7u | (1u << 17) | (3u << 5) | (1u << 9));
    EXPECT_EQ(MakeVertexShaderKey(p, false), 3u | (1u << 17));
    // The top six bits stay clear; an unmasked -1 would have spilled into them.
    EXPECT_EQ(MakePixelShaderKey(p, false) & 0xFC000000u, 0u);
}

std::string PrologueText(uint32_t key) {
    // The string is built from the byte range, not from a C string, so a zero byte inside would
    // survive for the check at the end of the next test.
    const std::vector<uint8_t> bytes = BuildShaderPrologue(key);
    return {bytes.begin(), bytes.end()};
}

TEST(ShaderKeyTest, PrologueTextExactly) {
    // The comparison covers every tab and line ending. Key 1 has only a family bit, so all
    // switches read 0 and no define follows.
    const std::string zeros =
        "static int nShadowMode\t\t= 0;\r\n"
        "static int nBumpMode\t\t= 0;\r\n"
        "static int nSpecularMode\t= 0;\r\n"
        "static int nFog\t\t\t\t= 0;\r\n"
        "static int nLightMap\t\t= 0;\r\n"
        "static int nZ\t\t\t\t= 0;\r\n"
        "static int nLighting\t\t= 0;\r\n"
        "static int nSoftFogEdge\t\t= 0;\r\n"
        "static int TextureLapping\t= 0;\r\n"
        "static int nTexture\t\t\t= 0;\r\n"
        "static int nDebug\t\t\t= 0;\r\n"
        "static int nVertexOperation\t= 0;\r\n"
        "static int nEnvMapping\t\t= 0;\r\n"
        "static int SkyDome\t\t\t= 0;\r\n"
        "static int ZOffset\t\t\t= 0;\r\n"
        "static int Grayscale\t\t\t= 0;\r\n"
        "static int Edge\t\t\t\t= 0;\r\n";
    EXPECT_EQ(PrologueText(1), zeros);

    // The filter id bits of 0x25 read as switches: nTexture 0, TextureLapping 1.
    std::string ssao = zeros;
    // 0x25 has bit 5 set, the lowest bit of the lapping field. Old and new text are both 18
    // characters long, so the rest of the prologue keeps its place.
    ssao.replace(ssao.find("TextureLapping\t= 0"), 18, "TextureLapping\t= 1");
    EXPECT_EQ(PrologueText(0x25), ssao);

    // With all bits set each field shows its largest value: 1 for a single bit, 3 for two bits, 7
    // for three.
    const std::string full = PrologueText(0xFFFFFFFFu);
    for (const char* line : {"nShadowMode\t\t= 1;", "nBumpMode\t\t= 3;", "nFog\t\t\t\t= 1;", "TextureLapping\t= 3;",
                             "nDebug\t\t\t= 7;", "SkyDome\t\t\t= 1;", "Edge\t\t\t\t= 1;"}) {
        EXPECT_NE(full.find(line), std::string::npos) << line;
    }
    const std::string defines = "\r\n#define ALPHATEST\r\n\r\n#define DRAWINSTANCING\r\n\r\n#define SOFTFOGEDGE\r\n";
    // Compares only the end of the text, which fixes the order of the defines and shows that
    // nothing comes after them.
    EXPECT_EQ(full.substr(full.size() - defines.size()), defines);
    // This key sets alpha testing and the soft fog edge but not instancing. Searching backwards
    // for the blank line finds the start of the last define, which must be the fog one.
    EXPECT_EQ(PrologueText(0x1010006).substr(PrologueText(0x1010006).rfind("\r\n\r\n")),
              "\r\n\r\n#define SOFTFOGEDGE\r\n");
    for (uint32_t key : {0u, 1u, 0x25u, 0xFFFFFFFFu}) {
        EXPECT_EQ(PrologueText(key).find('\0'), std::string::npos);
    }
}

}  // namespace
}  // namespace graphicstest

namespace graphicstest {
namespace {

// The subsets of the mask's bits, one in every `stride`, with the full set.
std::vector<uint32_t> KeySubsets(uint32_t base, uint32_t mask, uint32_t stride) {
    std::vector<uint32_t> keys;
    uint32_t subset = 0, index = 0;
    do {
        // The empty set is always kept, since index 0 divides by any stride, and the full mask is
        // kept even when the stride would skip it.
        if (index++ % stride == 0 || subset == mask) keys.push_back(base | subset);
        // Steps through the subsets in rising order by letting the unsigned subtraction carry
        // across the gaps in the mask. For mask 101 it goes 000, 001, 100, 101 and then back to
        // 000, which ends the loop.
        subset = (subset - mask) & mask;
    } while (subset != 0);
    return keys;
}

TEST(MeshProgramsTest, EveryKeyOfTheFamiliesHasItsProgramsAndNoOtherDoes) {
    using platform::gpu::EShaderStage;
    const uint32_t vertexSwitches = kKeyZ | kKeyTexture | kKeyLighting | kKeyEnvMapping | kKeyFog |
                                    kKeyVertexOperation | kKeySkyDome | kKeySoftFogEdge | (3u << kKeyBumpShift) |
                                    kKeyZOffset | kKeyShadowMode | kKeySpecularMode | kKeyEdge | kKeyDrawInstancing;
    const uint32_t pixelSwitches = kKeyZ | kKeyTexture | (3u << kKeyLappingShift) | kKeyLighting |
                                   (7u << kKeyDebugShift) | kKeyLightMap | kKeySoftFogEdge | (3u << kKeyBumpShift) |
                                   kKeyShadowMode | kKeyGrayscale | kKeySpecularMode | kKeyAlphaTest;
    // The odd stride of 17 keeps the sampled keys varied in their low switches; a power of two
    // would leave the lowest ones at 0 in all but the full set.
    for (uint32_t key : KeySubsets(kKeyFamilyRenderer, vertexSwitches, 17)) {
        ASSERT_FALSE(MeshShaderSource(EShaderStage::Vertex, key).empty()) << std::hex << key;
        // A key must answer at its own stage only, so a vertex key passed to the pixel stage
        // yields an empty source.
        ASSERT_TRUE(MeshShaderSource(EShaderStage::Pixel, key).empty()) << std::hex << key;
    }
    for (uint32_t key : KeySubsets(kKeyFamilyRenderer | kKeyPixel, pixelSwitches, 17)) {
        ASSERT_FALSE(MeshShaderSource(EShaderStage::Pixel, key).empty()) << std::hex << key;
        ASSERT_TRUE(MeshShaderSource(EShaderStage::Vertex, key).empty()) << std::hex << key;
    }
    // Switches the key builders never put in: no program.
    for (uint32_t foreign : {kKeyFamilyRenderer | (1u << kKeyLappingShift), kKeyFamilyRenderer | (1u << 26),
                             kKeyFamilyRenderer | kKeyPixel | kKeyEnvMapping,
                             kKeyFamilyRenderer | kKeyPixel | kKeyEdge, kKeyFamilyShadowMap | kKeyTexture,
                             kKeyFamilyShadowMap | kKeyPixel | kKeyLighting, 0u, kKeyPixel,
                             kKeyFamilyFilter | kKeyPixel | (15u << 4)}) {
        // The stray keys include switches of the other stage, a bit above all fields, keys with no
        // family, and filter id 15, past the last id 13. Neither stage may answer any of them.
        EXPECT_TRUE(MeshShaderSource(EShaderStage::Vertex, foreign).empty()) << std::hex << foreign;
        EXPECT_TRUE(MeshShaderSource(EShaderStage::Pixel, foreign).empty()) << std::hex << foreign;
    }
}

}  // namespace
}  // namespace graphicstest
