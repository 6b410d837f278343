/*
 * Turns billboard particles into textured quads and draws them in batches. A billboard loads its
 * image frames, gets device textures for them, and each frame AddQuad picks the image, packs the
 * colour, places four corners and enters the billboard in a batch list. The list then sorts its
 * records, writes them into one vertex buffer and draws neighbours of like state with a single
 * call. The steps must run in that order: vertex offsets at the draw come from record positions,
 * so the list may not change between Upload and Draw.
 */
#include "scene3d/particles/particle_billboard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "foundation/format.h"
#include "foundation/strings.h"
#include "foundation/surface.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/draw_texts.h"
#include "scene3d/error_report.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/particles/particle_effect.h"

namespace varrowengine {

namespace {

// Order is preference: where both a .bmp and a .png of one name exist, the .bmp is taken if it
// loads.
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

// Quads go into a buffer created with the mesh list's vertex codes, so the two vertex sizes must
// agree.
static_assert(kBillboardVertexBytes == CConstMeshList::kVertexBytes);

// The cull state the renderer keeps between drawables, and the one that
// shows both sides of a quad.
constexpr int32_t kCullNone = 0;
constexpr int32_t kCullDefault = 2;

// Copies the values to the write position and moves the caller's pointer past them; memcpy keeps
// this independent of the alignment of the target.
void PutFloats(uint8_t*& at, std::initializer_list<float> values) {
    for (const float value : values) {
        std::memcpy(at, &value, sizeof(value));
        at += sizeof(value);
    }
}

void PutWord(uint8_t*& at, uint32_t value) {
    std::memcpy(at, &value, sizeof(value));
    at += sizeof(value);
}

// A missing texture or one without a surface counts as having no alpha.
bool ImageHasAlpha(const CGameTexture* texture) {
    ISurface* surface = texture ? texture->GetSurfaceToDraw() : nullptr;
    return surface && surface->HasAlpha();
}

}  // namespace

// Packs the vertex colour as ARGB. With image alpha the rgb stays as it is and only the alpha byte
// carries the fade; without it the rgb is darkened by the alpha as well. For example rgb FF8040 at
// alpha 0.5 gives a = 127, then r = 255 * 127 >> 8 = 126, g = 63 and b = 31, so 7F7E3F1F.
uint32_t PackBillboardColour(const Vector4& multiply, float alpha, bool imageHasAlpha) {
    const uint32_t rgb = multiply.ToARGB() & 0x00FFFFFFu;
    const float scaled = alpha * 255.0f;
    // NaN counts as 0, like every other out-of-range alpha.
    const uint32_t a = scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    if (imageHasAlpha) return a << 24 | rgb;
    // The shift by 8 divides by 256, not 255, which would turn 255 at full alpha into 254. White
    // and full alpha are therefore handled apart and stay exact.
    if (rgb == 0x00FFFFFFu) return a << 24 | a << 16 | a << 8 | a;
    if (a == 255u) return rgb | 0xFF000000u;
    const uint32_t r = ((rgb >> 16 & 0xFFu) * a) >> 8;
    const uint32_t g = ((rgb >> 8 & 0xFFu) * a) >> 8;
    const uint32_t b = ((rgb & 0xFFu) * a) >> 8;
    return a << 24 | r << 16 | g << 8 | b;
}

// Whole frames of age, wrapped round the list: age 7.9 with 3 images gives 7 mod 3 = 1. Negative
// ages show image 0, and an empty list gives -1.
int32_t BillboardFrameIndex(float frameTime, size_t frameCount) {
    if (frameCount == 0) return -1;
    // In double, so that any finite float age gives an index inside the
    // list; an age that is no number counts as 0.
    const double age = std::isfinite(frameTime) ? std::trunc(std::max(static_cast<double>(frameTime), 0.0)) : 0.0;
    return static_cast<int32_t>(std::fmod(age, static_cast<double>(frameCount)));
}

// Collects the base image and then the numbered ones, name_01, name_02 and so on, up to the first
// gap. False means only that the effect has no such emitter; a missing base image is told through
// baseMissing.
bool SParticleBillboard::LoadTextures(const CParticleEffect& effect, int32_t emitterIndex, CGameTextureCache& cache,
                                      bool& baseMissing) {
    baseMissing = false;
    frames.clear();
    // A new holder rather than a cleared one: billboards copied from this one earlier keep the
    // device textures they share.
    deviceTextures = std::make_shared<SBillboardDeviceTextures>();
    frameIndex = -1;
    const SParticleEmitterDef* def = effect.GetEmitter(emitterIndex);
    if (!def) return false;
    blendType = def->blendType;
    // An emitter without a texture name is valid; its frame list stays empty and AddQuad then
    // enters nothing.
    if (def->texture.empty()) return true;
    const std::string folder = common::AddSeparator(effect.GetName());
    // Without the base image the numbered ones still load and move down one place, name_01
    // becoming frame 0.
    if (std::shared_ptr<CGameTexture> base = FindFrame(folder, def->texture, cache))
        frames.push_back(std::move(base));
    else
        baseMissing = true;
    for (int32_t n = 1;; ++n) {
        std::shared_ptr<CGameTexture> frame = FindFrame(folder, common::Format("%s_%02d", def->texture.c_str(), n), cache);
        if (!frame) break;
        frames.push_back(std::move(frame));
    }
    return true;
}

// Makes one device texture per frame, in the same order, since GetDeviceTexture uses the frame
// index for both lists. The holder is shared, so the first billboard to call this does the work
// for its copies.
bool SParticleBillboard::CreateDeviceTextures(IGraphEngine* device) {
    if (!deviceTextures) deviceTextures = std::make_shared<SBillboardDeviceTextures>();
    std::vector<common::CInterfacePtr<ITexture>>& made = deviceTextures->textures;
    // Equal counts mean the work is done, which also covers a billboard of no frames. A partly
    // filled list is dropped and built again from the start.
    if (made.size() == frames.size()) return true;
    made.clear();
    for (const std::shared_ptr<CGameTexture>& frame : frames) {
        ISurface* surface = frame ? frame->GetSurfaceToDraw() : nullptr;
        if (!surface || !device) return false;
        common::CInterfacePtr<ITexture> texture(device->CreateTexture());
        if (!texture.IsValid() || !texture->Create(surface, true)) {
            made.clear();
            return ReportError(
                common::Format(DrawText(EDrawText::TextureCreateFailed), surface->GetWidth(), surface->GetHeight()));
        }
        made.push_back(std::move(texture));
    }
    return true;
}

// Null until AddQuad has chosen a frame and CreateDeviceTextures has made its texture.
ITexture* SParticleBillboard::GetDeviceTexture() const {
    if (!deviceTextures || frameIndex < 0 || static_cast<size_t>(frameIndex) >= deviceTextures->textures.size())
        return nullptr;
    return deviceTextures->textures[static_cast<size_t>(frameIndex)].Get();
}

// Records the particle's quad for this frame. The matrix is applied to a square from -1 to 1, so
// at scale 1 the quad is 2 units wide.
void SParticleBillboard::AddQuad(const Matrix4& m, const Vector3& quadNormal, const Vector4& multiply,
                                 const Vector4& add, float alpha, bool fog, float depthKey, float frameTime,
                                 CParticleBatchList& list) {
    normal = quadNormal;
    addColour = add;
    softFogEdge = fog;
    depth = depthKey;
    if (frames.empty()) {
        frameIndex = -1;
        return;
    }
    frameIndex = BillboardFrameIndex(frameTime, frames.size());
    // The list keeps a pointer, so colour and corners set below are still seen by it; the
    // billboard must stay in place until the list has been drawn or cleared.
    list.Add(this);
    colour = PackBillboardColour(multiply, alpha, ImageHasAlpha(frames[static_cast<size_t>(frameIndex)].get()));
    static constexpr float kCorners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (size_t i = 0; i < corners.size(); ++i)
        Vector3{kCorners[i][0], kCorners[i][1], 0.0f}.TransformCoord(m, corners[i]);
}

// The hash of the current frame's texture name, or 0 without a frame. It lets sorting and merging
// compare images without device textures.
uint32_t SParticleBillboard::GetTextureKey() const {
    if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= frames.size()) return 0;
    const CGameTexture* texture = frames[static_cast<size_t>(frameIndex)].get();
    return texture ? texture->GetNameHash() : 0;
}

