// The shader record of a draw: what each switch takes from the draw and
// render parameters, the reductions in their order, the shader model and the
// level check, the shadow record, the texture filter the device can give,
// and that every record the reductions can leave has both of its programs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "fake_texture.h"
#include "graphics/shader_key.h"
#include "graphics/shader_manager_3d_glsl.h"
#include "scene3d/render/shader_set.h"

namespace {

using scene3dtest::CFakeTexture;
using varrowengine::CDrawParam;
using varrowengine::CRenderParam;
using varrowengine::CShaderParam;
using varrowengine::CShaderSet;
using varrowengine::SShaderLevels;

// The record's switches in one comparable value.
struct SSwitches {
    // The defaults describe a record with everything off at model 20. Expected records start from
    // them and name only what is on, so a switch that a case does not mention is still checked to
    // be off.
    int32_t model = 20, bump = 0, lapping = 0, debug = 0;
    bool shadow = false, fog = false, lightMap = false, z = false, lighting = false, softFogEdge = false;
    bool texture = false, vertexOperation = false, envMapping = false, specular = false, skyDome = false;
    bool zOffset = false, grayscale = false, edge = false, instancing = false;
    // Compares each member, so a switch added to the struct must also be read in SwitchesOf, or it
    // stays at its default in the record under test. Describe needs it too, or a mismatch prints
    // two equal lines.
    bool operator==(const SSwitches&) const = default;
};

// Model, bump, lapping and debug keep their numbers, since their values differ in meaning. The
// rest become bool, so what is compared is whether they are set.
SSwitches SwitchesOf(CShaderParam& p) {
    SSwitches s;
    s.model = p.GetGroup();
    s.bump = p.GetBumpMode();
    s.lapping = p.GetTextureLapping();
    s.debug = p.GetDebug();
    s.shadow = p.GetShadowMode();
    s.fog = p.GetFog();
    s.lightMap = p.GetLightMap();
    s.z = p.GetZ();
    s.lighting = p.GetLighting();
    s.softFogEdge = p.GetSoftFogEdge();
    s.texture = p.GetTexture();
    s.vertexOperation = p.GetVertexOperation();
    s.envMapping = p.GetEnvMapping();
    s.specular = p.GetSpecularMode();
    s.skyDome = p.GetSkyDome();
    s.zOffset = p.GetZOffset();
    s.grayscale = p.GetGrayscale();
    s.edge = p.GetEdge();
    s.instancing = p.GetDrawInstancing();
    return s;
}

// Spells out a record for the failure message, where the expected and actual lines can be read
// against each other. The label skinned stands for vertexOperation and env for envMapping.
std::string Describe(const SSwitches& s) {
    return "model " + std::to_string(s.model) + " bump " + std::to_string(s.bump) + " lapping " +
           std::to_string(s.lapping) + " debug " + std::to_string(s.debug) + " shadow " + std::to_string(s.shadow) +
           " fog " + std::to_string(s.fog) + " lightMap " + std::to_string(s.lightMap) + " z " +
           std::to_string(s.z) + " lighting " + std::to_string(s.lighting) + " softFogEdge " +
           std::to_string(s.softFogEdge) + " texture " + std::to_string(s.texture) + " skinned " +
           std::to_string(s.vertexOperation) + " env " + std::to_string(s.envMapping) + " specular " +
           std::to_string(s.specular) + " skyDome " + std::to_string(s.skyDome) + " zOffset " +
           std::to_string(s.zOffset) + " grayscale " + std::to_string(s.grayscale) + " edge " +
           std::to_string(s.edge) + " instancing " + std::to_string(s.instancing);
}

// Textures that only answer whether they have alpha.
struct SDrawTextures {
    // The two normal maps differ only in their alpha, which decides whether bump 3 can stay.
    CFakeTexture base, layer1, layer2, lightMap, normalWithAlpha{true}, normalWithoutAlpha{false};
};

// Everything a draw can ask for, in a scene that allows all of it.
void AskForEverything(CDrawParam& draw, CRenderParam& render, SDrawTextures& t) {
    // Sky dome, depth only, debug mode, the lit flag and the shader levels are left as they are; a
    // case sets those itself after this call. Both layer textures are given, which makes lapping
    // 2.
    draw.textures[varrowengine::kBaseTextureSlot] = &t.base;
    draw.textures[varrowengine::kLayerTexture1Slot] = &t.layer1;
    draw.textures[varrowengine::kLayerTexture2Slot] = &t.layer2;
    draw.textures[varrowengine::kLightMapSlot] = &t.lightMap;
    draw.textures[varrowengine::kNormalMapSlot] = &t.normalWithAlpha;
    draw.receivesShadow = true;
    draw.bumpMap = true;
    draw.envMapping = true;
    draw.specularPower = 8.0f;
    draw.softFogEdge = true;
    draw.edge = true;
    draw.zOffset = true;
    draw.grayscale = 0.5f;
    draw.skinned = true;
    // Instancing has no flag of its own in the draw; giving it instance matrices is what asks for
    // it.
    draw.instanceMatrices.resize(2);
    render.shadowMapOn = true;
    render.fogMode = 1;
    render.lightMapSwitch = 1;
    render.specularSwitch = 1;
    render.softFogEdgeSwitch = 1;
    render.softFogEdgeFactor = 1.0f;
    // An edge record needs this as well as draw.edge. Most cases clear it again, because the edge
    // pass takes lighting and texture away and would hide what they are about.
    render.edgePass = true;
}

struct SBuildCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture. Each one changes the
    // inputs in place, starting from the defaults that the loop sets.
    void (*set)(CDrawParam&, CRenderParam&, SShaderLevels&, bool& model3, SDrawTextures&);
    SSwitches expected;
};

