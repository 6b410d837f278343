// The GPU building blocks the renderer and the shadow maps share: a holder
// of one render target, a screen-aligned quad in target pixels, and the
// separable blur between two render targets.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "foundation/interface.h"
#include "graphics/graph_interfaces.h"
#include "graphics/view_transition.h"

namespace varrowengine {

// The bytes a target of the device makes for its pixels: the colour texture
// (format 2 eight bytes a pixel, the others four), a multisampled one beside
// it where samples is above 1, and the depth-stencil buffer of four bytes a
// sample. Sides are counted up to 2^20.
int64_t RenderTargetBytes(int32_t width, int32_t height, int32_t format, int32_t samples);
// The samples a multisample level of the device asks for (1 where none).
int32_t RenderTargetSamples(int32_t multisample);

// What the render targets of the scenes that share it hold together, in
// bytes: a scene's state sets the viewport its post effects' targets are
// made at and the size of its shadow maps, and each 3D layer of a saved GUI
// state makes a scene of its own.
class CRenderTargetBudget {
public:
    // All of bytes where limit leaves room for them, else nothing.
    bool Take(int64_t bytes, int64_t limit) {
        int64_t now = m_held.load(std::memory_order_relaxed);
        do {
            if (bytes > limit - now) return false;
        } while (!m_held.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
        return true;
    }
    void Give(int64_t bytes) { m_held.fetch_sub(bytes, std::memory_order_relaxed); }
    int64_t GetHeld() const { return m_held.load(std::memory_order_relaxed); }
    // True the first time only: the limit is told once for all who share it.
    bool FirstNotice() { return !m_noticed.exchange(true); }

private:
    std::atomic<int64_t> m_held{0};
    std::atomic<bool> m_noticed{false};
};

// One render target with the arguments it was made with; empty until made.
class CRenderTargetSlot {
public:
    // Releases the old target, then asks the device for a new one of one
    // level (format 1 four 8-bit channels, 2 four 16-bit floats, 3 two
    // 16-bit floats, 4 one 32-bit float). A refused creation is reported;
    // a device that hands out no target object fails without a word.
    bool Create(int32_t width, int32_t height, int32_t format, int32_t multisample, int32_t extra,
                IGraphEngine* device);
    void Release();
    // Makes the target current (false without one); End puts the previous
    // one back (true without one).
    bool Begin();
    bool End();
    // At stage 0, linear and clamped; false without a target.
    bool BindAsTexture();
    // Clears stage 0; false without a target.
    bool Unbind();

    IRenderTexture* Target() const { return m_target.Get(); }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Multisample() const { return m_multisample; }
    int32_t Extra() const { return m_extra; }
    bool IsCreated() const { return m_created; }

private:
    common::CInterfacePtr<IRenderTexture> m_target;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_multisample = 0;
    int32_t m_extra = 0;
    bool m_created = false;
};

// Four screen vertices (elements 0, 4 and 6) over (x, y, width, height) in
// target pixels, drawn as a strip with whatever the caller set up.
class CScreenQuad {
public:
    // (x, y) uv (0, 0), (x + width, y) (uMax, 0), (x, y + height) (0, vMax),
    // (x + width, y + height) (uMax, vMax); depth 0.5, w 1.
    static std::array<viewtrans::SScreenVertex, 4> MakeVertices(int32_t x, int32_t y, float width, float height,
                                                                 uint32_t colour, float uMax, float vMax);

    // A new buffer filled in white with uv up to 1.
    bool Create(int32_t x, int32_t y, IGraphEngine* device, float width, float height);
    // Fills the buffer again when the device lost its contents; true without
    // a buffer.
    bool Refresh();
    bool Draw();
    void Release();

    bool IsCreated() const { return m_created; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    IVertexBuffer* Buffer() const { return m_buffer.Get(); }

private:
    bool Fill();

    common::CInterfacePtr<IVertexBuffer> m_buffer;
    int32_t m_x = 0;
    int32_t m_y = 0;
    float m_width = 0.0f;
    float m_height = 0.0f;
    uint32_t m_colour = 0xFFFFFFFFu;
    float m_uMax = 1.0f;
    float m_vMax = 1.0f;
    bool m_created = false;
};

// The two-pass blur: horizontally from the source into target A, then
// vertically from A into target B, which holds the result.
class CBlurBuffer {
public:
    CBlurBuffer() = default;

    // Both targets (format, width x height, no multisampling) and the quad;
    // the taps and the file-name suffix pick the blur shader.
    bool Create(int32_t format, int32_t width, int32_t height, int32_t taps, IGraphEngine* device, bool suffixG,
                bool suffixW);
    void Release();
    // Every step must succeed; without target A nothing is drawn.
    bool Apply(IGraphEngine* device, ITexture* source, int32_t width, int32_t height);

    CRenderTargetSlot& TargetA() { return m_targetA; }
    CRenderTargetSlot& TargetB() { return m_targetB; }
    CScreenQuad& Quad() { return m_quad; }
    int32_t Taps() const { return m_taps; }

private:
    bool m_suffixG = false;
    bool m_suffixW = false;
    int32_t m_taps = 3;
    CRenderTargetSlot m_targetA;
    CRenderTargetSlot m_targetB;
    CScreenQuad m_quad;
};

}  // namespace varrowengine
