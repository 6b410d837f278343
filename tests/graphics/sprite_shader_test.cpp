// The sprite shaders: pixel keys from the drawing options, the pixel block,
// the caches, and for each switch a small textured quad drawn headless and
// compared with the formula computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "graphics/shader_sources.h"
#include "graphics/sprite_shader.h"
#include "shader_draw_fixture.h"
#include "tools/slk/slk_writer.h"

namespace graphicstest {
namespace {

using graphengined3d11::CSpriteShader;
using graphengined3d11::SSpriteShaderParam;
using platform::gpu::ECall;

// Seven floats without padding: the position, then two texture coordinate pairs. SpriteQuad fills
// these vertices and hands them over with kSpriteCodes, so fields, size check and codes have to
// change together.
struct SSpriteVertex {
    float x, y, z, u0, v0, u1, v1;
};
static_assert(sizeof(SSpriteVertex) == 28);
constexpr int32_t kSpriteCodes[] = {1, 6, 7};

// The quad covers target pixels [kLeft, kLeft + 4) x [kTop, kTop + 4).
constexpr int32_t kLeft = 8;
constexpr int32_t kTop = 12;
constexpr int32_t kSide = 4;

// Over the 4 x 4 picture the alpha runs from 255 down to 69 and no two texels share a value, so a
// mask lookup one texel off shows up in the comparison.
Rgba MaskTexel(int32_t x, int32_t y) {
    return {0, 0, 0, static_cast<uint8_t>(255 - 50 * x - 12 * y)};
}

// What the pixel program of the options computes at target pixel (px, py):
// nothing when the pixel is discarded.
std::optional<Colour> ExpectedSpritePixel(const SSpriteShaderParam& param, int32_t px, int32_t py) {
    // The key comes from the code under test, so this formula alone would not notice a wrong key.
    // The drawing test first compares the key with a literal from its table.
    const uint32_t key = CSpriteShader::MakeSpritePixelKey(param);
    // Pixels are judged at their centres: target pixel 8 is tested against the rectangle as 8.5.
    const double x = px + 0.5, y = py + 0.5;
    if (key & 0x100) {
        double left = param.ClipLeft, top = param.ClipTop, right = param.ClipRight, bottom = param.ClipBottom;
        // With the mask alone its region is the rectangle, with the clip alone the clip is, and
        // with both their intersection is, so a pixel has to lie inside each.
        if (param.UseMask && !param.UseClip) {
            left = param.MaskLeft, top = param.MaskTop, right = param.MaskRight, bottom = param.MaskBottom;
        } else if (param.UseMask) {
            left = std::max<double>(left, param.MaskLeft), top = std::max<double>(top, param.MaskTop);
            right = std::min<double>(right, param.MaskRight), bottom = std::min<double>(bottom, param.MaskBottom);
        }
        // Left and top edges belong to the rectangle, right and bottom edges do not. A centre at
        // 9.5 is kept by a left edge of 9.5 and dropped by a right edge of 9.5.
        if (x < left || y < top || x >= right || y >= bottom) return std::nullopt;
    }
    // Quad and picture are both kSide wide, so each target pixel shows exactly one texel and no
    // filtering enters the formula.
    const int32_t tx = px - kLeft, ty = py - kTop;
    const Colour c = ToUnit(PatternTexel(tx, ty));
    double r = c[0], g = c[1], b = c[2];
    if (key & 0x80) {
        // Chroma is read at half the coordinates, brightness at the full ones: pixel (3, 2) of the
        // quad takes Y from the red of texel (3, 2), but U and V from the green and blue of texel
        // (1, 1).
        const Colour chroma = ToUnit(PatternTexel(tx / 2, ty / 2));
        const double Y = c[0], U = chroma[1], V = chroma[2];
        r = 1.16364 * Y - 0.00275 * U + 1.59907 * V - 0.87971;
        g = 1.16364 * Y - 0.39128 * U - 0.81847 * V + 0.53433;
        b = 1.16364 * Y + 2.02626 * U + 0.00177 * V - 1.09726;
    }
    const auto byteOf = [](uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0; };
    // Without an alpha switch the texture's alpha goes straight through. With one, alpha starts at
    // 1 and collects only the factors switched on, so under 0x4 alone the texture's alpha is
    // ignored.
    double a = (key & (0x4 | 0x8 | 0x40)) ? 1.0 : c[3];
    if (key & 0x8) a *= c[3];
    if (key & 0x4) a *= byteOf(param.MultiplyColor, 24);
    if (key & 0x40) {
        // Maps the pixel centre into the mask picture. With MaskLeft 6 and MaskWidth 8, x = 8.5
        // gives 2.5 / 8 * 4 = 1.25, hence texel 1. The clamp below repeats the edge texel for
        // positions outside the picture.
        const auto mx = static_cast<int32_t>(std::floor((x - param.MaskLeft) / param.MaskWidth * kSide));
        const auto my = static_cast<int32_t>(std::floor((y - param.MaskTop) / param.MaskHeight * kSide));
        a *= MaskTexel(std::clamp(mx, 0, kSide - 1), std::clamp(my, 0, kSide - 1))[3] / 255.0;
    }
    if (key & 0x20) {
        // Multiplying comes before adding, so the added colour is not scaled by the multiply
        // colour.
        r *= byteOf(param.MultiplyColor, 16), g *= byteOf(param.MultiplyColor, 8), b *= byteOf(param.MultiplyColor, 0);
    }
    if (key & 0x10) {
        const double sign = param.SubtractAddColor ? -1.0 : 1.0;
        // The sum is not clamped here, so the fades below work on values that may lie above 1 or
        // below 0.
        r += sign * byteOf(param.AddColor, 16), g += sign * byteOf(param.AddColor, 8), b += sign * byteOf(param.AddColor, 0);
    }
    // The mask bit 0x40 does not start a fade by itself. Once 0x4 or 0x8 does, the mask's share is
    // already part of a and fades the colour too.
    if (key & (0x4 | 0x8)) {
        // Type 2 moves towards white as alpha falls: with a = 0.5, a channel of 0.2 becomes 1 +
        // 0.5 * (0.2 - 1) = 0.6. Type 3 scales towards black instead, and types 0 and 1 leave the
        // colour alone.
        if ((key & 3) == 2) r = 1 + a * (r - 1), g = 1 + a * (g - 1), b = 1 + a * (b - 1);
        if ((key & 3) == 3) r *= a, g *= a, b *= a;
    }
    return Colour{r, g, b, a};
}

// Adds a freshly initialised shader set to the drawing fixture. Each test gets its own, so caches
// and archives changed by one test do not reach the next.
class SpriteShader : public CShaderDrawTest {
protected:
    void SetUp() override {
        CShaderDrawTest::SetUp();
        // A fatal failure in the base only leaves the base's SetUp; without this check the code
        // would go on to use an engine that may not be there.
        if (HasFatalFailure()) return;
        sprite = std::make_unique<CSpriteShader>(engine.get());
        ASSERT_TRUE(sprite->Init(nullptr));
    }
    void TearDown() override {
        // The set was built on a raw engine pointer, so it goes before the base takes the engine
        // down. After a failed SetUp the pointer is empty and this does nothing.
        sprite.reset();
        CShaderDrawTest::TearDown();
    }

