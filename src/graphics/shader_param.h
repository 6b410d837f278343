// The shader parameter block: which shader permutation a draw needs. The 3D
// engine implements IShaderParam for its own draws; CShaderParam is a plain
// copyable value the shader manager compares with what it has bound.
#pragma once

#include <cstdint>

// Describes the shader permutation of a draw as small numbers and flags. A CShaderParam is filled
// either by CopyFrom, from any implementation of the interface, or by one of the filter presets,
// and two such blocks then meet in Equals and Assign. CShaderParam answers its getters from its
// own fields, and the five kind tests all derive from the one kind number, so at most one of them
// is true. The getters are not const, so CopyFrom needs a non-const source.
class IShaderParam {
public:
    virtual int32_t GetGroup() = 0;
    // 0 3D render, 1 shadow map, 2 shade-off, 3 depth of field, 4 SSAO, 5 bicubic.
    virtual int32_t GetKind() = 0;
    virtual bool IsShadowMap() = 0;
    virtual bool IsShadeOff() = 0;
    virtual bool IsDepthOfField() = 0;
    virtual bool IsSSAO() = 0;
    virtual bool IsBicubic() = 0;
    virtual uint8_t GetShadowMode() = 0;
    virtual int32_t GetBumpMode() = 0;
    virtual uint8_t GetFog() = 0;
    virtual uint8_t GetLightMap() = 0;
    virtual uint8_t GetZ() = 0;
    virtual uint8_t GetLighting() = 0;
    virtual uint8_t GetSoftFogEdge() = 0;
    virtual int32_t GetTextureLapping() = 0;
    virtual uint8_t GetTexture() = 0;
    virtual int32_t GetDebug() = 0;
    virtual uint8_t GetVertexOperation() = 0;
    virtual uint8_t GetEnvMapping() = 0;
    virtual uint8_t GetSpecularMode() = 0;
    virtual uint8_t GetSkyDome() = 0;
    virtual uint8_t GetZOffset() = 0;
    virtual uint8_t GetGrayscale() = 0;
    virtual uint8_t GetEdge() = 0;
    virtual uint8_t GetDrawInstancing() = 0;
    virtual uint8_t UseShadeOffG() = 0;
    virtual uint8_t UseShadeOffW() = 0;
    virtual int32_t GetShadeOffTaps() = 0;

protected:
    // Protected and not virtual: deleting an object through an IShaderParam pointer does not
    // compile, so holders of the interface cannot own what it points to.
    ~IShaderParam() = default;
};

namespace graphengine {

class CShaderParam : public IShaderParam {
public:
    CShaderParam() = default;
    CShaderParam(const CShaderParam&) = default;
    CShaderParam& operator=(const CShaderParam&) = default;
    // Virtual here although the interface's is not, so a class derived from CShaderParam may be
    // deleted through a CShaderParam pointer.
    virtual ~CShaderParam() = default;

    int32_t GetGroup() override { return m_group; }
    int32_t GetKind() override { return m_kind; }
    // Kind 0 makes this test and the four after it false; a plain 3D draw is recognised by GetKind
    // alone.
    bool IsShadowMap() override { return m_kind == 1; }
    bool IsShadeOff() override { return m_kind == 2; }
    bool IsDepthOfField() override { return m_kind == 3; }
    bool IsSSAO() override { return m_kind == 4; }
    bool IsBicubic() override { return m_kind == 5; }
    uint8_t GetShadowMode() override { return m_shadowMode; }
    int32_t GetBumpMode() override { return m_bumpMode; }
    uint8_t GetFog() override { return m_fog; }
    uint8_t GetLightMap() override { return m_lightMap; }
    uint8_t GetZ() override { return m_z; }
    uint8_t GetLighting() override { return m_lighting; }
    uint8_t GetSoftFogEdge() override { return m_softFogEdge; }
    int32_t GetTextureLapping() override { return m_textureLapping; }
    uint8_t GetTexture() override { return m_texture; }
    int32_t GetDebug() override { return m_debug; }
    uint8_t GetVertexOperation() override { return m_vertexOperation; }
    uint8_t GetEnvMapping() override { return m_envMapping; }
    uint8_t GetSpecularMode() override { return m_specularMode; }
    uint8_t GetSkyDome() override { return m_skyDome; }
    uint8_t GetZOffset() override { return m_zOffset; }
    uint8_t GetGrayscale() override { return m_grayscale; }
    uint8_t GetEdge() override { return m_edge; }
    uint8_t GetDrawInstancing() override { return m_drawInstancing; }
    uint8_t UseShadeOffG() override { return m_shadeOffG; }
    uint8_t UseShadeOffW() override { return m_shadeOffW; }
    int32_t GetShadeOffTaps() override { return m_shadeOffTaps; }

    // The alpha test has no getter: it comes from the caller, not the source.
    void CopyFrom(IShaderParam& source, bool alphaTest);
    bool Equals(const CShaderParam& other) const;
    // Memberwise copy: it carries the alpha test too, and a field added later comes along without
    // a change here. CopyFrom has to fetch its values getter by getter instead.
    void Assign(const CShaderParam& other) { *this = other; }
    // Not part of IShaderParam, so code that holds just the interface cannot ask for it.
    bool AlphaTest() const { return m_alphaTest != 0; }

    // The filter presets: everything else 0.
    bool SetShadeOff(bool g, bool w, int32_t taps);
    bool SetDepthOfField();
    bool SetSSAO();
    bool SetBicubic();

private:
    void SetFilter(int32_t group, int32_t kind);

    // Byte fields alternate with four-byte ones, which leaves padding between them, and the object
    // also holds a virtual table pointer. Two blocks must therefore be compared field by field,
    // not as raw memory.
    int32_t m_group = 0;
    int32_t m_kind = 0;
    uint8_t m_shadowMode = 0;
    int32_t m_bumpMode = 0;
    uint8_t m_fog = 0;
    uint8_t m_lightMap = 0;
    uint8_t m_z = 0;
    uint8_t m_lighting = 0;
    uint8_t m_softFogEdge = 0;
    int32_t m_textureLapping = 0;
    uint8_t m_texture = 0;
    int32_t m_debug = 0;
    uint8_t m_vertexOperation = 0;
    uint8_t m_envMapping = 0;
    uint8_t m_specularMode = 0;
    uint8_t m_skyDome = 0;
    uint8_t m_zOffset = 0;
    uint8_t m_grayscale = 0;
    uint8_t m_edge = 0;
    uint8_t m_alphaTest = 0;
    uint8_t m_drawInstancing = 0;
    uint8_t m_shadeOffG = 0;
    uint8_t m_shadeOffW = 0;
    int32_t m_shadeOffTaps = 0;
};

}  // namespace graphengine
