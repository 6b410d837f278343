/*
 * Builds the GLSL text for a shader key and hands it to the shader library. Bits of the key become
 * #define lines in front of a fixed program body, and markers such as %COMMON% in the body are
 * replaced by shared or generated text. EnsureMeshShaderSource is the way in: it tries the
 * built-in sources, then what is already registered, and builds and registers a source when
 * neither has one. An empty string from MeshShaderSource means that the key is not covered. The
 * uniform arrays in the bodies follow the register order of the constant blocks, so the two have
 * to change together.
 */
#include "graphics/shader_manager_3d_glsl.h"

#include <cstdio>
#include <vector>

#include "graphics/shader_key.h"
#include "graphics/shader_sources.h"
#include "platform/gpu/shader_library.h"

namespace graphengined3d11 {

namespace {

using platform::gpu::EShaderFamily;
using platform::gpu::EShaderStage;

// The switches each program covers: everything the keys of the family can
// carry.
constexpr uint32_t kMeshVertexSwitches = kKeyZ | kKeyTexture | kKeyLighting | kKeyEnvMapping | kKeyFog |
                                         kKeyVertexOperation | kKeySkyDome | kKeySoftFogEdge |
                                         (3u << kKeyBumpShift) | kKeyZOffset | kKeyShadowMode | kKeySpecularMode |
                                         kKeyEdge | kKeyDrawInstancing;
// A key with a bit outside its program's mask gets no source at all, so a new switch has to be
// added here as well as to the body. The two- and three-bit fields are let through whole: lapping
// 1 is overlay layer 1, 2 is both layers, 3 is layer 2 alone, and debug values above 4 fall back
// to the normal output. Being let through does not mean having an effect: the vertex program
// accepts the texture and lighting switches, for instance, and its text is the same with or
// without them.
constexpr uint32_t kMeshPixelSwitches = kKeyZ | kKeyTexture | (3u << kKeyLappingShift) | kKeyLighting |
                                        (7u << kKeyDebugShift) | kKeyLightMap | kKeySoftFogEdge |
                                        (3u << kKeyBumpShift) | kKeyShadowMode | kKeyGrayscale | kKeySpecularMode |
                                        kKeyAlphaTest;
// The shadow map needs position and texture coordinate alone, so just skinning and instancing
// change its vertex program; a key that still carries fog or lighting is refused.
constexpr uint32_t kShadowVertexSwitches = kKeyVertexOperation | kKeyDrawInstancing;
constexpr uint32_t kShadowPixelSwitches = kKeyAlphaTest;

// Skinning and the per-object (or per-instance) registers, shared by the
// renderer's and the shadow map's vertex programs.
constexpr const char* kMeshVertexCommon = R"(
layout(location = 1) in vec3 inPosition;
layout(location = 2) in vec3 inNormal;
layout(location = 3) in vec3 inTangent;
layout(location = 4) in vec4 inColor0;
layout(location = 6) in vec2 inTexCoord;
layout(location = 7) in vec2 inTexCoord1;
layout(location = 9) in uvec4 inBlendIndices;
layout(location = 10) in vec4 inBlendWeights;
vec4 Through(vec4 p, vec4 r0, vec4 r1, vec4 r2, vec4 r3) {
    return vec4(dot(p, r0), dot(p, r1), dot(p, r2), dot(p, r3));
}
#if MESH_SKINNED
vec3 Skin(vec4 p) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        int b = int(inBlendIndices[i]) * 3;
        sum += inBlendWeights[i] * vec3(dot(p, Bones[b]), dot(p, Bones[b + 1]), dot(p, Bones[b + 2]));
    }
    return sum;
}
#else
vec3 Skin(vec4 p) { return p.xyz; }
#endif
)";

// What the renderer's vertex programs hand on; every program writes all of
// it, so that any vertex program links with any pixel program.
constexpr const char* kMeshVaryings = R"(
VARYING vec3 vWorldPos;
VARYING vec3 vNormal;
VARYING vec3 vTangent;
VARYING vec2 vTexCoord;
VARYING vec2 vTexCoord1;
flat VARYING vec2 vUvOffset;
VARYING vec4 vShadowPos;
VARYING vec4 vColor;
VARYING vec3 vAdd;
VARYING float vFog;
VARYING float vViewDepth;
VARYING vec3 vClip;
vec3 Direction(vec3 v) {
    float length2 = dot(v, v);
    return length2 > 0.0 ? v * inversesqrt(length2) : v;
}
)";

