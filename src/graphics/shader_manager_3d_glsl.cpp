#include "graphics/shader_manager_3d_glsl.h"

#include "graphics/shader_key.h"
#include "graphics/shader_sources.h"
#include "platform/gpu/shader_library.h"

namespace graphengined3d11 {

namespace {

using platform::gpu::EShaderFamily;
using platform::gpu::EShaderStage;

// The switches each program covers.
constexpr uint32_t kMeshVertexSwitches =
    kKeyTexture | kKeyLighting | kKeyFog | kKeyVertexOperation | kKeyShadowMode | kKeySpecularMode | kKeyDrawInstancing;
constexpr uint32_t kMeshPixelSwitches =
    kKeyTexture | kKeyLighting | kKeyShadowMode | kKeySpecularMode | kKeyGrayscale | kKeyAlphaTest;
constexpr uint32_t kShadowVertexSwitches = kKeyVertexOperation | kKeyDrawInstancing;
constexpr uint32_t kShadowPixelSwitches = kKeyAlphaTest;

// Skinning and the per-object (or per-instance) registers, shared by the
// renderer's and the shadow map's vertex programs.
constexpr const char* kMeshVertexCommon = R"(
layout(location = 1) in vec3 inPosition;
layout(location = 2) in vec3 inNormal;
layout(location = 6) in vec2 inTexCoord;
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
vec4 Transform(vec4 p, int base) { return Through(p, Reg(base), Reg(base + 1), Reg(base + 2), Reg(base + 3)); }
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vTexCoord;
out vec4 vShadowPos;
out float vFog;
out vec4 vColor;
void main() {
    // The draw's colour and colour factor (register 20) are the object's,
    // also for its instances.
    vColor = Object[20];
    vec4 position = vec4(Skin(vec4(inPosition, 1.0)), 1.0);
    vec3 normal = Skin(vec4(inNormal, 0.0));
    vWorldPos = Transform(position, 0).xyz;
    vNormal = Transform(vec4(normal, 0.0), 0).xyz;
    vTexCoord = inTexCoord;
    vShadowPos = Transform(position, 12);
#if MESH_FOG
    float range = Frame[3].y;
    vFog = range > 0.0 ? clamp((distance(vWorldPos, Frame[0].xyz) - Frame[3].x) / range, 0.0, 1.0) : 0.0;
#else
    vFog = 0.0;
#endif
    tovar_SetPosition(Transform(position, 8));
}
)";

constexpr const char* kMeshPixelBody = R"(
layout(std140) uniform PSConstants0 { vec4 P[13]; };
uniform sampler2D tovar_Texture0;
uniform sampler2D tovar_Texture1;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vTexCoord;
in vec4 vShadowPos;
in float vFog;
in vec4 vColor;
out vec4 outColor;
void main() {
    vec4 base = P[7] * vColor;
#if MESH_TEXTURE
    base *= texture(tovar_Texture0, vTexCoord);
#endif
#if MESH_ALPHATEST
    if (base.a < P[8].w) discard;
#endif
    float direct = 1.0;
#if MESH_SHADOW
    vec3 s = vShadowPos.xyz / vShadowPos.w;
    vec2 uv = vec2(s.x * 0.5 + 0.5, 0.5 - s.y * 0.5);
    if (s.z - 0.0078125 > texture(tovar_Texture1, uv).r) direct = 1.0 - P[9].x;
#endif
    vec3 rgb = base.rgb;
#if MESH_LIGHTING
    vec3 n = normalize(vNormal);
    vec3 l = P[0].xyz;
    vec3 light = P[2].rgb + P[1].rgb * max(dot(n, l), 0.0) * direct;
    rgb = base.rgb * light;
#if MESH_SPECULAR
    vec3 h = normalize(l + normalize(P[6].xyz - vWorldPos));
    rgb += P[10].rgb * P[3].rgb * pow(max(dot(n, h), 0.0), P[10].w * 32.0) * direct;
#endif
#else
    rgb *= direct;
#endif
#if MESH_GRAYSCALE
    rgb = mix(rgb, vec3(dot(rgb, vec3(0.299, 0.587, 0.114))), P[8].z);
#endif
    rgb = mix(rgb, P[4].rgb, vFog);
    outColor = vec4(rgb, base.a);
}
)";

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
    outColor = vec4(vDepth, vDepth, vDepth, 1.0);
}
)";