// The add colour has to match because DrawBatch passes it once for the whole batch, whereas the
// multiply colour is stored in the vertices and may differ. A NaN component equals nothing, so
// such a quad is drawn alone.
bool SParticleBillboard::CanMergeWith(const SParticleBillboard& other) const {
    return GetTextureKey() == other.GetTextureKey() && blendType == other.blendType &&
           addColour.x == other.addColour.x && addColour.y == other.addColour.y && addColour.z == other.addColour.z &&
           addColour.w == other.addColour.w;
}

// Writes two triangles, corners 0 1 2 and 1 3 2, sharing the diagonal 1-2. The field order must
// follow the mesh vertex layout; one vertex takes 88 bytes: 9 floats, 2 words, 6 floats, 1 word
// and 4 floats.
void SParticleBillboard::WriteVertices(uint8_t* out) const {
    static constexpr int kCorner[kBillboardQuadVertices] = {0, 1, 2, 1, 3, 2};
    // Corners 0 and 1 have y = 1 in AddQuad and v = 0 here, which puts the image's first row at
    // the quad's top.
    static constexpr float kUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    uint8_t* at = out;
    for (const int corner : kCorner) {
        const Vector3& p = corners[static_cast<size_t>(corner)];
        PutFloats(at, {p.x, p.y, p.z, normal.x, normal.y, normal.z, 0.0f, 0.0f, 0.0f});
        PutWord(at, colour);
        PutWord(at, 0xFFFFFFFFu);
        PutFloats(at, {kUV[corner][0], kUV[corner][1], 0.0f, 0.0f, 0.0f, 0.0f});
        PutWord(at, 0xFFFFFFFFu);  // no bones
        PutFloats(at, {0.0f, 0.0f, 0.0f, 0.0f});
    }
}

