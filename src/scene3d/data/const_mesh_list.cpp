/*
 * Merges the corners of a model's meshes into one vertex table, turns it into vertex and index
 * bytes, uploads both and draws each mesh as a range of them. Build comes first and fixes the
 * parts and the table. MakeBufferData may then prepare the bytes early, and the two buffer builds
 * take them or make their own, with ContinueUpload sending whatever a budget held back. The
 * indexes are positions in the table, so table, bytes and part ranges hold only together.
 * m_bytesLock guards the prepared bytes, and the lock in m_buffers guards the two buffer slots,
 * which draws read on its shared side.
 */
#include "scene3d/data/const_mesh_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

#include "foundation/format.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/error_report.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/shader_set.h"

namespace varrowengine {

namespace {

// Fills the second colour word of every vertex when no mesh of the model has a third UV set;
// otherwise that word carries the corner's blend in its top byte.
constexpr uint32_t kOpaqueBlendColour = 0xFFFFFFFFu;

// Floats that compare equal hash equally: -0 is hashed as 0.
uint64_t MeshFloatBits(float f) { return f == 0.0f ? 0u : std::bit_cast<uint32_t>(f); }

// Must agree with SMeshVertexRef's operator==: corners that compare equal have to hash equally or
// they would not merge. So it mixes only fields that operator compares, and only the bone slots in
// use.
struct SMeshVertexHash {
    size_t operator()(const SMeshVertexRef& r) const {
        const SPolyFaceCorner& c = r.corner;
        uint64_t h = 0xcbf29ce484222325ull;
        const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
        mix(static_cast<uint32_t>(c.vertexIndex));
        mix(static_cast<uint32_t>(c.normalIndex));
        mix(c.colour);
        mix(c.blend);
        for (const SPolyUV* uv : {&c.uv1, &c.uv2, &c.uv3}) {
            mix(MeshFloatBits(uv->u));
            mix(MeshFloatBits(uv->v));
        }
        mix(static_cast<uint32_t>(r.boneSlotCount));
        for (int32_t i = 0; i < r.boneSlotCount; ++i) mix(static_cast<uint32_t>(r.boneSlots[static_cast<size_t>(i)]));
        // Multiplying carries bits upward only, so the low bits of h know nothing of the high bits
        // of what was mixed in; folding the upper part down lets those count for the bucket too.
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// Copies the bytes rather than casting the pointer, so the position needs no alignment, and moves
// the caller's cursor on by the four bytes written.
void PutMeshFloat(uint8_t*& at, float f) {
    std::memcpy(at, &f, 4);
    at += 4;
}

void PutMeshWord(uint8_t*& at, uint32_t v) {
    std::memcpy(at, &v, 4);
    at += 4;
}

}  // namespace

// An exact comparison without tolerance: UVs that differ in the last bit stay two vertices. 0 and
// -0 are equal, and a NaN equals nothing, so a corner with a NaN UV gets a table entry of its own
// each time.
bool SMeshVertexRef::operator==(const SMeshVertexRef& other) const {
    const SPolyFaceCorner& a = corner;
    const SPolyFaceCorner& b = other.corner;
    if (a.vertexIndex != b.vertexIndex || a.normalIndex != b.normalIndex || a.colour != b.colour ||
        a.blend != b.blend || a.uv1.u != b.uv1.u || a.uv1.v != b.uv1.v || a.uv2.u != b.uv2.u ||
        a.uv2.v != b.uv2.v || a.uv3.u != b.uv3.u || a.uv3.v != b.uv3.v || boneSlotCount != other.boneSlotCount)
        return false;
    // The counts are known to be equal here, so one length serves both arrays; the slots past it
    // play no part.
    return std::equal(boneSlots.begin(), boneSlots.begin() + boneSlotCount, other.boneSlots.begin());
}

// ---- the list

CConstMeshList::CConstMeshList(std::string cacheName, CResourceCache<CConstMeshList>* owner)
    : CResourceCacheObject<CConstMeshList>(std::move(cacheName), owner) {}

CConstMeshList::~CConstMeshList() { Clear(); }

// Each lock is taken and let go in turn, never both at once. The parts go before the bindings
// because they hold plain pointers into them. Resetting m_bytes also lowers handedOver, which
// makes a list built again open to bytes made ahead.
void CConstMeshList::Clear() {
    {
        std::unique_lock lock(m_buffers.lock);
        m_buffers.vertices.Reset();
        m_buffers.indices.Reset();
    }
    {
        std::lock_guard lock(m_bytesLock);
        m_bytes = SBufferBytes();
    }
    m_vertexTable.clear();
    m_parts.clear();
    m_bindings.clear();
    m_skinned = false;
    m_buffersBuilt.store(false, std::memory_order_release);
}

bool CConstMeshList::Build(const CPolyData& polyData, bool skinned, int32_t bindingOption,
                           IMeshBindingFactory* factory) {
    // Starts from nothing, so a second Build does not add to the first one's parts or bindings.
    Clear();
    // The model's settings may be re-applied on the main thread meanwhile.
    std::shared_lock lock(polyData.GetLock());
    // All bindings are made before any part, since the parts keep plain pointers to what is
    // resolved from them.
    for (const auto& [index, material] : polyData.GetMaterials()) {
        std::unique_ptr<IMeshDrawBinding> binding =
            factory ? factory->MakeBinding(material.get(), bindingOption) : nullptr;
        // A null factory fails here at the first material. Without materials m_bindings stays
        // empty, so the lookup further down finds nothing and never reaches the factory.
        if (!binding) return false;
        m_bindings.emplace(index, std::move(binding));
    }
    const auto& meshes = polyData.GetMeshes();
    m_parts.reserve(meshes.size());
    // Where the next part's indexes begin in the shared index buffer. Parts of 10 and 4 triangles
    // start at 0 and 30, and the total is 42. MakeIndexData appends in the same part order, which
    // these offsets depend on.
    int32_t runningIndex = 0;
    for (const auto& mesh : meshes) {
        if (!mesh) return false;
        // A mesh without faces gets no part, so a part's place in m_parts need not be its mesh's
        // place in the model.
        if (mesh->faces.empty()) continue;
        IMeshDrawBinding* primary = nullptr;
        IMeshDrawBinding* secondary = nullptr;
        if (const auto it = m_bindings.find(mesh->materialIndex); it != m_bindings.end())
            factory->ResolveBindings(*it->second, mesh->subMaterialIndex, mesh->hasUV3, primary, secondary);
        // Null both when the mesh names a material the model lacks and when the material resolves
        // to nothing for this sub-material. A null secondary binding is no error.
        if (!primary)
            return ReportError(common::Format(ResourceText(EResourceText::MeshMaterialMissing), mesh->name.c_str()));
        std::unique_ptr<CMeshPart> part = MakePart(polyData, *mesh, skinned);
        part->m_primary = primary;
        part->m_secondary = secondary;
        part->m_firstIndex = runningIndex;
        runningIndex += 3 * part->GetTriangleCount();
        m_parts.push_back(std::move(part));
    }
    // Runs once all parts exist, because one table serves them all.
    AssignVertexIndexes();
    m_skinned = skinned;
    return true;
}

std::unique_ptr<CMeshPart> CConstMeshList::MakePart(const CPolyData& polyData, const CPolyMesh& mesh, bool skinned) {
    // The part keeps pointers to the mesh and to this list's buffers, so it must not be used after
    // either is gone.
    auto part = std::make_unique<CMeshPart>(mesh, m_buffers);
    for (const int32_t bone : mesh.bones)
        part->m_paletteMap.try_emplace(bone, static_cast<int32_t>(part->m_paletteMap.size()));
    part->m_skinned = skinned;
    if (skinned) {
        // The palette is the map turned round. Bones 3, 7 and 12 take slots 0, 1 and 2, so the
        // palette reads 3, 7, 12 and slot 1 leads back to bone 7.
        std::vector<int32_t>& palette = part->m_palette.GetIndexes();
        palette.resize(part->m_paletteMap.size());
        for (const auto& [bone, slot] : part->m_paletteMap) palette[static_cast<size_t>(slot)] = bone;
    }
    // A bone's slot is its place in the mesh's bone list (ascending and
    // distinct), 0 for a bone the list lacks. Looked up in the list: a table
    // by bone index cost each mesh its largest bone, and a model of
    // thousands of meshes on thousands of bones a gigabyte of writes.
    const auto slotOf = [&bones = mesh.bones](int32_t bone) {
        // The binary search needs the ascending order. With bones 3, 7 and 12, bone 7 gives slot
        // 1, while bone 5 stops at 7, does not match and gives 0.
        const auto at = std::lower_bound(bones.begin(), bones.end(), bone);
        return at != bones.end() && *at == bone ? static_cast<int32_t>(at - bones.begin()) : 0;
    };
    const auto& vertices = polyData.GetVertices();
    part->m_triangles.resize(mesh.faces.size());
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            SMeshVertexRef& ref = part->m_triangles[f].corners[k];
            ref.corner = mesh.faces[f].corners[k];
            const auto v = static_cast<size_t>(ref.corner.vertexIndex);
            // The corner is already copied, so one with a vertex index out of range still takes
            // its place in the triangle, just without slots. An unskinned list leaves every count
            // at 0 and merges on the corner alone.
            if (!skinned || ref.corner.vertexIndex < 0 || v >= vertices.size()) continue;
            for (const int32_t bone : vertices[v].boneIndexes) {
                if (ref.boneSlotCount == static_cast<int32_t>(ref.boneSlots.size())) break;
                ref.boneSlots[static_cast<size_t>(ref.boneSlotCount++)] = slotOf(bone);
            }
        }
    }
    return part;
}

// Gives each distinct corner the next free position, in order of first use. Two triangles sharing
// an edge become 0, 1, 2 and, say, 2, 1, 3: four vertices for six corners. Corners merge across
// parts as well, since a vertex's bytes depend on nothing but the corner, its slots and the
// model's own data.
void CConstMeshList::AssignVertexIndexes() {
    m_vertexTable.clear();
    size_t corners = 0;
    for (const auto& part : m_parts) corners += 3 * part->m_triangles.size();
    std::unordered_map<SMeshVertexRef, int32_t, SMeshVertexHash> lookup;
    // Room for the case where no corner repeats, so the map does not rehash while filling.
    lookup.reserve(corners);
    for (const auto& part : m_parts) {
        int32_t smallest = INT32_MAX, largest = -1;
        for (SMeshTriangle& triangle : part->m_triangles) {
            for (int k = 0; k < 3; ++k) {
                // The table's present size is the position a new corner will get, made true by the
                // push_back that follows. For a known corner the offered value is ignored and the
                // earlier position stands.
                const auto [it, added] =
                    lookup.try_emplace(triangle.corners[k], static_cast<int32_t>(m_vertexTable.size()));
                if (added) m_vertexTable.push_back(triangle.corners[k]);
                triangle.indexes[k] = it->second;
                smallest = std::min(smallest, it->second);
                largest = std::max(largest, it->second);
            }
        }
        // The span covers everything between the extremes, used by this part or not: corners at 2,
        // 5 and 9 give minimum 2 and count 8. Build makes no part without faces, so the starting
        // extremes are always replaced.
        part->m_minimumVertex = smallest;
        part->m_vertexCount = largest - smallest + 1;
    }
}

std::vector<uint8_t> CConstMeshList::MakeVertexData(const CPolyData& polyData, bool tangents, bool skinned) const {
    // Taken here, so the caller need not hold the poly data's lock.
    std::shared_lock lock(polyData.GetLock());
    // Asked of the whole model, not of each mesh, because parts can share a vertex and its bytes
    // must suit all of them.
    bool anyUV2 = false, anyUV3 = false;
    for (const auto& mesh : polyData.GetMeshes()) {
        if (!mesh) continue;
        anyUV2 = anyUV2 || mesh->hasUV2;
        anyUV3 = anyUV3 || mesh->hasUV3;
    }
    const auto& positions = polyData.GetVertices();
    const auto& normals = polyData.GetNormals();
    const auto& tangentList = polyData.GetTangents();
    const bool withTangents = tangents && !tangentList.empty();
    // Each vertex is three vectors (36 bytes), two words (8), three UV pairs (24), four slot bytes
    // and four weights (16), 88 in all. The cursor is not checked against the end, so a field
    // added or dropped below must change kVertexBytes with it.
    std::vector<uint8_t> bytes(m_vertexTable.size() * kVertexBytes, 0);
    uint8_t* at = bytes.data();
    for (const SMeshVertexRef& ref : m_vertexTable) {
        const SPolyFaceCorner& c = ref.corner;
        const auto v = static_cast<size_t>(c.vertexIndex);
        const bool vertexKnown = c.vertexIndex >= 0 && v < positions.size();
        // An index outside the model's lists writes zeros instead of skipping the vertex, since
        // the indexes count on every table entry having its 88 bytes.
        const Vector3 position = vertexKnown ? positions[v].position : Vector3{};
        const auto n = static_cast<size_t>(c.normalIndex);
        const Vector3 normal = c.normalIndex >= 0 && n < normals.size() ? normals[n].normal : Vector3{};
        // Tangents are looked up by the vertex index, not by the normal's.
        const Vector3 tangent = withTangents && c.vertexIndex >= 0 && v < tangentList.size() ? tangentList[v] : Vector3{};
        for (const Vector3* p : {&position, &normal, &tangent}) {
            PutMeshFloat(at, p->x);
            PutMeshFloat(at, p->y);
            PutMeshFloat(at, p->z);
        }
        PutMeshWord(at, c.colour);
        // A blend of 0x80 becomes 0x80000000.
        PutMeshWord(at, anyUV3 ? static_cast<uint32_t>(c.blend) << 24 : kOpaqueBlendColour);
        PutMeshFloat(at, c.uv1.u);
        PutMeshFloat(at, c.uv1.v);
        PutMeshFloat(at, anyUV2 ? c.uv2.u : 0.0f);
        PutMeshFloat(at, anyUV2 ? c.uv2.v : 0.0f);
        PutMeshFloat(at, anyUV3 ? c.uv3.u : 0.0f);
        PutMeshFloat(at, anyUV3 ? c.uv3.v : 0.0f);
        // Full weight on the first slot, kept when the list is unskinned or the vertex has no
        // weights.
        float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        if (skinned) {
            for (int32_t i = 0; i < 4; ++i)
                *at++ = i < ref.boneSlotCount ? static_cast<uint8_t>(ref.boneSlots[static_cast<size_t>(i)] & 0xFF) : 0;
            const std::vector<float>* vertexWeights = vertexKnown ? &positions[v].weights : nullptr;
            // A list that is there replaces all four: 0.7 and 0.3 become 0.7, 0.3, 0, 0.
            if (vertexWeights && !vertexWeights->empty())
                for (size_t i = 0; i < 4; ++i) weights[i] = i < vertexWeights->size() ? (*vertexWeights)[i] : 0.0f;
        } else {
            // The slot bytes are stepped over and stay 0 from the vector's start value, so both
            // kinds of list share one layout.
            at += 4;
        }
        for (const float w : weights) PutMeshFloat(at, w);
    }
    return bytes;
}

std::vector<uint32_t> CConstMeshList::MakeIndexData() const {
    std::vector<uint32_t> indexes;
    for (const auto& part : m_parts)
        for (const SMeshTriangle& triangle : part->m_triangles)
            for (const int32_t index : triangle.indexes) indexes.push_back(static_cast<uint32_t>(index));
    return indexes;
}

std::vector<uint8_t> CConstMeshList::MakeIndexBytes() const {
    const std::vector<uint32_t> indexes = MakeIndexData();
    if (!UsesShortIndexes()) {
        std::vector<uint8_t> bytes(indexes.size() * 4);
        if (!bytes.empty()) std::memcpy(bytes.data(), indexes.data(), bytes.size());
        return bytes;
    }
    // Narrowing loses nothing: this width is used up to 65,535 table entries, whose largest index
    // is 65,534.
    std::vector<uint8_t> bytes(indexes.size() * 2);
    for (size_t i = 0; i < indexes.size(); ++i) {
        const auto index = static_cast<uint16_t>(indexes[i]);
        std::memcpy(bytes.data() + 2 * i, &index, 2);
    }
    return bytes;
}

// Decides under the lock what is lacking, makes it unlocked, then locks again to store it. Only
// one set of vertex bytes is kept, so other switches replace the earlier set; the indexes do not
// depend on the switches and are made once.
void CConstMeshList::MakeBufferData(const CPolyData& polyData, bool tangents, bool skinned) {
    bool vertices = false, indexes = false;
    {
        std::lock_guard lock(m_bytesLock);
        if (AreBuffersBuilt() || m_bytes.handedOver) return;
        vertices = !m_bytes.verticesMade || m_bytes.tangents != tangents || m_bytes.skinned != skinned;
        indexes = !m_bytes.indexesMade;
    }
    // Made outside the lock: a buffer build on the main thread never waits
    // for them.
    std::vector<uint8_t> vertexBytes = vertices ? MakeVertexData(polyData, tangents, skinned) : std::vector<uint8_t>();
    std::vector<uint8_t> indexBytes = indexes ? MakeIndexBytes() : std::vector<uint8_t>();
    std::lock_guard lock(m_bytesLock);
    // Asked again because a buffer build may have begun in the meantime; the bytes just made are
    // then dropped.
    if (AreBuffersBuilt() || m_bytes.handedOver) return;
    if (vertices) {
        m_bytes.vertices = std::move(vertexBytes);
        m_bytes.tangents = tangents;
        m_bytes.skinned = skinned;
        m_bytes.verticesMade = true;
    }
    if (indexes) {
        m_bytes.indexes = std::move(indexBytes);
        m_bytes.indexesMade = true;
    }
}

bool CConstMeshList::HasBufferData() const {
    std::lock_guard lock(m_bytesLock);
    return m_bytes.verticesMade || m_bytes.indexesMade;
}

bool CConstMeshList::TakeVertexBytes(bool tangents, bool skinned, std::vector<uint8_t>& bytes) {
    std::lock_guard lock(m_bytesLock);
    // From now on the main thread builds: bytes made later would only wait
    // for the list's end.
    m_bytes.handedOver = true;
    // handedOver is set even when this fails, and only Clear lowers it. Bytes that do not match
    // stay until SetBuffersBuilt or Clear drops them, while the caller makes its own.
    if (!m_bytes.verticesMade || m_bytes.tangents != tangents || m_bytes.skinned != skinned) return false;
    bytes = std::move(m_bytes.vertices);
    m_bytes.vertices = {};
    m_bytes.verticesMade = false;
    return true;
}

bool CConstMeshList::TakeIndexBytes(std::vector<uint8_t>& bytes) {
    std::lock_guard lock(m_bytesLock);
    m_bytes.handedOver = true;
    if (!m_bytes.indexesMade) return false;
    bytes = std::move(m_bytes.indexes);
    m_bytes.indexes = {};
    m_bytes.indexesMade = false;
    return true;
}

void CConstMeshList::SetBuffersBuilt(bool built) {
    // The flag changes under the same lock as the bytes, so MakeBufferData cannot pass its check
    // and then store bytes after they were dropped here.
    std::lock_guard lock(m_bytesLock);
    m_buffersBuilt.store(built, std::memory_order_release);
    // What is left (bytes made with switches no build asked for) is of no
    // further use.
    if (built) {
        m_bytes = SBufferBytes();
        // The fresh SBufferBytes has just cleared this. Set again, it keeps bytes from being made
        // ahead even if the built flag is later taken back.
        m_bytes.handedOver = true;
    }
}

namespace {

// The budget of a caller that gave none, more than a buffer can hold.
constexpr int64_t kWholeUpload = INT64_MAX;

}  // namespace

bool CConstMeshList::BuildVertexBuffer(const CPolyData& polyData, bool tangents, bool skinned, IGraphEngine* device,
                                       int64_t* uploadBudget) {
    // Asked before the device, so an empty list succeeds even with a null one.
    if (m_vertexTable.empty()) return true;
    if (!device) return false;
    std::vector<uint8_t> bytes;
    if (!TakeVertexBytes(tangents, skinned, bytes)) bytes = MakeVertexData(polyData, tangents, skinned);
    common::CInterfacePtr<IVertexBuffer> buffer(device->CreateVertexBuffer());
    int64_t whole = kWholeUpload;
    int64_t& budget = uploadBudget ? *uploadBudget : whole;
    if (!buffer.IsValid() ||
        !buffer->CreateStaticFrom(static_cast<int32_t>(m_vertexTable.size()), kVertexCodes,
                                  static_cast<int32_t>(std::size(kVertexCodes)), std::move(bytes)) ||
        !buffer->FillStep(budget))
        return false;
    // The buffer is created and given its first bytes before the lock is taken, so draws wait only
    // for the swap. A failure above leaves the buffer that was there in its slot.
    std::unique_lock lock(m_buffers.lock);
    m_buffers.vertices = std::move(buffer);
    return true;
}

bool CConstMeshList::BuildIndexBuffer(IGraphEngine* device, int64_t* uploadBudget) {
    size_t count = 0;
    for (const auto& part : m_parts) count += 3 * part->m_triangles.size();
    if (count == 0) return true;
    if (!device) return false;
    std::vector<uint8_t> bytes;
    if (!TakeIndexBytes(bytes)) bytes = MakeIndexBytes();
    common::CInterfacePtr<IIndexBuffer> buffer(device->CreateIndexBuffer());
    int64_t whole = kWholeUpload;
    int64_t& budget = uploadBudget ? *uploadBudget : whole;
    // The width flag and MakeIndexBytes both go by UsesShortIndexes, which keeps the bytes and the
    // buffer's format in step.
    if (!buffer.IsValid() ||
        !buffer->CreateStaticFrom(static_cast<int32_t>(count), !UsesShortIndexes(), std::move(bytes)) ||
        !buffer->FillStep(budget))
        return false;
    std::unique_lock lock(m_buffers.lock);
    m_buffers.indices = std::move(buffer);
    return true;
}

bool CConstMeshList::ContinueUpload(int64_t& budget) {
    // The exclusive side, since filling changes buffers that draws read. Both share one budget:
    // what the vertices leave over goes to the indexes. True means no piece was refused, not that
    // all is sent; IsUploaded answers that.
    std::unique_lock lock(m_buffers.lock);
    if (m_buffers.vertices.IsValid() && !m_buffers.vertices->FillStep(budget)) return false;
    if (m_buffers.indices.IsValid() && !m_buffers.indices->FillStep(budget)) return false;
    return true;
}

bool CConstMeshList::IsUploaded() const {
    std::shared_lock lock(m_buffers.lock);
    // A buffer that does not exist counts as whole, so a list without any is uploaded. IsReady
    // differs: it requires a vertex buffer and does not look at the index buffer.
    return (!m_buffers.vertices.IsValid() || m_buffers.vertices->IsFilled()) &&
           (!m_buffers.indices.IsValid() || m_buffers.indices->IsFilled());
}

bool CConstMeshList::IsReady() const {
    std::shared_lock lock(m_buffers.lock);
    IVertexBuffer* vertices = m_buffers.vertices.Get();
    return vertices && vertices->IsCreated() && vertices->IsFilled();
}

// ---- drawing a part

bool CMeshPart::BuffersReady() const {
    // Reads the slots without locking; the draw methods hold the shared side around it.
    IVertexBuffer* vertices = m_buffers->vertices.Get();
    IIndexBuffer* indices = m_buffers->indices.Get();
    return vertices && indices && vertices->IsCreated() && vertices->IsFilled() && indices->IsFilled();
}

bool CMeshPart::DrawRange(CDrawParam& draw, bool instanced) const {
    // Uses both buffers without a null check, so BuffersReady must have been true under the same
    // hold of the lock.
    IVertexBuffer* vertices = m_buffers->vertices.Get();
    IIndexBuffer* indices = m_buffers->indices.Get();
    if (!indices->Bind() || !vertices->Bind()) return false;
    if (instanced)
        return vertices->DrawIndexedInstanced(0, m_minimumVertex, m_vertexCount, m_firstIndex, GetTriangleCount(),
                                              draw.GetInstanceCount());
    return vertices->DrawIndexedTriangles(0, m_minimumVertex, m_vertexCount, m_firstIndex, GetTriangleCount());
}

namespace {

// Works on a copy so that one part's palette, and whatever apply changes, does not reach the
// caller's parameters or the next part drawn with them.
template <class Apply>
bool DrawMeshPartWith(const CDrawParam& draw, CMatrixIndexList& palette, Apply&& apply) {
    CDrawParam copy = draw;
    if (copy.IsSkinned()) copy.boneIndexTable = &palette;
    return apply(copy);
}

}  // namespace

bool CMeshPart::Draw(const CDrawParam& draw, CRenderContext& context) const {
    // Held until the draw is over, so a buffer cannot be swapped or filled between the check and
    // its use.
    std::shared_lock lock(m_buffers->lock);
    if (!BuffersReady()) return false;
    return DrawMeshPartWith(draw, m_palette,
                            [&](CDrawParam& copy) { return context.ApplyShader(copy) && DrawRange(copy, false); });
}

bool CMeshPart::DrawInstanced(const CDrawParam& draw, CRenderContext& context) const {
    std::shared_lock lock(m_buffers->lock);
    if (!BuffersReady()) return false;
    return DrawMeshPartWith(draw, m_palette,
                            [&](CDrawParam& copy) { return context.ApplyShader(copy) && DrawRange(copy, true); });
}

bool CMeshPart::DrawWithRenderer(const CDrawParam& draw, IMeshDrawRenderer& renderer) const {
    std::shared_lock lock(m_buffers->lock);
    if (!BuffersReady()) return false;
    return DrawMeshPartWith(draw, m_palette, [&](CDrawParam& copy) {
        // The renderer is handed the palette even for an unskinned part, whereas the copy points
        // to it only when skinned.
        return renderer.PrepareDraw(&m_palette, copy) && DrawRange(copy, false) && renderer.FinishDraw();
    });
}

bool CMeshPart::DrawInstancedWithRenderer(const CDrawParam& draw, IMeshDrawRenderer& renderer) const {
    std::shared_lock lock(m_buffers->lock);
    if (!BuffersReady()) return false;
    return DrawMeshPartWith(draw, m_palette, [&](CDrawParam& copy) {
        // DrawRange reads the instance count from the copy after PrepareDraw has run, so a count
        // the renderer changes there is the one drawn.
        return renderer.PrepareDraw(&m_palette, copy) && DrawRange(copy, true) && renderer.FinishDraw();
    });
}

}  // namespace varrowengine
