/*
 * Loads a run of pictures, makes a device texture from each, and draws the current one on a strip
 * of four vertices. The two texture lists run in parallel, and frame indexes both; at -1 nothing
 * is drawn. LoadFrames has to come before CreateDeviceTextures, and CreateVertexBuffer before
 * UpdateVertices, which fills the buffer that Draw insists on finding filled.
 */
#include "scene3d/draw/billboard.h"

#include <cstring>

#include "foundation/format.h"
#include "foundation/strings.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/draw/draw_texts.h"
#include "scene3d/error_report.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

// Drops the resources and the frame choice; position, corners, blend mode and alpha keep their
// values.
void CBillboard::Reset() {
    m_frameTextures.clear();
    m_deviceTextures.clear();
    m_vertices.Reset();
    frame = -1;
    m_name.clear();
    m_frameCount = 0;
    built = false;
}

bool CBillboard::LoadFrames(const std::string& name, int32_t count, CGameTextureCache& textures) {
    m_frameTextures.clear();
    m_name = name;
    // Set before loading starts, so after a failure the count can exceed the frames held. Draw
    // therefore checks the list's size as well.
    m_frameCount = count;
    // For the name "fx\fire" the base is "fx\fire\fire", which gives fire.png, fire[1].png,
    // fire[2].png in that folder.
    const std::string base = common::AddSeparator(name) + common::GetFileName(name);
    for (int32_t i = 0; i < count; ++i) {
        const std::string file = i == 0 ? base + ".png" : base + common::Format("[%d].png", i);
        std::shared_ptr<CGameTexture> texture = textures.GetOrLoad(file, {});
        if (!texture) return false;
        m_frameTextures.push_back(std::move(texture));
    }
    return true;
}

bool CBillboard::CreateDeviceTextures(IGraphEngine* device) {
    // Starting from an empty list keeps each texture at the index of its frame when this runs
    // again.
    m_deviceTextures.clear();
    for (const auto& frameTexture : m_frameTextures) {
        ISurface* surface = frameTexture ? frameTexture->GetSurfaceToDraw() : nullptr;
        if (!surface || !device) return false;
        common::CInterfacePtr<ITexture> texture(device->CreateTexture());
        if (!texture.IsValid() || !texture->Create(surface, true))
            return ReportError(
                common::Format(DrawText(EDrawText::TextureCreateFailed), surface->GetWidth(), surface->GetHeight()));
        m_deviceTextures.push_back(std::move(texture));
    }
    return true;
}

bool CBillboard::CreateVertexBuffer(IGraphEngine* device) {
    if (!m_vertices.IsValid()) {
        if (!device) return false;
        m_vertices = common::CInterfacePtr<IVertexBuffer>(device->CreateVertexBuffer());
        if (!m_vertices.IsValid()) return false;
    }
    // A buffer that already holds four or more vertices is kept, so repeated calls create nothing
    // new.
    if (m_vertices->GetVertexCount() > 3) return true;
    return m_vertices->Create(4, CConstMeshList::kVertexCodes,
                              static_cast<int32_t>(std::size(CConstMeshList::kVertexCodes)), true);
}

bool CBillboard::UpdateVertices(const Vector3& axisA, const Vector3& axisB) {
    IVertexBuffer* vertices = m_vertices.Get();
    // Without a created buffer there is nothing to fill, which counts as success; a failed lock
    // does not.
    if (!vertices || !vertices->IsCreated()) return true;
    const Vector3 n = Cross(axisA, axisB);
    auto* at = static_cast<uint8_t*>(vertices->Lock());
    if (!at) return false;
    for (int k = 0; k < 4; ++k) {
        uint8_t* v = at + k * CConstMeshList::kVertexBytes;
        std::memset(v, 0, CConstMeshList::kVertexBytes);
        // With position (0,0,5), axisA (0,1,0) and axisB (1,0,0), the corner x = -1, y = 1 lands
        // at (-1,1,5).
        const Vector3 p = Add(Add(position, Scale(axisB, corners[k].x)), Scale(axisA, corners[k].y));
        const float values[] = {p.x, p.y, p.z, n.x, n.y, n.z};
        std::memcpy(v, values, sizeof(values));
        const uint32_t white[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
        // Position and normal fill bytes 0 to 23, and bytes 24 to 35 stay zero from the memset.
        // The two colours start at 36 and the four texture floats at 44; these offsets must match
        // the vertex codes the buffer was created with.
        std::memcpy(v + 36, white, 8);
        const float uvs[4] = {cornerUVs[k][0], cornerUVs[k][1], corners[k].extra, 0.0f};
        std::memcpy(v + 44, uvs, sizeof(uvs));
    }
    return vertices->Unlock();
}

ITexture* CBillboard::FrameTexture() const {
    if (frame < 0 || static_cast<size_t>(frame) >= m_deviceTextures.size()) return nullptr;
    return m_deviceTextures[static_cast<size_t>(frame)].Get();
}

uint32_t CBillboard::GetSortKey(int32_t key) const {
    // The address is cut to 32 bits, so on a 64-bit build two textures may share a key: good for
    // ordering draws, not for identifying a texture.
    return key == 1 ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(FrameTexture())) : 0u;
}

bool CBillboard::Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    // Having nothing to draw is a success, here and for a missing buffer below; a valid frame
    // whose picture or texture is absent is a failure.
    if (pass != PassTranslucent || frame < 0 || frame >= m_frameCount) return true;
    IVertexBuffer* vertices = m_vertices.Get();
    if (!vertices || !vertices->IsCreated()) return true;
    if (static_cast<size_t>(frame) >= m_frameTextures.size() || !m_frameTextures[static_cast<size_t>(frame)])
        return false;
    ITexture* texture = FrameTexture();
    if (!texture || !vertices->IsFilled()) return false;
    CDrawParam draw;
    draw.textures[kBaseTextureSlot] = texture;
    draw.alpha = alpha;
    draw.grayscale = shaderValue;
    draw.zOffset = true;
    const bool textureAlpha = texture->HasAlpha();
    // Refused before any device state is touched.
    if (blendMode != 0 && blendMode != 1) return false;
    if (device) {
        device->SetDepthTest(true);
        device->SetDepthWrite(true);
        if (textureAlpha) {
            // Normal blending selects mode 1 with texture alpha and 0 without; additive selects 3
            // and 2.
            device->SetBlendMode(blendMode == 0 ? 1 : 3);
            device->SetAlphaFactor(1, 1);
        } else {
            device->SetBlendMode(blendMode == 0 ? 0 : 2);
        }
    }
    const bool drawn = context.ApplyShader(draw) && vertices->Bind() && vertices->DrawTriangleStrip();
    // The result is stored first so that the alpha factors go back to 0 even when drawing failed.
    if (textureAlpha && device) device->SetAlphaFactor(0, 0);
    return drawn;
}

}  // namespace varrowengine