// Draws a run with the state of this record, the first of the run.
bool SParticleBillboard::DrawBatch(IVertexBuffer& buffer, int32_t firstVertex, int32_t triangles,
                                   CRenderContext& context, IGraphEngine* device) const {
    ITexture* texture = GetDeviceTexture();
    // A run without a device texture is skipped and counts as success, so the remaining runs are
    // still drawn.
    if (!texture) return true;
    CDrawParam draw;
    draw.lit = false;
    draw.ambient = {addColour.x, addColour.y, addColour.z, addColour.w};
    draw.textures[kBaseTextureSlot] = texture;
    draw.samplerFlags[0] = 1;
    draw.softFogEdge = softFogEdge;
    // Device blend modes are numbered differently from blend types: type 0 becomes 1 or 0 by the
    // texture's alpha, while types 3 and 4 share mode 4 and differ in extraFlag. An unknown type
    // fails the draw.
    int32_t mode = 0;
    switch (blendType) {
    case 0: mode = texture->HasAlpha() ? 1 : 0; break;
    case 1: mode = 3; break;
    case 2: mode = 5; break;
    case 3: mode = 4; break;
    case 4:
        mode = 4;
        draw.extraFlag = true;
        break;
    default: return false;
    }
    if (device) device->SetBlendMode(mode);
    return context.ApplyShader(draw) && buffer.DrawTriangles(firstVertex, triangles);
}