// Reg hides where the matrices come from: the object block, or 20 registers per instance (64 * 20
// = 1280). The bases 0, 4, 8 and 12 are world, world-view, world-view-projection and shadow. The
// edge variant pushes the vertex along its normal before any transform, so the width is in object
// units. Environment mapping replaces the texture coordinate by a sphere-map look-up of the
// view-space reflection. The depth offset changes clip z and leaves x, y and w, so the picture
// does not shift: at view depth 10 an offset of 1 gives t = 0.1 and the depth of a point 9 away.
constexpr const char* kMeshVertexBody = R"(
layout(std140) uniform VSConstants0 { vec4 Frame[7]; };
layout(std140) uniform VSConstants1 { vec4 Object[24]; };
#if MESH_SKINNED
layout(std140) uniform VSConstants2 { vec4 Bones[768]; };
#endif
#if MESH_INSTANCED
layout(std140) uniform VSConstants3 { vec4 Instances[1280]; };
vec4 Reg(int r) { return Instances[20 * gl_InstanceID + r]; }
#else
vec4 Reg(int r) { return Object[r]; }
#endif
%COMMON%
%VARYINGS%
vec4 Transform(vec4 p, int base) { return Through(p, Reg(base), Reg(base + 1), Reg(base + 2), Reg(base + 3)); }
void main() {
    // The draw's colour and colour factor (register 20) are the object's,
    // also for its instances; the vertex colour is an ARGB word.
    vColor = Object[20] * inColor0.bgra;
    vAdd = Object[21].rgb;
    vec4 position = vec4(Skin(vec4(inPosition, 1.0)), 1.0);
    vec3 normal = Skin(vec4(inNormal, 0.0));
    vec3 tangent = Skin(vec4(inTangent, 0.0));
#if MESH_EDGE
    position.xyz += Direction(normal) * Object[23].x;
    vAdd = vec3(0.0);
#endif
    vWorldPos = Transform(position, 0).xyz;
    vNormal = Transform(vec4(normal, 0.0), 0).xyz;
    vTangent = Transform(vec4(tangent, 0.0), 0).xyz;
    vec4 viewPos = Transform(position, 4);
    vec4 clip = Transform(position, 8);
    float viewDepth = viewPos.z;
    vTexCoord = inTexCoord;
    vTexCoord1 = inTexCoord1;
    vUvOffset = Object[22].xy;
#if MESH_ENVMAP
    vec3 r = reflect(Direction(viewPos.xyz), Direction(Transform(vec4(normal, 0.0), 4).xyz));
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z - 1.0) * (r.z - 1.0));
    vTexCoord = m > 0.0 ? vec2(0.5 + r.x / m, 0.5 - r.y / m) : vec2(0.5);
#endif
#if MESH_SKYDOME
    float up = Direction(vWorldPos - Frame[0].xyz).y;
    vColor.rgb *= mix(Frame[2].rgb, Frame[1].rgb, 0.5 + 0.5 * up);
#endif
#if MESH_ZOFFSET
    // The pulled point is (1 - t) x the point + t x the eye, whose clip
    // position is the projection's fourth row.
    if (viewDepth != 0.0) {
        float t = inTexCoord1.x / viewDepth;
        float z = (1.0 - t) * clip.z + t * Object[22].z;
        float w = (1.0 - t) * clip.w + t * Object[22].w;
        if (w != 0.0) clip.z = z / w * clip.w;
    }
    viewDepth -= inTexCoord1.x;
#endif
    vShadowPos = Transform(position, 12);
    vViewDepth = viewDepth;
    vClip = clip.xyw;
#if MESH_FOG
    float range = Frame[3].y;
    vFog = range > 0.0 ? clamp((distance(vWorldPos, Frame[0].xyz) - Frame[3].x) / range, 0.0, 1.0) : 0.0;
#else
    vFog = 0.0;
#endif
    tovar_SetPosition(clip);
}
)";

