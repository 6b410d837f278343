// A draw plug-in for the main view's tests: a picture painted texel for
// texel over the view.
#pragma once

#include <cstdint>
#include <ostream>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "graphics/graph_interfaces.h"
#include "shell/mainwindow/main_view.h"

namespace mainwindow {

inline void PrintTo(const SViewSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }

}  // namespace mainwindow

namespace testsupport {

// Paints a picture of the view's size over a cleared target, texel for
// texel (point sampling at 1:1, positions in view pixels), so that the
// render target holds exactly the picture inside the view and the clear
// colour beyond it.
class CPicturePlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    CPicturePlugin(IGraphEngine* engine, ISurface* picture, uint32_t beyondArgb)
        : m_engine(engine), m_beyondArgb(beyondArgb) {
        m_texture.Attach(engine->CreateTexture());
        m_made = m_texture.IsValid() && m_texture->Create(picture, false);
        // The texture may be larger than its picture.
        auto share = [this](int32_t part, int32_t whole) {
            return m_made ? static_cast<float>(part) / static_cast<float>(whole) : 1.0f;
        };
        const float u = share(m_texture->GetImageWidth(), m_texture->GetWidth());
        const float v = share(m_texture->GetImageHeight(), m_texture->GetHeight());
        const auto w = static_cast<float>(picture->GetWidth()), h = static_cast<float>(picture->GetHeight());
        const SVertex quad[] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                {w, 0, 0.5f, 1, 0xFFFFFFFFu, u, 0},
                                {0, h, 0.5f, 1, 0xFFFFFFFFu, 0, v},
                                {w, h, 0.5f, 1, 0xFFFFFFFFu, u, v}};
        constexpr int32_t kCodes[] = {0, 4, 6};
        m_quad.Attach(engine->CreateVertexBuffer());
        m_made = m_made && m_quad.IsValid() && m_quad->CreateStatic(4, kCodes, 3, quad);
    }
    bool IsMade() const { return m_made; }
    bool Prepare() override { return true; }
    bool Draw() override {
        return m_engine->ClearColor(m_beyondArgb) && m_texture->SetToStage(0, 0, 0, true) &&
               m_engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu) &&
               m_engine->SetBlendMode(0) && m_quad->Bind() && m_quad->DrawTriangleStrip();
    }
    bool Detach() override { return m_engine->RemovePlugin(this); }
    bool RequiresDrawing() override { return true; }

private:
    struct SVertex {
        float x, y, z, rhw;
        uint32_t color;
        float u, v;
    };
    IGraphEngine* m_engine;
    uint32_t m_beyondArgb;
    common::CInterfacePtr<ITexture> m_texture;
    common::CInterfacePtr<IVertexBuffer> m_quad;
    bool m_made = false;
};

}  // namespace testsupport
