// Vertex and index buffers and viewports. Buffers are dynamic (written
// through Lock and Unlock) or static (immutable, with a copy of their data
// kept for rebuilding after a lost device; where the device can, it draws
// from that copy in place).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/gpu_handles.h"
#include "graphics/graph_interfaces.h"
#include "graphics/resource_registry.h"

namespace graphengined3d11 {

// Bytes of one vertex for a list of element codes; 0 when a code is above 11.
int32_t ElementListSize(const int32_t* codes, int32_t count);

// A static buffer's kept bytes, shared with a device buffer reading them.
using GeometryBytes = std::shared_ptr<const std::vector<uint8_t>>;

class CIndexBuffer final : public CRegisteredResource<IIndexBuffer, CIndexBuffer> {
public:
    explicit CIndexBuffer(CGraphEngine* engine) : CRegisteredResource(engine) {}
    ~CIndexBuffer() override;

    bool Create(int32_t count, bool is32Bit) override;
    bool CreateStatic(int32_t count, bool is32Bit, const void* data) override;
    bool CreateStaticFrom(int32_t count, bool is32Bit, std::vector<uint8_t>&& data) override;
    bool FillStep(int64_t& budget) override;
    void ReleaseResources() override;
    bool IsFilled() override { return m_filled; }
    void* Lock() override;
    bool Unlock() override;
    bool HasIndices() override { return m_count > 0; }
    int32_t GetIndexCount() override { return m_count; }
    bool Is16Bit() override { return !m_is32Bit; }
    bool Bind() override;

    bool ReleaseDeviceObjects();
    bool Restore();
    void DetachEngine();

    // The largest index of the last upload: draws check it against the
    // vertex count without reading the indices again.
    uint32_t HighestIndex() const { return m_highestIndex; }

private:
    bool MakeStatic(int32_t count, bool is32Bit, GeometryBytes bytes, bool fillLater);
    void FindHighestIndex(const void* indices);
    void ForgetAsBoundSource();

    GpuBuffer m_buffer;
    GeometryBytes m_copy;
    void* m_locked = nullptr;
    int64_t m_sent = 0;  // bytes of m_copy the device has, while filled piece by piece
    int32_t m_count = 0;
    uint32_t m_highestIndex = 0;
    bool m_is32Bit = false;
    bool m_filled = false;
};

class CVertexBuffer final : public CRegisteredResource<IVertexBuffer, CVertexBuffer> {
public:
    explicit CVertexBuffer(CGraphEngine* engine) : CRegisteredResource(engine) {}
    ~CVertexBuffer() override;

    bool Create(int32_t vertexCount, const int32_t* codes, int32_t codeCount, bool flag) override;
    bool CreateStatic(int32_t vertexCount, const int32_t* codes, int32_t codeCount, const void* data) override;
    bool CreateStaticFrom(int32_t vertexCount, const int32_t* codes, int32_t codeCount,
                          std::vector<uint8_t>&& data) override;
    bool FillStep(int64_t& budget) override;
    void ReleaseResources() override;
    bool IsCreated() override { return m_buffer != nullptr; }
    void* Lock() override;
    bool Unlock() override;
    void* LockKeep(bool& kept) override;
    bool UnlockRange(int32_t first, int32_t count) override;
    int32_t GetVertexCount() override { return m_count; }
    bool Bind() override;
    // Draws answer the device: a draw it refuses (a program pair that does
    // not link, a layout reading past the vertices) is false, not success.
    bool DrawTriangles(int32_t startVertex, int32_t triangleCount) override;
    bool DrawIndexedTriangles(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount) override;
    bool DrawTriangleStrip() override;
    bool DrawLines() override;
    bool DrawIndexedInstanced(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount,
                              int32_t instanceCount) override;
    bool IsFilled() override { return m_filled; }

    bool ReleaseDeviceObjects();
    bool Restore();
    void DetachEngine();

private:
    bool MakeStatic(int32_t vertexCount, const int32_t* codes, int32_t codeCount, GeometryBytes bytes,
                    bool fillLater);
    // The common start of every draw: 1 go on, 0 succeed without drawing, -1 fail.
    int BeginDraw(platform::gpu::ETopology topology);
    bool IndexedRangeFits(int32_t startIndex, int32_t triangleCount);

    GpuBuffer m_buffer;
    std::vector<int32_t> m_codes;
    GeometryBytes m_copy;
    int64_t m_sent = 0;  // bytes of m_copy the device has, while filled piece by piece
    int32_t m_byteSize = 0;
    int32_t m_count = 0;
    bool m_flag = false;
    bool m_filled = false;
};

class CViewport final : public CRegisteredResource<IViewport, CViewport> {
public:
    explicit CViewport(CGraphEngine* engine) : CRegisteredResource(engine) {}
    ~CViewport() override;

    bool Apply() override;
    bool Restore() override;
    int32_t GetX() override { return static_cast<int32_t>(m_viewport.x); }
    int32_t GetY() override { return static_cast<int32_t>(m_viewport.y); }
    int32_t GetWidth() override { return static_cast<int32_t>(m_viewport.width); }
    int32_t GetHeight() override { return static_cast<int32_t>(m_viewport.height); }
    float GetMinDepth() override { return m_viewport.minDepth; }
    float GetMaxDepth() override { return m_viewport.maxDepth; }
    void Set(int32_t left, int32_t top, int32_t width, int32_t height, float minDepth, float maxDepth) override;

    // Viewports hold no device object.
    bool ReleaseDeviceObjects() { return true; }
    void DetachEngine() { m_engine = nullptr; }
    bool IsApplied() const { return m_applied; }

private:
    platform::gpu::SViewport m_viewport{0, 0, 0, 0, 0, 0};
    platform::gpu::SViewport m_saved{0, 0, 0, 0, 0, 0};
    bool m_applied = false;
};

}  // namespace graphengined3d11
