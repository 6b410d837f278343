/*
 * Builds the GLSL text of the 2D programs from their keys and publishes resources that list the
 * same keys. Two paths use them: LoadBuiltInShaderArchive registers the resources, then reads one
 * back and parses it as an archive, while EnsureBuiltInShaderSource hands the text to the device's
 * shader library. The blobs carry just a name, so the source has to be registered for its stage,
 * family and key before the device is asked for the shader. The key ranges put into the archives
 * and those accepted by BuiltInShaderSource must stay in step.
 */
#include "graphics/shader_sources.h"

#include <mutex>
#include <vector>

#include "foundation/win32only/resource.h"
#include "graphics/shader_archive.h"
#include "platform/gpu/shader_library.h"
#include "platform/services/resources.h"

namespace graphengined3d11 {
namespace {

using platform::gpu::EShaderFamily;
using platform::gpu::EShaderStage;

// Positions arrive in clip space; with W the fourth comes from the second
// texture coordinate.
constexpr const char* kSpriteVertexBody = R"(
layout(location = 1) in vec3 inPosition;
layout(location = 6) in vec2 inTexCoord0;
layout(location = 7) in vec2 inTexCoord1;
out vec2 vTexCoord;
void main() {
    vTexCoord = inTexCoord0;
#if SPRITE_VERTEX_W
    tovar_SetPosition(vec4(inPosition, inTexCoord1.x));
#else
    tovar_SetPosition(vec4(inPosition, 1.0));
#endif
}
)";

// The switches arrive as SPRITE_BLEND_TYPE (0 to 3) and 0/1 constants.
constexpr const char* kSpritePixelBody = R"(
layout(std140) uniform PSConstants0 {
    vec4 MulColor;
    vec4 AddColor;          // w: +1 adds, -1 subtracts
    vec4 ClipAreaRect;      // left, top, right, bottom in target pixels
    vec4 AlphaClipperSize;  // 1 / width, 1 / height, left, top of the mask picture
};
uniform sampler2D tovar_Texture0;  // the sprite's picture
#if SPRITE_MASK
uniform sampler2D tovar_Texture1;  // the mask, by its alpha
#endif
in vec2 vTexCoord;
out vec4 outColor;
void main() {
    vec2 p = gl_FragCoord.xy;
#if SPRITE_CLIP
    if (p.x < ClipAreaRect.x || p.y < ClipAreaRect.y || p.x >= ClipAreaRect.z || p.y >= ClipAreaRect.w) discard;
#endif
    vec4 c = texture(tovar_Texture0, vTexCoord);
    vec3 rgb = c.rgb;
#if SPRITE_YUV
    // Chroma lies at half resolution in the top-left quarter.
    vec4 chroma = texture(tovar_Texture0, vTexCoord * 0.5);
    float Y = c.r;
    float U = chroma.g;
    float V = chroma.b;
    rgb = vec3(1.16364 * Y - 0.00275 * U + 1.59907 * V - 0.87971,
               1.16364 * Y - 0.39128 * U - 0.81847 * V + 0.53433,
               1.16364 * Y + 2.02626 * U + 0.00177 * V - 1.09726);
#endif
#if SPRITE_TEXTURE_ALPHA || SPRITE_MUL_ALPHA || SPRITE_MASK
    float a = 1.0;
#else
    float a = c.a;
#endif
#if SPRITE_TEXTURE_ALPHA
    a *= c.a;
#endif
#if SPRITE_MUL_ALPHA
    a *= MulColor.a;
#endif
#if SPRITE_MASK
    a *= texture(tovar_Texture1, (p - AlphaClipperSize.zw) * AlphaClipperSize.xy).a;
#endif
#if SPRITE_MUL_COLOR
    rgb *= MulColor.rgb;
#endif
#if SPRITE_ADD_COLOR
    rgb += AddColor.rgb * AddColor.w;
#endif
#if (SPRITE_MUL_ALPHA || SPRITE_TEXTURE_ALPHA) && SPRITE_BLEND_TYPE == 2
    rgb = 1.0 + a * (rgb - 1.0);  // the multiply blend fades towards white
#elif (SPRITE_MUL_ALPHA || SPRITE_TEXTURE_ALPHA) && SPRITE_BLEND_TYPE == 3
    rgb = a * rgb;  // the screen blend fades towards black
#endif
    outColor = vec4(rgb, a);
}
)";