// What AskForEverything comes down to once the edge pass and the soft fog edge are off and no bump
// is wanted. Model 30 is there for the specular; cases that lose it without gaining bump or soft
// fog edge set the model back to 20.
SSwitches Full() {
    SSwitches s;
    s.model = 30;
    s.lapping = 2;
    s.shadow = s.fog = s.lightMap = s.lighting = s.texture = s.vertexOperation = s.envMapping = s.specular = true;
    s.zOffset = s.grayscale = s.instancing = true;
    return s;
}

// Each case gives the inputs and the whole record they must reduce to. Over the table, model 30
// appears exactly where bump, specular or the soft fog edge survives the reductions, and model 20
// elsewhere. A change to the order of the reductions shows up in the cases where two requests
// exclude each other.
TEST(ShaderParamTest, BuildTakesEachSwitchAndReducesInOrder) {
    const SBuildCase cases[] = {
        {"plain: lit, model 20", [](CDrawParam&, CRenderParam&, SShaderLevels&, bool&, SDrawTextures&) {},
         [] {
             SSwitches s;
             s.lighting = true;
             return s;
         }()},
        {"everything but the edge pass: soft fog edge drops the bump",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             r.edgePass = false;
             l.bumpMode = 3;
         },
         [] {
             // Bump stays at 0 although the levels ask for 3. The case after next clears only the
             // draw's soft fog edge in addition and gets its bump 3 back.
             SSwitches s = Full();
             s.softFogEdge = true;
             return s;
         }()},
        {"the edge pass: no lighting, no texture, and what goes with them",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             l.bumpMode = 1;
         },
         [] {
             // Fog, specular and bump go with the lighting; light map, layers and environment go
             // with the texture. What is left either moves vertices or does not depend on those
             // two.
             SSwitches s;
             s.model = 30;  // for the soft fog edge
             s.shadow = s.vertexOperation = s.zOffset = s.grayscale = s.instancing = s.edge = s.softFogEdge = true;
             return s;
         }()},
        {"bump 3 without soft fog edge: relief at model 30",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             d.softFogEdge = false;
             r.edgePass = false;
             l.bumpMode = 3;
         },
         [] {
             // The normal map from AskForEverything has alpha, so mode 3 can stay as asked.
             SSwitches s = Full();
             s.bump = 3;
             return s;
         }()},
        {"bump 3 with a normal map without alpha: bump 1",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             d.softFogEdge = false;
             r.edgePass = false;
             // The only difference from the case above. The mode falls straight to 1, not to 2,
             // even though a normal map is present.
             d.textures[varrowengine::kNormalMapSlot] = &t.normalWithoutAlpha;
             l.bumpMode = 3;
         },
         [] {
             SSwitches s = Full();
             s.bump = 1;
             return s;
         }()},
        {"bump 2 without a normal map: bump 1",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             d.softFogEdge = false;
             r.edgePass = false;
             // Bump 1 gets by without a normal map, so a missing one lowers the mode instead of
             // switching bump off.
             d.textures[varrowengine::kNormalMapSlot] = nullptr;
             l.bumpMode = 2;
         },
         [] {
             SSwitches s = Full();
             s.bump = 1;
             return s;
         }()},
        {"bump 2 on a shader-model-2 device: model 20, no bump, no specular, no soft fog edge",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool& model3, SDrawTextures& t) {
             AskForEverything(d, r, t);
             d.softFogEdge = false;
             r.edgePass = false;
             l.bumpMode = 2;
             model3 = false;
         },
         [] {
             // Bump is already 0 in Full, so the model and the specular are all that has to
             // change. Fog, light map, layers and environment stay, as they do not need model 30.
             SSwitches s = Full();
             s.model = 20;
             s.specular = false;
             return s;
         }()},
        {"bump wanted by a scene without bump mode",
         [](CDrawParam& d, CRenderParam&, SShaderLevels& l, bool&, SDrawTextures& t) {
             // The draw's wish alone is not enough: with a bump mode of 0 in the levels the record
             // stays at bump 0 and model 20.
             d.textures[varrowengine::kBaseTextureSlot] = &t.base;
             d.bumpMap = true;
             l.bumpMode = 0;
         },
         [] {
             SSwitches s;
             s.lighting = s.texture = true;
             return s;
         }()},
        {"sky dome: no lighting, texture, skinning, environment or edge",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels&, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             // The edge pass and the draw's edge flag are both still set, so the missing edge in
             // the expected record shows that the sky dome wins over them.
             d.skyDome = true;
         },
         [] {
             // Unlit and untextured, what hangs on those goes too.
             SSwitches s;
             s.model = 30;
             s.skyDome = s.shadow = s.zOffset = s.grayscale = s.instancing = s.softFogEdge = true;
             return s;
         }()},
        {"depth only: no lighting, texture or debug view",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels&, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             r.edgePass = false;
             // Skinning and instancing stay because they decide where a vertex ends up and so
             // which depth is written. The debug mode set on the next line must come out as 0.
             d.depthOnly = true;
             r.debugMode = 3;
         },
         [] {
             SSwitches s;
             s.model = 30;
             s.z = s.shadow = s.vertexOperation = s.zOffset = s.grayscale = s.instancing = s.softFogEdge = true;
             return s;
         }()},
        {"debug 2: lighting alone",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             r.edgePass = false;
             // The soft fog edge is still asked for but goes in this mode, and the bump goes with
             // the texture. Nothing is left that needs model 30, so the record is back at 20.
             r.debugMode = 2;
             l.bumpMode = 1;
         },
         [] {
             SSwitches s;
             s.debug = 2;
             s.shadow = s.vertexOperation = s.zOffset = s.grayscale = s.instancing = true;
             s.lighting = true;
             return s;
         }()},
        {"debug 3: textures and bump stay, fog and light map go",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             r.edgePass = false;
             d.softFogEdge = false;
             // Specular, environment, fog and light map are all dropped here, so it is the bump
             // alone that keeps this record at model 30.
             r.debugMode = 3;
             l.bumpMode = 1;
         },
         [] {
             SSwitches s;
             s.model = 30;
             s.debug = 3;
             s.bump = 1;
             s.lapping = 2;
             s.lighting = s.texture = true;
             s.shadow = s.vertexOperation = s.zOffset = s.grayscale = s.instancing = true;
             return s;
         }()},
        {"debug 4 likewise", [](CDrawParam& d, CRenderParam& r, SShaderLevels&, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             r.edgePass = false;
             d.softFogEdge = false;
             // No bump mode is set in this case, so unlike debug 3 the model is 20; the rest of
             // the record is the same.
             r.debugMode = 4;
         },
         [] {
             SSwitches s;
             s.debug = 4;
             s.lapping = 2;
             s.lighting = s.texture = true;
             s.shadow = s.vertexOperation = s.zOffset = s.grayscale = s.instancing = true;
             return s;
         }()},
        {"no lighting: no fog, specular or bump",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             r.edgePass = false;
             d.softFogEdge = false;
             // Light map, layers and environment depend on the texture, not on the lighting, and
             // stay. With specular and bump gone the model falls to 20.
             d.lit = false;
             l.bumpMode = 1;
         },
         [] {
             SSwitches s = Full();
             s.model = 20;
             s.lighting = s.fog = s.specular = false;
             return s;
         }()},
        {"render settings without lighting",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels&, bool&, SDrawTextures& t) {
             d.textures[varrowengine::kBaseTextureSlot] = &t.base;
             // The scene's switch works like the draw's lit flag: the fog asked for on the next
             // line is dropped along with the lighting.
             r.lightingSwitch = 0;
             r.fogMode = 2;
         },
         [] {
             SSwitches s;
             s.texture = true;
             return s;
         }()},
        {"no texture: no light map, layers, environment or bump",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels& l, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             r.edgePass = false;
             d.softFogEdge = false;
             // The layers, light map and normal map are still set, but without a base texture none
             // of them counts. Lighting, fog and specular stay, and the specular keeps model 30.
             d.textures[varrowengine::kBaseTextureSlot] = nullptr;
             l.bumpMode = 1;
         },
         [] {
             SSwitches s = Full();
             s.texture = s.lightMap = s.envMapping = false;
             s.lapping = 0;
             return s;
         }()},
        {"layer 2 alone: lapping 3; switches off in the scene",
         [](CDrawParam& d, CRenderParam& r, SShaderLevels&, bool&, SDrawTextures& t) {
             AskForEverything(d, r, t);
             // Lapping tells which layers are there: 0 for none, 1 for layer 1, 2 for both and 3
             // for layer 2 alone.
             d.textures[varrowengine::kLayerTexture1Slot] = nullptr;
             r.edgePass = false;
             r.shadowMapOn = false;
             r.fogMode = 0;
             r.lightMapSwitch = 0;
             r.specularSwitch = 0;
             r.softFogEdgeFactor = 0.0f;  // a factor of 0 disables the soft fog edge
         },
         [] {
             SSwitches s = Full();
             s.model = 20;
             s.lapping = 3;
             s.shadow = s.fog = s.lightMap = s.specular = false;
             return s;
         }()},
        {"layer 1 alone: lapping 1",
         [](CDrawParam& d, CRenderParam&, SShaderLevels&, bool&, SDrawTextures& t) {
             d.textures[varrowengine::kBaseTextureSlot] = &t.base;
             d.textures[varrowengine::kLayerTexture1Slot] = &t.layer1;
         },
         [] {
             SSwitches s;
             s.lighting = s.texture = true;
             s.lapping = 1;
             return s;
         }()},
    };
    // Everything is built anew for each case, so no setting leaks into the next. The defaults are
    // level 2, bump mode 0 and a device with shader model 3; the case changes them before Build
    // reads them.
    for (const SBuildCase& c : cases) {
        CDrawParam draw;
        CRenderParam render;
        SShaderLevels levels{2, 0};
        bool model3 = true;
        SDrawTextures textures;
        c.set(draw, render, levels, model3, textures);
        CShaderParam param;
        ASSERT_TRUE(param.Build(draw, render, levels, model3)) << c.what;
        // Kind 0 marks the record of an ordinary draw; BuildShadow makes records of kind 1. The
        // shade-off values checked below must stay 0 in an ordinary draw.
        EXPECT_EQ(param.GetKind(), 0) << c.what;
        const SSwitches got = SwitchesOf(param);
        EXPECT_EQ(got, c.expected) << c.what << "\n     got " << Describe(got) << "\nexpected " << Describe(c.expected);
        EXPECT_EQ(param.UseShadeOffG(), 0);
        EXPECT_EQ(param.UseShadeOffW(), 0);
        EXPECT_EQ(param.GetShadeOffTaps(), 0);
    }
}