// Puts the greatest depth first, so that nearer quads blend over farther ones. At equal depth,
// texture, blend type and add colour bring mergeable records together, since only neighbours can
// share a draw call.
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

// The runs as (first record, count), split by the same rule as in Draw: textures A A B A at
// otherwise equal state give (0,2), (2,1), (3,1). The two loops must be kept alike.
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

CParticleBatchList::CParticleBatchList() = default;

CParticleBatchList::~CParticleBatchList() = default;

IVertexBuffer* CParticleBatchList::GetVertexBuffer() const { return m_buffer.Get(); }

// Makes the buffer big enough for the present records. It grows but does not shrink, so a list
// whose size varies seldom creates it anew; the device is needed only the first time.
bool CParticleBatchList::PrepareVertexBuffer(IGraphEngine* device) {
    const int64_t needed = static_cast<int64_t>(m_records.size()) * kBillboardQuadVertices;
    if (!m_buffer.IsValid()) {
        if (!device) return false;
        m_buffer = common::CInterfacePtr<IVertexBuffer>(device->CreateVertexBuffer());
        if (!m_buffer.IsValid()) return false;
    }
    if (m_buffer->IsCreated() && m_buffer->GetVertexCount() >= needed) return true;
    // Every view holds at most a bounded number of particles, so the count
    // fits the device's vertex count.
    if (needed > INT32_MAX) return false;
    // At least one quad, so that an empty list does not ask for a buffer of no vertices.
    return m_buffer->Create(static_cast<int32_t>(std::max<int64_t>(needed, kBillboardQuadVertices)),
                            CConstMeshList::kVertexCodes,
                            static_cast<int32_t>(std::size(CConstMeshList::kVertexCodes)), true);
}

// Writes the quads in record order, the order Draw counts on. With no records or no buffer there
// is nothing to do, and that is success.
bool CParticleBatchList::Upload() {
    if (m_records.empty() || !m_buffer.IsValid()) return true;
    auto* at = static_cast<uint8_t*>(m_buffer->Lock());
    if (!at) return false;
    for (const SParticleBillboard* record : m_records) {
        record->WriteVertices(at);
        at += kBillboardQuadVertices * kBillboardVertexBytes;
    }
    return m_buffer->Unlock();
}

// An empty list or an unfilled buffer returns before any device state is touched.
bool CParticleBatchList::Draw(CRenderContext& context, IGraphEngine* device) {
    IVertexBuffer* buffer = m_buffer.Get();
    if (m_records.empty() || !buffer || !buffer->IsCreated() || !buffer->IsFilled()) return true;
    if (device) {
        device->SetDepthTest(true);
        // Blended quads are tested against the depth already drawn but leave none, or a near quad
        // could cut out others drawn after it.
        device->SetDepthWrite(false);
        device->SetCullMode(kCullNone);
    }
    bool ok = buffer->Bind();
    // The run starts at 1 without comparing the record to itself, so the loop moves on even for a
    // record that merges with nothing.
    for (size_t i = 0; ok && i < m_records.size();) {
        const SParticleBillboard& record = *m_records[i];
        size_t run = 1;
        while (i + run < m_records.size() && m_records[i + run]->CanMergeWith(record)) ++run;
        // Record 10 starts at vertex 60, with 6 vertices and 2 triangles to a quad.
        const auto first = static_cast<int32_t>(i * kBillboardQuadVertices);
        const auto triangles = static_cast<int32_t>(2 * run);
        ok = record.DrawBatch(*buffer, first, triangles, context, device);
        i += run;
    }
    // Also after a failed draw: the drawables after this one expect culling.
    if (device) device->SetCullMode(kCullDefault);
    return ok;
}

// Gives up the buffer and the record pointers; PrepareVertexBuffer then needs a device again.
void CParticleBatchList::Release() {
    m_buffer.Reset();
    m_records.clear();
    m_records.shrink_to_fit();
}

}  // namespace varrowengine