// Register 7, filled from the draw's material colour, serves here as texture scale: xy for the
// base maps, zw for the overlay layers. Bump 3 takes the gradients before its loop, since implicit
// ones are undefined after a data-dependent break; 16 coarse steps and 6 halvings place the hit
// within 1/1024 of the reach. The alpha test comes before the depth output, so cut-out texels
// leave no depth either. In shadow, a gap of 0.01 with a variance of 0.0001 gives 0.5, so half the
// shadow strength is taken off the direct light. Fog goes on after light and added colour.
constexpr const char* kMeshPixelBody = R"(
layout(std140) uniform PSConstants0 { vec4 P[13]; };
uniform sampler2D tovar_Texture0;  // diffuse
uniform sampler2D tovar_Texture1;  // light map
uniform sampler2D tovar_Texture2;  // normal map, height in alpha
uniform sampler2D tovar_Texture3;  // overlay layer 1
uniform sampler2D tovar_Texture4;  // overlay layer 2
uniform sampler2D tovar_Texture5;  // shadow map
uniform sampler2D tovar_Texture6;  // depth map
%VARYINGS%
out vec4 outColor;
// A unit vector square to n: t without its part along n, or any other when
// t has nothing else.
vec3 Square(vec3 n, vec3 t) {
    vec3 p = t - n * dot(n, t);
    if (dot(p, p) > 1e-12) return normalize(p);
    p = abs(n.x) < 0.9 ? vec3(1.0, 0.0, 0.0) - n * n.x : vec3(0.0, 1.0, 0.0) - n * n.y;
    return normalize(p);
}
void main() {
    vec2 uv = vTexCoord * P[7].xy + vUvOffset;
    vec2 layerUv = vTexCoord * P[7].zw + vUvOffset;
    vec3 n = Direction(vNormal);
#if MESH_BUMP != 0
    vec3 t = Square(n, vTangent);
    vec3 b = cross(n, t);
    vec3 toEye = Direction(P[6].xyz - vWorldPos);
    vec3 e = vec3(dot(toEye, t), dot(toEye, b), dot(toEye, n));
#if MESH_BUMP == 2
    vec2 shift = e.xy * (texture(tovar_Texture2, uv).a * P[8].x);
    uv += shift;
    layerUv += shift;
#elif MESH_BUMP == 3
    vec2 gradX = dFdx(uv), gradY = dFdy(uv);
    vec2 reach = -e.xy / max(e.z, 0.05) * P[8].y;
    float below = 1.0;
    for (int i = 1; i <= 16; ++i) {
        below = float(i) / 16.0;
        if (1.0 - textureGrad(tovar_Texture2, uv + reach * below, gradX, gradY).a <= below) break;
    }
    float above = below - 1.0 / 16.0;
    for (int i = 0; i < 6; ++i) {
        float middle = 0.5 * (above + below);
        if (1.0 - textureGrad(tovar_Texture2, uv + reach * middle, gradX, gradY).a <= middle)
            below = middle;
        else
            above = middle;
    }
    uv += reach * below;
    layerUv += reach * below;
#endif
    vec3 m = texture(tovar_Texture2, uv).xyz * 2.0 - 1.0;
    n = Direction(m.x * t + m.y * b + m.z * n);
#endif
    vec4 base = vColor;
#if MESH_TEXTURE
    base *= texture(tovar_Texture0, uv);
#endif
#if MESH_LAPPING == 1 || MESH_LAPPING == 2
    vec4 layer1 = texture(tovar_Texture3, layerUv);
    base.rgb = mix(base.rgb, layer1.rgb, layer1.a);
#endif
#if MESH_LAPPING == 2 || MESH_LAPPING == 3
    vec4 layer2 = texture(tovar_Texture4, layerUv);
    base.rgb = mix(base.rgb, layer2.rgb, layer2.a);
#endif
#if MESH_LIGHTMAP
    base.rgb *= texture(tovar_Texture1, vTexCoord1).rgb;
#endif
#if MESH_ALPHATEST
    if (base.a < P[8].w) discard;
#endif
#if MESH_Z
    float depth = P[6].w > 0.0 ? vViewDepth / P[6].w : 0.0;
    outColor = vec4(depth, depth, depth, 1.0);
#else
    float direct = 1.0;
#if MESH_SHADOW
    vec3 s = vShadowPos.xyz / vShadowPos.w;
    // The shadow matrix ends in the map's texture bias: s is already a
    // texture position.
    vec2 shadowUv = s.xy;
    vec2 moments = texture(tovar_Texture5, shadowUv).rg;
    // The map covers the casters only: across the light, a receiver outside
    // it lies in no caster's shadow (the clamped edge texels would smear the
    // casters at the edge over it); along the light, the map's range ends at
    // the farthest caster and the map holds its clear value, 1, where no
    // caster is, so a receiver farther away is compared at that end.
    bool inMap = all(greaterThanEqual(shadowUv, vec2(0.0))) && all(lessThanEqual(shadowUv, vec2(1.0)));
    float d = min(s.z, 1.0) - P[9].y;
    if (inMap && d > moments.x) {
        float variance = max(moments.y - moments.x * moments.x, 0.00002);
        float gap = d - moments.x;
        direct = 1.0 - (1.0 - variance / (variance + gap * gap)) * P[9].x;
    }
#endif
    vec3 light = vec3(direct);
#if MESH_LIGHTING
    vec3 l = P[0].xyz;
    light = P[2].rgb + P[1].rgb * max(dot(n, l), 0.0) * direct;
#endif
    vec3 rgb = base.rgb * light;
#if MESH_LIGHTING && MESH_SPECULAR
    vec3 h = Direction(l + Direction(P[6].xyz - vWorldPos));
    rgb += P[10].rgb * P[3].rgb * pow(max(dot(n, h), 0.0), P[10].w * 32.0) * direct;
#endif
    rgb += vAdd;
#if MESH_GRAYSCALE
    rgb = mix(rgb, vec3(dot(rgb, vec3(0.299, 0.587, 0.114))), P[8].z);
#endif
    rgb = mix(rgb, P[4].rgb, vFog);
    float alpha = base.a;
#if MESH_SOFTFOGEDGE
    if (vClip.z != 0.0) {
        vec2 at = vec2(0.5 + 0.5 * vClip.x / vClip.z, 0.5 - 0.5 * vClip.y / vClip.z);
        float behind = texture(tovar_Texture6, at).r * P[6].w;
        if (behind > 0.0) alpha *= clamp((behind - vViewDepth) * P[11].y, 0.0, 1.0);
    }
#endif
#if MESH_DEBUG == 1
    outColor = base;
#elif MESH_DEBUG == 2
    outColor = vec4(light, base.a);
#elif MESH_DEBUG == 3
    outColor = vec4(n * 0.5 + 0.5, 1.0);
#elif MESH_DEBUG == 4
    outColor = vec4(fract(uv), 0.0, 1.0);
#else
    outColor = vec4(rgb, alpha);
#endif
#endif
}
)";

