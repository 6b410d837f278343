// The 3D shader manager: for each 3D mesh draw and each post-effect filter
// pass it makes sure the shader pair of the draw's parameter block is bound
// (selecting again only when the block changed), fills the constant blocks
// and binds them. Shaders are fetched by key on first use, from the game's
// shader archive "Data\Shader.slk" (the bicubic filter's pair from the
// program's own resources), and cached until the manager goes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/constant_buffer.h"
#include "graphics/shader_archive.h"
#include "graphics/shader_param.h"
#include "graphics/shaders.h"

class IRenderParam;
class IDrawParam;

namespace graphengined3d11 {

class CGraphEngine;
struct SBoneBlock;
struct SInstanceBlock;
struct SShadowInstanceBlock;

class CShaderManager {
public:
    static constexpr size_t kBlockCount = 11;
    static constexpr std::array<uint32_t, kBlockCount> kBlockSizes{112,  384, 12288, 20480, 208, 64,
                                                                    12288, 4096, 16,   16,    512};

    CShaderManager(CGraphEngine* engine, void* moduleInstance, bool shaderManagerFlag);
    ~CShaderManager();
    CShaderManager(const CShaderManager&) = delete;
    CShaderManager& operator=(const CShaderManager&) = delete;

    // Full reset, the eleven blocks, and the archive when the game has one.
    bool Init();
    void ResetAll();
    bool ResetCurrent();
    bool SelectVertexShader(IShaderParam& param);
    bool SelectPixelShader(IShaderParam& param, bool alphaTest);

    bool Draw3D(IRenderParam& render, IDrawParam& draw, IShaderParam& shader, bool alphaTest, float alphaFactor,
                float exponentScale);
    bool ApplyShadeOff(bool g, bool w, int32_t taps, bool horizontal, int32_t width, int32_t height);
    bool ApplyDepthOfField(float a, float b, float c, float d, float width, float height);
    bool ApplySSAO(int32_t p, int32_t q, float fieldOfView, const float values[8], int32_t width, int32_t height);
    // The picture: the part of the source the taps keep to (see
    // FillBicubicBlock).
    bool ApplyBicubic(int32_t width, int32_t height, int32_t sourceWidth, int32_t sourceHeight,
                      int32_t pictureWidth = 0, int32_t pictureHeight = 0);

    // Cached look-ups by the block's keys; empty when the shader cannot be
    // had (nothing is cached then).
    common::CInterfacePtr<CVertexShader> GetVertexShader(IShaderParam& param);
    common::CInterfacePtr<CPixelShader> GetPixelShader(IShaderParam& param, bool alphaTest);

    // A notice kept as UTF-8 in the source, in the runtime's code page.
    static std::string Notice(const char* utf8);

    // Compiling shader sources at run time needs a shader compiler library
    // for our programs; there is none, so this is always false.
    bool IsCompilerMode() const { return m_compilerMode; }
    const CConstantBuffer& Block(size_t index) const { return m_blocks[index]; }
    size_t CachedVertexShaders() const { return m_vertexShaders.size(); }
    size_t CachedPixelShaders() const { return m_pixelShaders.size(); }
    bool HasCurrentShaders() const { return m_currentVertex.IsValid() && m_currentPixel.IsValid(); }

private:
    // Selection shared by draws and filters: keeps the current pair (bound
    // again where something else took its place) when the block equals the
    // current one.
    bool Select(IShaderParam& source, const graphengine::CShaderParam& local, bool alphaTest);
    bool KeepCurrent();
    bool SelectFilter(const graphengine::CShaderParam& local);
    bool UpdateBlock(size_t index, const void* data, size_t size);
    bool BindVS(size_t index, uint32_t slot);
    bool BindPS(size_t index);
    bool ApplyFilterBlocks(float width, float height, const void* filterBlock);

    common::CInterfacePtr<CVertexShader> LoadArchiveVertexShader(uint32_t key, bool filter);
    common::CInterfacePtr<CPixelShader> LoadArchivePixelShader(uint32_t key);
    common::CInterfacePtr<CVertexShader> LoadBuiltinVertexShader();
    common::CInterfacePtr<CPixelShader> LoadBuiltinPixelShader();

    CGraphEngine* m_engine;
    void* m_moduleInstance;
    bool m_compilerMode = false;
    graphengine::CShaderArchive m_archive;
    common::CInterfacePtr<CVertexShader> m_currentVertex;
    common::CInterfacePtr<CPixelShader> m_currentPixel;
    graphengine::CShaderParam m_current;
    VertexShaderCache m_vertexShaders;
    PixelShaderCache m_pixelShaders;
    std::array<CConstantBuffer, kBlockCount> m_blocks;
    // The large blocks are put together here rather than on the stack.
    std::unique_ptr<SBoneBlock> m_bones;
    std::unique_ptr<SInstanceBlock> m_instances;
    std::unique_ptr<SShadowInstanceBlock> m_shadowInstances;
};

}  // namespace graphengined3d11