TEST(ShaderParamTest, OnlyShaderLevelsTwoAndThreeBuild) {
    // Takes the two valid levels with neighbours on both sides, a negative one included. The draw
    // and scene are plain defaults, so a false result can only come from the level.
    for (int32_t level : {-1, 0, 1, 2, 3, 4}) {
        CDrawParam draw;
        CRenderParam render;
        CShaderParam param;
        EXPECT_EQ(param.Build(draw, render, SShaderLevels{level, 0}, true), level == 2 || level == 3) << level;
    }
}

TEST(ShaderParamTest, ShadowRecords) {
    for (const bool skinned : {false, true})
        for (const bool instanced : {false, true}) {
            // BuildShadow takes neither a draw nor a scene: the two flags are all that varies
            // between shadow records, which makes four. They stay at model 20 without texture or
            // lighting.
            CShaderParam param;
            ASSERT_TRUE(param.BuildShadow(skinned, instanced));
            EXPECT_TRUE(param.IsShadowMap());
            EXPECT_EQ(param.GetKind(), 1);
            EXPECT_EQ(param.GetGroup(), 20);
            EXPECT_EQ(param.GetVertexOperation() != 0, skinned);
            EXPECT_EQ(param.GetDrawInstancing() != 0, instanced);
            EXPECT_EQ(param.GetTexture(), 0);
            EXPECT_EQ(param.GetLighting(), 0);
        }
}