// Bones are in VSConstants1 here, not in VSConstants2 as in the renderer's program, and an
// instance takes 4 registers instead of 20 (64 * 4 = 256). It has its own two outputs in place of
// the shared hand-over block, so it links with the shadow map's pixel program and not with the
// renderer's. The depth handed on is already divided by w, the same form in which the renderer's
// pixel program compares it.
constexpr const char* kShadowVertexBody = R"(
layout(std140) uniform VSConstants0 { vec4 ShadowTransform[4]; };
#if MESH_SKINNED
layout(std140) uniform VSConstants1 { vec4 Bones[768]; };
#endif
#if MESH_INSTANCED
layout(std140) uniform VSConstants3 { vec4 Instances[256]; };
vec4 Reg(int r) { return Instances[4 * gl_InstanceID + r]; }
#else
vec4 Reg(int r) { return ShadowTransform[r]; }
#endif
%COMMON%
out vec2 vTexCoord;
out float vDepth;
void main() {
    vec4 position = vec4(Skin(vec4(inPosition, 1.0)), 1.0);
    vec4 clip = Through(position, Reg(0), Reg(1), Reg(2), Reg(3));
    vTexCoord = inTexCoord;
    vDepth = clip.z / clip.w;
    tovar_SetPosition(clip);
}
)";

// Writes the depth and its square, the two moments the renderer's shadow test works from.
// Averaging neighbouring texels then still gives a usable variance: depths 0.2 and 0.4 average to
// 0.3 and their squares to 0.1, and 0.1 - 0.3 * 0.3 = 0.01. The alpha block and the texture are
// declared just for the alpha-tested variant, so the plain one needs neither bound.
constexpr const char* kShadowPixelBody = R"(
#if MESH_ALPHATEST
layout(std140) uniform PSConstants0 { vec4 AlphaFactor; };
uniform sampler2D tovar_Texture0;
#endif
in vec2 vTexCoord;
in float vDepth;
out vec4 outColor;
void main() {
#if MESH_ALPHATEST
    if (texture(tovar_Texture0, vTexCoord).a < AlphaFactor.x) discard;
#endif
    outColor = vec4(vDepth, vDepth * vDepth, 0.0, 1.0);
}
)";

// The taps are written out one by one (ShadeOffSource): a loop over the
// register array is not unrolled for us, and a software rasteriser pays for
// every indexed read and every filtered one.
constexpr const char* kShadeOffPixelBody = R"(
layout(std140) uniform PSConstants0 { vec4 Taps[32]; };
uniform sampler2D tovar_Texture0;
in vec2 vTexCoord;
out vec4 outColor;
void main() {
    vec4 sum = vec4(0.0);
#if !SHADEOFF_W
    // One texel along the pass: the offset of the tap after the middle one.
    vec2 step = Taps[SHADEOFF_TAPS / 2 + 1].xy;
    vec2 size = vec2(textureSize(tovar_Texture0, 0));
    ivec2 base = ivec2(floor(vTexCoord * size));
    ivec2 last = ivec2(size) - 1;
#endif
%TAPS%
    outColor = sum / SHADEOFF_TOTAL;
}
)";

