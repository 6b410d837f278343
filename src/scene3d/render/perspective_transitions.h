// The two view transitions that place the picture in a perspective scene and
// draw it through the 3D renderer's mesh shaders: the card that turns about
// its vertical or horizontal centre line (effects 25, 26, 28, 29) and the
// picture that breaks into 128 spinning shards flying at the viewer (34).
// The graphics engine's effect table cannot name them; the start-up
// registers their makers with it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/math3d.h"
#include "graphics/view_transition.h"

namespace viewtrans {

// The projection both effects use: c = 1 / tan(22.5 degrees) on y, 1 on x,
// depth near to far onto 0 to 1.
Matrix4 PerspectiveTransitionProjection(float nearClip, float farClip);

class CDXTransitionRotate final : public CDXTransitionType {
public:
    CDXTransitionRotate(bool horizontalAxis, bool reversed);
    ~CDXTransitionRotate() override;

    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Term() override;
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;

    // The card's corners at the progress, in the order top-left, top-right,
    // bottom-left, bottom-right: (x, y, z, 1) in the scene.
    std::array<std::array<float, 4>, 4> Corners(float progress) const;
    const Matrix4& Projection() const { return m_projection; }
    float NearClip() const { return m_near; }
    float FarClip() const { return m_far; }

private:
    bool m_horizontalAxis;
    bool m_reversed;
    float m_near = 10.0f;
    float m_far = 100.0f;
    Matrix4 m_projection;
    std::array<std::array<float, 4>, 4> m_corners{};
};

class CDXTransitionPolyExplosion final : public CDXTransitionType {
public:
    struct SShardVertex {
        float local[3];  // relative to the centre
        float world[3];  // this frame's position
        float u, v;
    };
    struct SShard {
        float centre[3];
        int32_t depthSpeed;  // -2999 to -1000
        std::array<SShardVertex, 3> vertices;
        int32_t turnSpeedY;  // degrees at progress 1, a multiple of 4
        int32_t turnSpeedX;
    };

    CDXTransitionPolyExplosion() = default;
    ~CDXTransitionPolyExplosion() override;

    // Makes a new pattern of shards each time.
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Term() override;
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;

    // Moves the shards to where they are at the progress.
    void PlaceShards(float progress);
    const std::vector<SShard>& Shards() const { return m_shards; }
    float ScreenDepth() const { return m_screenDepth; }
    const Matrix4& Projection() const { return m_projection; }

private:
    struct SCorner {
        float x, y, u, v;
    };
    // The point each side already cut was cut at, by the side's two ends
    // (x, y), lower end first.
    using SideCuts = std::map<std::array<float, 4>, SCorner>;
    void Subdivide(SCorner a, SCorner b, SCorner c, int32_t depth, SideCuts& cuts);

    float m_near = 1.0f;
    float m_far = 1000.0f;
    Matrix4 m_projection;
    std::vector<SShard> m_shards;
    float m_screenDepth = 0.0f;
};

// The process-wide generator of the shard patterns: 0 to 32767.
int32_t ExplosionRandom();
// Puts the generator back to the state a process starts in, so that a test
// meets the same pattern whatever ran before it in the process.
void ResetExplosionRandom();

// Fills effects 25, 26, 28, 29 and 34 in the graphics engine's table, or
// takes them back.
void RegisterPerspectiveTransitions();
void UnregisterPerspectiveTransitions();

}  // namespace viewtrans
