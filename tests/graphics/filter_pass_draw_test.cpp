// The depth-of-field and ambient-occlusion passes drawn through the engine's
// filter set-ups on a headless device: small constructed depth maps and
// pictures, the read-back compared with the same formula worked out in
// double precision from the constants the pass sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "graphics/filter_pass.h"
#include "graphics/shader_key.h"
#include "shader3d_fakes.h"
#include "shader_draw_fixture.h"
#include "support/temp_dir.h"

namespace graphicstest {
namespace {

using namespace graphengined3d11;

// Depth maps keep the view depth over the far clip distance in red.
using DepthFn = std::function<uint8_t(int32_t, int32_t)>;

// The back buffer's size, which the pictures and depth maps share.
constexpr int32_t kPassWidth = 64;
constexpr int32_t kPassHeight = 48;

class FilterPassDraw : public CShaderDrawTest {
protected:
    static_assert(kPassWidth == kWidth && kPassHeight == kHeight);
    void SetUp() override {
        CShaderDrawTest::SetUp();
        if (HasFatalFailure()) return;
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(dir.InternalPath());
        // The archive the engine's manager looks its keys up in.
        dir.MakeFolder("Data");
        ASSERT_TRUE(WriteKeyOnlyShaderArchive(dir.Native("Data/Shader.slk"),
                                              {1u, FilterShaderKey("ps_dof.fx"), FilterShaderKey("ps_ssao.fx")}));
    }
    void TearDown() override {
        CShaderDrawTest::TearDown();
        mainsystem::SetGameFolder(m_oldGameFolder);
    }

    // The set-up has been made; the screen quad drawn and kept as a picture.
    std::vector<uint8_t> DrawScreenQuad(const std::string& name) {
        std::vector<uint8_t> rgba = DrawFilterQuad();
        Keep(name, rgba, kWidth, kHeight);
        return rgba;
    }

    Held<ITexture> BindDepth(int32_t stage, const DepthFn& depth) {
        return BindPicture(stage, kWidth, kHeight, [&](int32_t x, int32_t y) { return Rgba{depth(x, y), 0, 0, 255}; });
    }

