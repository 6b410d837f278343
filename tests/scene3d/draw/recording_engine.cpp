/*
 * Backs the recording engine with fake buffers, textures and viewports that touch no graphics
 * device. Buffers and viewports keep a plain reference to the engine that made them and write
 * their uploads, draws and calls into its public vectors, so that engine must outlive them.
 * SetupMeshShader copies the draw parameters into the engine's shader fields; a vertex buffer's
 * draw method then calls Record, which stores those fields with the current render state. State
 * and shader therefore have to be set before the draw they should appear in. The engine's fail
 * flags change what the fakes report, but a failing draw is still recorded.
 */
#include "recording_engine.h"

#include <cstring>
#include <vector>

#include "scene3d/render/draw_param.h"

namespace scene3dtest {

namespace {

class CRecordingViewport final : public common::SuicideRefCounter<IViewport> {
public:
    explicit CRecordingViewport(CRecordingEngine& engine) : m_engine(engine) {}

    // The call is logged before the failure flag is read, so a failing Apply leaves its entry too:
    // Set(0, 0, 320, 240) followed by Apply adds "viewport 0 0 320 240".
    bool Apply() override {
        m_engine.calls.push_back("viewport " + std::to_string(m_x) + " " + std::to_string(m_y) + " " +
                                 std::to_string(m_width) + " " + std::to_string(m_height));
        return !m_engine.failViewports;
    }
    bool Restore() override {
        m_engine.calls.push_back("restore");
        return !m_engine.failViewports;
    }
    int32_t GetX() override { return m_x; }
    int32_t GetY() override { return m_y; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    float GetMinDepth() override { return 0.0f; }
    float GetMaxDepth() override { return 1.0f; }
    // Only stores the rectangle; nothing reaches the log until Apply. The two depth values are
    // dropped, and the getters report 0 to 1 whatever was passed.
    void Set(int32_t left, int32_t top, int32_t width, int32_t height, float, float) override {
        m_x = left;
        m_y = top;
        m_width = width;
        m_height = height;
    }

private:
    CRecordingEngine& m_engine;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class CRecordingVertexBuffer final : public common::SuicideRefCounter<IVertexBuffer> {
public:
    explicit CRecordingVertexBuffer(CRecordingEngine& engine) : m_engine(engine) {}

    bool Create(int32_t count, const int32_t*, int32_t, bool) override {
        m_count = count;
        // A vertex takes a fixed 88 bytes here, and the unnamed arguments play no part: 3 vertices
        // give 264 zeroed bytes.
        m_data.assign(static_cast<size_t>(count) * 88, 0);
        // With failBuffers set the storage is still sized, so Lock hands out memory as usual; only
        // the flag, the return value and Bind show the failure.
        m_created = !m_engine.failBuffers;
        return m_created;
    }
    bool CreateStatic(int32_t count, const int32_t*, int32_t, const void* data) override {
        m_count = count;
        // Reads count * 88 bytes from data, so the caller's vertices must have that size.
        m_data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count * 88);
        // Static data counts as filled at once, while a buffer made by Create is filled only by
        // its first Unlock.
        m_created = m_filled = !m_engine.failBuffers;
        if (m_created) m_engine.vertexUploads.push_back(m_data);
        return m_created;
    }
    // Only the flags are reset; the bytes and the vertex count stay.
    void ReleaseResources() override { m_created = m_filled = false; }
    bool IsCreated() override { return m_created; }
    void* Lock() override { return m_data.data(); }
    bool Unlock() override {
        // Stores a copy of the whole buffer, not just the part written since Lock, so each Unlock
        // adds one full entry.
        m_engine.dynamicUploads.push_back(m_data);
        m_filled = true;
        return true;
    }
    int32_t GetVertexCount() override { return m_count; }
    bool Bind() override { return m_created; }
    bool DrawTriangles(int32_t start, int32_t triangles) override {
        m_engine.Record("triangles", start, triangles, 1);
        return !m_engine.failDraws;
    }
    // Recorded with the same kind as DrawTriangles, so a test can't tell the two apart by the
    // record.
    bool DrawIndexedTriangles(int32_t, int32_t, int32_t, int32_t start, int32_t triangles) override {
        m_engine.Record("triangles", start, triangles, 1);
        return !m_engine.failDraws;
    }
    bool DrawTriangleStrip() override {
        // Start and triangle count are recorded as 0 for a strip; only its kind and the state
        // around it carry information.
        m_engine.Record("strip", 0, 0, 1);
        return !m_engine.failDraws;
    }
    bool DrawLines() override {
        // For lines the triangles field holds the number of lines, two vertices each: 24 vertices
        // record 12.
        m_engine.Record("lines", 0, m_count / 2, 1);
        return !m_engine.failDraws;
    }
    bool DrawIndexedInstanced(int32_t, int32_t, int32_t, int32_t start, int32_t triangles,
                              int32_t instances) override {
        m_engine.Record("instanced", start, triangles, instances);
        return !m_engine.failDraws;
    }
    bool IsFilled() override { return m_filled; }

private:
    CRecordingEngine& m_engine;
    std::vector<uint8_t> m_data;
    int32_t m_count = 0;
    bool m_created = false, m_filled = false;
};

class CRecordingIndexBuffer final : public common::SuicideRefCounter<IIndexBuffer> {
public:
    explicit CRecordingIndexBuffer(CRecordingEngine& engine) : m_engine(engine) {}

