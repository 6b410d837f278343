#include "graphics/view_transition_blend.h"

#include <mutex>
#include <string>

#include "graphics/graph_engine.h"
#include "graphics/view_transition.h"
#include "platform/gpu/shader_library.h"

namespace viewtrans {

namespace {

using platform::gpu::EShaderFamily;
using platform::gpu::EShaderStage;

constexpr uint32_t kBlendPassFadeKey = 0;
constexpr uint32_t kBlendPassRowsKey = 1;
constexpr int32_t kBlendPassHeadFloats = 8;

// Texture 0 is the picture led to, texture 1 the one led away from. The
// result is what the outgoing pass (alpha Fade.x over black) and the
// incoming pass (alpha Fade.y over that) blend to, and the alpha the last
// pass leaves. Rows[i] holds the offsets of rows 2i (xy) and 2i + 1 (zw),
// outgoing first, as fractions of the width: with the textures wrapping, a
// pixel shows the texel of column (x - offset) mod width, as the row's
// three side-by-side quads do, and of row (y + rolled) mod height.
constexpr const char* kBlendPassPixelBody = R"(
layout(std140) uniform PSConstants0 {
    vec4 Picture;  // width, height, rows rolled as a fraction of the height, 0
    vec4 Fade;     // alpha of the picture led away from, of the one led to
#if BLEND_PASS_ROWS
    vec4 Rows[1022];
#endif
};
uniform sampler2D tovar_Texture0;
uniform sampler2D tovar_Texture1;
in vec2 vTexCoord;
out vec4 outColor;
void main() {
#if BLEND_PASS_ROWS
    int row = min(int(vTexCoord.y * Picture.y), int(Picture.y) - 1);
    // Two single floats: the rasteriser gathers every loaded component
    // lane by lane, so the pair's other two are not read.
    int pair = row >> 1, at = (row & 1) * 2;
    vec2 shift = vec2(Rows[pair][at], Rows[pair][at + 1]);
    float v = vTexCoord.y + Picture.z;
    vec3 away = texture(tovar_Texture1, vec2(vTexCoord.x - shift.x, v)).rgb;
    vec3 to = texture(tovar_Texture0, vec2(vTexCoord.x - shift.y, v)).rgb;
#else
    vec3 away = texture(tovar_Texture1, vTexCoord).rgb;
    vec3 to = texture(tovar_Texture0, vTexCoord).rgb;
#endif
    outColor = vec4(to * Fade.y + away * (Fade.x * (1.0 - Fade.y)), Fade.y);
}
)";

void RegisterBlendPassSources() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t key : {kBlendPassFadeKey, kBlendPassRowsKey})
            platform::gpu::RegisterShaderSource(EShaderStage::Pixel, EShaderFamily::Transition, key,
                                                "#define BLEND_PASS_ROWS " + std::to_string(key) + "\n" +
                                                    kBlendPassPixelBody);
    });
}

int32_t BlendPassFloats(bool rows) { return kBlendPassHeadFloats + (rows ? (CTransitionBlendPass::kMaxRows * 2) : 0); }

}  // namespace

