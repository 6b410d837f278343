// The view transition player: two render textures of the view's size (the
// picture a transition leads to and the one it leads away from) and the
// effect, chosen by number, that blends them by the progress the script
// gives. Effects are found in one table of makers by number; a number that
// has no maker of its own plays the cross-fade.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/interface.h"
#include "graphics/graph_interfaces.h"

class IViewTransition : public IInterface {
public:
    // Makes both targets (width x height, the tag is the antialias level);
    // nothing when size and tag are unchanged, else the running effect ends.
    virtual bool SetTargets(IGraphEngine* engine, int32_t width, int32_t height, int32_t tag) = 0;
    virtual bool SetEffect(int32_t number) = 0;
    virtual bool EndEffect() = 0;
    // The first target receives the picture the transition leads to, the
    // second the one it leads away from; each Begin clears its target to 0.
    virtual bool BeginFirst(IGraphEngine* engine) = 0;
    virtual bool EndFirst() = 0;
    virtual bool BeginSecond(IGraphEngine* engine) = 0;
    virtual bool EndSecond() = 0;
    // Clears the current target to opaque black and draws the effect.
    virtual bool Draw(IGraphEngine* engine) = 0;
    virtual bool IsActive() = 0;
    virtual void SetProgress(float progress) = 0;

protected:
    ~IViewTransition() = default;
};

namespace viewtrans {

// A screen-space vertex (element codes 0, 4, 6): pixels from the target's
// top-left corner, the colour word with alpha in its top byte.
struct SScreenVertex {
    float x, y, z, w;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SScreenVertex) == 28);

inline constexpr int32_t kScreenVertexCodes[] = {0, 4, 6};
inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
inline constexpr float kParkedCoordinate = -1024.0f;

class CTransitionBlendPass;

// The base of the effects. The main and quad buffers with their four counts
// (n, n/3, n-2, n/2) are the effect's geometry.
class CDXTransitionType {
public:
    CDXTransitionType() = default;
    CDXTransitionType(const CDXTransitionType&) = delete;
    CDXTransitionType& operator=(const CDXTransitionType&) = delete;
    virtual ~CDXTransitionType();

    virtual bool Init(IGraphEngine* engine, int32_t width, int32_t height) = 0;
    virtual bool Term() = 0;
    virtual bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) = 0;

    struct SCounts {
        int32_t vertices = 0, triangleList = 0, triangleStrip = 0, half = 0;
    };

protected:
    // Buffer of n vertices of the element list, dynamic.
    static bool CreateVertexBuffer(common::CInterfacePtr<IVertexBuffer>& buffer, SCounts& counts,
                                   IGraphEngine* engine, int32_t n, const int32_t* codes, int32_t codeCount);
    // The shared Term of the screen-space effects: both buffers go.
    bool TermBuffers();
    // A strip quad of 4 vertices over (x, y, w, h), uv 0..1.
    static SScreenVertex* WriteStripQuad(SScreenVertex* out, int32_t x, int32_t y, int32_t w, int32_t h,
                                         uint32_t color);
    // A list quad of 6 vertices from (x0, y0) to (x1, y1), texture corners (s0, t0), (s1, t1).
    static SScreenVertex* WriteListQuad(SScreenVertex* out, float x0, float y0, float x1, float y1, float s0,
                                        float t0, float s1, float t1, uint32_t color);
    static void ParkVertices(SScreenVertex* from, SScreenVertex* end);
    // The 4-vertex screen quad in opaque white into the buffer.
    bool FillScreenQuad(IVertexBuffer* buffer);
    // One textured draw of a buffer: strip, or list of its n/3 triangles.
    static bool DrawStep(IGraphEngine* engine, IVertexBuffer* buffer, const SCounts& counts, ITexture* texture,
                         int32_t filter, bool blended, bool strip);

    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    common::CInterfacePtr<IVertexBuffer> m_mainBuffer;
    SCounts m_mainCounts;
    common::CInterfacePtr<IVertexBuffer> m_quadBuffer;
    SCounts m_quadCounts;
};

// The picture led away from, with the one led to over it at alpha
// int(p x 255) clamped to 0..255.
class CDXTransitionCrossFade final : public CDXTransitionType {
public:
    CDXTransitionCrossFade();
    ~CDXTransitionCrossFade() override;
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Term() override;
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;
    static uint32_t FadeAlpha(float progress);
    // Off: the two quads are drawn even where one pass could mix them.
    void AllowSinglePass(bool allow) { m_singlePass = allow; }

private:
    bool m_singlePass = true;
    // Both pictures mixed in one pass where the engine allows it.
    std::unique_ptr<CTransitionBlendPass> m_blend;
};

// The effect table: the maker of an effect number, or null for a number that
// plays no effect (53, and those drawn in perspective until a module that
// can draw them registers their makers). Numbers outside 1..60 are refused
// before the table.
using EffectMaker = std::unique_ptr<CDXTransitionType> (*)();
EffectMaker FindEffectMaker(int32_t number);

// A maker registered for a number takes the place of the table's row; null
// takes the registration back. The effects drawn through the 3D renderer's
// shaders come this way, since this module cannot name them. False for a
// number outside 1..60.
bool RegisterEffectMaker(int32_t number, EffectMaker maker);

class CDXTransition final : public common::SuicideRefCounter<IViewTransition> {
public:
    CDXTransition() = default;
    ~CDXTransition() override;

    bool SetTargets(IGraphEngine* engine, int32_t width, int32_t height, int32_t tag) override;
    bool SetEffect(int32_t number) override;
    bool EndEffect() override;
    bool BeginFirst(IGraphEngine* engine) override;
    bool EndFirst() override;
    bool BeginSecond(IGraphEngine* engine) override;
    bool EndSecond() override;
    bool Draw(IGraphEngine* engine) override;
    bool IsActive() override { return m_active != 0; }
    void SetProgress(float progress) override { m_progress = progress; }

    float Progress() const { return m_progress; }
    IRenderTexture* FirstTarget() const { return m_first.Get(); }
    IRenderTexture* SecondTarget() const { return m_second.Get(); }

private:
    static bool MakeTarget(IGraphEngine* engine, common::CInterfacePtr<IRenderTexture>& target, int32_t width,
                           int32_t height);
    bool BeginTarget(IGraphEngine* engine, IRenderTexture* target);

    uint8_t m_ready = 0;
    int32_t m_tag = 0;
    common::CInterfacePtr<IRenderTexture> m_first;
    common::CInterfacePtr<IRenderTexture> m_second;
    uint8_t m_active = 0;
    std::unique_ptr<CDXTransitionType> m_effect;
    float m_progress = 0.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    common::CInterfacePtr<IGraphEngine> m_engine;
};

// A new player with a reference for the caller.
IViewTransition* CreateViewTransition();

}  // namespace viewtrans