// Block 10 register 0: (far clip, focus distance, circle scale e, 0).
constexpr const char* kDepthOfFieldPixelBody = R"(
layout(std140) uniform PSConstants0 { vec4 Dof[32]; };
uniform sampler2D tovar_Texture0;
uniform sampler2D tovar_Texture1;
uniform sampler2D tovar_Texture2;
in vec2 vTexCoord;
out vec4 outColor;
void main() {
    float z = texture(tovar_Texture2, vTexCoord).r * Dof[0].x;
    // Nothing drawn (depth 0) lies at infinity, where the circle is e.
    float coc = z > 0.0 ? abs(Dof[0].z * (z - Dof[0].y) / z) : abs(Dof[0].z);
    outColor = mix(texture(tovar_Texture0, vTexCoord), texture(tovar_Texture1, vTexCoord), clamp(coc, 0.0, 1.0));
}
)";

// Block 10: register 0 (strength, 1 / (H - G), H, 0), register 1 (near,
// far), register 2 (tan x, tan y, 1 / tan x, 1 / tan y), registers 3 to 26
// the sample offsets. The samples are written out one by one: a loop over
// the register array is not unrolled for us, and a software rasteriser pays
// several times over for every indexed read.
//
// A sample occludes by how far it rises above the plane of the surface at
// the pixel (position and normal rebuilt from the depth map), so a plane
// seen at a slant does not shade itself; the range weights go by the
// sample's distance. The pattern is turned and scaled per pixel by a 4 x 4
// ordered pattern, which the blur after this pass evens out; one fixed
// pattern everywhere would repeat an outline beside itself.
//
// The pixel's point is rebuilt at its texel's middle, as every sample's
// is, and a sample that lands on the pixel's own texel is passed over: it
// is the pixel itself, and the rounding left between two ways of reaching
// the same point (the interpolated coordinate against the snapped one)
// would give it a direction at random, counted as a full occluder wherever
// the driver rounds differently (llvmpipe without FMA shaded an open floor).
constexpr const char* kAmbientOcclusionPixelBody = R"(
layout(std140) uniform PSConstants0 { vec4 Ao[32]; };
uniform sampler2D tovar_Texture0;
in vec2 vTexCoord;
out vec4 outColor;
vec3 ViewAt(vec2 uv, float z) { return vec3((2.0 * uv.x - 1.0) * Ao[2].x * z, (1.0 - 2.0 * uv.y) * Ao[2].y * z, z); }
float DepthAt(ivec2 texel, ivec2 last) { return texelFetch(tovar_Texture0, clamp(texel, ivec2(0), last), 0).r * Ao[1].y; }
// The step to the neighbour on the side whose depth is closer to z: across
// an edge the other side belongs to another surface.
float Slope(float z, float before, float after) {
    float back = before > 0.0 ? z - before : 1e30;
    float ahead = after > 0.0 ? after - z : 1e30;
    return abs(ahead) < abs(back) ? ahead : (back < 1e29 ? back : 0.0);
}
void main() {
    float far = Ao[1].y;
    vec2 size = vec2(textureSize(tovar_Texture0, 0));
    ivec2 last = ivec2(size) - 1;
    ivec2 texel = ivec2(floor(vTexCoord * size));
    float z = DepthAt(texel, last);
    float sum = 0.0;
    if (z > 0.0) {
        vec2 pitch = 1.0 / size;
        vec2 middle = (vec2(texel) + 0.5) * pitch;
        vec3 p = ViewAt(middle, z);
        vec3 across = ViewAt(middle + vec2(pitch.x, 0.0), z + Slope(z, DepthAt(texel - ivec2(1, 0), last),
                                                                  DepthAt(texel + ivec2(1, 0), last))) - p;
        vec3 down = ViewAt(middle + vec2(0.0, pitch.y), z + Slope(z, DepthAt(texel - ivec2(0, 1), last),
                                                                DepthAt(texel + ivec2(0, 1), last))) - p;
        vec3 n = normalize(cross(across, down));
        if (dot(n, p) > 0.0) n = -n;
        ivec2 cell = texel & 3;
        int turn = 8 * ((cell.x ^ cell.y) & 1) + 4 * (cell.y & 1) + 2 * ((cell.x ^ cell.y) >> 1) + (cell.y >> 1);
        int spread = 8 * ((cell.x ^ cell.y) & 1) + 4 * (cell.x & 1) + 2 * ((cell.x ^ cell.y) >> 1) + (cell.x >> 1);
        float angle = float(turn) * 0.39269908;
        float scale = 0.625 + (float(spread) + 0.5) * 0.046875;
        vec2 toTexture = vec2(0.5 * Ao[2].z, -0.5 * Ao[2].w) / z;
        vec2 c = vec2(cos(angle), sin(angle)) * scale;
#define AO_SAMPLE(i) { \
            vec2 o = Ao[3 + i].xy; \
            vec2 turned = vec2(o.x * c.x - o.y * c.y, o.x * c.y + o.y * c.x); \
            ivec2 at = ivec2(floor((middle + turned * toTexture) * size)); \
            vec2 uv = (vec2(at) + 0.5) * pitch; \
            float zi = texture(tovar_Texture0, uv).r * far; \
            vec3 d = ViewAt(uv, zi) - p; \
            float len = max(length(d), 1e-6); \
            sum += zi > 0.0 && at != texel \
                       ? clamp((dot(d, n) / len - 0.1) * 2.5, 0.0, 1.0) * clamp((Ao[0].z - len) * Ao[0].y, 0.0, 1.0) \
                       : 0.0; }
        AO_SAMPLE(0) AO_SAMPLE(1) AO_SAMPLE(2) AO_SAMPLE(3) AO_SAMPLE(4) AO_SAMPLE(5) AO_SAMPLE(6) AO_SAMPLE(7)
        AO_SAMPLE(8) AO_SAMPLE(9) AO_SAMPLE(10) AO_SAMPLE(11) AO_SAMPLE(12) AO_SAMPLE(13) AO_SAMPLE(14) AO_SAMPLE(15)
        AO_SAMPLE(16) AO_SAMPLE(17) AO_SAMPLE(18) AO_SAMPLE(19) AO_SAMPLE(20) AO_SAMPLE(21) AO_SAMPLE(22) AO_SAMPLE(23)
    }
    outColor = vec4(1.0, 1.0, 1.0, clamp(Ao[0].x * sum / 24.0, 0.0, 1.0));
}
)";

