// What the 3D renderer draws: the drawable interface, the pass numbers, the
// order drawables are sorted in, bounding spheres, the draw state a model
// object shares with its meshes, and the bone matrix palette.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math3d.h"
#include "graphics/render_params.h"

class IGraphEngine;

namespace varrowengine {

// Built by the renderer; its first member is the render parameters.
class CRenderContext;
class CShadowMap;

// The render passes, in the order the renderer runs them. A drawable answers
// true for a pass in which it has nothing to draw.
inline constexpr int32_t PassOpaque = 0;            // opaque geometry, depth-tested lines
inline constexpr int32_t PassEdge = 1;              // outlines of opaque meshes
inline constexpr int32_t PassTranslucentDepth = 2;  // depth only of translucent meshes that ask for it
inline constexpr int32_t PassZMap = 3;              // depth into the Z map target
inline constexpr int32_t PassTranslucent = 4;       // alpha-blended geometry
inline constexpr int32_t PassAdditive = 5;          // additively blended geometry
inline constexpr int32_t PassOverlay = 6;           // lines and gizmos without depth test

// A bounding sphere; a radius of 0 means there is none.
class CSphereVolume {
public:
    CSphereVolume() = default;
    CSphereVolume(const Vector3& sphereCentre, float sphereRadius) : centre(sphereCentre), radius(sphereRadius) {}
    CSphereVolume(const CSphereVolume&) = default;
    CSphereVolume& operator=(const CSphereVolume&) = default;
    virtual ~CSphereVolume() = default;

    Vector3 centre;  // world space
    float radius = 0.0f;
};

// The sphere around all of the given ones: centred in the box of their
// extents, reaching the farthest of them. No sphere: radius 0 at the origin.
CSphereVolume MergeBoundingSpheres(const std::vector<CSphereVolume>& spheres);

// The one sphere of every drawable that has none (zero centre and radius).
const CSphereVolume* EmptySphereVolume();

// A drawable is owned by whoever made it (an instance view, a model object);
// the renderer only borrows it for one frame.
class IDrawInstance {
public:
    // False: the draw failed.
    virtual bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) = 0;
    // Once per shadow map per frame, with depth test and writes on and blend
    // mode 0 already set.
    virtual bool DrawShadow(CShadowMap& shadowMap, IGraphEngine* device) = 0;
    virtual bool IsTranslucent() const = 0;
    // Orders translucent drawables, the farthest first.
    virtual float GetDepth() const = 0;
    // Key 0: the bound light map, key 1: the bound diffuse texture, each as
    // the identity of the resource; 0 when none is bound.
    virtual uint32_t GetSortKey(int32_t key) const = 0;
    virtual bool HasBoundingSphere() const = 0;
    // Never null: a drawable without a sphere answers EmptySphereVolume().
    virtual const CSphereVolume* GetBoundingSphere() const = 0;
    virtual ~IDrawInstance() = default;
};

// True when a is drawn before b: opaque before translucent; translucent far
// to near (equal depths unordered); opaque drawables grouped by light map
// where both have a different one, otherwise by diffuse texture.
bool DrawOrderLess(const IDrawInstance* a, const IDrawInstance* b);

// The bone matrix palette of a skinned drawable.
class IMatrixList {
public:
    virtual int32_t GetCount() const = 0;
    // Null for an index below 0 or not below the count.
    virtual const Matrix4* GetMatrix(int32_t index) const = 0;
    virtual ~IMatrixList() = default;
};

// The palette, also handed to the graphics engine's shaders as its bone list.
// The engine's list answers by value and is not const; the two GetMatrix
// overloads differ by that, so one object serves both.
class CMatrixList final : public IMatrixList, public IBoneMatrixList {
public:
    int32_t GetCount() const override;
    const Matrix4* GetMatrix(int32_t index) const override;
    // The bone list: identity outside the palette.
    int32_t GetCount() override;
    Matrix4 GetMatrix(int32_t index) override;

    // New entries are identity matrices.
    void Resize(int32_t count);
    // Every entry back to identity.
    void Reset();
    std::vector<Matrix4>& GetMatrices() { return m_matrices; }

private:
    std::vector<Matrix4> m_matrices;
};

// The draw state of one model object that each of its meshes points to.
struct SObjectDrawState {
    bool receivesShadow = false;    // with the mesh part's own shadow setting
    bool castsShadow = false;       // drawn into shadow maps; its bounding sphere counts
    bool drawsEdge = false;         // drawn in PassEdge
    bool translucentDepth = false;  // translucent meshes drawn in PassTranslucentDepth
    Matrix4 world = [] {
        Matrix4 m;
        m.SetIdentity();
        return m;
    }();
    IMatrixList* matrixList = nullptr;  // bone palette of skinned meshes, or none
};

}  // namespace varrowengine