// Positions in target pixels; ToScreen = (2 / w, -2 / h, -1, 1).
constexpr const char* kScreenVertexBody = R"(
layout(location = 0) in vec4 inPosition;
layout(location = 4) in vec4 inColor;
layout(location = 6) in vec2 inTexCoord;
layout(std140) uniform VSConstants0 { vec4 ToScreen; };
out vec4 vColor;
out vec2 vTexCoord;
void main() {
#if SCREEN_SWAP_RED_BLUE
    vColor = inColor.bgra;
#else
    vColor = inColor;
#endif
    vTexCoord = inTexCoord;
    tovar_SetPosition(vec4(inPosition.x * ToScreen.x + ToScreen.z, inPosition.y * ToScreen.y + ToScreen.w,
                           inPosition.z, inPosition.w));
}
)";

// Colour and alpha start at 1, so a key with no switches draws opaque white. The texture alpha
// switch sits inside the texture one: key 2, texture alpha without texture, gives the same result
// as key 0. The alpha of MulColor is not read here, so fading has to come from the vertex or the
// texture.
constexpr const char* kScreenPixelBody = R"(
layout(std140) uniform PSConstants0 { vec4 MulColor; };
#if SCREEN_TEXTURE
uniform sampler2D tovar_Texture0;
#endif
in vec4 vColor;
in vec2 vTexCoord;
out vec4 outColor;
void main() {
    vec3 rgb = vec3(1.0);
    float a = 1.0;
#if SCREEN_TEXTURE
    vec4 texel = texture(tovar_Texture0, vTexCoord);
    rgb *= texel.rgb;
#if SCREEN_TEXTURE_ALPHA
    a *= texel.a;
#endif
#endif
#if SCREEN_VERTEX_COLOR
    rgb *= vColor.rgb;
#endif
#if SCREEN_VERTEX_ALPHA
    a *= vColor.a;
#endif
#if SCREEN_MUL_COLOR
    rgb *= MulColor.rgb;
#endif
    outColor = vec4(rgb, a);
}
)";

// Cubic convolution with a = -1 over the 4 x 4 texels around the position.
// The offsets of block 10 put the taps at the texels -1, 0, 1 and 2 around
// the base on each axis. The taps are fetched by whole texel from the base
// texel's position, worked out once, and the sum is taken row by row (the
// kernel is separable): on a software rasteriser each tap is the frame's
// main cost. The picture may fill only the top left of its texture (the main
// view's power-of-two target): taps right of or below its last texel
// (ClampMaxSrcPos, that texel's middle) read that texel, and taps left of or
// above the first read the first, never the unused part of the target.
constexpr const char* kBicubicPixelBody = R"(
layout(std140) uniform PSConstants0 {
    vec4 TextureSize;
    vec4 ClampMaxSrcPos;
    vec4 UVOffset[16];
};
uniform sampler2D tovar_Texture0;
in vec2 vTexCoord;
out vec4 outColor;
vec4 CubicWeights(float f) {
    float f2 = f * f;
    float f3 = f2 * f;
    return vec4(-f * (1.0 - f) * (1.0 - f), f3 - 2.0 * f2 + 1.0, f + f2 - f3, f2 * (f - 1.0));
}
#define TAP(i, j) texelFetch(tovar_Texture0, ivec2(xs[i], ys[j]), 0)
#define ROW(j) (wx.x * TAP(0, j) + wx.y * TAP(1, j) + wx.z * TAP(2, j) + wx.w * TAP(3, j))
void main() {
    // Pixel centres arrive at +0.5 and texel centres sit at +0.5 too: the
    // position is measured from texel centres, so a 1:1 draw lands on whole
    // texels (f = 0) and takes each texel alone instead of blending it with
    // its right and lower neighbours.
    vec2 s = vTexCoord * TextureSize.xy - 0.5;
    vec2 f = fract(s);
    ivec2 base = ivec2(s - f);
    ivec2 last = ivec2(ClampMaxSrcPos.xy * TextureSize.xy);
    ivec4 steps = ivec4(-1, 0, 1, 2);
    ivec4 xs = clamp(base.x + steps, ivec4(0), ivec4(last.x));
    ivec4 ys = clamp(base.y + steps, ivec4(0), ivec4(last.y));
    vec4 wx = CubicWeights(f.x);
    vec4 wy = CubicWeights(f.y);
    outColor = wy.x * ROW(0) + wy.y * ROW(1) + wy.z * ROW(2) + wy.w * ROW(3);
}
)";