// The name is defined either way, as 1 or 0, because the bodies test it with #if and GLSL does not
// take an undefined name there as 0.
std::string MeshDefine(const char* name, bool on) { return std::string("#define ") + name + (on ? " 1\n" : " 0\n"); }

// Replaces the first occurrence alone and leaves a text without the marker as it is, so a misspelt
// marker shows up when the shader is compiled and not here.
std::string Replaced(std::string text, const std::string& marker, const std::string& with) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
    return text;
}

// The marker stands after the bone array in both vertex bodies, since the skinning code reads it
// and GLSL wants a name declared before its use.
std::string WithCommon(const char* body) { return Replaced(body, "%COMMON%", kMeshVertexCommon); }

// The hand-over block as outputs of the vertex program or inputs of the
// pixel program.
std::string WithVaryings(const std::string& text, bool vertex) {
    // Both stages get the same list of names and types, with VARYING turned into out or in; a
    // variable added to the list must also be written by the vertex body. The #define has to come
    // before the body that uses it.
    return std::string("#define VARYING ") + (vertex ? "out\n" : "in\n") + Replaced(text, "%VARYINGS%", kMeshVaryings);
}

// The bodies with their shared parts in place, put together once.
const std::string& MeshVertexProgram() {
    // A function-level static is built on the first call, even with several threads calling, and
    // the reference stays good until the program ends. The switches are not part of this text:
    // they are put in front of it for each key.
    static const std::string program = WithVaryings(WithCommon(kMeshVertexBody), true);
    return program;
}

// The pixel body has no %COMMON% marker, as skinning is the vertex program's work.
const std::string& MeshPixelProgram() {
    static const std::string program = WithVaryings(kMeshPixelBody, false);
    return program;
}

std::string MeshField(const char* name, uint32_t key, uint32_t shift, uint32_t width) {
    // Shifts the field down and masks it to its width: a width of 2 gives the mask 3, so a bump
    // field holding 2 becomes "#define MESH_BUMP 2". The width has to match the field's mask in
    // the switch lists above.
    return std::string("#define ") + name + " " + std::to_string((key >> shift) & ((1u << width) - 1)) + "\n";
}

