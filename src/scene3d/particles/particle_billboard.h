// The flip-book quad of a billboard particle and the list that batches the
// quads of one effect view by texture, blend and added colour.
//
// Every particle carries a billboard record, whatever its kind; only those
// of billboard emitters ever get frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"

class IGraphEngine;
class ITexture;
class IVertexBuffer;

namespace varrowengine {

class CGameTexture;
class CGameTextureCache;
class CParticleBatchList;
class CParticleEffect;
class CRenderContext;

// The device textures of an emitter's frames: made once on the main thread
// and shared by every particle of the emitter, as the frames are.
struct SBillboardDeviceTextures {
    std::vector<common::CInterfacePtr<ITexture>> textures;
};

// Bytes of one quad vertex: the mesh vertex layout.
inline constexpr size_t kBillboardVertexBytes = 88;
inline constexpr int32_t kBillboardQuadVertices = 6;

// The quad's colour: the multiply colour's rgb with the alpha folded in as
// the image needs it (premultiplied when the image has no alpha channel).
uint32_t PackBillboardColour(const Vector4& multiply, float alpha, bool imageHasAlpha);
// One frame per frame of age, repeating; 0 for a negative, infinite or NaN
// age; -1 without frames.
int32_t BillboardFrameIndex(float frameTime, size_t frameCount);

struct SParticleBillboard {
    int32_t blendType = 0;
    Vector4 addColour;
    bool softFogEdge = true;
    std::array<Vector3, 4> corners{};
    Vector3 normal;
    // Colour 0 of the quad's vertices.
    uint32_t colour = 0;
    std::vector<std::shared_ptr<CGameTexture>> frames;
    std::shared_ptr<SBillboardDeviceTextures> deviceTextures;
    int32_t frameIndex = -1;
    float depth = 0.0f;

    // The emitter's texture and its numbered frames, looked up in the
    // effect's folder; a missing base frame sets baseMissing for the build
    // to report, never a failure.
    bool LoadTextures(const CParticleEffect& effect, int32_t emitterIndex, CGameTextureCache& cache,
                      bool& baseMissing);
    // One device texture per frame (once for all particles sharing the
    // frames); a texture the device cannot make is reported with its size.
    bool CreateDeviceTextures(IGraphEngine* device);
    // The device texture of the current frame; null when there is none.
    ITexture* GetDeviceTexture() const;
    // The quad of this frame, appended to the list (nothing without frames).
    void AddQuad(const Matrix4& m, const Vector3& normal, const Vector4& multiply, const Vector4& add, float alpha,
                 bool fog, float depthKey, float frameTime, CParticleBatchList& list);
    // CRC-32 of the current frame's texture name; 0 without a current frame.
    uint32_t GetTextureKey() const;
    // Same texture, blend type and added colour: drawn in one call.
    bool CanMergeWith(const SParticleBillboard& other) const;
    // The quad's two triangles as six mesh vertices.
    void WriteVertices(uint8_t* out) const;
    // Draws triangles of the bound buffer from firstVertex with this
    // record's texture, blend and colours; nothing (and true) without a
    // current frame or its device texture; false for an unknown blend type.
    bool DrawBatch(IVertexBuffer& buffer, int32_t firstVertex, int32_t triangles, CRenderContext& context,
                   IGraphEngine* device) const;
};

class CParticleBatchList {
public:
    CParticleBatchList();
    ~CParticleBatchList();
    CParticleBatchList(const CParticleBatchList&) = delete;
    CParticleBatchList& operator=(const CParticleBatchList&) = delete;

    void Clear() { m_records.clear(); }
    void Add(SParticleBillboard* record) { m_records.push_back(record); }
    // Far to near, then by texture, blend type and added colour (greater
    // first); equal records keep the order in which they were added.
    void Sort();
    // Runs of mergeable neighbours as (first record, record count), in list
    // order: one draw each.
    std::vector<std::pair<size_t, size_t>> GetDrawRuns() const;
    const std::vector<SParticleBillboard*>& GetRecords() const { return m_records; }

    // A dynamic buffer of at least six vertices a record (kept when large
    // enough); false when the device cannot make it.
    bool PrepareVertexBuffer(IGraphEngine* device);
    // The records' vertices in list order into the buffer.
    bool Upload();
    // One draw per run of mergeable neighbours, depth-tested without depth
    // writes and without culling; the default cull state comes back after.
    bool Draw(CRenderContext& context, IGraphEngine* device);
    // The buffer and the records go.
    void Release();
    IVertexBuffer* GetVertexBuffer() const;

private:
    std::vector<SParticleBillboard*> m_records;
    common::CInterfacePtr<IVertexBuffer> m_buffer;
};

}  // namespace varrowengine