// A switch is written out even when it is 0, because GLSL does not treat an undefined name in #if
// as 0. The newline ends the directive, so the defines can simply be joined in front of a body.
std::string GlslDefine(const char* name, uint32_t value) {
    return std::string("#define ") + name + " " + std::to_string(value) + "\n";
}

// Bits 0 and 1 hold the blend type and bits 2 to 8 one switch each, nine bits for the 512 pixel
// keys. Key 0x4A, for example, is blend type 2 with bits 3 and 6 set: the alpha is the texture's
// times the mask's, and the colour then fades towards white by it.
std::string SpritePixelSource(uint32_t key) {
    return GlslDefine("SPRITE_BLEND_TYPE", key & 3) + GlslDefine("SPRITE_MUL_ALPHA", (key >> 2) & 1) +
           GlslDefine("SPRITE_TEXTURE_ALPHA", (key >> 3) & 1) + GlslDefine("SPRITE_ADD_COLOR", (key >> 4) & 1) +
           GlslDefine("SPRITE_MUL_COLOR", (key >> 5) & 1) + GlslDefine("SPRITE_MASK", (key >> 6) & 1) +
           GlslDefine("SPRITE_YUV", (key >> 7) & 1) + GlslDefine("SPRITE_CLIP", (key >> 8) & 1) +
           kSpritePixelBody;
}

// Five switches, with the texture in the highest bit and the multiply colour in the lowest. Key 26
// (binary 11010) sets texture, vertex colour and texture alpha: the texel is tinted by the vertex
// and keeps its own alpha.
std::string ScreenPixelSource(uint32_t key) {
    return GlslDefine("SCREEN_TEXTURE", (key >> 4) & 1) + GlslDefine("SCREEN_VERTEX_COLOR", (key >> 3) & 1) +
           GlslDefine("SCREEN_VERTEX_ALPHA", (key >> 2) & 1) + GlslDefine("SCREEN_TEXTURE_ALPHA", (key >> 1) & 1) +
           GlslDefine("SCREEN_MUL_COLOR", key & 1) + kScreenPixelBody;
}

// The runtime's own archives hold every key plainly; the blob is a name.
std::vector<uint8_t> BuiltInShaderBlob(const char* family, uint32_t key) {
    // Pixel key 7 of the sprite family becomes the bytes of "tovar sprite 7", without a
    // terminating zero. The text is not empty for any key, which matters because the shader makers
    // refuse empty blobs.
    const std::string text = std::string("tovar ") + family + " " + std::to_string(key);
    return {text.begin(), text.end()};
}

// Lowest byte first whatever the machine's own order: 664 is written as 0x98, 0x02, 0, 0.
void PutBuiltInInt(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Lays out a 12-byte header, a table with the key count and 20 bytes per key, and then the blobs
// in table order.
std::vector<uint8_t> BuiltInArchive(const char* family, const std::vector<uint32_t>& keys) {
    std::vector<std::vector<uint8_t>> blobs;
    for (uint32_t key : keys) blobs.push_back(BuiltInShaderBlob(family, key));
    // The size covers the count itself as well as the entries. The 33 screen keys give 4 + 20 * 33
    // = 664.
    const uint32_t tableSize = 4 + 20 * static_cast<uint32_t>(keys.size());
    std::vector<uint8_t> out{'S', 'L', 'K', 0};
    PutBuiltInInt(out, 2);
    PutBuiltInInt(out, tableSize);
    PutBuiltInInt(out, static_cast<uint32_t>(keys.size()));
    // Blob offsets count from the start of the archive, so the first one lies behind header and
    // table: 12 + 664 = 676 for the screen archive. Its first blob, "tovar screen 0", has 14
    // bytes, which puts the second at 690.
    uint32_t offset = 12 + tableSize;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto size = static_cast<uint32_t>(blobs[i].size());
        // Five integers of four bytes make up the 20 bytes counted above; adding or dropping a
        // field here means changing the table size too, or the offsets point into the wrong place.
        for (uint32_t field : {0u, offset, size, size, keys[i]}) PutBuiltInInt(out, field);
        offset += size;
    }
    // Must follow the order of the table, since the offsets were summed up in that order.
    for (const auto& blob : blobs) out.insert(out.end(), blob.begin(), blob.end());
    return out;
}

// The keys 0 to count - 1, then the extra ones in the order given. The sprite archive adds its two
// vertex keys this way; duplicates are not filtered out.
std::vector<uint32_t> BuiltInKeyRange(uint32_t count, std::vector<uint32_t> extra) {
    std::vector<uint32_t> keys;
    for (uint32_t key = 0; key < count; ++key) keys.push_back(key);
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
}

}  // namespace

