// Shaders by key for the 3D shader manager: the caches, the game's shader
// archive and the program's built-in bicubic pair.
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/usernotice.h"
#include "foundation/win32only/resource.h"
#include "graphics/graph_engine.h"
#include "graphics/shader_key.h"
#include "graphics/shader_manager_3d.h"
#include "graphics/shader_manager_3d_glsl.h"
#include "graphics/shader_sources.h"
#include "platform/text/codepage.h"

namespace graphengined3d11 {

namespace {

using platform::gpu::EShaderStage;

// The format is converted on the first call and kept for later ones. Key 0x1B is shown as
// 0x0000001b.
bool ReportMissingVertexShader(uint32_t key) {
    static const std::string format = CShaderManager::Notice("頂点シェーダ【 0x%08x 】の作成に失敗しました");
    return usernotice::Error(common::Format(format, key));
}

bool ReportMissingPixelShader(uint32_t key) {
    static const std::string format = CShaderManager::Notice("ピクセルシェーダ【 0x%08x 】の作成に失敗しました");
    return usernotice::Error(common::Format(format, key));
}

}  // namespace

std::string CShaderManager::Notice(const char* utf8) {
    std::string text;
    // When the conversion fails the UTF-8 text is used as it is, replacing whatever the attempt
    // left behind, so the message still appears.
    if (!platform::text::Utf8ToCodePage(utf8, text)) text = utf8;
    return text;
}

// Only valid shaders are cached, so a key that failed is tried, and reported, again at the next
// request. Filters all share one vertex key: whichever is asked for first decides whether the
// built-in or the archive's shader serves the others until the cache is cleared.
common::CInterfacePtr<CVertexShader> CShaderManager::GetVertexShader(IShaderParam& param) {
    const bool filter = IsFilterKind(param);
    const uint32_t key = MakeVertexShaderKey(param, filter);
    if (auto it = m_vertexShaders.find(key); it != m_vertexShaders.end()) return it->second;
    common::CInterfacePtr<CVertexShader> shader =
        param.IsBicubic() ? LoadBuiltinVertexShader() : LoadArchiveVertexShader(key, filter);
    if (shader.IsValid()) m_vertexShaders[key] = shader;
    return shader;
}

// Unlike the vertex side, each filter file has its own pixel key. Bicubic is always 1 x 16 + 5 =
// 21, so its built-in shader never takes the place of one from the archive.
common::CInterfacePtr<CPixelShader> CShaderManager::GetPixelShader(IShaderParam& param, bool alphaTest) {
    const uint32_t key = MakePixelShaderKey(param, alphaTest);
    if (auto it = m_pixelShaders.find(key); it != m_pixelShaders.end()) return it->second;
    common::CInterfacePtr<CPixelShader> shader =
        param.IsBicubic() ? LoadBuiltinPixelShader() : LoadArchivePixelShader(key);
    if (shader.IsValid()) m_pixelShaders[key] = shader;
    return shader;
}

// The archive's blob names the shader; our program for its key does the
// work, and a key we have no program for counts as missing.
common::CInterfacePtr<CVertexShader> CShaderManager::LoadArchiveVertexShader(uint32_t key, bool filter) {
    std::vector<uint8_t> bytes;
    // The order matters: the engine is tested first because it is used further down, and a program
    // source is sought only once the archive has a blob that is not empty.
    if (!m_engine || !m_archive.Find(key, bytes) || bytes.empty() ||
        !EnsureMeshShaderSource(EShaderStage::Vertex, key)) {
        ReportMissingVertexShader(key);
        return {};
    }
    common::CInterfacePtr<CVertexShader> shader(m_engine->NewVertexShader());
    // Filters draw with the screen vertex layout, while shadow maps and the renderer use the mesh
    // layout. A failure here returns an empty pointer without a notice from this function.
    if (!shader->Create(ShaderKeyDeviceFamily(key), key, bytes.data(), bytes.size(),
                        filter ? kScreenElements : kMeshElements))
        return {};
    return shader;
}

// Works like its vertex counterpart but needs no vertex layout, and it also gives a notice when
// creation itself fails.
common::CInterfacePtr<CPixelShader> CShaderManager::LoadArchivePixelShader(uint32_t key) {
    std::vector<uint8_t> bytes;
    if (!m_engine || !m_archive.Find(key, bytes) || bytes.empty() ||
        !EnsureMeshShaderSource(EShaderStage::Pixel, key)) {
        ReportMissingPixelShader(key);
        return {};
    }
    common::CInterfacePtr<CPixelShader> shader(m_engine->NewPixelShader());
    if (!shader->Create(ShaderKeyDeviceFamily(key), key, bytes.data(), bytes.size())) {
        usernotice::Error(Notice("ピクセルシェーダの作成に失敗しました"));
        return {};
    }
    return shader;
}

// Takes nothing from m_archive, so bicubic scaling works without the game's archive file.
common::CInterfacePtr<CVertexShader> CShaderManager::LoadBuiltinVertexShader() {
    // Registered on each call, ahead of the resource look-up that follows; once the shader is
    // cached this path is not taken again.
    RegisterBuiltInShaderResources();
    std::vector<uint8_t> bytes;
    if (!m_engine || !win32only::LoadResourceData(m_moduleInstance, kFilterVertexResource, "VSO", bytes) ||
        bytes.empty())
        return {};
    common::CInterfacePtr<CVertexShader> shader(m_engine->NewVertexShader());
    // The key is fixed here; the one the caller computed serves only as the cache index.
    if (!shader->Create(platform::gpu::EShaderFamily::Filter, kFilterVertexKey, bytes.data(), bytes.size(),
                        kScreenElements))
        return {};
    return shader;
}

common::CInterfacePtr<CPixelShader> CShaderManager::LoadBuiltinPixelShader() {
    RegisterBuiltInShaderResources();
    std::vector<uint8_t> bytes;
    if (!m_engine || !win32only::LoadResourceData(m_moduleInstance, kBicubicPixelResource, "PSO", bytes) ||
        bytes.empty())
        return {};
    common::CInterfacePtr<CPixelShader> shader(m_engine->NewPixelShader());
    // A failure is silent here and reaches the caller as an empty pointer, which SelectPixelShader
    // turns into false.
    if (!shader->Create(platform::gpu::EShaderFamily::Filter, kBicubicPixelKey, bytes.data(), bytes.size())) return {};
    return shader;
}

}  // namespace graphengined3d11