    testsupport::CTempDir dir;
    std::string m_oldGameFolder;
};

// ---- depth of field

Rgba DofSharp(int32_t x, int32_t y) { return {uint8_t(4 * x), uint8_t(5 * y), 100, 255}; }
Rgba DofBlurred(int32_t x, int32_t y) { return {200, uint8_t(50 + x), uint8_t(255 - 4 * y), 128}; }

struct SDofCase {
    const char* name;
    float far, focus, fNumber, focalLength;
    DepthFn depth;
};

TEST_F(FilterPassDraw, DepthOfFieldMixesByTheCircleOfConfusion) {
    const SDofCase cases[] = {
        // Depth across the picture, 0 (nothing drawn) in the first column.
        {"dof_gradient", 100.0f, 40.0f, 2.8f, 0.5f, [](int32_t x, int32_t) { return uint8_t(4 * x); }},
        // Near and far halves around a focus plane, a weaker lens.
        {"dof_halves", 50.0f, 20.0f, 8.0f, 0.3f,
         [](int32_t, int32_t y) { return uint8_t(y < kPassHeight / 2 ? 60 : 230); }},
    };
    for (const SDofCase& c : cases) {
        SCOPED_TRACE(c.name);
        Held<ITexture> sharp = BindPicture(0, kPassWidth, kPassHeight, DofSharp);
        Held<ITexture> blurred = BindPicture(1, kPassWidth, kPassHeight, DofBlurred);
        Held<ITexture> depth = BindDepth(2, c.depth);
        EXPECT_TRUE(engine->ClearColor(kClearArgb));
        EXPECT_TRUE(engine->SetBlendMode(0));
        ASSERT_TRUE(engine->SetupDepthOfFieldShader(c.far, c.focus, c.fNumber, c.focalLength, kPassWidth, kPassHeight));
        const std::vector<uint8_t> rgba = DrawScreenQuad(c.name);
        SFilterBlock block;
        FillDepthOfFieldBlock(c.far, c.focus, c.fNumber, c.focalLength, kPassWidth, block);
        const double e = block.reg[0][2];
        int mixed = 0;
        for (int32_t y = 0; y < kPassHeight; ++y)
            for (int32_t x = 0; x < kPassWidth; ++x) {
                const double z = c.depth(x, y) / 255.0 * c.far;
                const double coc = z > 0 ? std::abs(e * (z - c.focus) / z) : std::abs(e);
                const double t = std::clamp(coc, 0.0, 1.0);
                if (t > 0.05 && t < 0.95) ++mixed;
                const Colour s = ToUnit(DofSharp(x, y)), b = ToUnit(DofBlurred(x, y));
                Colour expected;
                for (int i = 0; i < 4; ++i) expected[i] = s[i] * (1 - t) + b[i] * t;
                ASSERT_TRUE(Near(At(rgba, kPassWidth, x, y), ToBytes(expected))) << "at " << x << ", " << y;
            }
        EXPECT_GT(mixed, 0);  // the cases reach the blend between the pictures
    }
}

TEST_F(FilterPassDraw, DepthOfFieldKeepsTheFocusPlaneSharp) {
    // Depth 102 / 255 of a far clip at 100 is 40, the focus distance; the
    // strongest lens still leaves it sharp. Without a focal length (e = 0)
    // every depth is sharp.
    struct SCase {
        float focus, focalLength;
        uint8_t depth;
    };
    for (const SCase& c : {SCase{40.0f, 5.0f, 102}, SCase{40.0f, 0.0f, 230}, SCase{0.0f, 0.5f, 30}}) {
        Held<ITexture> sharp = BindPicture(0, kPassWidth, kPassHeight, DofSharp);
        Held<ITexture> blurred = BindPicture(1, kPassWidth, kPassHeight, DofBlurred);
        Held<ITexture> depth = BindDepth(2, [&](int32_t, int32_t) { return c.depth; });
        EXPECT_TRUE(engine->SetBlendMode(0));
        ASSERT_TRUE(engine->SetupDepthOfFieldShader(100.0f, c.focus, 2.8f, c.focalLength, kPassWidth, kPassHeight));
        const std::vector<uint8_t> rgba = DrawScreenQuad("dof_focus");
        for (int32_t y = 0; y < kPassHeight; y += 7)
            for (int32_t x = 0; x < kPassWidth; x += 5)
                ASSERT_TRUE(Near(At(rgba, kPassWidth, x, y), DofSharp(x, y), 0)) << "at " << x << ", " << y;
    }
}

// ---- ambient occlusion

struct SAoScene {
    int32_t p = kPassWidth, q = kPassHeight;
    float fieldOfView = 60.0f;
    // near, far, strength C, turns D, radii E to F, full weight up to G,
    // none from H
    float values[8] = {1.0f, 100.0f, 2.0f, 2.0f, 2.0f, 20.0f, 5.0f, 40.0f};
};

// The occlusion alpha of pixel (x, y) worked out in double precision; false
// when a sample falls within a hair of a texel edge between different depths,
// where single and double precision may pick different texels.
bool ExpectedOcclusion(const SAoScene& scene, const DepthFn& depth, int32_t x, int32_t y, double& alpha) {
    SFilterBlock block;
    FillSSAOBlock(scene.p, scene.q, scene.fieldOfView, scene.values, block);
    const double far = block.reg[1][1];
    using Vec = std::array<double, 3>;
    auto viewAt = [&](double u, double v, double z) {
        return Vec{(2 * u - 1) * block.reg[2][0] * z, (1 - 2 * v) * block.reg[2][1] * z, z};
    };
    auto minus = [](const Vec& a, const Vec& b) { return Vec{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto dot = [](const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto depthAt = [&](int32_t tx, int32_t ty) {
        return depth(std::clamp(tx, 0, kPassWidth - 1), std::clamp(ty, 0, kPassHeight - 1)) / 255.0 * far;
    };
    // The neighbour on the side of the nearer depth lies on the same surface.
    auto slope = [](double z, double before, double after) {
        const double back = before > 0 ? z - before : 1e30, ahead = after > 0 ? after - z : 1e30;
        return std::abs(ahead) < std::abs(back) ? ahead : back < 1e29 ? back : 0.0;
    };
    auto texel = [&](double coord, int32_t size, bool& ambiguous) {
        const double at = coord * size;
        if (std::abs(at - std::round(at)) < 1e-3) ambiguous = true;
        return static_cast<int32_t>(std::floor(at));
    };
    const double u = (x + 0.5) / kPassWidth, v = (y + 0.5) / kPassHeight;
    const double z = depthAt(x, y);
    double sum = 0;
    if (z > 0) {
        const Vec p = viewAt(u, v, z);
        const Vec across = minus(viewAt(u + 1.0 / kPassWidth, v, z + slope(z, depthAt(x - 1, y), depthAt(x + 1, y))), p);
        const Vec down = minus(viewAt(u, v + 1.0 / kPassHeight, z + slope(z, depthAt(x, y - 1), depthAt(x, y + 1))), p);
        Vec n{across[1] * down[2] - across[2] * down[1], across[2] * down[0] - across[0] * down[2],
              across[0] * down[1] - across[1] * down[0]};
        const double length = std::sqrt(dot(n, n)) * (dot(n, p) > 0 ? -1 : 1);
        for (double& c : n) c /= length;
        // The pattern's turn and scale: a 4 x 4 ordered pattern over the pixels.
        const int32_t cx = x & 3, cy = y & 3;
        const int32_t turn = 8 * ((cx ^ cy) & 1) + 4 * (cy & 1) + 2 * ((cx ^ cy) >> 1) + (cy >> 1);
        const int32_t spread = 8 * ((cx ^ cy) & 1) + 4 * (cx & 1) + 2 * ((cx ^ cy) >> 1) + (cx >> 1);
        const double angle = turn * 2 * M_PI / 16, scale = 0.625 + (spread + 0.5) * 0.75 / 16;
        const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
        for (int i = 0; i < 24; ++i) {
            const double ox = block.reg[3 + i][0], oy = block.reg[3 + i][1];
            const double su = u + (ox * c - oy * s) * 0.5 * block.reg[2][2] / z;
            const double sv = v - (ox * s + oy * c) * 0.5 * block.reg[2][3] / z;
            bool ambiguous = false;
            const int32_t tx = texel(su, kPassWidth, ambiguous), ty = texel(sv, kPassHeight, ambiguous);
            if (ambiguous) {
                const double d = depthAt(tx, ty);
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        if (depthAt(tx + dx, ty + dy) != d) return false;
            }
            // Off the map the edge texel's depth is read, at the sample's own place.
            const double zi = depthAt(tx, ty);
            if (zi <= 0) continue;
            const Vec d = minus(viewAt((tx + 0.5) / kPassWidth, (ty + 0.5) / kPassHeight, zi), p);
            const double distance = std::max(std::sqrt(dot(d, d)), 1e-6);
            // Rising above the plane occludes; lying in it or behind it does not.
            const double rise = std::clamp((dot(d, n) / distance - 0.1) * 2.5, 0.0, 1.0);
            sum += rise * std::clamp((block.reg[0][2] - distance) * block.reg[0][1], 0.0, 1.0);
        }
    }
    alpha = std::clamp(block.reg[0][0] * sum / 24.0, 0.0, 1.0);
    return true;
}

struct SAoCase {
    const char* name;
    SAoScene scene;
    DepthFn depth;
    bool flat;  // no pixel may be occluded
};

TEST_F(FilterPassDraw, AmbientOcclusionDarkensByTheOccludedFraction) {
    SAoScene narrow;
    narrow.fieldOfView = 40.0f;
    narrow.values[3] = 1.0f;  // one turn
    narrow.values[6] = 0.0f;  // weights fade from the first difference
    narrow.values[7] = 30.0f;
    const SAoCase cases[] = {
        // A raised block on a floor: a ring of occlusion on the floor around it.
        {"ao_block", SAoScene{},
         [](int32_t x, int32_t y) { return uint8_t(x >= 24 && x < 40 && y >= 16 && y < 32 ? 150 : 200); }, false},
        // Steps nearer towards the right, with nothing drawn on the left.
        {"ao_steps", narrow, [](int32_t x, int32_t) { return uint8_t(x < 8 ? 0 : 230 - 20 * (x / 12)); }, false},
        // A flat plane and an empty map occlude nothing.
        {"ao_flat", SAoScene{}, [](int32_t, int32_t) { return uint8_t(180); }, true},
        {"ao_empty", SAoScene{}, [](int32_t, int32_t) { return uint8_t(0); }, true},
    };
    for (const SAoCase& c : cases) {
        SCOPED_TRACE(c.name);
        Held<ITexture> depth = BindDepth(0, c.depth);
        EXPECT_TRUE(engine->ClearColor(kClearArgb));
        EXPECT_TRUE(engine->SetBlendMode(0));
        const float* v = c.scene.values;
        ASSERT_TRUE(engine->SetupAmbientOcclusionShader(c.scene.p, c.scene.q, c.scene.fieldOfView, v[0], v[1], v[2],
                                                        v[3], v[4], v[5], v[6], v[7], kPassWidth, kPassHeight));
        const std::vector<uint8_t> rgba = DrawScreenQuad(c.name);
        // For looking at: the occlusion as it darkens a white picture.
        std::vector<uint8_t> shade(rgba.size());
        for (size_t i = 0; i < rgba.size(); i += 4) {
            for (size_t k = 0; k < 3; ++k) shade[i + k] = static_cast<uint8_t>(255 - rgba[i + 3]);
            shade[i + 3] = 255;
        }
        Keep(std::string(c.name) + "_shade", shade, kPassWidth, kPassHeight);
        int checked = 0, occluded = 0;
        for (int32_t y = 0; y < kPassHeight; ++y)
            for (int32_t x = 0; x < kPassWidth; ++x) {
                double alpha = 0;
                if (!ExpectedOcclusion(c.scene, c.depth, x, y, alpha)) continue;
                ++checked;
                if (alpha > 0.1) ++occluded;
                ASSERT_TRUE(Near(At(rgba, kPassWidth, x, y), ToBytes({1, 1, 1, alpha}))) << "at " << x << ", " << y;
            }
        EXPECT_GT(checked, kPassWidth * kPassHeight * 9 / 10);
        if (c.flat)
            EXPECT_EQ(occluded, 0);
        else
            EXPECT_GT(occluded, 50);
    }
}

}  // namespace
}  // namespace graphicstest