    // The quad in clip space; with w, every position is scaled by it and w
    // travels in the second texture coordinate.
    Held<IVertexBuffer> SpriteQuad(float w) {
        // Pixel edge 0 maps to -1 and kWidth to 1. The vertical mapping is flipped, because clip
        // space points up while target rows count down.
        auto cx = [](float px) { return px / kWidth * 2.0f - 1.0f; };
        auto cy = [](float py) { return 1.0f - py / kHeight * 2.0f; };
        const float l = cx(kLeft), r = cx(kLeft + kSide), t = cy(kTop), b = cy(kTop + kSide);
        // Strip order: top left, top right, bottom left, bottom right. Scaling x and y by w
        // cancels out when the position is divided by w, so the quad lands on the same pixels for
        // any positive w.
        const SSpriteVertex quad[] = {{l * w, t * w, 0, 0, 0, w, 0},
                                      {r * w, t * w, 0, 1, 0, w, 0},
                                      {l * w, b * w, 0, 0, 1, w, 0},
                                      {r * w, b * w, 0, 1, 1, w, 0}};
        Held<IVertexBuffer> buffer(engine->CreateVertexBuffer());
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(buffer->CreateStatic(4, kSpriteCodes, 3, quad));
        return buffer;
    }

    // Draws the pattern with the options (and the mask picture at stage 1)
    // over a cleared target; the target read back.
    std::vector<uint8_t> DrawSprite(const SSpriteShaderParam& param, float w = 1.0f) {
        // Both holders stay in scope until the target has been read back. The mask is bound for
        // every case, so only the options decide whether it has an effect.
        Held<ITexture> picture = BindPicture(0, kSide, kSide, PatternTexel);
        Held<ITexture> mask = BindPicture(1, kSide, kSide, MaskTexel);
        EXPECT_TRUE(engine->ClearColor(kClearArgb));
        // ExpectedSpritePixel has no term for the cleared colour, so a mode that mixed the target
        // into the result would break the comparison.
        EXPECT_TRUE(engine->SetBlendMode(0));
        // Any w other than exactly 1 selects the vertex program that reads w from the second
        // texture coordinate.
        EXPECT_TRUE(sprite->SetVertexShader(w != 1.0f));
        EXPECT_TRUE(sprite->SetPixelShader(param));
        Held<IVertexBuffer> quad = SpriteQuad(w);
        EXPECT_TRUE(quad->Bind());
        EXPECT_TRUE(quad->DrawTriangleStrip());
        return ReadBackBuffer();
    }

