#include "scene3d/particles/particle_billboard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/format.h"
#include "foundation/surface.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/error_report.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/particles/particle_texts.h"

namespace varrowengine {

namespace {

constexpr const char* kBillboardExtensions[] = {".bmp", ".tga", ".png"};

// The first extension whose file exists and loads; a file that exists but
// does not load gives way to the next.
std::shared_ptr<CGameTexture> FindFrame(const std::string& folder, const std::string& name, CGameTextureCache& cache) {
    CResourceManager& manager = cache.GetResourceManager();
    for (const char* extension : kBillboardExtensions) {
        const std::string path = folder + name + extension;
        if (!manager.FileExists(path)) continue;
        if (std::shared_ptr<CGameTexture> texture = cache.GetOrLoad(path, std::string())) return texture;
    }
    return nullptr;
}

bool ImageHasAlpha(const CGameTexture* texture) {
    ISurface* surface = texture ? texture->GetSurfaceToDraw() : nullptr;
    return surface && surface->HasAlpha();
}

}  // namespace

uint32_t PackBillboardColour(const Vector4& multiply, float alpha, bool imageHasAlpha) {
    const uint32_t rgb = multiply.ToARGB() & 0x00FFFFFFu;
    const float scaled = alpha * 255.0f;
    // NaN counts as 0, like every other out-of-range alpha.
    const uint32_t a = scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    if (imageHasAlpha) return a << 24 | rgb;
    if (rgb == 0x00FFFFFFu) return a << 24 | a << 16 | a << 8 | a;
    if (a == 255u) return rgb | 0xFF000000u;
    const uint32_t r = ((rgb >> 16 & 0xFFu) * a) >> 8;
    const uint32_t g = ((rgb >> 8 & 0xFFu) * a) >> 8;
    const uint32_t b = ((rgb & 0xFFu) * a) >> 8;
    return a << 24 | r << 16 | g << 8 | b;
}

int32_t BillboardFrameIndex(float frameTime, size_t frameCount) {
    if (frameCount == 0) return -1;
    // In double, so that any finite float age gives an index inside the
    // list; an age that is no number counts as 0.
    const double age = std::isfinite(frameTime) ? std::trunc(std::max(static_cast<double>(frameTime), 0.0)) : 0.0;
    return static_cast<int32_t>(std::fmod(age, static_cast<double>(frameCount)));
}

bool SParticleBillboard::LoadTextures(const CParticleEffect& effect, int32_t emitterIndex, CGameTextureCache& cache) {
    frames.clear();
    frameIndex = -1;
    const SParticleEmitterDef* def = effect.GetEmitter(emitterIndex);
    if (!def) return false;
    blendType = def->blendType;
    if (def->texture.empty()) return true;
    std::string folder = effect.GetName();
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    if (std::shared_ptr<CGameTexture> base = FindFrame(folder, def->texture, cache))
        frames.push_back(std::move(base));
    else
        ReportError(texts::BillboardTextureLoadFailed(effect.GetName(), def->texture));
    for (int32_t n = 1;; ++n) {
        std::shared_ptr<CGameTexture> frame = FindFrame(folder, common::Format("%s_%02d", def->texture.c_str(), n), cache);
        if (!frame) break;
        frames.push_back(std::move(frame));
    }
    return true;
}

void SParticleBillboard::AddQuad(const Matrix4& m, const Vector3& normal, const Vector4& multiply, const Vector4& add,
                                 float alpha, bool fog, float depthKey, float frameTime, CParticleBatchList& list) {
    (void)normal;
    addColour = add;
    softFogEdge = fog;
    depth = depthKey;
    if (frames.empty()) {
        frameIndex = -1;
        return;
    }
    frameIndex = BillboardFrameIndex(frameTime, frames.size());
    list.Add(this);
    colour = PackBillboardColour(multiply, alpha, ImageHasAlpha(frames[static_cast<size_t>(frameIndex)].get()));
    static constexpr float kCorners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (size_t i = 0; i < corners.size(); ++i)
        Vector3{kCorners[i][0], kCorners[i][1], 0.0f}.TransformCoord(m, corners[i]);
}

uint32_t SParticleBillboard::GetTextureKey() const {
    if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= frames.size()) return 0;
    const CGameTexture* texture = frames[static_cast<size_t>(frameIndex)].get();
    return texture ? texture->GetNameHash() : 0;
}

bool SParticleBillboard::CanMergeWith(const SParticleBillboard& other) const {
    return GetTextureKey() == other.GetTextureKey() && blendType == other.blendType &&
           addColour.x == other.addColour.x && addColour.y == other.addColour.y && addColour.z == other.addColour.z &&
           addColour.w == other.addColour.w;
}

void CParticleBatchList::Sort() {
    // Keys computed once: the comparison runs n log n times per frame.
    // A NaN depth (from a NaN position) sorts as the nearest, so that the
    // order stays a strict one.
    struct SKeyed {
        SParticleBillboard* record;
        uint32_t key;
        float depth;
    };
    std::vector<SKeyed> keyed;
    keyed.reserve(m_records.size());
    for (SParticleBillboard* record : m_records) {
        const float depth = std::isnan(record->depth) ? -INFINITY : record->depth;
        keyed.push_back(SKeyed{record, record->GetTextureKey(), depth});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const SKeyed& p, const SKeyed& q) {
        if (p.depth > q.depth) return true;
        if (p.depth < q.depth) return false;
        if (p.key != q.key) return p.key < q.key;
        if (p.record->blendType != q.record->blendType) return p.record->blendType < q.record->blendType;
        return p.record->addColour.Greater(q.record->addColour);
    });
    for (size_t i = 0; i < keyed.size(); ++i) m_records[i] = keyed[i].record;
}

std::vector<std::pair<size_t, size_t>> CParticleBatchList::GetDrawRuns() const {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < m_records.size();) {
        size_t run = 1;
        while (i + run < m_records.size() && m_records[i + run]->CanMergeWith(*m_records[i])) ++run;
        runs.emplace_back(i, run);
        i += run;
    }
    return runs;
}

}  // namespace varrowengine