    // Leaves m_filled alone, so it is CreateStatic that makes Bind succeed.
    bool Create(int32_t count, bool) override {
        m_count = count;
        return true;
    }
    bool CreateStatic(int32_t count, bool is32, const void* data) override {
        m_count = count;
        m_16 = !is32;
        m_filled = true;
        const auto* first = static_cast<const uint8_t*>(data);
        // Indices take 4 or 2 bytes, so six 16-bit ones store 12 bytes. failBuffers is not
        // consulted for index buffers.
        m_engine.indexUploads.push_back({is32, std::vector<uint8_t>(first, first + count * (is32 ? 4 : 2))});
        return true;
    }
    void ReleaseResources() override { m_filled = false; }
    bool IsFilled() override { return m_filled; }
    void* Lock() override { return nullptr; }
    bool Unlock() override { return true; }
    bool HasIndices() override { return m_count > 0; }
    int32_t GetIndexCount() override { return m_count; }
    bool Is16Bit() override { return m_16; }
    bool Bind() override { return m_filled; }

private:
    CRecordingEngine& m_engine;
    int32_t m_count = 0;
    bool m_16 = true, m_filled = false;
};

class CRecordingTexture final : public common::SuicideRefCounter<ITexture> {
public:
    // The flags are copied when the texture is made; changing textureAlpha or failTextures on the
    // engine later affects only textures made after that.
    CRecordingTexture(bool alpha, bool fail) : m_alpha(alpha), m_fail(fail) {}
    bool Create(ISurface* surface, bool) override {
        // A null surface fails and keeps the previous size. A forced failure still takes the size
        // of the surface.
        m_created = surface != nullptr && !m_fail;
        if (surface) {
            m_width = surface->GetWidth();
            m_height = surface->GetHeight();
        }
        return m_created;
    }
    void ReleaseResources() override { m_created = false; }
    bool IsCreated() override { return m_created; }
    bool HasPixels() override { return m_created; }
    bool HasAlpha() override { return m_alpha; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetImageWidth() override { return m_width; }
    int32_t GetImageHeight() override { return m_height; }
    bool SetToStage(int32_t, int32_t, int32_t, bool) override { return true; }

private:
    bool m_alpha, m_fail;
    bool m_created = false;
    int32_t m_width = 0, m_height = 0;
};

}  // namespace

void CRecordingEngine::Record(const char* kind, int32_t start, int32_t triangles, int32_t instances) {
    SRecordedDraw draw;
    draw.kind = kind;
    draw.startIndex = start;
    draw.triangles = triangles;
    draw.instances = instances;
    // A copy, so later state changes don't alter draws already recorded.
    draw.state = state;
    draw.alpha = shaderAlpha;
    draw.skinned = shaderSkinned;
    // A plain pointer without a reference: good for comparing identity, but it doesn't keep the
    // texture alive.
    draw.baseTexture = shaderTexture;
    draw.lit = shaderRecord.lit;
    std::memcpy(draw.ambient, shaderRecord.ambient, sizeof(draw.ambient));
    draw.samplerFlag0 = shaderRecord.samplerFlag0;
    draw.softFogEdge = shaderRecord.softFogEdge;
    draw.extraFlag = shaderRecord.extraFlag;
    draws.push_back(draw);
}

IIndexBuffer* CRecordingEngine::CreateIndexBuffer() { return new CRecordingIndexBuffer(*this); }

IVertexBuffer* CRecordingEngine::CreateVertexBuffer() { return new CRecordingVertexBuffer(*this); }

IViewport* CRecordingEngine::CreateViewport() { return new CRecordingViewport(*this); }

ITexture* CRecordingEngine::CreateTexture() { return new CRecordingTexture(textureAlpha, failTextures); }

// The copied values stay until the next call, so a draw without a setup of its own repeats those
// of the one before.
bool CRecordingEngine::SetupMeshShader(IRenderParam*, IDrawParam* draw, IShaderParam*) {
    // The cast is unchecked: callers must pass a CDrawParam.
    auto* param = static_cast<varrowengine::CDrawParam*>(draw);
    shaderAlpha = param->GetColorFactor();
    shaderSkinned = param->IsSkinned();
    shaderTexture = param->GetBaseTexture();
    shaderRecord.lit = param->IsLit();
    for (size_t i = 0; i < 4; ++i) shaderRecord.ambient[i] = param->ambient[i];
    shaderRecord.samplerFlag0 = param->GetSamplerFlag0();
    shaderRecord.softFogEdge = param->UsesSoftFogEdge();
    shaderRecord.extraFlag = param->GetMaterialFlag();
    return true;
}

}  // namespace scene3dtest