    std::unique_ptr<CSpriteShader> sprite;
};

struct SSpriteCase {
    const char* name;
    // Written out by hand in the table, as an independent check on MakeSpritePixelKey.
    uint32_t key;
    SSpriteShaderParam param;
    float w = 1.0f;
};

std::vector<SSpriteCase> SpriteCases() {
    std::vector<SSpriteCase> cases;
    // Each case starts from default options and changes only what it names, so a case's key shows
    // the effect of those changes alone.
    auto add = [&cases](const char* name, uint32_t key, auto change, float w = 1.0f) {
        SSpriteShaderParam param;
        change(param);
        cases.push_back({name, key, param, w});
    };
    add("plain", 0x0, [](auto&) {});
    add("clip_space_w", 0x0, [](auto&) {}, 2.0f);
    add("type1_texture_alpha", 0x9, [](auto& p) { p.BlendType = 1, p.UseTextureAlpha = true; });
    add("multiply_alpha_only", 0x4, [](auto& p) { p.MultiplyColor = 0x80FFFFFF; });
    add("multiply_colour_and_alpha", 0x24, [](auto& p) { p.MultiplyColor = 0x80C08040; });
    add("add_colour", 0x10, [](auto& p) { p.AddColor = 0xFF402010; });
    // Subtracting shares key 0x10 with adding; the direction is not in the key but travels as a
    // sign in the pixel block.
    add("subtract_colour", 0x10, [](auto& p) { p.AddColor = 0x00306090, p.SubtractAddColor = true; });
    add("type2_fades_to_white", 0xA, [](auto& p) { p.BlendType = 2, p.UseTextureAlpha = true; });
    // All of the low five bits: type 3, 0x4 from the alpha 0xA0, 0x8 from the texture alpha and
    // 0x10 from the added colour. White colour bytes keep 0x20 out.
    add("type3_fades_to_black", 0x1F,
        [](auto& p) { p.BlendType = 3, p.MultiplyColor = 0xA0FFFFFF, p.UseTextureAlpha = true, p.AddColor = 0x101010; });
    auto mask = [](SSpriteShaderParam& p) {
        // A mask picture twice the quad's size from two pixels above and left
        // of it; its region ends one pixel inside the quad.
        p.UseMask = true;
        // The right edge is 11, so columns 8, 9 and 10 are drawn and 11 stays clear; the rows
        // behave alike.
        p.MaskLeft = kLeft - 2, p.MaskTop = kTop - 2, p.MaskRight = kLeft + 3, p.MaskBottom = kTop + 3;
        p.MaskWidth = 8, p.MaskHeight = 8;
    };
    // A mask brings the rectangle test 0x100 along with its own bit 0x40, even when UseClip is
    // off.
    add("mask", 0x140, mask);
    add("mask_type3_not_darkened", 0x143, [&mask](auto& p) { mask(p), p.BlendType = 3; });
    add("mask_texture_alpha_type3", 0x14B, [&mask](auto& p) { mask(p), p.BlendType = 3, p.UseTextureAlpha = true; });
    auto clip = [](SSpriteShaderParam& p) {
        // Edges on pixel centres: left and top ones are drawn, right and bottom ones are not.
        p.UseClip = true;
        // Columns 9 and 10 and rows 12 and 13 remain: centre 9.5 meets the left edge and is drawn,
        // centre 11.5 meets the right edge and is not.
        p.ClipLeft = kLeft + 1.5f, p.ClipTop = kTop + 0.5f, p.ClipRight = kLeft + 3.5f, p.ClipBottom = kTop + 2.5f;
    };
    add("clip", 0x100, clip);
    // Same key as the mask alone, because the two rectangles are merged before they reach the
    // program. Here the merged one runs from 9.5 to 11 across and from 12.5 to 14.5 down.
    add("mask_and_clip", 0x140, [&mask, &clip](auto& p) { mask(p), clip(p); });
    add("yuv", 0x80, [](auto& p) { p.YuvTexture = true; });
    add("yuv_multiply_colour_type1", 0xA1, [](auto& p) { p.YuvTexture = true, p.BlendType = 1, p.MultiplyColor = 0xFF80FF40; });
    return cases;
}

TEST_F(SpriteShader, EachSwitchDrawsWhatItsFormulaGives) {
    for (const SSpriteCase& c : SpriteCases()) {
        SCOPED_TRACE(c.name);
        // A wrong key ends the test here, before the key is used to compute expected pixels.
        ASSERT_EQ(CSpriteShader::MakeSpritePixelKey(c.param), c.key);
        const std::vector<uint8_t> rgba = DrawSprite(c.param, c.w);
        Keep(std::string("sprite_") + c.name, rgba, kWidth, kHeight);
        // The scan takes in a border one pixel wide around the quad, which must keep the clear
        // colour; this catches a quad that is shifted or too large.
        for (int32_t y = kTop - 1; y <= kTop + kSide; ++y)
            for (int32_t x = kLeft - 1; x <= kLeft + kSide; ++x) {
                const bool inside = x >= kLeft && x < kLeft + kSide && y >= kTop && y < kTop + kSide;
                const std::optional<Colour> expected = inside ? ExpectedSpritePixel(c.param, x, y) : std::nullopt;
                const Rgba want = expected ? ToBytes(*expected) : ClearBytes();
                EXPECT_TRUE(Near(At(rgba, kWidth, x, y), want)) << "pixel " << x << ", " << y;
            }
    }
}

TEST_F(SpriteShader, PixelKeysCountOnlyTheBytesThatMatter) {
    struct SKeyCase {
        const char* name;
        uint32_t key;
        SSpriteShaderParam param;
    };
    auto make = [](auto change) {
        SSpriteShaderParam p;
        change(p);
        return p;
    };
    const SKeyCase cases[] = {
        {"opaque white, nothing else", 0x0, make([](auto&) {})},
        {"alpha byte of the add colour", 0x0, make([](auto& p) { p.AddColor = 0xFF000000; })},
        {"multiply alpha 128, white", 0x4, make([](auto& p) { p.MultiplyColor = 0x80FFFFFF; })},
        {"multiply alpha 255, grey", 0x20, make([](auto& p) { p.MultiplyColor = 0xFFFEFFFF; })},
        {"clip alone", 0x100, make([](auto& p) { p.UseClip = true; })},
        {"mask alone", 0x140, make([](auto& p) { p.UseMask = true; })},
        {"everything", 0x1FF, make([](auto& p) {
             // Multiply colour 0 differs from opaque white in both alpha and colour, giving 0x4
             // and 0x20 at once, and an add colour of 1 is enough for 0x10.
             p.BlendType = 3, p.UseTextureAlpha = true, p.MultiplyColor = 0, p.AddColor = 1, p.UseMask = true;
             p.YuvTexture = true, p.UseClip = true;
         })},
    };
    for (const SKeyCase& c : cases) EXPECT_EQ(CSpriteShader::MakeSpritePixelKey(c.param), c.key) << c.name;
}

TEST_F(SpriteShader, ThePixelBlockTakesTheVisibleRectangleByTheSwitches) {
    SSpriteShaderParam p;
    p.MultiplyColor = 0x80FF0040;
    p.AddColor = 0x00FF0000;
    p.SubtractAddColor = true;
    // Width 4 and height 0 are chosen for their reciprocals, which the block is expected to hold.
    p.MaskLeft = 10, p.MaskTop = 20, p.MaskRight = 110, p.MaskBottom = 120, p.MaskWidth = 4, p.MaskHeight = 0;
    p.ClipLeft = 5, p.ClipTop = 30, p.ClipRight = 100, p.ClipBottom = 200;
    struct SRectCase {
        bool mask, clip;
        float rect[4];
    };
    // With neither switch on, the block still gets the intersection, the same as with both: left
    // is max(10, 5), top max(20, 30), right min(110, 100), bottom min(120, 200).
    const SRectCase cases[] = {{false, false, {10, 30, 100, 120}},
                               {true, false, {10, 20, 110, 120}},
                               {false, true, {5, 30, 100, 200}},
                               {true, true, {10, 30, 100, 120}}};
    for (const SRectCase& c : cases) {
        p.UseMask = c.mask, p.UseClip = c.clip;
        float block[16];
        CSpriteShader::FillPixelBlock(p, block);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(block[8 + i], c.rect[i]) << c.mask << c.clip << i;
        EXPECT_FLOAT_EQ(block[0], 1.0f);
        // Colour bytes are scaled by about 1 / 255: the blue byte 0x40 is 64 and the alpha byte
        // 0x80 is 128.
        EXPECT_FLOAT_EQ(block[2], 64 * 0.003921569f);
        EXPECT_FLOAT_EQ(block[3], 128 * 0.003921569f);
        EXPECT_FLOAT_EQ(block[4], 1.0f);
        // The fourth value of the add colour carries the sign, -1 for subtracting, in place of the
        // colour's own alpha byte.
        EXPECT_EQ(block[7], -1.0f);
        EXPECT_EQ(block[12], 0.25f);
        // The reciprocal of a zero mask height is passed on as infinity, not replaced by another
        // value.
        EXPECT_EQ(block[13], std::numeric_limits<float>::infinity());
        // The mask's own corner, whichever rectangle was chosen above, since the mask lookup
        // measures from it and not from the clip.
        EXPECT_EQ(block[14], 10.0f);
        EXPECT_EQ(block[15], 20.0f);
    }
}

TEST_F(SpriteShader, ProgramsAreMadeOncePerKeyAndMissingOnesFailEveryTime) {
    SSpriteShaderParam p;
    // Clears the calls recorded during set-up, so the counts below belong to this test's four
    // calls.
    Gpu().ResetCalls();
    ASSERT_TRUE(sprite->SetVertexShader(false));
    ASSERT_TRUE(sprite->SetPixelShader(p));
    ASSERT_TRUE(sprite->SetVertexShader(false));
    ASSERT_TRUE(sprite->SetPixelShader(p));
    EXPECT_EQ(Count(ECall::CreateVertexShader), 1u);
    EXPECT_EQ(Count(ECall::CreatePixelShader), 1u);
    // One bind for two calls: setting the shader that is already bound does not reach the device
    // again.
    EXPECT_EQ(Count(ECall::PSSetShader), 1u);
    EXPECT_EQ(sprite->CachedPixelShaders(), 1u);

    // An archive without pixel key 1: each set-up with it fails and asks again.
    slktools::SSLKEntrySpec vertex;
    vertex.id = graphengined3d11::kSpriteVertexKey;
    vertex.blob = {1, 2, 3};
    ASSERT_TRUE(sprite->Archive().LoadFromMemory(slktools::BuildSLK({vertex})));
    p.BlendType = 1;
    EXPECT_FALSE(sprite->SetPixelShader(p));
    EXPECT_FALSE(sprite->SetPixelShader(p));
    // A failed key leaves no entry behind, and the program made for key 0 outlives the loading of
    // another archive.
    EXPECT_EQ(sprite->CachedPixelShaders(), 1u);
    // The variant with w was not requested before the archive changed, so no cached program can
    // answer for it.
    EXPECT_FALSE(sprite->SetVertexShader(true));
}

TEST_F(SpriteShader, SuspendAndResumeKeepTheArchiveAndEmptyBlocksUntilMadeAgain) {
    SSpriteShaderParam p;
    ASSERT_TRUE(sprite->SetPixelShader(p));
    ASSERT_TRUE(sprite->ReleaseConstantBuffers());
    // The program is still cached, yet the set-up fails because its constants have no buffer to go
    // to.
    EXPECT_FALSE(sprite->SetPixelShader(p));
    ASSERT_TRUE(sprite->CreateConstantBuffers());
    EXPECT_TRUE(sprite->SetPixelShader(p));
    sprite->Reset();
    EXPECT_EQ(sprite->CachedPixelShaders(), 0u);
    // Reset goes further than releasing the buffers: the cache is empty too, and the set works
    // again only after Init.
    EXPECT_FALSE(sprite->SetPixelShader(p));
    ASSERT_TRUE(sprite->Init(nullptr));
    EXPECT_TRUE(sprite->SetPixelShader(p));
}

TEST_F(SpriteShader, ShadersAreTheEnginesAndCollectedOnceTheSetLetsGo) {
    using graphengined3d11::CPixelShader;
    using graphengined3d11::CVertexShader;
    // The null pointer only selects the registry by its type; it is never dereferenced.
    auto pixelShaders = [this] { return engine->RegistryOf(static_cast<CPixelShader*>(nullptr)).Count(); };
    auto vertexShaders = [this] { return engine->RegistryOf(static_cast<CVertexShader*>(nullptr)).Count(); };
    // Counts are compared with this starting point, so shaders the engine may already hold do not
    // matter.
    const size_t pixelBefore = pixelShaders(), vertexBefore = vertexShaders();
    ASSERT_TRUE(sprite->SetVertexShader(true));
    SSpriteShaderParam param;
    ASSERT_TRUE(sprite->SetPixelShader(param));
    // Changes the key from 0 to 0x100, which makes a second pixel program next to the first.
    param.UseClip = true;
    ASSERT_TRUE(sprite->SetPixelShader(param));
    EXPECT_EQ(pixelShaders(), pixelBefore + 2);
    EXPECT_EQ(vertexShaders(), vertexBefore + 1);
    engine->CollectGarbage();  // still cached by the set
    EXPECT_EQ(pixelShaders(), pixelBefore + 2);
    sprite.reset();
    // The counts are expected to return to the start only after this collection, once the set's
    // own references are gone.
    engine->CollectGarbage();
    EXPECT_EQ(pixelShaders(), pixelBefore);
    EXPECT_EQ(vertexShaders(), vertexBefore);
}

}  // namespace
}  // namespace graphicstest
