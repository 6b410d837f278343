/*
 * Supplies the pieces the post effects are built from: a slot that owns one render target and
 * remembers how it was made, a four-cornered quad in screen coordinates, and a two-pass blur. The
 * blur draws its source into target A and then A into target B, using one quad for both passes, so
 * the finished picture is in B. Each successful Begin on a slot needs its End before that target
 * is read as a texture.
 */
#include "scene3d/render/render_targets.h"

#include <algorithm>
#include <cstring>

#include "graphics/device.h"
#include "scene3d/error_report.h"
#include "scene3d/render/render_texts.h"

namespace varrowengine {

int64_t RenderTargetBytes(int32_t width, int32_t height, int32_t format, int32_t samples) {
    // Sides past 2^20 count as 2^20: far past any budget, and the sum of a
    // scene's targets stays well inside 64 bits.
    constexpr int32_t kLongestSide = 1 << 20;
    // Negative sides count as 0, and the first factor is widened before multiplying so the product
    // is formed in 64 bits.
    const int64_t pixels = int64_t{std::clamp(width, 0, kLongestSide)} * std::clamp(height, 0, kLongestSide);
    const int64_t colour = format == kRenderTextureRGBA16Float ? 8 : 4;
    const int64_t count = std::max(samples, 1);
    // A multisampled target counts its colour once plain and once per sample, plus 4 bytes for
    // each sample. With 4-byte colour, 100 x 100 pixels make 10000 * (4 + 4) = 80000 bytes at one
    // sample and 10000 * (4 + 16 + 16) = 360000 at four.
    return pixels * (colour + (count > 1 ? colour * count : 0) + 4 * count);
}

int32_t RenderTargetSamples(int32_t multisample) {
    return std::max(graphengined3d11::SamplesOfLevel(multisample), 1);
}

// ---------------------------------------------------------------- target slot

bool CRenderTargetSlot::Create(int32_t width, int32_t height, int32_t format, int32_t multisample, int32_t extra,
                               IGraphEngine* device) {
    Release();
    if (!device) return false;
    common::CInterfacePtr<IRenderTexture> target(device->CreateRenderTarget());
    if (!target.IsValid()) return false;
    if (!target->CreateTarget(width, height, 1, format, multisample, extra != 0))
        return ReportError(RenderText(ERenderText::RenderTargetCreateFailed));
    // The slot takes the target over only after it was fully made, so a failure above leaves the
    // slot empty, with its sizes at 0.
    m_target.MoveAssign(target);
    m_width = width;
    m_height = height;
    m_multisample = multisample;
    m_extra = extra;
    m_created = true;
    return true;
}

void CRenderTargetSlot::Release() {
    m_target.Reset();
    m_width = m_height = m_multisample = m_extra = 0;
    m_created = false;
}

bool CRenderTargetSlot::Begin() { return m_target.IsValid() && m_target->Begin(); }

// Ending an empty slot succeeds, while beginning one fails.
bool CRenderTargetSlot::End() { return !m_target.IsValid() || m_target->End(); }

bool CRenderTargetSlot::BindAsTexture() { return m_target.IsValid() && m_target->SetToStage(0, 1, 1, true); }

bool CRenderTargetSlot::Unbind() { return m_target.IsValid() && m_target->UnbindStage(0); }

// ---------------------------------------------------------------- screen quad

std::array<viewtrans::SScreenVertex, 4> CScreenQuad::MakeVertices(int32_t x, int32_t y, float width, float height,
                                                                  uint32_t colour, float uMax, float vMax) {
    const auto left = static_cast<float>(x), top = static_cast<float>(y);
    const float right = left + width, bottom = top + height;
    // The order is that of a triangle strip: top-left, top-right, bottom-left, bottom-right. At
    // (10, 20) with size 100 x 50 the last corner is (110, 70).
    return {{{left, top, 0.5f, 1.0f, colour, 0.0f, 0.0f},
             {right, top, 0.5f, 1.0f, colour, uMax, 0.0f},
             {left, bottom, 0.5f, 1.0f, colour, 0.0f, vMax},
             {right, bottom, 0.5f, 1.0f, colour, uMax, vMax}}};
}

bool CScreenQuad::Create(int32_t x, int32_t y, IGraphEngine* device, float width, float height) {
    Release();
    if (!device) return false;
    m_buffer.Attach(device->CreateVertexBuffer());
    if (!m_buffer.IsValid() || !m_buffer->Create(4, viewtrans::kScreenVertexCodes, 3, true)) {
        m_buffer.Reset();
        return false;
    }
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_colour = 0xFFFFFFFFu;
    m_uMax = m_vMax = 1.0f;
    // Fill reads the members set above, so they have to be in place first.
    if (!Fill()) {
        Release();
        return false;
    }
    m_created = true;
    return true;
}

bool CScreenQuad::Fill() {
    // Does not check the buffer itself; both callers make sure it is valid.
    void* out = m_buffer->Lock();
    if (!out) return false;
    const std::array<viewtrans::SScreenVertex, 4> vertices =
        MakeVertices(m_x, m_y, m_width, m_height, m_colour, m_uMax, m_vMax);
    std::memcpy(out, vertices.data(), sizeof vertices);
    return m_buffer->Unlock();
}

bool CScreenQuad::Refresh() {
    // A quad without a buffer has nothing to refill and counts as success, so this can be called
    // at any time.
    if (!m_buffer.IsValid() || m_buffer->IsFilled()) return true;
    return Fill();
}

bool CScreenQuad::Draw() { return m_buffer.IsValid() && m_buffer->Bind() && m_buffer->DrawTriangleStrip(); }

void CScreenQuad::Release() {
    m_buffer.Reset();
    m_created = false;
}

// ---------------------------------------------------------------- blur

bool CBlurBuffer::Create(int32_t format, int32_t width, int32_t height, int32_t taps, IGraphEngine* device,
                         bool suffixG, bool suffixW) {
    Release();
    if (!m_targetA.Create(width, height, format, 0, 0, device) || !m_targetB.Create(width, height, format, 0, 0, device))
        return ReportError(RenderText(ERenderText::BlurTargetCreateFailed));
    if (!m_quad.Create(0, 0, device, static_cast<float>(width), static_cast<float>(height))) return false;
    m_suffixG = suffixG;
    m_suffixW = suffixW;
    m_taps = taps;
    return true;
}

void CBlurBuffer::Release() {
    m_quad.Release();
    m_targetB.Release();
    m_targetA.Release();
}

bool CBlurBuffer::Apply(IGraphEngine* device, ITexture* source, int32_t width, int32_t height) {
    if (!device || !source) return false;
    // Set once for both passes; the shader is the part that is set up anew in between.
    if (!device->SetDepthTest(false) || !device->SetDepthWrite(false) || !device->SetBlendMode(0)) return false;
    if (!device->SetupShadeOffShader(m_suffixG, m_suffixW, m_taps, true, width, height)) return false;
    if (!m_targetA.IsCreated() || !m_targetA.Begin()) return false;
    if (!source->SetToStage(0, 1, 1, true) || !m_quad.Draw()) {
        // The pass has already begun, so the target must be ended before giving up.
        m_targetA.End();
        return false;
    }
    // Target A has to stop being the render target before the second pass can read it, since
    // Direct3D does not allow a texture to be both at once.
    if (!m_targetA.End() || !device->ClearShader()) return false;
    if (!device->SetupShadeOffShader(m_suffixG, m_suffixW, m_taps, false, width, height)) return false;
    if (!m_targetA.BindAsTexture() || !m_targetB.Begin()) return false;
    if (!m_quad.Draw()) {
        m_targetB.End();
        return false;
    }
    // Unbinding A from stage 0 frees it to be drawn into again by the next Apply.
    return m_targetB.End() && m_targetA.Unbind() && device->ClearShader();
}

}  // namespace varrowengine
