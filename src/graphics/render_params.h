// What the 3D renderer hands to the shader manager for one pass and one
// draw: the render parameters (camera, targets, environment table, shadow
// pass) and the draw parameters (world matrix, colours, material, bones,
// instances). The shader manager only reads them.
#pragma once

#include <cstdint>

#include "foundation/math3d.h"

class IRenderShadowParam {
public:
    // World space into the shadow map's clip space.
    virtual Matrix4 GetShadowMatrix() = 0;
    // Taken off a receiver's depth before the shadow test.
    virtual float GetShadowBias() = 0;

protected:
    ~IRenderShadowParam() = default;
};

class IRenderParam {
public:
    virtual float GetEyeX() = 0;
    virtual float GetEyeY() = 0;
    virtual float GetEyeZ() = 0;
    virtual Matrix4 GetViewMatrix() = 0;
    virtual float GetViewValue() = 0;
    virtual Matrix4 GetProjectionMatrix() = 0;
    // Null outside a shadowed pass.
    virtual IRenderShadowParam* GetShadowParam() = 0;
    virtual int32_t GetTargetWidth() = 0;
    virtual int32_t GetTargetHeight() = 0;
    virtual float GetSoftFogEdgeValue() = 0;
    virtual float GetEdgeValueA() = 0;
    virtual float GetEdgeValueB() = 0;
    virtual float GetEdgeColorR() = 0;
    virtual float GetEdgeColorG() = 0;
    virtual float GetEdgeColorB() = 0;
    // Index 0 to 40 of the environment table; 0 without a table or above 40.
    virtual float GetEnvironmentValue(int32_t index) = 0;
    virtual float GetShadowValue() = 0;

protected:
    ~IRenderParam() = default;
};

class IBoneMatrixList {
public:
    virtual int32_t GetCount() = 0;
    virtual Matrix4 GetMatrix(int32_t index) = 0;

protected:
    ~IBoneMatrixList() = default;
};

class IBonePalette {
public:
    virtual int32_t GetCount() = 0;
    virtual int32_t GetBoneIndex(int32_t entry) = 0;

protected:
    ~IBonePalette() = default;
};

class IDrawParam {
public:
    virtual Matrix4 GetWorldMatrix() = 0;
    virtual float GetScale() = 0;
    virtual float GetColorR() = 0;
    virtual float GetColorG() = 0;
    virtual float GetColorB() = 0;
    virtual float GetColorFactor() = 0;
    virtual float GetColor2R() = 0;
    virtual float GetColor2G() = 0;
    virtual float GetColor2B() = 0;
    virtual float GetColor2A() = 0;
    virtual float GetMaterialValueA() = 0;
    virtual float GetMaterialValueB() = 0;
    virtual float GetMaterialColorR() = 0;
    virtual float GetMaterialColorG() = 0;
    virtual float GetMaterialColorB() = 0;
    virtual float GetMaterialColorA() = 0;
    virtual float GetSpecularColorR() = 0;
    virtual float GetSpecularColorG() = 0;
    virtual float GetSpecularColorB() = 0;
    virtual float GetSpecularPower() = 0;
    virtual float GetGrayscaleAmount() = 0;
    virtual bool GetMaterialFlag() = 0;
    virtual float GetVertexValueA() = 0;
    virtual float GetVertexValueB() = 0;
    // Null when the drawable is not skinned.
    virtual IBoneMatrixList* GetBoneMatrices() = 0;
    virtual IBonePalette* GetBonePalette() = 0;
    virtual int32_t GetInstanceCount() = 0;
    virtual Matrix4 GetInstanceMatrix(int32_t index) = 0;

protected:
    ~IDrawParam() = default;
};