TEST(ShaderParamTest, TextureFilterLevelsTheDeviceCanGive) {
    struct SCase {
        int32_t level;
        bool anisotropy;
        int32_t maxAnisotropy, expected;
    };
    // The device's maximum anisotropy sets a cap, and the result is the smaller of that and the
    // level asked for. A maximum of 16 allows level 4, 8 allows 3, 4 allows 2 and 2 allows 1, so
    // level 4 on a maximum of 8 gives 3. Without anisotropy the cap is 1 whatever the maximum
    // says, and level 0 stays 0 throughout.
    const SCase cases[] = {
        {4, true, 16, 4}, {4, true, 8, 3}, {4, true, 4, 2}, {4, true, 2, 1},
        {3, true, 16, 3}, {3, true, 8, 3}, {3, true, 4, 2}, {3, true, 2, 1},
        {2, true, 4, 2},  {2, true, 2, 1}, {1, true, 2, 1}, {0, true, 2, 0},
        {4, false, 16, 1}, {2, false, 16, 1}, {1, false, 16, 1}, {0, false, 16, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CShaderSet::ClampTextureFilter(c.level, c.anisotropy, c.maxAnisotropy), c.expected)
            << "level " << c.level << ", anisotropy " << c.anisotropy << " up to " << c.maxAnisotropy;
}

// Draws and scenes from every corner of the input space; the records they
// reduce to must all have both programs, with and without the alpha test.
TEST(ShaderParamTest, EveryRecordTheReductionsLeaveHasItsPrograms) {
    using graphengined3d11::MakePixelShaderKey;
    using graphengined3d11::MakeVertexShaderKey;
    using graphengined3d11::MeshShaderSource;
    using platform::gpu::EShaderStage;
    // The seed is fixed, so a key that fails does so again on the next run of the same build.
    std::mt19937 random(65);
    SDrawTextures textures;
    std::set<uint32_t> vertexKeys, pixelKeys;
    int built = 0;
    for (int sample = 0; sample < 20000; ++sample) {
        // Two 32-bit numbers are joined because a sample uses 34 bits, 0 to 33. Each input has
        // bits of its own, so all combinations can occur; a new input should take bits from 34 up.
        const uint64_t bits = (uint64_t{random()} << 32) | random();
        auto bit = [&](int n) { return ((bits >> n) & 1) != 0; };
        CDrawParam draw;
        CRenderParam render;
        draw.lit = bit(0);
        draw.receivesShadow = bit(1);
        draw.depthOnly = bit(2);
        draw.skyDome = bit(3);
        draw.textures[varrowengine::kBaseTextureSlot] = bit(4) ? &textures.base : nullptr;
        draw.textures[varrowengine::kLayerTexture1Slot] = bit(5) ? &textures.layer1 : nullptr;
        draw.textures[varrowengine::kLayerTexture2Slot] = bit(6) ? &textures.layer2 : nullptr;
        draw.textures[varrowengine::kLightMapSlot] = bit(7) ? &textures.lightMap : nullptr;
        // Bit 9 matters only when bit 8 is set, so half the samples have no normal map and a
        // quarter each have one with and one without alpha.
        draw.textures[varrowengine::kNormalMapSlot] =
            bit(8) ? (bit(9) ? &textures.normalWithAlpha : &textures.normalWithoutAlpha) : nullptr;
        draw.bumpMap = bit(10);
        draw.envMapping = bit(11);
        draw.specularPower = bit(12) ? 4.0f : 0.0f;
        draw.softFogEdge = bit(13);
        draw.edge = bit(14);
        draw.zOffset = bit(15);
        draw.grayscale = bit(16) ? 0.5f : 0.0f;
        draw.skinned = bit(17);
        if (bit(18)) draw.instanceMatrices.resize(3);
        render.shadowMapOn = bit(19);
        render.fogMode = bit(20) ? 1 : 0;
        render.lightMapSwitch = bit(21);
        render.lightingSwitch = bit(22);
        render.softFogEdgeSwitch = bit(23);
        render.softFogEdgeFactor = bit(24) ? 1.0f : 0.0f;
        render.edgePass = bit(25);
        render.specularSwitch = bit(26);
        // Debug modes as the refresh leaves them, and as a writer might.
        render.debugMode = static_cast<int32_t>((bits >> 27) & 7);
        // The first value is held to 2 or 3, the levels Build accepts, so the assertion below may
        // demand success for each sample. Bits 31 and 32 give the second value, 0 to 3.
        const SShaderLevels levels{bit(30) ? 3 : 2, static_cast<int32_t>((bits >> 31) & 3)};
        CShaderParam param;
        ASSERT_TRUE(param.Build(draw, render, levels, bit(33)));
        ++built;
        const uint32_t vertexKey = MakeVertexShaderKey(param, false);
        // Many samples reduce to the same key. The set lets the source be looked up only the first
        // time a key turns up, and its size is used again at the end.
        if (vertexKeys.insert(vertexKey).second) {
            ASSERT_FALSE(MeshShaderSource(EShaderStage::Vertex, vertexKey).empty()) << std::hex << vertexKey;
        }
        // The alpha test is not part of the record but goes into the pixel key separately, so each
        // record is tried with both settings.
        for (const bool alphaTest : {false, true}) {
            const uint32_t pixelKey = MakePixelShaderKey(param, alphaTest);
            if (pixelKeys.insert(pixelKey).second) {
                ASSERT_FALSE(MeshShaderSource(EShaderStage::Pixel, pixelKey).empty()) << std::hex << pixelKey;
            }
        }
    }
    EXPECT_EQ(built, 20000);
    // The walk reaches far into the key space.
    EXPECT_GT(vertexKeys.size(), 300u);
    EXPECT_GT(pixelKeys.size(), 500u);
    for (const bool skinned : {false, true})
        for (const bool instanced : {false, true}) {
            // The walk only goes through Build, so it does not produce shadow records. Their four
            // variants are checked here, with the alpha test on for the pixel program.
            CShaderParam shadow;
            shadow.BuildShadow(skinned, instanced);
            EXPECT_FALSE(MeshShaderSource(EShaderStage::Vertex, MakeVertexShaderKey(shadow, false)).empty());
            EXPECT_FALSE(MeshShaderSource(EShaderStage::Pixel, MakePixelShaderKey(shadow, true)).empty());
        }
}

}  // namespace
