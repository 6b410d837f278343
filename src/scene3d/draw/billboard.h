// A camera-facing textured quad with flip-book frames: the drawable of a
// billboard instance. The frames load off the main thread; the device
// textures and the quad's buffer are made on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/draw/draw_instance.h"

namespace varrowengine {

class CGameTexture;
class CGameTextureCache;

class CBillboard final : public IDrawInstance {
public:
    struct SCorner {
        float x = 0.0f, y = 0.0f, extra = 0.0f;
    };

    void Reset();
    // name\<last part of name>.png, then [1].png, [2].png, ... for count
    // frames; false at the first that does not load (the earlier stay).
    bool LoadFrames(const std::string& name, int32_t count, CGameTextureCache& textures);
    // One device texture per frame; reported with the picture's size when
    // one cannot be made.
    bool CreateDeviceTextures(IGraphEngine* device);
    bool CreateVertexBuffer(IGraphEngine* device);
    // The four corners along the camera's axes: x along axisB, y along
    // axisA, facing axisA x axisB.
    bool UpdateVertices(const Vector3& axisA, const Vector3& axisB);

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) override;
    bool DrawShadow(CShadowMap&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return true; }
    float GetDepth() const override { return depth; }
    uint32_t GetSortKey(int32_t key) const override;
    bool HasBoundingSphere() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override { return EmptySphereVolume(); }

    int32_t GetFrameCount() const { return m_frameCount; }
    const std::string& GetName() const { return m_name; }
    const std::vector<std::shared_ptr<CGameTexture>>& GetFrameTextures() const { return m_frameTextures; }
    IVertexBuffer* GetVertexBuffer() const { return m_vertices.Get(); }

    bool built = false;
    Vector3 position;
    SCorner corners[4];
    float cornerUVs[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    // 0 normal, 1 additive.
    int32_t blendMode = 0;
    int32_t frame = -1;
    float alpha = 1.0f;
    float shaderValue = 0.0f;
    float depth = 0.0f;

private:
    ITexture* FrameTexture() const;

    common::CInterfacePtr<IVertexBuffer> m_vertices;
    std::vector<std::shared_ptr<CGameTexture>> m_frameTextures;
    std::vector<common::CInterfacePtr<ITexture>> m_deviceTextures;
    std::string m_name;
    int32_t m_frameCount = 0;
};

}  // namespace varrowengine