bool CTransitionBlendPass::Create(IGraphEngine* engine, int32_t width, int32_t height, bool rows) {
    Release();
    auto* own = dynamic_cast<graphengined3d11::CGraphEngine*>(engine);
    if (!own || !own->GetDevice() || width <= 0 || height <= 0 || height > kMaxRows) return false;
    RegisterBlendPassSources();
    const uint32_t key = rows ? kBlendPassRowsKey : kBlendPassFadeKey;
    const std::string blob = "tovar transition " + std::to_string(key);
    m_pixelShader = common::CInterfacePtr<graphengined3d11::CPixelShader>(own->NewPixelShader());
    if (!m_pixelShader.IsValid() ||
        !m_pixelShader->Create(EShaderFamily::Transition, key, blob.data(), blob.size())) {
        Release();
        return false;
    }
    const auto floats = static_cast<size_t>(BlendPassFloats(rows));
    if (!m_block.Create(static_cast<uint32_t>(floats * sizeof(float)), own->GetDevice())) {
        Release();
        return false;
    }
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const SScreenVertex quad[4] = {{0, 0, 0.5f, 1, kOpaqueWhite, 0, 0},
                                   {w, 0, 0.5f, 1, kOpaqueWhite, 1, 0},
                                   {0, h, 0.5f, 1, kOpaqueWhite, 0, 1},
                                   {w, h, 0.5f, 1, kOpaqueWhite, 1, 1}};
    m_quad.Attach(own->CreateVertexBuffer());
    if (!m_quad.IsValid() || !m_quad->CreateStatic(4, kScreenVertexCodes, 3, quad)) {
        Release();
        return false;
    }
    m_blockData.assign(floats, 0.0f);
    m_blockData[0] = w;
    m_blockData[1] = h;
    m_engine = own;
    m_deviceShader = m_pixelShader->DeviceShader();
    m_width = width;
    m_height = height;
    m_rows = rows;
    return true;
}

void CTransitionBlendPass::Release() {
    m_quad.Reset();
    m_block.Release();
    m_pixelShader.Reset();
    m_blockData.clear();
    m_engine = nullptr;
    m_deviceShader.reset();
    m_width = m_height = 0;
    m_rows = false;
}

bool CTransitionBlendPass::Serves(IGraphEngine* engine) {
    if (!m_engine || engine != static_cast<IGraphEngine*>(m_engine) || !m_engine->GetDevice()) return false;
    if (m_pixelShader->DeviceShader() == m_deviceShader) return true;
    // Rebuilt on a new device: the block went with the old one.
    return Create(engine, m_width, m_height, m_rows);
}

void CTransitionBlendPass::SetRow(int32_t row, int32_t outgoing, int32_t incoming) {
    if (!m_rows || row < 0 || row >= m_height) return;
    // Reduced to whole pixels below the width first, so that the fraction
    // stays as exact as the texel centres need, whatever the offset.
    const float width = static_cast<float>(m_width);
    const auto reduce = [this, width](int32_t offset) {
        return static_cast<float>(((offset % m_width) + m_width) % m_width) / width;
    };
    float* at = &m_blockData[static_cast<size_t>(kBlendPassHeadFloats + row * 2)];
    at[0] = reduce(outgoing);
    at[1] = reduce(incoming);
}

bool CTransitionBlendPass::Draw(IRenderTexture* first, IRenderTexture* second, uint32_t outgoing, uint32_t incoming,
                                int32_t scrolled) {
    if (!m_engine || !first || !second) return false;
    m_blockData[2] = static_cast<float>(((scrolled % m_height) + m_height) % m_height) / static_cast<float>(m_height);
    m_blockData[4] = static_cast<float>(outgoing & 0xFF) * (1.0f / 255.0f);
    m_blockData[5] = static_cast<float>(incoming & 0xFF) * (1.0f / 255.0f);
    // Rows wrap round sideways and roll over the bottom: point sampling
    // at texel centres with the textures repeating.
    const bool clamp = !m_rows;
    if (!first->SetToStage(0, 0, 0, clamp) || !second->SetToStage(1, 0, 0, clamp)) return false;
    m_engine->SetDepthTest(false);
    m_engine->SetDepthWrite(false);
    // The screen set places the quad in the view and turns blending off;
    // the pixel program and its block then replace the screen set's own.
    if (!m_engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu)) return false;
    m_engine->BindPixelShader(m_pixelShader->DeviceShader());
    if (!m_block.BindPS(*m_engine) ||
        !m_block.Update(m_blockData.data(), m_blockData.size() * sizeof(float), m_engine->GetContext()))
        return false;
    const bool drawn = m_quad->Bind() && m_quad->DrawTriangleStrip();
    // The picture led away from is a render target the next frame draws
    // into: it does not stay bound where no program reads it.
    second->UnbindStage(1);
    return drawn;
}

}  // namespace viewtrans
