/*
 * Creates shader objects on the engine's device, keeps what is needed to create them again, and
 * caches them by key. A Cached call looks in the map and on a miss goes through a Make call, which
 * takes the blob from the archive and runs Create on a new object. Create registers the built-in
 * source first, so that the device can find the program by family and key. Rebuild repeats Create
 * from the kept bytes.
 */
#include "graphics/shaders.h"

#include <iterator>

#include "graphics/graph_engine.h"
#include "graphics/shader_sources.h"

namespace graphengined3d11 {
namespace {

using platform::gpu::EFormat;

// The size must be the byte size of the format, because BuildInputLayout sums it up to place the
// next attribute.
struct SShaderElementKind {
    EFormat format;
    uint32_t size;
};

// By element id; the semantic is the attribute location itself.
constexpr SShaderElementKind kShaderElementKinds[] = {
    {EFormat::R32G32B32A32_Float, 16}, {EFormat::R32G32B32_Float, 12}, {EFormat::R32G32B32_Float, 12},
    {EFormat::R32G32B32_Float, 12},    {EFormat::R8G8B8A8_Unorm, 4},   {EFormat::R8G8B8A8_Unorm, 4},
    {EFormat::R32G32_Float, 8},        {EFormat::R32G32_Float, 8},     {EFormat::R32G32_Float, 8},
    {EFormat::R8G8B8A8_Uint, 4},       {EFormat::R32G32B32A32_Float, 16}, {EFormat::R32_Uint, 4},
};
// Taken from the table's length, so the range check follows when a row is added.
constexpr int32_t kShaderElementIds = static_cast<int32_t>(std::size(kShaderElementKinds));

// Guards the table lookups in BuildInputLayout, which index by id without a check of their own. An
// empty list passes.
bool ShaderElementsKnown(const std::vector<int32_t>& elementIds) {
    for (int32_t id : elementIds)
        if (id < 0 || id >= kShaderElementIds) return false;
    return true;
}

}  // namespace

GpuInputLayout BuildInputLayout(const std::vector<int32_t>& elementIds, const GpuShader& vertexShader,
                                GpuDevice* device) {
    if (!device || !ShaderElementsKnown(elementIds)) return nullptr;
    std::vector<platform::gpu::SInputElement> elements;
    // The attributes are packed without gaps in list order. The sprite list {1, 6, 7} gives
    // offsets 0, 12 and 20, so its vertex takes 28 bytes and the vertex data must match that.
    uint32_t offset = 0;
    for (int32_t id : elementIds) {
        elements.push_back({static_cast<uint32_t>(id), kShaderElementKinds[id].format, offset});
        offset += kShaderElementKinds[id].size;
    }
    return device->CreateInputLayout(elements.data(), static_cast<uint32_t>(elements.size()), vertexShader);
}

bool CVertexShader::Create(platform::gpu::EShaderFamily family, uint32_t key, const void* bytecode, size_t size,
                           const std::vector<int32_t>& elementIds) {
    // Clearing comes before the checks, so a refused call leaves the object empty rather than with
    // its former shader. It also means that the arguments must not point into this object's own
    // vectors.
    Clear();
    if (!bytecode || size == 0 || !m_engine) return false;
    // The result is ignored on purpose of the flow below: a program that is not built in still
    // goes to the device, and a null shader from there is the failure.
    EnsureBuiltInShaderSource(platform::gpu::EShaderStage::Vertex, family, key);
    m_shader = m_engine->Device().CreateVertexShader(family, key, bytecode, size);
    if (!m_shader) return false;
    const auto* bytes = static_cast<const uint8_t*>(bytecode);
    m_bytecode.assign(bytes, bytes + size);
    m_family = family;
    m_key = key;
    // Comes after the shader because the layout is created against it. The ids are stored once the
    // layout exists.
    m_layout = BuildInputLayout(elementIds, m_shader, m_engine->GetDevice());
    if (!m_layout) return false;
    m_elementIds = elementIds;
    return true;
}

void CVertexShader::Clear() {
    m_elementIds.clear();
    m_layout.reset();
    m_shader.reset();
    m_bytecode.clear();
}

bool CVertexShader::Bind() {
    if (!m_layout || !m_engine) return false;
    m_engine->BindVertexShader(m_shader);
    m_engine->BindInputLayout(m_layout);
    return true;
}

bool CVertexShader::Rebuild() {
    if (m_bytecode.empty()) return true;
    // Create starts with Clear, which would empty the very vectors passed to it, so bytes and ids
    // are moved into locals first.
    const std::vector<uint8_t> bytecode = std::move(m_bytecode);
    const std::vector<int32_t> elementIds = std::move(m_elementIds);
    return Create(m_family, m_key, bytecode.data(), bytecode.size(), elementIds);
}

bool CPixelShader::Create(platform::gpu::EShaderFamily family, uint32_t key, const void* bytecode, size_t size) {
    Clear();
    if (!bytecode || size == 0 || !m_engine) return false;
    EnsureBuiltInShaderSource(platform::gpu::EShaderStage::Pixel, family, key);
    m_shader = m_engine->Device().CreatePixelShader(family, key, bytecode, size);
    if (!m_shader) return false;
    const auto* bytes = static_cast<const uint8_t*>(bytecode);
    m_bytecode.assign(bytes, bytes + size);
    m_family = family;
    m_key = key;
    return true;
}

void CPixelShader::Clear() {
    m_shader.reset();
    m_bytecode.clear();
}

bool CPixelShader::Rebuild() {
    if (m_bytecode.empty()) return true;
    // A copy, since Create clears the member before it reads the bytes it was given.
    const std::vector<uint8_t> bytecode = m_bytecode;
    return Create(m_family, m_key, bytecode.data(), bytecode.size());
}

common::CInterfacePtr<CVertexShader> MakeVertexShader(graphengine::CShaderArchive& archive, CGraphEngine* engine,
                                                      platform::gpu::EShaderFamily family, uint32_t key,
                                                      const std::vector<int32_t>& elementIds) {
    std::vector<uint8_t> bytes;
    if (!engine || !archive.Find(key, bytes) || bytes.empty()) return {};
    common::CInterfacePtr<CVertexShader> shader(engine->NewVertexShader());
    if (!shader.Get()) return {};
    // The pointer already holds the new object, so a failed Create lets go of it on return.
    if (!shader.Get()->Create(family, key, bytes.data(), bytes.size(), elementIds)) return {};
    return shader;
}

common::CInterfacePtr<CPixelShader> MakePixelShader(graphengine::CShaderArchive& archive, CGraphEngine* engine,
                                                    platform::gpu::EShaderFamily family, uint32_t key) {
    std::vector<uint8_t> bytes;
    if (!engine || !archive.Find(key, bytes) || bytes.empty()) return {};
    common::CInterfacePtr<CPixelShader> shader(engine->NewPixelShader());
    if (!shader.Get()) return {};
    if (!shader.Get()->Create(family, key, bytes.data(), bytes.size())) return {};
    return shader;
}

CVertexShader* CachedVertexShader(VertexShaderCache& cache, graphengine::CShaderArchive& archive,
                                  CGraphEngine* engine, platform::gpu::EShaderFamily family, uint32_t key,
                                  const std::vector<int32_t>& elementIds) {
    // Family and element ids count just when the key is first made; later calls get that same
    // shader whatever they pass. One cache therefore has to stay with one family and one element
    // list per key.
    auto it = cache.find(key);
    if (it == cache.end()) {
        common::CInterfacePtr<CVertexShader> shader = MakeVertexShader(archive, engine, family, key, elementIds);
        if (!shader.Get()) return nullptr;
        it = cache.emplace(key, std::move(shader)).first;
    }
    return it->second.Get();
}

CPixelShader* CachedPixelShader(PixelShaderCache& cache, graphengine::CShaderArchive& archive, CGraphEngine* engine,
                                platform::gpu::EShaderFamily family, uint32_t key) {
    auto it = cache.find(key);
    if (it == cache.end()) {
        common::CInterfacePtr<CPixelShader> shader = MakePixelShader(archive, engine, family, key);
        if (!shader.Get()) return nullptr;
        it = cache.emplace(key, std::move(shader)).first;
    }
    // The cache keeps the reference; the caller gets a plain pointer that must not be used after
    // the cache is cleared unless it takes a reference of its own.
    return it->second.Get();
}

}  // namespace graphengined3d11
