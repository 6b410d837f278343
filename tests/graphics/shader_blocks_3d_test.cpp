/*
 * Checks the constant blocks the 3D and filter shaders read, one four-float register at a time.
 * Each test takes fake render, draw and shader parameters or plain numbers, calls one of the Fill
 * functions, and compares the block's raw floats with values worked out in the test itself.
 * Matrices are expected transposed, one column to a register. Many tests then change an input and
 * fill the same block again, to cover zero divisors, absent inputs and counts at and just past a
 * block's capacity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/filter_pass.h"
#include "graphics/shader_manager_3d_blocks.h"
#include "shader3d_fakes.h"

namespace graphicstest {
namespace {

using namespace graphengined3d11;

// The block as floats, to compare register by register.
template <class Block>
const float* BlockFloats(const Block& block) {
    // The pointer looks into the block and copies nothing, so it must not outlive the block. The
    // tests rely on this: a pointer taken once also shows what later fills write.
    return reinterpret_cast<const float*>(&block);
}

// EXPECT_FLOAT_EQ allows four units in the last place and takes -0 and 0 as equal, so a negated
// zero still passes against 0. A NaN fails against any value.
void ExpectRegister(const float* block, int reg, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(block[4 * reg + 0], x) << "register " << reg << ".x";
    EXPECT_FLOAT_EQ(block[4 * reg + 1], y) << "register " << reg << ".y";
    EXPECT_FLOAT_EQ(block[4 * reg + 2], z) << "register " << reg << ".z";
    EXPECT_FLOAT_EQ(block[4 * reg + 3], w) << "register " << reg << ".w";
}

// a·b computed here, in double precision, apart from the code under test.
Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            // The product of two floats is exact in a double, so rounding comes only from the sum
            // and the final conversion back to float.
            for (int k = 0; k < 4; ++k) sum += double{a.m[r][k]} * double{b.m[k][c]};
            out.m[r][c] = static_cast<float>(sum);
        }
    return out;
}

// Register base + k holds column k; relative tolerance for products.
void ExpectTransposed(const float* block, int base, const Matrix4& m) {
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) {
            const float expected = m.m[i][k];
            // The tolerance is absolute, 1e-5, up to a magnitude of 1 and relative above it: an
            // expected 200 may be off by 0.002.
            EXPECT_NEAR(block[4 * (base + k) + i], expected, 1e-5 * std::max(1.0f, std::fabs(expected)))
                << "register " << base + k << " component " << i;
        }
}

TEST(ShaderBlocks3dTest, FrameBlockFromTheEnvironmentTable) {
    FakeRenderParam render;
    SFrameBlock block;
    FillFrameBlock(render, block);
    const float* f = BlockFloats(block);
    // Captures render by reference, so it reads the table as it stands at each call.
    auto env = [&](int k) { return render.environment[k]; };
    ExpectRegister(f, 0, 1.5f, -2.5f, 3.5f, 0);
    ExpectRegister(f, 1, env(27), env(28), env(29), 0);
    ExpectRegister(f, 2, env(30), env(31), env(32), 0);
    // The last component is sent as a reciprocal; the case without an environment below needs 0
    // there, not infinity.
    ExpectRegister(f, 3, env(20), env(21), env(22), 1.0f / env(23));
    const float length = std::sqrt(env(24) * env(24) + env(25) * env(25) + env(26) * env(26));
    ExpectRegister(f, 4, env(24) / length, env(25) / length, env(26) / length, 0);
    // With env(22) at 0.5, y is -1, z is 1.25, and the two (1 - env(22)) factors scale w by 0.25.
    ExpectRegister(f, 5, env(20) * 0.5890486f, -2 * env(22), env(22) * env(22) + 1,
                   (1 - env(22)) * env(21) * 0.7853982f * (1 - env(22)));
    ExpectRegister(f, 6, 1.0f / (env(20) + env(21)), -(env(20) + env(21)), 0, 0);

    render.hasEnvironment = false;
    FillFrameBlock(render, block);
    // A missing table counts as zeros. Register 5 still has z = 0 * 0 + 1 = 1, and the reciprocals
    // in registers 3 and 6 and the normalised direction in register 4 must come out as 0. Register
    // 0 is left out because its values do not come from the table.
    for (int reg = 1; reg <= 6; ++reg) ExpectRegister(f, reg, 0, 0, reg == 5 ? 1.0f : 0.0f, 0);
}

TEST(ShaderBlocks3dTest, ObjectBlockMatricesColoursAndTextureProjection) {
    FakeRenderParam render;
    FakeDrawParam draw;
    FakeShaderParam shader;
    shader.shadowMode = 1;
    SObjectBlock block;
    ASSERT_TRUE(FillObjectBlock(render, draw, shader, block));
    const float* f = BlockFloats(block);
    // Vectors multiply from the left here, so world comes first, then view, then projection. The
    // view product is kept because the block carries it as well.
    const Matrix4 wv = Product(draw.world, render.view), wvp = Product(wv, render.projection);
    ExpectTransposed(f, 0, draw.world);
    ExpectTransposed(f, 4, wv);
    ExpectTransposed(f, 8, wvp);
    ExpectTransposed(f, 12, Product(draw.world, render.shadowParam.shadow));
    Matrix4 t;
    // Takes clip space to texture space: x from -1..1 to 0..1, y flipped, each shifted by half a
    // texel of the 640 x 480 target. With w = 1, x = -1 gives 0.5 / 640 and y = 1 gives 0.5 / 480.
    t.m[0][0] = 0.5f;
    t.m[1][1] = -0.5f;
    t.m[2][2] = 1;
    t.m[3][0] = 0.5f + 0.5f / 640;
    t.m[3][1] = 0.5f + 0.5f / 480;
    t.m[3][3] = 1;
    ExpectTransposed(f, 16, Product(wvp, t));
    ExpectRegister(f, 20, 0.9f, 0.8f, 0.7f, 0.6f);
    ExpectRegister(f, 21, 0.11f, 0.12f, 0.13f, 0.14f);
    ExpectRegister(f, 22, 0.55f, 0.65f, render.projection.m[3][2], render.projection.m[3][3]);
    ExpectRegister(f, 23, 0.02f, 7.25f, 0.75f, 0);

    // Edge colour in place of the draw colour; no shadows: the identity.
    shader.shadowMode = 0;
    // The edge colour replaces only red, green and blue; the fourth component stays at the draw's
    // 0.6.
    shader.edge = 1;
    // A target width of 0 must drop the half-texel shift in x instead of dividing by zero. The
    // height is untouched, so only t.m[3][0] changes below.
    render.targetWidth = 0;
    ASSERT_TRUE(FillObjectBlock(render, draw, shader, block));
    ExpectRegister(f, 20, 0.1f, 0.2f, 0.3f, 0.6f);
    ExpectTransposed(f, 12, IdentityMatrix());
    t.m[3][0] = 0.5f;
    ExpectTransposed(f, 16, Product(wvp, t));

    // Shadows without a shadow pass fail the draw.
    shader.shadowMode = 1;
    render.hasShadow = false;
    EXPECT_FALSE(FillObjectBlock(render, draw, shader, block));
}

TEST(ShaderBlocks3dTest, PixelBlockLightMaterialAndReciprocals) {
    FakeRenderParam render;
    FakeDrawParam draw;
    SPixelBlock block;
    render.shadowParam.bias = 0.007f;
    // The 0.375 is expected back in register 8.w, and 32 is the divisor in register 10.w, where 16
    // / 32 gives 0.5.
    FillPixelBlock(render, draw, 0.375f, 32.0f, block);
    const float* f = BlockFloats(block);
    auto env = [&](int k) { return render.environment[k]; };
    const float length = std::sqrt(env(8) * env(8) + env(9) * env(9) + env(10) * env(10));
    // The direction is sent normalised and with its sign turned.
    ExpectRegister(f, 0, -env(8) / length, -env(9) / length, -env(10) / length, 0);
    ExpectRegister(f, 1, env(11), env(12), env(13), 0);
    ExpectRegister(f, 2, env(14), env(15), env(16), 0);
    ExpectRegister(f, 3, env(17), env(18), env(19), 0);
    ExpectRegister(f, 4, env(0), env(1), env(2), env(3));
    ExpectRegister(f, 5, env(4) * env(3), env(6) * env(5), env(7) * env(5), env(6) / env(7));
    ExpectRegister(f, 6, 1.5f, -2.5f, 3.5f, 7.25f);
    ExpectRegister(f, 7, 0.21f, 0.22f, 0.23f, 0.24f);
    ExpectRegister(f, 8, 0.3f, 0.4f, 0.45f, 0.375f);
    ExpectRegister(f, 9, 0.5f * 1.25f, 0.007f, 0, 0);  // shadow value x scale, bias
    ExpectRegister(f, 10, 0.31f, 0.32f, 0.33f, 16.0f / 32.0f);
    // The two values are reciprocals of each other, so the zero case below has to clear both.
    ExpectRegister(f, 11, 4.0f, 0.25f, 0, 0);
    ExpectRegister(f, 12, 1, 0, 0, 0);

    // A zero light direction is negated, not normalised; zero divisors give 0.
    render.hasEnvironment = false;
    render.softFogEdge = 0;
    draw.materialFlag = false;
    render.hasShadow = false;
    FillPixelBlock(render, draw, 0, 32.0f, block);
    // Without guards, 0 / 0 in register 5.w and in the normalised direction would be NaN and fail
    // here.
    for (int reg : {0, 1, 2, 3, 4, 5, 11, 12}) ExpectRegister(f, reg, 0, 0, 0, 0);
    // Without a shadow pass there is no bias.
    ExpectRegister(f, 9, 0.5f * 1.25f, 0, 0, 0);
}

TEST(ShaderBlocks3dTest, BonePaletteTakesTheFirstThreeColumnsAndRefusesOverruns) {
    FakeDrawParam draw;
    SBoneBlock block;
    EXPECT_FALSE(FillBoneBlock(draw, block));  // no bones, no palette
    draw.hasBones = true;
    EXPECT_FALSE(FillBoneBlock(draw, block));  // bones without palette
    draw.hasPalette = true;
    draw.bones.matrices = {FakeMatrix(1.0f), FakeMatrix(10.0f), FakeMatrix(20.0f)};
    // The palette names bones out of order, so code that copied the bones straight through would
    // fail: entry 0 must take bone 2, and entry 1 bone 0.
    draw.palette.entries = {2, 0};
    ASSERT_TRUE(FillBoneBlock(draw, block));
    const float* f = BlockFloats(block);
    for (int entry = 0; entry < 2; ++entry) {
        const Matrix4& m = draw.bones.matrices[static_cast<size_t>(draw.palette.entries[static_cast<size_t>(entry)])];
        // Each entry takes three registers, one for each of the matrix's first three columns; the
        // fourth column is not sent. Entry 1 therefore starts at register 3.
        for (int k = 0; k < 3; ++k) ExpectRegister(f, 3 * entry + k, m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]);
    }
    // Registers past the last entry must be zero, up to the capacity of 256 entries * 3 = 768
    // registers.
    for (int reg = 6; reg < 768; ++reg) ExpectRegister(f, reg, 0, 0, 0, 0);

    draw.palette.entries = {0, 3};  // index equal to the bone count
    EXPECT_FALSE(FillBoneBlock(draw, block));
    draw.palette.entries = {-1};
    EXPECT_FALSE(FillBoneBlock(draw, block));
    // Exactly full: entry 255 takes registers 765 to 767, so 767 holds column 2 of bone 1. One
    // more entry would need registers 768 to 770 and is refused.
    draw.palette.entries.assign(256, 1);
    EXPECT_TRUE(FillBoneBlock(draw, block));
    ExpectRegister(f, 767, draw.bones.matrices[1].m[0][2], draw.bones.matrices[1].m[1][2],
                   draw.bones.matrices[1].m[2][2], draw.bones.matrices[1].m[3][2]);
    draw.palette.entries.assign(257, 1);
    EXPECT_FALSE(FillBoneBlock(draw, block));
}

TEST(ShaderBlocks3dTest, InstancesFillTwentyRegistersEachAndStopAtSixtyFour) {
    FakeRenderParam render;
    FakeDrawParam draw;
    FakeShaderParam shader;
    draw.instances = {FakeMatrix(3.0f), FakeMatrix(-4.0f)};
    SInstanceBlock block;
    ASSERT_TRUE(FillInstanceBlock(render, draw, shader, block));
    const float* f = BlockFloats(block);
    for (int i = 0; i < 2; ++i) {
        const Matrix4& m = draw.instances[static_cast<size_t>(i)];
        // An instance starts at register 20 * i with its world matrix, and its
        // world-view-projection product follows eight registers later, at 28 for the second one.
        ExpectTransposed(f, 20 * i, m);
        ExpectTransposed(f, 20 * i + 8, Product(Product(m, render.view), render.projection));
    }
    // Two instances end at register 39, so 40 is the first unused one.
    ExpectRegister(f, 40, 0, 0, 0, 0);
    // The shadow variant holds only one matrix an instance, so the second starts at register 4. It
    // is the product with the pass's view and projection, not with shadowParam.shadow.
    SShadowInstanceBlock shadowBlock;
    ASSERT_TRUE(FillShadowInstanceBlock(render, draw, shadowBlock));
    ExpectTransposed(BlockFloats(shadowBlock), 4,
                     Product(Product(draw.instances[1], render.view), render.projection));

    // Both blocks hold 64 instances: 1280 registers in the full block, 256 in the shadow one. The
    // 65th is refused by both.
    draw.instances.assign(64, FakeMatrix(1.0f));
    EXPECT_TRUE(FillInstanceBlock(render, draw, shader, block));
    EXPECT_TRUE(FillShadowInstanceBlock(render, draw, shadowBlock));
    draw.instances.assign(65, FakeMatrix(1.0f));
    EXPECT_FALSE(FillInstanceBlock(render, draw, shader, block));
    EXPECT_FALSE(FillShadowInstanceBlock(render, draw, shadowBlock));
}

// ---- the filter blocks

struct ShadeOffCase {
    bool w;
    int32_t taps;
    // Offsets and weights need one entry for each tap, since the loop below indexes both up to
    // taps.
    std::vector<float> offsets;  // in texels
    std::vector<float> weights;
};

TEST(FilterPassBlockTest, ShadeOffTapsAlongEitherAxis) {
    // In the rows with false, taps lie one texel apart and their weights stay 0. In the rows with
    // true, the centre tap weighs 1 and the others 2, and the outer taps sit midway between
    // texels: 1.5 lies between 1 and 2, 3.5 between 3 and 4.
    const ShadeOffCase cases[] = {
        {false, 3, {-1, 0, 1}, {0, 0, 0}},
        {true, 3, {-1.5f, 0, 1.5f}, {2, 1, 2}},
        {false, 5, {-2, -1, 0, 1, 2}, {0, 0, 0, 0, 0}},
        {true, 5, {-3.5f, -1.5f, 0, 1.5f, 3.5f}, {2, 2, 1, 2, 2}},
        {true,
         15,
         {-13.5f, -11.5f, -9.5f, -7.5f, -5.5f, -3.5f, -1.5f, 0, 1.5f, 3.5f, 5.5f, 7.5f, 9.5f, 11.5f, 13.5f},
         {2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2}},
    };
    for (const ShadeOffCase& c : cases) {
        for (bool horizontal : {true, false}) {
            SFilterBlock block;
            ASSERT_TRUE(FillShadeOffBlock(c.w, c.taps, horizontal, 200, 50, block));
            const float* f = BlockFloats(block);
            // Width and height differ so that a step taken from the wrong axis shows: an offset of
            // 1.5 texels is 0.0075 across but 0.03 down.
            const float step = horizontal ? 1.0f / 200 : 1.0f / 50;
            for (int i = 0; i < c.taps; ++i) {
                const float offset = c.offsets[static_cast<size_t>(i)] * step;
                const float weight = c.weights[static_cast<size_t>(i)];
                ExpectRegister(f, i, horizontal ? offset : 0, horizontal ? 0 : offset, weight, 0);
            }
            for (int i = c.taps; i < 32; ++i) ExpectRegister(f, i, 0, 0, 0, 0);
        }
    }
    SFilterBlock block;
    // The block has 32 registers, one to a tap, so 32 taps fit, while 33 or a negative count is
    // refused.
    EXPECT_TRUE(FillShadeOffBlock(true, 32, true, 64, 64, block));
    EXPECT_FALSE(FillShadeOffBlock(true, 33, true, 64, 64, block));
    EXPECT_FALSE(FillShadeOffBlock(false, -1, true, 64, 64, block));
}

TEST(FilterPassBlockTest, ScreenDepthOfFieldSsaoAndBicubicValues) {
    SScreenBlock screen;
    FillScreenBlock(640, 400, screen);
    // Scale in x and y, shift in z and w: pixel x = 640 gives 640 * 2 / 640 - 1 = 1, and y = 400
    // gives -2 + 1 = -1.
    ExpectRegister(BlockFloats(screen), 0, 2.0f / 640, -2.0f / 400, -1, 1);

    SFilterBlock block;
    const float* f = BlockFloats(block);
    FillDepthOfFieldBlock(0.5f, 2.0f, 4.0f, 3.0f, 1280.0f, block);
    // The 9 / 8 equals 3 * 3 / (4 * 2) in the arguments. With 0 in place of the 2, the next call
    // must give 0, not infinity.
    ExpectRegister(f, 0, 0.5f, 2.0f, 9.0f / 8.0f * (1280.0f * 27.777777f), 0);
    FillDepthOfFieldBlock(0.5f, 0.0f, 4.0f, 3.0f, 1280.0f, block);
    ExpectRegister(f, 0, 0.5f, 0, 0, 0);

    const float values[8] = {1, 2, 3, 0.25f, 0.5f, 2.5f, 10, 30};  // A to H
    FillSSAOBlock(16, 9, 60.0f, values, block);
    const double t = std::tan(60.0 * 0.5 * M_PI / 180.0);
    // The middle value is 1 / (H - G) = 1 / (30 - 10). Equal G and H, tested further down, give 0.
    ExpectRegister(f, 0, 3, 1.0f / 20, 30, 0);
    ExpectRegister(f, 1, 1, 2, 0, 0);
    // Floats 8 to 11 are register 2: the tangent of half the angle, that tangent scaled by 9 / 16,
    // then the reciprocals of both.
    EXPECT_NEAR(f[8], t, 1e-6);
    EXPECT_NEAR(f[9], 9 * t / 16, 1e-6);
    EXPECT_NEAR(f[10], 1 / t, 1e-6);
    EXPECT_NEAR(f[11], 16 / (9 * t), 1e-6);
    ExpectRegister(f, 3, 0, 0.5f, 0, 0);  // sample 0: angle 0, the start radius
    for (int i = 0; i < 24; ++i) {
        // The samples spiral outwards over a quarter turn. Sample 12 has radius 12 * 2 / 24 + 0.5
        // = 1.5 and angle pi / 4, so both components are about 1.0607. Sample 23 stops at radius
        // 2.4167, short of 2.5.
        const double r = i * (2.5 - 0.5) / 24 + 0.5, theta = 2 * M_PI * 0.25 * i / 24;
        EXPECT_NEAR(f[4 * (3 + i)], r * std::sin(theta), 1e-5) << i;
        EXPECT_NEAR(f[4 * (3 + i) + 1], r * std::cos(theta), 1e-5) << i;
    }
    float equal[8] = {1, 2, 3, 0.25f, 0.5f, 2.5f, 10, 10};
    FillSSAOBlock(16, 9, 60.0f, equal, block);
    EXPECT_EQ(f[1], 0.0f);

    FillBicubicBlock(320, 200, block);
    ExpectRegister(f, 0, 320, 200, 0, 0);
    // The taps stop at the middle of the last texel of the picture: without
    // one, of the whole source.
    ExpectRegister(f, 1, 319.5f / 320, 199.5f / 200, 0, 0);
    // The sixteen taps fill registers 2 to 17 row by row; the tap with no offset, j = k = 0, is
    // register 7.
    for (int j = -1; j <= 2; ++j)
        for (int k = -1; k <= 2; ++k) ExpectRegister(f, 2 + 4 * (j + 1) + (k + 1), k / 320.0f, j / 200.0f, 0, 0);
    for (int reg = 18; reg < 32; ++reg) ExpectRegister(f, reg, 0, 0, 0, 0);
    FillBicubicBlock(512, 256, block, 300, 180);
    ExpectRegister(f, 1, 299.5f / 512, 179.5f / 256, 0, 0);
    // A picture size larger than the source, or a negative one, falls back to the source's own
    // size.
    FillBicubicBlock(512, 256, block, 600, -1);
    ExpectRegister(f, 1, 511.5f / 512, 255.5f / 256, 0, 0);
}

}  // namespace
}  // namespace graphicstest
