// The GPU-ready form of one poly data: every mesh a part that draws as one
// indexed triangle list out of a single vertex buffer and a single index
// buffer shared by all parts. Identical corners are merged into one vertex;
// skinned lists give each part a bone palette that maps the small bone
// numbers stored in its vertices back to the model's bones.
//
// Cached by the resource manager under the poly data's name and shared by
// every drawable of the model. Built on the loading thread before it is
// published; the bytes of the buffers are made there too, by the first
// drawable built on it, and the buffers from them by the first drawable that
// needs them, on the main thread, where every draw happens.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "graphics/graph_interfaces.h"
#include "graphics/render_params.h"
#include "scene3d/data/poly_mesh.h"
#include "scene3d/data/resource_cache.h"

namespace varrowengine {

class CDrawParam;
class CPolyData;
class CPolyMaterial;
class CRenderContext;

// The per-material state a drawable draws a part with. The drawables make
// them (IMeshBindingFactory); the list only owns and hands them out.
class IMeshDrawBinding {
public:
    virtual ~IMeshDrawBinding() = default;
};

// How the list gets its bindings, registered with the resource manager by
// the drawables. Lists build on the loading thread and the main thread at
// once, so both calls may come from two threads.
class IMeshBindingFactory {
public:
    // One binding per material, with the build's binding option; null when
    // it cannot be made (a null material above all).
    virtual std::unique_ptr<IMeshDrawBinding> MakeBinding(const CPolyMaterial* material, int32_t option) = 0;
    // The bindings a mesh of that sub-material draws with: the primary one
    // (null when none resolves) and, for meshes with UV set 3, the second.
    virtual void ResolveBindings(IMeshDrawBinding& material, int32_t subMaterial, bool uv3,
                                 IMeshDrawBinding*& primary, IMeshDrawBinding*& secondary) = 0;

protected:
    ~IMeshBindingFactory() = default;
};

// What a renderer does around a part's draw into its own target (the shadow
// map): prepares with the part's palette and the draw's parameters, and
// finishes after a successful draw.
class IMeshDrawRenderer {
public:
    virtual bool PrepareDraw(IBonePalette* palette, CDrawParam& draw) = 0;
    virtual bool FinishDraw() = 0;

protected:
    ~IMeshDrawRenderer() = default;
};

// A part's palette: slot to the model's bone index.
class CMatrixIndexList final : public IBonePalette {
public:
    int32_t GetCount() override { return static_cast<int32_t>(m_indexes.size()); }
    // 0 for a slot outside the list.
    int32_t GetBoneIndex(int32_t slot) override { return GetAt(slot); }
    int32_t GetAt(int32_t slot) const {
        return slot < 0 || static_cast<size_t>(slot) >= m_indexes.size() ? 0 : m_indexes[static_cast<size_t>(slot)];
    }
    std::vector<int32_t>& GetIndexes() { return m_indexes; }
    const std::vector<int32_t>& GetIndexes() const { return m_indexes; }

private:
    std::vector<int32_t> m_indexes;
};

// One corner as the list sees it: the face corner and, for skinned lists,
// the palette slots of its vertex's bones. A vertex keeps at most four
// weights, so four slots hold every one.
struct SMeshVertexRef {
    SPolyFaceCorner corner;
    std::array<int32_t, 4> boneSlots{};
    int32_t boneSlotCount = 0;

    bool operator==(const SMeshVertexRef& other) const;
};

struct SMeshTriangle {
    SMeshVertexRef corners[3];
    // Vertex-table positions, -1 until assigned.
    int32_t indexes[3] = {-1, -1, -1};
};

// The buffer pair every part of one list draws from; slots read under the
// shared side of the lock and replaced under the exclusive side.
struct SMeshBuffers {
    common::CInterfacePtr<IVertexBuffer> vertices;
    common::CInterfacePtr<IIndexBuffer> indices;
    mutable std::shared_mutex lock;
};

class CMeshPart {
public:
    CMeshPart(const CPolyMesh& mesh, SMeshBuffers& buffers) : m_mesh(&mesh), m_buffers(&buffers), m_name(mesh.name) {}

    // The part's triangles with the shader of the parameters (a copy, whose
    // palette becomes the part's when it is skinned); false when a buffer is
    // not ready, the shader does not apply or the draw fails. The instanced
    // forms draw one instance per instance matrix of the parameters.
    bool Draw(const CDrawParam& draw, CRenderContext& context) const;
    bool DrawInstanced(const CDrawParam& draw, CRenderContext& context) const;
    // Prepared and finished by the renderer around the draw; true only
    // when all three succeed, finished only after a successful draw.
    bool DrawWithRenderer(const CDrawParam& draw, IMeshDrawRenderer& renderer) const;
    bool DrawInstancedWithRenderer(const CDrawParam& draw, IMeshDrawRenderer& renderer) const;

    const CPolyMesh& GetMesh() const { return *m_mesh; }
    const std::string& GetName() const { return m_name; }
    const std::vector<SMeshTriangle>& GetTriangles() const { return m_triangles; }
    const common::NumberMap<int32_t, int32_t>& GetPaletteMap() const { return m_paletteMap; }
    CMatrixIndexList& GetPalette() const { return m_palette; }
    int32_t GetFirstIndex() const { return m_firstIndex; }
    int32_t GetMinimumVertex() const { return m_minimumVertex; }
    int32_t GetVertexCount() const { return m_vertexCount; }
    int32_t GetTriangleCount() const { return static_cast<int32_t>(m_triangles.size()); }
    bool IsSkinned() const { return m_skinned; }
    IMeshDrawBinding* GetPrimaryBinding() const { return m_primary; }
    IMeshDrawBinding* GetSecondaryBinding() const { return m_secondary; }

private:
    friend class CConstMeshList;

