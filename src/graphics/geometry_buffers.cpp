/*
 * Creates, fills, binds and draws vertex and index buffers, and swaps the device's viewport. A
 * buffer is either dynamic, rewritten through a lock, or static, backed by a kept byte copy that
 * reaches the device whole or in budgeted pieces. Binding an index buffer records it in the
 * engine, and indexed draws of a vertex buffer check their range and highest index against that
 * record before they reach the device. When the device objects are dropped, the counts and the
 * kept copy stay, and restoring rebuilds from them.
 */
#include "graphics/geometry_buffers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "graphics/graph_engine.h"

namespace graphengined3d11 {

using namespace platform::gpu;

namespace {

// The device refuses anything larger; this keeps count x size in range.
constexpr int64_t kMaxGeometryBytes = int64_t{256} << 20;

// The data pointer decides the kind: with data the buffer is immutable and complete at creation,
// without it the buffer is dynamic and the CPU writes it later. A byte count of 0 or less is
// refused, which is how empty buffers and unknown vertex layouts fail in the callers.
GpuBuffer MakeGeometryBuffer(GpuDevice* device, int64_t bytes, uint32_t bindFlag, const void* data) {
    if (!device || bytes <= 0 || bytes > kMaxGeometryBytes) return nullptr;
    SBufferDesc desc;
    desc.byteWidth = static_cast<uint32_t>(bytes);
    desc.bindFlags = bindFlag;
    desc.usage = data ? EUsage::Immutable : EUsage::Dynamic;
    desc.cpuWrite = data == nullptr;
    const SSubresourceData initial{data, 0};
    return device->CreateBuffer(desc, data ? &initial : nullptr);
}

// A store the device fills from ranged updates (see SendGeometryPiece).
GpuBuffer MakeGeometryBufferToFill(GpuDevice* device, int64_t bytes, uint32_t bindFlag) {
    if (!device || bytes <= 0 || bytes > kMaxGeometryBytes) return nullptr;
    SBufferDesc desc;
    desc.byteWidth = static_cast<uint32_t>(bytes);
    desc.bindFlags = bindFlag;
    // An immutable buffer could not take the later ranged updates, and a dynamic one is written by
    // mapping.
    desc.usage = EUsage::Default;
    return device->CreateBuffer(desc, nullptr);
}

// The next piece of the kept bytes to the device: the budget rounded up to
// whole 4-byte units (whole indices of either width), or what is left, from
// sent on; the budget is taken down by it, to no less than 0. Each piece
// touches only its own share of the device's fresh memory, so a large buffer
// costs a bounded time a call.
bool SendGeometryPiece(GpuDevice* device, const GpuBuffer& buffer, const std::vector<uint8_t>& bytes,
                       int64_t& sent, int64_t& budget) {
    const auto total = static_cast<int64_t>(bytes.size());
    // Nothing left to send, or no budget, counts as success with sent unchanged, so a true result
    // does not mean the buffer is complete.
    if (sent >= total || budget <= 0) return true;
    const int64_t left = total - sent;
    // With 10 bytes left and a budget of 5, the budget rounds up to 8 and 8 bytes go; the budget
    // then drops to 0, not -3. The next call has 2 left and sends 2. Until the last piece sent
    // stays a multiple of 4, so no index is split between two pieces.
    const int64_t piece = std::min(left, (std::min(left, budget) + 3) / 4 * 4);
    if (!device || !device->UpdateSubresourceRange(buffer, static_cast<size_t>(sent), bytes.data() + sent,
                                                   static_cast<size_t>(piece)))
        return false;
    sent += piece;
    budget = std::max<int64_t>(0, budget - piece);
    return true;
}

// The highest of count indices of either width.
uint32_t HighestOf(const uint8_t* indices, int64_t count, bool is32Bit) {
    uint32_t highest = 0;
    for (int64_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (is32Bit) {
            // Copying the bytes avoids reading through a pointer that may not be aligned for the
            // index type.
            std::memcpy(&value, indices + i * 4, 4);
        } else {
            uint16_t narrow;
            std::memcpy(&narrow, indices + i * 2, 2);
            value = narrow;
        }
        highest = std::max(highest, value);
    }
    return highest;
}

// The kept copy of a static buffer's bytes; null when memory runs out.
GeometryBytes KeepGeometryCopy(const void* data, int64_t bytes) {
    try {
        const auto* first = static_cast<const uint8_t*>(data);
        return std::make_shared<const std::vector<uint8_t>>(first, first + bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Moves the vector's storage into the shared holder, so large data is not copied. Null when the
// holder itself cannot be allocated.
GeometryBytes TakeGeometryBytes(std::vector<uint8_t>&& data) {
    try {
        return std::make_shared<const std::vector<uint8_t>>(std::move(data));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A static buffer over its kept bytes. Where the device reads them in place
// it is whole at once, with no copy and no fresh memory (filled is set);
// otherwise it is made with them, or left to be filled from them piece by
// piece (fillLater, see SendGeometryPiece).
GpuBuffer MakeStaticGeometryBuffer(GpuDevice* device, const GeometryBytes& bytes, uint32_t bindFlag, bool fillLater,
                                   bool& filled) {
    filled = false;
    if (!device || !bytes) return nullptr;
    const auto size = static_cast<int64_t>(bytes->size());
    if (size <= 0 || size > kMaxGeometryBytes) return nullptr;
    if (device->HostStores()) {
        SBufferDesc desc;
        desc.byteWidth = static_cast<uint32_t>(size);
        desc.bindFlags = bindFlag;
        desc.usage = EUsage::Immutable;
        // A refusal here is not final: the code falls through to the ordinary ways below.
        if (GpuBuffer buffer = device->CreateBufferOnHost(desc, bytes)) {
            filled = true;
            return buffer;
        }
    }
    // filled stays false here, and the owner has to run FillStep until the bytes are across.
    if (fillLater) return MakeGeometryBufferToFill(device, size, bindFlag);
    // Set before the creation is known to work, so callers look at the returned buffer first.
    filled = true;
    return MakeGeometryBuffer(device, size, bindFlag, bytes->data());
}

// A draw that would read outside its buffers draws nothing: logged, false.
bool RefuseGeometryDraw(const char* what, int64_t first, int64_t count, int64_t available) {
    WriteLogLine(common::Format(messages::Text(messages::Id::GraphDrawOutsideBuffer), what, first, count, available));
    return false;
}

}  // namespace

// The codes index the byte table: {1, 6} is 12 + 8 = 20 bytes a vertex. A bad list gives 0, which
// makes the callers' total size 0 and so the creation fail.
int32_t ElementListSize(const int32_t* codes, int32_t count) {
    static constexpr int32_t kElementBytes[] = {16, 12, 12, 12, 4, 4, 8, 8, 8, 4, 16, 16};
    if (count < 0 || (count > 0 && !codes)) return 0;
    int32_t size = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The unsigned cast turns negative codes into huge values, so one comparison rejects both
        // ends.
        if (static_cast<uint32_t>(codes[i]) > 11) return 0;
        size += kElementBytes[codes[i]];
    }
    return size;
}

// ---------------------------------------------------------------- index buffers

CIndexBuffer::~CIndexBuffer() { ReleaseResources(); }

// Makes a dynamic buffer without contents: it counts as filled from the first Unlock. A count of 0
// fails because its size is 0 bytes.
bool CIndexBuffer::Create(int32_t count, bool is32Bit) {
    ReleaseResources();
    if (!m_engine || count < 0) return false;
    // Multiplied in 64 bits so that a large count cannot wrap; the size limit then makes the later
    // cast to 32 bits exact.
    const int64_t bytes = int64_t{count} * (is32Bit ? 4 : 2);
    m_buffer = MakeGeometryBuffer(m_engine->GetDevice(), bytes, kBindIndexBuffer, nullptr);
    if (!m_buffer) return false;
    m_count = count;
    m_is32Bit = is32Bit;
    m_memorySize = static_cast<int32_t>(bytes);
    return true;
}

// The shared end of both static creations and of Restore. The bytes come by value, so this call
// holds its own reference while ReleaseResources drops the old copy.
bool CIndexBuffer::MakeStatic(int32_t count, bool is32Bit, GeometryBytes bytes, bool fillLater) {
    ReleaseResources();
    const int64_t size = int64_t{count} * (is32Bit ? 4 : 2);
    // The size must match exactly, since later code derives index ranges from the count alone.
    // Null bytes mean the copy could not be allocated.
    if (!m_engine || count < 1 || !bytes || static_cast<int64_t>(bytes->size()) != size) return false;
    bool filled = false;
    m_buffer = MakeStaticGeometryBuffer(m_engine->GetDevice(), bytes, kBindIndexBuffer, fillLater, filled);
    if (!m_buffer) return false;
    m_copy = std::move(bytes);
    m_sent = filled ? size : 0;
    m_count = count;
    m_is32Bit = is32Bit;
    m_filled = filled;
    m_memorySize = static_cast<int32_t>(size);
    // The device found the extremes of indices it was given whole.
    if (filled) m_highestIndex = m_buffer->highestIndex[is32Bit ? 1 : 0];
    return true;
}

// Copies the data, so the caller may free it afterwards. These first checks come before anything
// is released: bad arguments leave an existing buffer as it was.
bool CIndexBuffer::CreateStatic(int32_t count, bool is32Bit, const void* data) {
    const int64_t bytes = int64_t{count} * (is32Bit ? 4 : 2);
    if (!data || count < 1 || bytes > kMaxGeometryBytes) return false;
    return MakeStatic(count, is32Bit, KeepGeometryCopy(data, bytes), false);
}

// Takes over the caller's vector and allows a gradual fill. The caller then steps FillStep until
// IsFilled, unless the device could read the bytes in place.
bool CIndexBuffer::CreateStaticFrom(int32_t count, bool is32Bit, std::vector<uint8_t>&& data) {
    return MakeStatic(count, is32Bit, TakeGeometryBytes(std::move(data)), true);
}

// Sends at most one piece a call. False when there is no device buffer or no kept copy, as with a
// dynamic buffer not yet unlocked.
bool CIndexBuffer::FillStep(int64_t& budget) {
    if (m_filled) return true;
    if (!m_buffer || !m_engine || !m_copy) return false;
    // Remembered because SendGeometryPiece moves m_sent on; the difference is what the scan below
    // has to read. For 16-bit indices, 8 bytes sent are 4 indices.
    const int64_t from = m_sent;
    if (!SendGeometryPiece(m_engine->GetContext(), m_buffer, *m_copy, m_sent, budget)) return false;
    // The highest index piece by piece, over the bytes just sent.
    const int64_t sentIndices = (m_sent - from) / (m_is32Bit ? 4 : 2);
    m_highestIndex = std::max(m_highestIndex, HighestOf(m_copy->data() + from, sentIndices, m_is32Bit));
    m_filled = m_sent == static_cast<int64_t>(m_copy->size());
    return true;
}

void CIndexBuffer::FindHighestIndex(const void* indices) {
    m_highestIndex = HighestOf(static_cast<const uint8_t*>(indices), m_count, m_is32Bit);
}

// The engine keeps the address of the index buffer bound last. It has to be cleared before this
// object's buffer goes, or a later indexed draw would check against a stale source.
void CIndexBuffer::ForgetAsBoundSource() {
    if (m_engine && m_engine->BoundIndexSource() == this) m_engine->SetBoundIndexSource(nullptr);
}

// Returns the object to its empty state but keeps the engine. Create and MakeStatic start with it,
// so a failed creation leaves an empty buffer, not the old one.
void CIndexBuffer::ReleaseResources() {
    ForgetAsBoundSource();
    m_copy.reset();
    m_buffer.reset();
    m_locked = nullptr;
    m_sent = 0;
    m_count = 0;
    m_highestIndex = 0;
    m_is32Bit = false;
    m_filled = false;
    m_memorySize = 0;
}

// The map discards the old contents. The caller must write all m_count indices, because Unlock
// scans the full count.
void* CIndexBuffer::Lock() {
    if (!m_buffer || !m_engine || !m_engine->GetContext()) return nullptr;
    m_locked = m_engine->GetContext()->MapDiscard(m_buffer);
    return m_locked;
}

// The scan has to come before Unmap, after which the mapped memory may no longer be read.
bool CIndexBuffer::Unlock() {
    if (!m_buffer || !m_engine || !m_engine->GetContext()) return false;
    // The one pass over the indices per upload.
    if (m_locked) FindHighestIndex(m_locked);
    m_locked = nullptr;
    m_engine->GetContext()->Unmap(m_buffer);
    m_filled = true;
    return true;
}

bool CIndexBuffer::Bind() {
    if (!m_buffer || !m_engine) return false;
    m_engine->BindIndexBuffer(m_buffer, m_is32Bit ? EFormat::R32_Uint : EFormat::R16_Uint);
    // Indexed draws are made on a vertex buffer, which finds its index count and highest index
    // through this record.
    m_engine->SetBoundIndexSource(this);
    return true;
}

// Unlike ReleaseResources, this keeps the count, the index width and the kept copy, which Restore
// needs.
bool CIndexBuffer::ReleaseDeviceObjects() {
    ForgetAsBoundSource();
    m_buffer.reset();
    m_locked = nullptr;
    m_sent = 0;
    m_filled = false;
    return true;
}

bool CIndexBuffer::Restore() {
    if (m_count < 1) return true;
    // Without a kept copy the buffer was dynamic: it comes back with the old size but no contents,
    // and must be locked and written again.
    if (!m_copy) return Create(m_count, m_is32Bit);
    // Moved out first, since MakeStatic begins by resetting m_copy. The bytes are then handed over
    // whole, without FillStep.
    GeometryBytes copy = std::move(m_copy);
    return MakeStatic(m_count, m_is32Bit, std::move(copy), false);
}

void CIndexBuffer::DetachEngine() {
    // Must run while m_engine is still set, because it clears the engine's record of this buffer.
    ReleaseDeviceObjects();
    m_engine = nullptr;
}

// ---------------------------------------------------------------- vertex buffers

CVertexBuffer::~CVertexBuffer() { ReleaseResources(); }

// An unknown element code makes the vertex size 0, so the creation fails just as it does for no
// vertices.
bool CVertexBuffer::Create(int32_t vertexCount, const int32_t* codes, int32_t codeCount, bool flag) {
    ReleaseResources();
    if (!m_engine || vertexCount < 0) return false;
    const int64_t bytes = int64_t{vertexCount} * ElementListSize(codes, codeCount);
    m_buffer = MakeGeometryBuffer(m_engine->GetDevice(), bytes, kBindVertexBuffer, nullptr);
    if (!m_buffer) return false;
    // Kept for Restore. This point is reached only with a size above 0, which means codes is not
    // null and codeCount is at least 1.
    m_codes.assign(codes, codes + codeCount);
    m_byteSize = static_cast<int32_t>(bytes);
    m_count = vertexCount;
    m_flag = flag;
    m_memorySize = m_byteSize;
    return true;
}

// codes must not point into m_codes: ReleaseResources clears that list before codes is read.
bool CVertexBuffer::MakeStatic(int32_t vertexCount, const int32_t* codes, int32_t codeCount, GeometryBytes bytes,
                               bool fillLater) {
    ReleaseResources();
    const int64_t size = int64_t{vertexCount} * ElementListSize(codes, codeCount);
    if (!m_engine || vertexCount < 1 || !bytes || static_cast<int64_t>(bytes->size()) != size) return false;
    bool filled = false;
    m_buffer = MakeStaticGeometryBuffer(m_engine->GetDevice(), bytes, kBindVertexBuffer, fillLater, filled);
    if (!m_buffer) return false;
    m_copy = std::move(bytes);
    m_sent = filled ? size : 0;
    m_codes.assign(codes, codes + codeCount);
    m_byteSize = static_cast<int32_t>(size);
    m_count = vertexCount;
    m_filled = filled;
    m_memorySize = m_byteSize;
    return true;
}

// Reads vertexCount times the vertex size from data, so the range is checked before the copy is
// made.
bool CVertexBuffer::CreateStatic(int32_t vertexCount, const int32_t* codes, int32_t codeCount, const void* data) {
    if (!data || vertexCount < 1) return false;
    const int64_t bytes = int64_t{vertexCount} * ElementListSize(codes, codeCount);
    if (bytes <= 0 || bytes > kMaxGeometryBytes) return false;
    return MakeStatic(vertexCount, codes, codeCount, KeepGeometryCopy(data, bytes), false);
}

bool CVertexBuffer::CreateStaticFrom(int32_t vertexCount, const int32_t* codes, int32_t codeCount,
                                     std::vector<uint8_t>&& data) {
    return MakeStatic(vertexCount, codes, codeCount, TakeGeometryBytes(std::move(data)), true);
}

// Works as the index buffer's does, without a scan: the vertex contents play no part in the draw
// checks.
bool CVertexBuffer::FillStep(int64_t& budget) {
    if (m_filled) return true;
    if (!m_buffer || !m_engine || !m_copy) return false;
    if (!SendGeometryPiece(m_engine->GetContext(), m_buffer, *m_copy, m_sent, budget)) return false;
    m_filled = m_sent == static_cast<int64_t>(m_copy->size());
    return true;
}

void CVertexBuffer::ReleaseResources() {
    m_copy.reset();
    m_sent = 0;
    m_buffer.reset();
    m_codes.clear();
    m_count = m_byteSize = 0;
    m_flag = m_filled = false;
    m_memorySize = 0;
}

void* CVertexBuffer::Lock() {
    if (!m_buffer || !m_engine || !m_engine->GetContext()) return nullptr;
    return m_engine->GetContext()->MapDiscard(m_buffer);
}

bool CVertexBuffer::Unlock() {
    if (!m_buffer || !m_engine || !m_engine->GetContext()) return false;
    m_engine->GetContext()->Unmap(m_buffer);
    m_filled = true;
    return true;
}

// Opens the buffer for a partial rewrite, closed with UnlockRange. When kept is false the old
// vertices cannot be relied on, and the caller has to write the whole buffer.
void* CVertexBuffer::LockKeep(bool& kept) {
    kept = false;
    if (!m_buffer || !m_engine || !m_engine->GetContext()) return nullptr;
    // Never filled: nothing of it was sent to keep.
    void* memory = m_engine->GetContext()->MapKeep(m_buffer, kept);
    kept = kept && m_filled;
    return memory;
}

bool CVertexBuffer::UnlockRange(int32_t first, int32_t count) {
    if (!m_buffer || !m_engine || !m_engine->GetContext()) return false;
    // The byte size is a whole multiple of the count, so this division is exact; the test avoids
    // dividing by 0.
    const int64_t stride = m_count > 0 ? m_byteSize / m_count : 0;
    // first is clamped before count because count's limit depends on it. With 100 vertices of 20
    // bytes, first 95 and count 10 become 95 and 5: offset 1900, length 100. A negative count
    // becomes 0.
    first = std::clamp(first, 0, m_count);
    count = std::clamp(count, 0, m_count - first);
    m_engine->GetContext()->UnmapRange(m_buffer, static_cast<size_t>(first * stride),
                                       static_cast<size_t>(count * stride));
    m_filled = true;
    return true;
}

bool CVertexBuffer::Bind() {
    if (!m_buffer || m_count <= 0 || !m_engine) return false;
    m_engine->BindVertexBuffer(m_buffer, static_cast<uint32_t>(m_byteSize / m_count));
    return true;
}

// The topology is set only when the answer is 1, so a refused or empty draw leaves the device's
// topology alone.
int CVertexBuffer::BeginDraw(ETopology topology) {
    if (!m_buffer || !m_engine) return -1;
    if (m_count < 1) return 0;
    if (!m_engine->GetContext()) return -1;
    m_engine->SetTopology(topology);
    return 1;
}

bool CVertexBuffer::DrawTriangles(int32_t startVertex, int32_t triangleCount) {
    if (!m_buffer) return false;
    // In 64 bits, so the product and the sum below cannot wrap. Starting at 3 with 2 triangles
    // needs 3 + 6 = 9 vertices.
    const int64_t vertices = int64_t{triangleCount} * 3;
    if (startVertex < 0 || triangleCount < 0 || startVertex + vertices > m_count)
        return RefuseGeometryDraw("vertex", startVertex, vertices, m_count);
    const int go = BeginDraw(ETopology::TriangleList);
    // Turns the three answers into two: 0 becomes true, -1 becomes false.
    if (go <= 0) return go == 0;
    return m_engine->GetContext()->Draw(static_cast<uint32_t>(vertices), static_cast<uint32_t>(startVertex));
}

// With no index buffer bound, available is 0, so any triangle at all is refused while an empty
// draw at index 0 passes.
bool CVertexBuffer::IndexedRangeFits(int32_t startIndex, int32_t triangleCount) {
    CIndexBuffer* indices = m_engine ? m_engine->BoundIndexSource() : nullptr;
    const int64_t count = int64_t{triangleCount} * 3;
    const int64_t available = indices ? indices->GetIndexCount() : 0;
    if (startIndex < 0 || triangleCount < 0 || startIndex + count > available)
        return RefuseGeometryDraw("index", startIndex, count, available);
    // A count above 0 has passed the check above, so indices is not null here. The highest index
    // is that of the entire index buffer, not of the drawn part, so one large index elsewhere
    // refuses the draw too. With 100 vertices, 99 passes and 100 does not.
    if (count > 0 && indices->HighestIndex() >= static_cast<uint32_t>(m_count))
        return RefuseGeometryDraw("vertex", indices->HighestIndex(), 1, m_count);
    return true;
}

// The three unnamed values have no effect: the indices count from vertex 0.
bool CVertexBuffer::DrawIndexedTriangles(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount) {
    if (!m_buffer) return false;
    // An empty vertex buffer skips the range check and is left to BeginDraw to answer.
    if (m_count >= 1 && !IndexedRangeFits(startIndex, triangleCount)) return false;
    const int go = BeginDraw(ETopology::TriangleList);
    if (go <= 0) return go == 0;
    return m_engine->GetContext()->DrawIndexed(static_cast<uint32_t>(triangleCount) * 3,
                                               static_cast<uint32_t>(startIndex), 0);
}

// Draws the whole buffer as one strip: 4 vertices make 2 triangles.
bool CVertexBuffer::DrawTriangleStrip() {
    const int go = BeginDraw(ETopology::TriangleStrip);
    if (go <= 0) return go == 0;
    return m_engine->GetContext()->Draw(static_cast<uint32_t>(m_count), 0);
}

// Each pair of vertices is a separate line, so 4 vertices make 2 lines.
bool CVertexBuffer::DrawLines() {
    const int go = BeginDraw(ETopology::LineList);
    if (go <= 0) return go == 0;
    return m_engine->GetContext()->Draw(static_cast<uint32_t>(m_count), 0);
}

bool CVertexBuffer::DrawIndexedInstanced(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount,
                                         int32_t instanceCount) {
    if (!m_buffer) return false;
    if (m_count >= 1 && !IndexedRangeFits(startIndex, triangleCount)) return false;
    // Refused before the cast below, which would turn -1 into 4294967295 instances.
    if (instanceCount < 0) return RefuseGeometryDraw("instance", 0, instanceCount, 0);
    const int go = BeginDraw(ETopology::TriangleList);
    if (go <= 0) return go == 0;
    return m_engine->GetContext()->DrawIndexedInstanced(static_cast<uint32_t>(triangleCount) * 3,
                                                        static_cast<uint32_t>(instanceCount),
                                                        static_cast<uint32_t>(startIndex), 0, 0);
}

bool CVertexBuffer::ReleaseDeviceObjects() {
    m_buffer.reset();
    m_sent = 0;
    m_filled = false;
    return true;
}

bool CVertexBuffer::Restore() {
    if (m_count < 1) return true;
    // A copy, because Create and MakeStatic clear m_codes before they read the list they are
    // given.
    const std::vector<int32_t> codes = m_codes;
    if (!m_copy) return Create(m_count, codes.data(), static_cast<int32_t>(codes.size()), m_flag);
    GeometryBytes copy = std::move(m_copy);
    return MakeStatic(m_count, codes.data(), static_cast<int32_t>(codes.size()), std::move(copy), false);
}

void CVertexBuffer::DetachEngine() {
    ReleaseDeviceObjects();
    m_engine = nullptr;
}

// ---------------------------------------------------------------- viewports

CViewport::~CViewport() {
    // A viewport destroyed while applied still gives the device back its earlier one.
    if (m_applied && m_engine && m_engine->GetContext()) m_engine->GetContext()->RSSetViewports(m_saved);
}

// A second Apply is refused, since it would save this object's own viewport over the one to return
// to. Nested viewports have to be restored in reverse order, as each saved what it found.
bool CViewport::Apply() {
    if (m_applied || !m_engine || !m_engine->GetContext()) return false;
    m_saved = m_engine->GetContext()->RSGetViewports();
    m_engine->GetContext()->RSSetViewports(m_viewport);
    m_applied = true;
    return true;
}

bool CViewport::Restore() {
    if (!m_applied) return true;
    // Without a context there is nothing to put back, and the applied mark is dropped all the
    // same.
    if (m_engine && m_engine->GetContext()) m_engine->GetContext()->RSSetViewports(m_saved);
    m_applied = false;
    return true;
}

// Changes the stored values only: a viewport already applied shows them after Restore and a new
// Apply.
void CViewport::Set(int32_t left, int32_t top, int32_t width, int32_t height, float minDepth, float maxDepth) {
    m_viewport = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                  static_cast<float>(height), minDepth, maxDepth};
}

}  // namespace graphengined3d11