// Plain files weigh every tap 1, "g" files by the binomial weights of the
// tap count, "w" files by their registers.
std::string ShadeOffSource(uint32_t key) {
    // The tap count and the variant are read from the file name: a name starting with
    // ps_shadeoff5g means 5 taps with binomial weights.
    const std::string file = FilterShaderFileName(key);
    const std::string prefix = "ps_shadeoff";
    // Any other filter file has no program here, and the empty result tells the caller so.
    if (file.compare(0, prefix.size(), prefix) != 0) return {};
    size_t end = prefix.size();
    while (end < file.size() && file[end] >= '0' && file[end] <= '9') ++end;
    // At least one digit has to follow the prefix, as stoi throws on an empty string.
    const int taps = std::stoi(file.substr(prefix.size(), end - prefix.size()));
    // The character after the digits picks the variant; anything but w or g, a dot for example,
    // means equal weights.
    const char variant = file[end];
    std::string lines, total;
    // These weights are known at draw time alone, so the shader adds up its own divisor. Three
    // taps give "(Taps[0].z + Taps[1].z + Taps[2].z)", bracketed so that the division takes in the
    // whole sum. Offsets are free here, which is why no reads are merged.
    if (variant == 'w') {
        for (int i = 0; i < taps; ++i) {
            const std::string tap = std::to_string(i);
            lines += "    sum += Taps[" + tap + "].z * texture(tovar_Texture0, vTexCoord + Taps[" + tap + "].xy);\n";
            total += (i ? " + Taps[" : "(Taps[") + tap + "].z";
        }
        total += ")";
    } else {
        std::vector<double> weights(static_cast<size_t>(taps), 1.0);
        // Walks along a row of Pascal's triangle, each weight from the one before: 5 taps give 1,
        // 4, 6, 4, 1, with a sum of 16. Multiplying before dividing keeps the steps whole.
        if (variant == 'g')
            for (int i = 1; i < taps; ++i) weights[i] = weights[i - 1] * (taps - i) / i;
        // The middle tap's index. The count has to be odd: taps run from -n to n around it, and
        // weights[n + n] must be the last entry.
        const int n = taps / 2;
        double weightSum = 0.0;
        for (double w : weights) weightSum += w;
        // Comes out with decimals, as in 16.000000, which GLSL reads as a float.
        total = std::to_string(weightSum);
        char text[200];
        // A tap alone reads its texel as it is; two neighbours are read in
        // one filtered read between them, placed by their weights.
        auto single = [&](int texels, double weight) {
            // The # flag keeps the decimal point, so a weight of 6 is not written as an integer.
            // The step is turned from texture units into whole texels, and the clamp repeats the
            // border texel, since texelFetch outside the image is undefined.
            std::snprintf(text, sizeof text,
                          "    sum += %#.9g * texelFetch(tovar_Texture0, clamp(base + ivec2(round(step * size)) * %d, "
                          "ivec2(0), last), 0);\n",
                          weight, texels);
            lines += text;
        };
        auto pair = [&](double texels, double weight) {
            // One read between two texels does the work of two, provided that the texture is
            // filtered linearly and the coordinate lies at a texel's middle.
            std::snprintf(text, sizeof text, "    sum += %#.9g * texture(tovar_Texture0, vTexCoord + step * %#.9g);\n",
                          weight, texels);
            lines += text;
        };
        single(0, weights[n]);
        // The two sides mirror each other, so the sign carries through both the weight index and
        // the offset.
        for (int side : {-1, 1}) {
            int k = 1;
            // Takes neighbours two at a time, moving outwards. For 5 taps n is 2 and one pair
            // covers a side, which makes 3 reads in place of 5.
            for (; k + 1 <= n; k += 2) {
                const double a = weights[n + side * k], b = weights[n + side * (k + 1)];
                // The read point is the weighted mean of the two offsets. With weights 4 and 1 at
                // offsets 1 and 2 it is (4 + 2) / 5 = 1.2; the filter there mixes 0.8 and 0.2 of
                // the texels, and times 5 that is 4 and 1 again.
                pair(side * (k * a + (k + 1) * b) / (a + b), a + b);
            }
            // An odd n leaves the outermost tap without a partner: with 7 taps, offsets 1 and 2
            // are paired and 3 is read alone.
            if (k <= n) single(side * k, weights[n + side * k]);
        }
    }
    // The tap count stays in the shader because the body finds its one-texel step in the register
    // after the middle one, Taps[3] for 5 taps. The w variant leaves that set-up out, as its lines
    // use the registers directly.
    return "#define SHADEOFF_TAPS " + std::to_string(taps) + "\n#define SHADEOFF_TOTAL " + total + "\n" +
           MeshDefine("SHADEOFF_W", variant == 'w') +
           Replaced(kShadeOffPixelBody, "%TAPS%", lines);
}

}  // namespace

EShaderFamily ShaderKeyDeviceFamily(uint32_t key) {
    // Renderer and shadow-map keys share the mesh family; the family bits stay in the key, so
    // their sources are still told apart.
    return (key & kKeyFamilyMask) == kKeyFamilyFilter ? EShaderFamily::Filter : EShaderFamily::Mesh;
}