constexpr const char* kShadeOffPixelBody = R"(
layout(std140) uniform PSConstants0 { vec4 Taps[32]; };
uniform sampler2D tovar_Texture0;
in vec2 vTexCoord;
out vec4 outColor;
float Binomial(int n, int k) {
    float c = 1.0;
    for (int i = 1; i <= k; ++i) c = c * float(n - k + i) / float(i);
    return c;
}
void main() {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = 0; i < SHADEOFF_TAPS; ++i) {
#if SHADEOFF_W
        float weight = Taps[i].z;
#elif SHADEOFF_G
        float weight = Binomial(SHADEOFF_TAPS - 1, i);
#else
        float weight = 1.0;
#endif
        sum += weight * texture(tovar_Texture0, vTexCoord + Taps[i].xy);
        total += weight;
    }
    outColor = sum / total;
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
// the sample offsets.
constexpr const char* kAmbientOcclusionPixelBody = R"(
layout(std140) uniform PSConstants0 { vec4 Ao[32]; };
uniform sampler2D tovar_Texture0;
in vec2 vTexCoord;
out vec4 outColor;
void main() {
    float far = Ao[1].y;
    float z = texture(tovar_Texture0, vTexCoord).r * far;
    float sum = 0.0;
    if (z > 0.0) {
        vec2 toTexture = vec2(0.5 * Ao[2].z, -0.5 * Ao[2].w) / z;
        for (int i = 0; i < 24; ++i) {
            float zi = texture(tovar_Texture0, vTexCoord + Ao[3 + i].xy * toTexture).r * far;
            float nearer = z - zi;
            if (zi > 0.0 && nearer > 0.0) sum += clamp((Ao[0].z - nearer) * Ao[0].y, 0.0, 1.0);
        }
    }
    outColor = vec4(1.0, 1.0, 1.0, clamp(Ao[0].x * sum / 24.0, 0.0, 1.0));
}
)";

std::string MeshDefine(const char* name, bool on) { return std::string("#define ") + name + (on ? " 1\n" : " 0\n"); }

std::string WithCommon(const char* body) {
    std::string text = body;
    const std::string marker = "%COMMON%";
    text.replace(text.find(marker), marker.size(), kMeshVertexCommon);
    return text;
}

std::string ShadeOffSource(uint32_t key) {
    const std::string file = FilterShaderFileName(key);
    const std::string prefix = "ps_shadeoff";
    if (file.compare(0, prefix.size(), prefix) != 0) return {};
    size_t end = prefix.size();
    while (end < file.size() && file[end] >= '0' && file[end] <= '9') ++end;
    const std::string taps = file.substr(prefix.size(), end - prefix.size());
    const char variant = file[end];
    return "#define SHADEOFF_TAPS " + taps + "\n" + MeshDefine("SHADEOFF_W", variant == 'w') +
           MeshDefine("SHADEOFF_G", variant == 'g') + kShadeOffPixelBody;
}

}  // namespace

EShaderFamily ShaderKeyDeviceFamily(uint32_t key) {
    return (key & kKeyFamilyMask) == kKeyFamilyFilter ? EShaderFamily::Filter : EShaderFamily::Mesh;
}

std::string MeshShaderSource(EShaderStage stage, uint32_t key) {
    const bool vertex = stage == EShaderStage::Vertex;
    if (((key & kKeyPixel) != 0) == vertex) return {};
    const uint32_t family = key & kKeyFamilyMask;
    const uint32_t switches = key & ~(kKeyFamilyMask | kKeyPixel);
    if (family == kKeyFamilyFilter) {
        if (vertex) return {};
        const std::string file = FilterShaderFileName(key);
        if (file == "ps_dof.fx") return kDepthOfFieldPixelBody;
        if (file == "ps_ssao.fx") return kAmbientOcclusionPixelBody;
        return ShadeOffSource(key);
    }
    const std::string skinned = MeshDefine("MESH_SKINNED", (key & kKeyVertexOperation) != 0);
    const std::string instanced = MeshDefine("MESH_INSTANCED", (key & kKeyDrawInstancing) != 0);
    const std::string alphaTest = MeshDefine("MESH_ALPHATEST", (key & kKeyAlphaTest) != 0);
    if (family == kKeyFamilyShadowMap) {
        if (vertex) {
            if ((switches & ~kShadowVertexSwitches) != 0) return {};
            return skinned + instanced + WithCommon(kShadowVertexBody);
        }
        if ((switches & ~kShadowPixelSwitches) != 0) return {};
        return alphaTest + kShadowPixelBody;
    }
    if (family != kKeyFamilyRenderer) return {};
    if (vertex) {
        if ((switches & ~kMeshVertexSwitches) != 0) return {};
        return skinned + instanced + MeshDefine("MESH_FOG", (key & kKeyFog) != 0) + WithCommon(kMeshVertexBody);
    }
    if ((switches & ~kMeshPixelSwitches) != 0) return {};
    return MeshDefine("MESH_TEXTURE", (key & kKeyTexture) != 0) +
           MeshDefine("MESH_LIGHTING", (key & kKeyLighting) != 0) +
           MeshDefine("MESH_SPECULAR", (key & kKeySpecularMode) != 0) +
           MeshDefine("MESH_SHADOW", (key & kKeyShadowMode) != 0) +
           MeshDefine("MESH_GRAYSCALE", (key & kKeyGrayscale) != 0) + alphaTest + kMeshPixelBody;
}

bool EnsureMeshShaderSource(EShaderStage stage, uint32_t key) {
    const EShaderFamily family = ShaderKeyDeviceFamily(key);
    if (!BuiltInShaderSource(stage, family, key).empty()) return EnsureBuiltInShaderSource(stage, family, key);
    std::string source;
    if (platform::gpu::FindShaderSource(stage, family, key, source)) return true;
    source = MeshShaderSource(stage, key);
    if (source.empty()) return false;
    platform::gpu::RegisterShaderSource(stage, family, key, std::move(source));
    return true;
}

}  // namespace graphengined3d11