    bool DrawRange(CDrawParam& draw, bool instanced) const;
    bool BuffersReady() const;

    const CPolyMesh* m_mesh;
    SMeshBuffers* m_buffers;
    std::string m_name;
    std::vector<SMeshTriangle> m_triangles;
    common::NumberMap<int32_t, int32_t> m_paletteMap;
    // Handed to the engine as an interface whose getters are not const.
    mutable CMatrixIndexList m_palette;
    int32_t m_firstIndex = 0;
    int32_t m_minimumVertex = 0;
    int32_t m_vertexCount = 0;
    bool m_skinned = false;
    IMeshDrawBinding* m_primary = nullptr;
    IMeshDrawBinding* m_secondary = nullptr;
};

class CConstMeshList final : public CResourceCacheObject<CConstMeshList> {
public:
    static constexpr size_t kVertexBytes = 88;
    static constexpr int32_t kVertexCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Vertex tables of this many entries or more need 32-bit indexes.
    static constexpr size_t kShortIndexLimit = 65536;

    // cacheName empty and owner null for a list made outside the cache.
    CConstMeshList(std::string cacheName, CResourceCache<CConstMeshList>* owner);

    // The parts of the poly data's meshes with their bindings (made through
    // the factory with the binding option) and the merged vertex table.
    // False, reported, when a mesh's material has no binding; the list is
    // then fit only to be dropped.
    bool Build(const CPolyData& polyData, bool skinned, int32_t bindingOption, IMeshBindingFactory* factory);

    // The bytes of both buffers, made ahead on the loading thread so that
    // the main thread only hands them to the device: tens of milliseconds
    // for a large model, which would otherwise stall a frame. Nothing
    // happens once they are made with the same switches or the buffers are
    // built; either thread may call it.
    void MakeBufferData(const CPolyData& polyData, bool tangents, bool skinned);
    // Bytes made ahead and not yet taken by a buffer build.
    bool HasBufferData() const;

    // The 88-byte vertices of the table into a new static buffer of the
    // device: the bytes made ahead with the same switches, else made now.
    // The buffer keeps them (for a lost device) without a copy. With a
    // budget, only that many bytes reach the device now (taken off it) and
    // ContinueUpload sends the rest; without one, all of them.
    // An empty table succeeds without creating anything.
    bool BuildVertexBuffer(const CPolyData& polyData, bool tangents, bool skinned, IGraphEngine* device,
                           int64_t* uploadBudget = nullptr);
    // Every part's indexes in part order into a new static buffer; 16-bit
    // below 65536 vertices. No triangles succeed without creating anything.
    bool BuildIndexBuffer(IGraphEngine* device, int64_t* uploadBudget = nullptr);
    // More of both buffers' bytes to the device, vertices first, within
    // budget (taken off it); false when the device refuses a piece. Until
    // both are whole no part draws.
    bool ContinueUpload(int64_t& budget);
    // Every buffer the list has is whole on the device.
    bool IsUploaded() const;
    // The vertex buffer exists, is created and filled.
    bool IsReady() const;

    // The bytes BuildVertexBuffer uploads, and the indexes BuildIndexBuffer
    // does (as 32-bit values whatever the width).
    std::vector<uint8_t> MakeVertexData(const CPolyData& polyData, bool tangents, bool skinned) const;
    std::vector<uint32_t> MakeIndexData() const;
    // The index buffer's bytes: MakeIndexData at the buffer's width.
    std::vector<uint8_t> MakeIndexBytes() const;
    bool UsesShortIndexes() const { return m_vertexTable.size() < kShortIndexLimit; }

    const std::vector<std::unique_ptr<CMeshPart>>& GetParts() const { return m_parts; }
    const std::vector<SMeshVertexRef>& GetVertexTable() const { return m_vertexTable; }
    const std::unordered_map<int32_t, std::unique_ptr<IMeshDrawBinding>>& GetBindings() const { return m_bindings; }
    bool IsSkinned() const { return m_skinned; }
    // Read by drawables building on the loading thread, set on the main one.
    bool AreBuffersBuilt() const { return m_buffersBuilt.load(std::memory_order_acquire); }
    void SetBuffersBuilt(bool built);
    const SMeshBuffers& GetBuffers() const { return m_buffers; }

private:
    ~CConstMeshList() override;

    void Clear();
    std::unique_ptr<CMeshPart> MakePart(const CPolyData& polyData, const CPolyMesh& mesh, bool skinned);
    void AssignVertexIndexes();
    // The bytes made ahead, moved out; empty when none were made (or, for
    // the vertices, made with other switches).
    bool TakeVertexBytes(bool tangents, bool skinned, std::vector<uint8_t>& bytes);
    bool TakeIndexBytes(std::vector<uint8_t>& bytes);

    // What MakeBufferData made, until the buffer builds take it.
    struct SBufferBytes {
        std::vector<uint8_t> vertices;
        std::vector<uint8_t> indexes;
        bool tangents = false;
        bool skinned = false;
        bool verticesMade = false;
        bool indexesMade = false;
        // A buffer build has begun taking them.
        bool handedOver = false;
    };

    std::unordered_map<int32_t, std::unique_ptr<IMeshDrawBinding>> m_bindings;
    std::vector<std::unique_ptr<CMeshPart>> m_parts;
    std::vector<SMeshVertexRef> m_vertexTable;
    SMeshBuffers m_buffers;
    mutable std::mutex m_bytesLock;
    SBufferBytes m_bytes;
    bool m_skinned = false;
    std::atomic<bool> m_buffersBuilt{false};
};

}  // namespace varrowengine
