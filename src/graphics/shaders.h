// Vertex and pixel shader objects. Each keeps the bytes it was made from and
// the family and key under which the device finds its program, so that it
// can be made again after the device was suspended; a vertex shader also
// owns the input layout built from a list of element ids.
//
// Element ids, each one attribute in list order (offsets are running sums):
//   0 POSITION float4, 1 POSITION float3, 2 NORMAL float3, 3 TANGENT float3,
//   4 COLOR0 RGBA8, 5 COLOR1 RGBA8, 6 TEXCOORD0 float2, 7 TEXCOORD1 float2,
//   8 TEXCOORD2 float2, 9 BLENDINDICES0 RGBA8 uint, 10 BLENDWEIGHT float4,
//   11 BLENDINDICES1 int.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/interface.h"
#include "graphics/gpu_handles.h"
#include "graphics/resource_registry.h"
#include "graphics/shader_archive.h"

namespace graphengined3d11 {

class CGraphEngine;

// The element lists in use.
inline const std::vector<int32_t> kScreenElements{0, 4, 6};
inline const std::vector<int32_t> kSpriteElements{1, 6, 7};
inline const std::vector<int32_t> kMeshElements{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The layout of the ids for the vertex shader; empty when an id is outside
// 0 to 11 (the device is not asked then) or the device refuses.
GpuInputLayout BuildInputLayout(const std::vector<int32_t>& elementIds, const GpuShader& vertexShader,
                                GpuDevice* device);

template <class Self>
class CShaderObject : public common::NotifyRefCounter<IInterface> {
public:
    // Registered with the engine: held by the engine alone, it is collected.
    void Notify(int32_t newCount) override {
        if (newCount == 0)
            delete static_cast<Self*>(this);
        else if (newCount == 1 && m_engine)
            OfferForCollection(m_engine, static_cast<Self*>(this));
    }
    const GpuShader& DeviceShader() const { return m_shader; }
    const std::vector<uint8_t>& Bytecode() const { return m_bytecode; }
    // What a registry of the engine asks of its resources.
    int32_t MemorySize() const { return static_cast<int32_t>(m_bytecode.size()); }
    bool ReleaseDeviceObjects() {
        m_shader.reset();
        return true;
    }
    void DetachEngine() {
        ReleaseDeviceObjects();
        m_engine = nullptr;
    }

protected:
    explicit CShaderObject(CGraphEngine* engine) : m_engine(engine) {}
    ~CShaderObject() override = default;

    CGraphEngine* m_engine;
    GpuShader m_shader;
    std::vector<uint8_t> m_bytecode;
    platform::gpu::EShaderFamily m_family = platform::gpu::EShaderFamily::Test;
    uint32_t m_key = 0;
};

class CVertexShader final : public CShaderObject<CVertexShader> {
public:
    explicit CVertexShader(CGraphEngine* engine) : CShaderObject(engine) {}

    // The program of (family, key) with the bytes kept beside it. False for
    // no bytes, for a program the device cannot make, and for a layout that
    // cannot be built (the shader and its bytes then stay, without layout).
    bool Create(platform::gpu::EShaderFamily family, uint32_t key, const void* bytecode, size_t size,
                const std::vector<int32_t>& elementIds);
    // Forgets everything it holds (Release is the reference count's).
    void Clear();
    // Binds shader and layout through the engine's caches; false without a
    // layout.
    bool Bind();
    // Makes the device objects again from what was kept; true when nothing
    // was kept.
    bool Rebuild();
    bool Restore() { return Rebuild(); }
    const GpuInputLayout& InputLayout() const { return m_layout; }
    const std::vector<int32_t>& ElementIds() const { return m_elementIds; }

private:
    friend class CShaderObject<CVertexShader>;
    ~CVertexShader() override { Clear(); }

    GpuInputLayout m_layout;
    std::vector<int32_t> m_elementIds;
};

class CPixelShader final : public CShaderObject<CPixelShader> {
public:
    explicit CPixelShader(CGraphEngine* engine) : CShaderObject(engine) {}

    bool Create(platform::gpu::EShaderFamily family, uint32_t key, const void* bytecode, size_t size);
    // Forgets everything it holds (Release is the reference count's).
    void Clear();
    bool Rebuild();
    bool Restore() { return Rebuild(); }

private:
    friend class CShaderObject<CPixelShader>;
    ~CPixelShader() override { Clear(); }
};

using VertexShaderCache = std::unordered_map<uint32_t, common::CInterfacePtr<CVertexShader>>;
using PixelShaderCache = std::unordered_map<uint32_t, common::CInterfacePtr<CPixelShader>>;

// A new shader from the archive's blob of the key; empty when the archive
// lacks it or the device refuses it.
common::CInterfacePtr<CVertexShader> MakeVertexShader(graphengine::CShaderArchive& archive, CGraphEngine* engine,
                                                      platform::gpu::EShaderFamily family, uint32_t key,
                                                      const std::vector<int32_t>& elementIds);
common::CInterfacePtr<CPixelShader> MakePixelShader(graphengine::CShaderArchive& archive, CGraphEngine* engine,
                                                    platform::gpu::EShaderFamily family, uint32_t key);

// The cached shader of the key, made on first use. Null when it cannot be
// made; nothing is cached then, so the next call tries again.
CVertexShader* CachedVertexShader(VertexShaderCache& cache, graphengine::CShaderArchive& archive,
                                  CGraphEngine* engine, platform::gpu::EShaderFamily family, uint32_t key,
                                  const std::vector<int32_t>& elementIds);
CPixelShader* CachedPixelShader(PixelShaderCache& cache, graphengine::CShaderArchive& archive, CGraphEngine* engine,
                                platform::gpu::EShaderFamily family, uint32_t key);

}  // namespace graphengined3d11