// The stage is checked together with the key, so a vertex key asked for as a pixel shader gives an
// empty string, and so does a family without programs here. Callers read the empty string as "not
// ours".
std::string BuiltInShaderSource(EShaderStage stage, EShaderFamily family, uint32_t key) {
    const bool vertex = stage == EShaderStage::Vertex;
    switch (family) {
        case EShaderFamily::Sprite:
            // The two vertex keys differ in their lowest bit alone, so key & 1 is the W switch: 0
            // for 0x200 and 1 for 0x201.
            if (vertex && (key == kSpriteVertexKey || key == kSpriteVertexKeyW))
                return GlslDefine("SPRITE_VERTEX_W", key & 1) + kSpriteVertexBody;
            if (!vertex && key < kSpritePixelKeys) return SpritePixelSource(key);
            return {};
        case EShaderFamily::Screen:
            if (vertex && key == kScreenVertexKey) return GlslDefine("SCREEN_SWAP_RED_BLUE", 0) + kScreenVertexBody;
            if (!vertex && key < kScreenPixelKeys) return ScreenPixelSource(key);
            return {};
        case EShaderFamily::Filter:
            // The filter pass shares the screen vertex program, but with red and blue of the
            // vertex colour swapped, so a change to that body reaches both families.
            if (vertex && key == kFilterVertexKey) return GlslDefine("SCREEN_SWAP_RED_BLUE", 1) + kScreenVertexBody;
            if (!vertex && key == kBicubicPixelKey) return kBicubicPixelBody;
            return {};
        default: return {};
    }
}

bool EnsureBuiltInShaderSource(EShaderStage stage, EShaderFamily family, uint32_t key) {
    std::string source;
    // A source registered earlier wins and is left as it is; the text found is not used further,
    // as just its presence counts.
    if (platform::gpu::FindShaderSource(stage, family, key, source)) return true;
    source = BuiltInShaderSource(stage, family, key);
    if (source.empty()) return false;
    platform::gpu::RegisterShaderSource(stage, family, key, std::move(source));
    return true;
}

void RegisterBuiltInShaderResources() {
    static std::once_flag once;
    // Makes repeated calls cheap, and LoadBuiltInShaderArchive makes one on each load. A thread
    // that arrives during the first run waits until the resources are registered.
    std::call_once(once, [] {
        // The resource bytes must live as long as the program.
        static const std::vector<uint8_t> sprite =
            BuiltInArchive("sprite", BuiltInKeyRange(kSpritePixelKeys, {kSpriteVertexKey, kSpriteVertexKeyW}));
        // The vertex key 32 follows directly on the pixel keys 0 to 31, so a range of 33 covers
        // both and no extra keys are needed.
        static const std::vector<uint8_t> screen = BuiltInArchive("screen", BuiltInKeyRange(kScreenVertexKey + 1, {}));
        // The filter pair are single blobs, not archives: they have no header or key table and are
        // registered under resource types of their own.
        static const std::vector<uint8_t> filterVertex = BuiltInShaderBlob("filter", kFilterVertexKey);
        static const std::vector<uint8_t> bicubicPixel = BuiltInShaderBlob("filter", kBicubicPixelKey);
        using platform::services::RegisterResource;
        using platform::services::ResourceNumber;
        RegisterResource("SLK", ResourceNumber(kSpriteShaderResource), sprite.data(), sprite.size());
        RegisterResource("SLK", ResourceNumber(kScreenShaderResource), screen.data(), screen.size());
        RegisterResource("VSO", ResourceNumber(kFilterVertexResource), filterVertex.data(), filterVertex.size());
        RegisterResource("PSO", ResourceNumber(kBicubicPixelResource), bicubicPixel.data(), bicubicPixel.size());
    });
}

bool LoadBuiltInShaderArchive(graphengine::CShaderArchive& archive, void* moduleInstance, uint32_t resourceId) {
    // Has to come before the lookup below, which would otherwise not find the built-in resources
    // on the first load.
    RegisterBuiltInShaderResources();
    std::vector<uint8_t> bytes;
    // A missing or empty resource returns before the archive is touched, so the caller's archive
    // keeps what it held.
    if (!win32only::LoadResourceData(moduleInstance, resourceId, "SLK", bytes) || bytes.empty()) return false;
    return archive.LoadFromMemory(bytes);
}

}  // namespace graphengined3d11
