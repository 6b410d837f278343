// The cross-fade and the wave rows drawn in one pass over the whole target on
// our own graphics engine. The rasteriser pays per triangle and per small
// block of pixels: a picture built from rows one pixel high shades each
// block several times over, and two blended pictures read and write the
// target twice. One full-picture quad whose pixel program samples both
// pictures, each row shifted by its offset, and mixes them as the two
// blended passes would leaves a single write per pixel. Where the engine
// is another one, or the picture has more rows than the constant block
// holds, the effects draw their geometry as before.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/constant_buffer.h"
#include "graphics/gpu_handles.h"
#include "graphics/graph_interfaces.h"
#include "graphics/shaders.h"

namespace graphengined3d11 {
class CGraphEngine;
}

namespace viewtrans {

class CTransitionBlendPass {
public:
    // The rows whose offsets fit the pixel program's constant block (16 KiB
    // with its two leading vectors).
    static constexpr int32_t kMaxRows = 2044;

    CTransitionBlendPass() = default;
    CTransitionBlendPass(const CTransitionBlendPass&) = delete;
    CTransitionBlendPass& operator=(const CTransitionBlendPass&) = delete;
    ~CTransitionBlendPass() { Release(); }

    // Made for a width x height picture on the engine; false (and nothing
    // held) when the engine is not ours, the size is out of range or the
    // device refuses a part. `rows` selects the program that shifts rows.
    bool Create(IGraphEngine* engine, int32_t width, int32_t height, bool rows);
    void Release();
    bool IsReady() const { return m_engine != nullptr; }
    // True when the engine is the one it was made on, on the device the
    // pass was made for; made again for a new device after a suspension.
    bool Serves(IGraphEngine* engine);

    // Row r's sideways offsets in pixels, of the picture led away from and
    // of the one led to; kept as given, reduced to the width when sent.
    void SetRow(int32_t row, int32_t outgoing, int32_t incoming);
    // Draws first (alpha `incoming`, 0..255) over second (alpha `outgoing`
    // over opaque black), texture rows rolled by `scrolled`: every pixel
    // of the target is written once, blending off. The alphas are the
    // bytes the two passes' vertex colours would carry.
    bool Draw(IRenderTexture* first, IRenderTexture* second, uint32_t outgoing, uint32_t incoming, int32_t scrolled);

private:
    graphengined3d11::CGraphEngine* m_engine = nullptr;
    // The device program seen at creation, held so that a program rebuilt
    // on a new device after a suspension is told apart: the constant block
    // belongs to the old one.
    graphengined3d11::GpuShader m_deviceShader;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_rows = false;
    common::CInterfacePtr<graphengined3d11::CPixelShader> m_pixelShader;
    graphengined3d11::CConstantBuffer m_block;
    std::vector<float> m_blockData;
    common::CInterfacePtr<IVertexBuffer> m_quad;
};

}  // namespace viewtrans