// Picks and assembles the source by family and stage. Every refusal returns an empty string, so a
// caller has that one value to check.
std::string MeshShaderSource(EShaderStage stage, uint32_t key) {
    const bool vertex = stage == EShaderStage::Vertex;
    // Refuses a key whose pixel bit disagrees with the stage asked for: a pixel key for the vertex
    // stage, or a vertex key for the pixel stage.
    if (((key & kKeyPixel) != 0) == vertex) return {};
    const uint32_t family = key & kKeyFamilyMask;
    // With family and stage bits gone, what is left is compared with the switch lists; a single
    // unknown bit is enough to refuse the key.
    const uint32_t switches = key & ~(kKeyFamilyMask | kKeyPixel);
    if (family == kKeyFamilyFilter) {
        // Filter passes get no vertex program from here.
        if (vertex) return {};
        const std::string file = FilterShaderFileName(key);
        if (file == "ps_dof.fx") return kDepthOfFieldPixelBody;
        if (file == "ps_ssao.fx") return kAmbientOcclusionPixelBody;
        // Names that are not shade-off files come back empty from this call, so it also closes the
        // filter branch.
        return ShadeOffSource(key);
    }
    // These three lines serve both the renderer and the shadow map, so they are made before the
    // two part.
    const std::string skinned = MeshDefine("MESH_SKINNED", (key & kKeyVertexOperation) != 0);
    const std::string instanced = MeshDefine("MESH_INSTANCED", (key & kKeyDrawInstancing) != 0);
    const std::string alphaTest = MeshDefine("MESH_ALPHATEST", (key & kKeyAlphaTest) != 0);
    if (family == kKeyFamilyShadowMap) {
        if (vertex) {
            if ((switches & ~kShadowVertexSwitches) != 0) return {};
            return skinned + instanced + WithCommon(kShadowVertexBody);
        }
        if ((switches & ~kShadowPixelSwitches) != 0) return {};
        // The switch lines go first in each program, since the #if lines below them read the
        // values.
        return alphaTest + kShadowPixelBody;
    }
    // Filter and shadow map are dealt with by now, so a key that is not the renderer's belongs to
    // no known family.
    if (family != kKeyFamilyRenderer) return {};
    if (vertex) {
        if ((switches & ~kMeshVertexSwitches) != 0) return {};
        // Each name that the vertex body tests needs its line here; the switches accepted without
        // a line do not alter this stage.
        return skinned + instanced + MeshDefine("MESH_FOG", (key & kKeyFog) != 0) +
               MeshDefine("MESH_EDGE", (key & kKeyEdge) != 0) +
               MeshDefine("MESH_ENVMAP", (key & kKeyEnvMapping) != 0) +
               MeshDefine("MESH_SKYDOME", (key & kKeySkyDome) != 0) +
               MeshDefine("MESH_ZOFFSET", (key & kKeyZOffset) != 0) + MeshVertexProgram();
    }
    if ((switches & ~kMeshPixelSwitches) != 0) return {};
    // The fields with more than two settings go in as numbers, the rest as 0 or 1. Lapping and
    // bump take two bits and debug three, as in kMeshPixelSwitches.
    return MeshDefine("MESH_Z", (key & kKeyZ) != 0) + MeshDefine("MESH_TEXTURE", (key & kKeyTexture) != 0) +
           MeshField("MESH_LAPPING", key, kKeyLappingShift, 2) +
           MeshDefine("MESH_LIGHTING", (key & kKeyLighting) != 0) + MeshField("MESH_DEBUG", key, kKeyDebugShift, 3) +
           MeshDefine("MESH_LIGHTMAP", (key & kKeyLightMap) != 0) +
           MeshDefine("MESH_SOFTFOGEDGE", (key & kKeySoftFogEdge) != 0) +
           MeshField("MESH_BUMP", key, kKeyBumpShift, 2) + MeshDefine("MESH_SHADOW", (key & kKeyShadowMode) != 0) +
           MeshDefine("MESH_SPECULAR", (key & kKeySpecularMode) != 0) +
           MeshDefine("MESH_GRAYSCALE", (key & kKeyGrayscale) != 0) + alphaTest + MeshPixelProgram();
}

// Makes sure that the library has a source for the key, and returns false when there is none to be
// had. Calling it again for the same key is harmless.
bool EnsureMeshShaderSource(EShaderStage stage, uint32_t key) {
    const EShaderFamily family = ShaderKeyDeviceFamily(key);
    // Built-in sources win over generated ones for the same key, and whether theirs could be made
    // ready is the answer.
    if (!BuiltInShaderSource(stage, family, key).empty()) return EnsureBuiltInShaderSource(stage, family, key);
    std::string source;
    // A source registered by an earlier call is found here, so its text is not put together again.
    // Look-up and registration use the same stage, family and key, which is what makes this work.
    if (platform::gpu::FindShaderSource(stage, family, key, source)) return true;
    source = MeshShaderSource(stage, key);
    // Nothing is registered for a key that is not covered, so a later call goes through the same
    // steps and fails again.
    if (source.empty()) return false;
    platform::gpu::RegisterShaderSource(stage, family, key, std::move(source));
    return true;
}

}  // namespace graphengined3d11
