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

#include "foundation/math3d.h"

namespace varrowengine {

class CGameTexture;
class CGameTextureCache;
class CParticleBatchList;
class CParticleEffect;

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
    // Colour 0 of the quad's vertices.
    uint32_t colour = 0;
    std::vector<std::shared_ptr<CGameTexture>> frames;
    int32_t frameIndex = -1;
    float depth = 0.0f;

    // The emitter's texture and its numbered frames, looked up in the
    // effect's folder; a missing base frame is reported, never a failure.
    bool LoadTextures(const CParticleEffect& effect, int32_t emitterIndex, CGameTextureCache& cache);
    // The quad of this frame, appended to the list (nothing without frames).
    void AddQuad(const Matrix4& m, const Vector3& normal, const Vector4& multiply, const Vector4& add, float alpha,
                 bool fog, float depthKey, float frameTime, CParticleBatchList& list);
    // CRC-32 of the current frame's texture name; 0 without a current frame.
    uint32_t GetTextureKey() const;
    // Same texture, blend type and added colour: drawn in one call.
    bool CanMergeWith(const SParticleBillboard& other) const;
};

class CParticleBatchList {
public:
    void Clear() { m_records.clear(); }
    void Add(SParticleBillboard* record) { m_records.push_back(record); }
    // Far to near, then by texture, blend type and added colour (greater
    // first); equal records keep the order in which they were added.
    void Sort();
    // Runs of mergeable neighbours as (first record, record count), in list
    // order: one draw each.
    std::vector<std::pair<size_t, size_t>> GetDrawRuns() const;
    const std::vector<SParticleBillboard*>& GetRecords() const { return m_records; }

private:
    std::vector<SParticleBillboard*> m_records;
};

}  // namespace varrowengine
