/*
 * Plays an animated change between two views, each rendered into its own texture. CDXTransition
 * runs the sequence: SetTargets makes the two render targets, SetEffect picks and initialises an
 * effect, each view is drawn between its Begin and End call, and Draw lets the effect combine both
 * at m_progress until EndEffect. CDXTransitionType supplies the vertex buffers, quad writers and
 * draw step that effects build on. The cross-fade is implemented here and also stands in for
 * numbers that have neither a registered maker nor a table row.
 */
#include "graphics/view_transition.h"

#include "graphics/view_transition_blend.h"
#include "graphics/view_transition_effects.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace viewtrans {

// ------------------------------------------------------------ effect base

CDXTransitionType::~CDXTransitionType() {
    m_quadBuffer.Reset();
    m_mainBuffer.Reset();
}

// Drops the old buffer and zeroes the counts first, so after a failure the counts never describe a
// buffer that was not made. A list of n vertices holds n / 3 triangles and a strip n - 2, so the 4
// vertices of a strip quad count as 1 and 2.
bool CDXTransitionType::CreateVertexBuffer(common::CInterfacePtr<IVertexBuffer>& buffer, SCounts& counts,
                                           IGraphEngine* engine, int32_t n, const int32_t* codes, int32_t codeCount) {
    buffer.Reset();
    counts = SCounts{};
    if (!engine) return false;
    buffer.Attach(engine->CreateVertexBuffer());
    if (!buffer.IsValid() || !buffer->Create(n, codes, codeCount, true)) return false;
    counts = SCounts{n, n / 3, n - 2, n / 2};
    return true;
}

bool CDXTransitionType::TermBuffers() {
    m_quadBuffer.Reset();
    m_quadCounts = SCounts{};
    m_mainBuffer.Reset();
    m_mainCounts = SCounts{};
    return true;
}

// Corners go top left, top right, bottom left, bottom right, the zigzag a triangle strip needs;
// another order would fold the quad. The texture spans the whole quad. The return value points
// past the 4 vertices written.
SScreenVertex* CDXTransitionType::WriteStripQuad(SScreenVertex* out, int32_t x, int32_t y, int32_t w, int32_t h,
                                                 uint32_t color) {
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    const auto fr = static_cast<float>(x + w), fb = static_cast<float>(y + h);
    *out++ = {fx, fy, 0.5f, 1.0f, color, 0.0f, 0.0f};
    *out++ = {fr, fy, 0.5f, 1.0f, color, 1.0f, 0.0f};
    *out++ = {fx, fb, 0.5f, 1.0f, color, 0.0f, 1.0f};
    *out++ = {fr, fb, 0.5f, 1.0f, color, 1.0f, 1.0f};
    return out;
}

// Writes 6 vertices as two triangles that share the edge from top right to bottom left, both wound
// the same way. Unlike the strip version it takes its own texture coordinates, so a quad can show
// just a part of the picture. The returned pointer is where the next quad goes.
SScreenVertex* CDXTransitionType::WriteListQuad(SScreenVertex* out, float x0, float y0, float x1, float y1, float s0,
                                                float t0, float s1, float t1, uint32_t color) {
    *out++ = {x0, y0, 0.5f, 1.0f, color, s0, t0};
    *out++ = {x1, y0, 0.5f, 1.0f, color, s1, t0};
    *out++ = {x0, y1, 0.5f, 1.0f, color, s0, t1};
    *out++ = {x1, y0, 0.5f, 1.0f, color, s1, t0};
    *out++ = {x1, y1, 0.5f, 1.0f, color, s1, t1};
    *out++ = {x0, y1, 0.5f, 1.0f, color, s0, t1};
    return out;
}

// Gives all vertices in the range the same position, so their triangles have no area and draw
// nothing. An effect with fewer quads than its buffer holds can thus still draw the full count;
// from should sit on a triangle boundary.
void CDXTransitionType::ParkVertices(SScreenVertex* from, SScreenVertex* end) {
    std::fill(from, end, SScreenVertex{kParkedCoordinate, kParkedCoordinate, 0.5f, 1.0f, kOpaqueWhite, 0.0f, 0.0f});
}

bool CDXTransitionType::FillScreenQuad(IVertexBuffer* buffer) {
    if (!buffer) return false;
    auto* out = static_cast<SScreenVertex*>(buffer->Lock());
    if (!out) return false;
    WriteStripQuad(out, 0, 0, m_width, m_height, kOpaqueWhite);
    return buffer->Unlock();
}

// Depth testing and writing are off because the quad writers put every vertex at depth 0.5, and
// pictures laid over each other must be layered by draw order alone. A strip draw ignores counts,
// while a list draw takes its triangle number from them. The first step that fails ends the draw.
bool CDXTransitionType::DrawStep(IGraphEngine* engine, IVertexBuffer* buffer, const SCounts& counts,
                                 ITexture* texture, int32_t filter, bool blended, bool strip) {
    if (!engine || !buffer || !texture) return false;
    if (!texture->SetToStage(0, filter, 0, true)) return false;
    engine->SetDepthTest(false);
    engine->SetDepthWrite(false);
    if (!engine->SetupScreenShader(true, false, blended, false, false, 0xFFFFFFFFu)) return false;
    if (!buffer->Bind()) return false;
    return strip ? buffer->DrawTriangleStrip() : buffer->DrawTriangles(0, counts.triangleList);
}

// ------------------------------------------------------------ cross-fade

CDXTransitionCrossFade::CDXTransitionCrossFade() : m_blend(std::make_unique<CTransitionBlendPass>()) {}
CDXTransitionCrossFade::~CDXTransitionCrossFade() = default;

// Each buffer holds one strip quad: m_quadBuffer for the opaque picture below, m_mainBuffer for
// the one on top whose alpha changes.
bool CDXTransitionCrossFade::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
    if (!CreateVertexBuffer(m_quadBuffer, m_quadCounts, engine, 4, kScreenVertexCodes, 3) ||
        !CreateVertexBuffer(m_mainBuffer, m_mainCounts, engine, 4, kScreenVertexCodes, 3))
        return false;
    // Without it the two quads are drawn.
    (void)m_blend->Create(engine, width, height, false);
    return true;
}

bool CDXTransitionCrossFade::Term() {
    m_blend->Release();
    return TermBuffers();
}

uint32_t CDXTransitionCrossFade::FadeAlpha(float progress) {
    // Truncated as the float stands; out-of-range progress only saturates.
    const float scaled = progress * 255.0f;
    // The negated comparison also catches NaN, which would be undefined to cast to an integer
    // below.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

// Uses the single blend pass when it is enabled and serves this engine. Otherwise it draws second
// opaque and then first over it with blending, so the order of the two DrawStep calls matters.
// Progress 0.5 gives 127.5, cut to 127, and a vertex colour of 0x7FFFFFFF: first is weighted by
// progress and is the view that appears.
bool CDXTransitionCrossFade::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                                  float progress) {
    if (m_singlePass && m_blend->Serves(engine)) return m_blend->Draw(first, second, 255, FadeAlpha(progress), 0);
    if (!FillScreenQuad(m_quadBuffer.Get())) return false;
    auto* out = static_cast<SScreenVertex*>(m_mainBuffer.IsValid() ? m_mainBuffer->Lock() : nullptr);
    if (!out) return false;
    WriteStripQuad(out, 0, 0, m_width, m_height, (FadeAlpha(progress) << 24) | 0x00FFFFFFu);
    if (!m_mainBuffer->Unlock()) return false;
    return DrawStep(engine, m_quadBuffer.Get(), m_quadCounts, second, 0, false, true) &&
           DrawStep(engine, m_mainBuffer.Get(), m_mainCounts, first, 0, true, true);
}

// ------------------------------------------------------------ effect table

namespace {

std::unique_ptr<CDXTransitionType> MakeCrossFadeEffect() { return std::make_unique<CDXTransitionCrossFade>(); }

struct SViewEffectRow {
    int32_t number;
    EffectMaker maker;
};

// The effects with a class of their own; every other number from 1 to 60
// plays the cross-fade. A row with a null maker plays nothing at all: 53,
// and, until their makers are registered, the turning and exploding effects
// drawn in perspective.
constexpr SViewEffectRow kViewEffectRows[] = {
    {1, MakeCrossFadeEffect},
    {7, MakeScreenEffectOf<7>},
    {8, MakeScreenEffectOf<8>},
    {9, MakeScreenEffectOf<9>},
    {12, MakeScreenEffectOf<12>},
    {13, MakeScreenEffectOf<13>},
    {14, MakeScreenEffectOf<14>},
    {15, MakeScreenEffectOf<15>},
    {16, MakeScreenEffectOf<16>},
    {17, MakeScreenEffectOf<17>},
    {20, MakeScreenEffectOf<20>},
    {21, MakeScreenEffectOf<21>},
    {22, MakeScreenEffectOf<22>},
    {23, MakeScreenEffectOf<23>},
    {25, nullptr},
    {26, nullptr},
    {28, nullptr},
    {29, nullptr},
    {34, nullptr},
    {39, MakeScreenEffectOf<39>},
    {43, MakeScreenEffectOf<43>},
    {44, MakeScreenEffectOf<44>},
    {45, MakeScreenEffectOf<45>},
    {46, MakeScreenEffectOf<46>},
    {48, MakeScreenEffectOf<48>},
    {53, nullptr},
    {54, MakeScreenEffectOf<54>},
    {55, MakeScreenEffectOf<55>},
    {56, MakeScreenEffectOf<56>},
    {57, MakeScreenEffectOf<57>},
    {58, MakeScreenEffectOf<58>},
    {59, MakeScreenEffectOf<59>},
    {60, MakeScreenEffectOf<60>},
};

// Read from whichever thread starts an effect, written at start-up: each
// slot on its own.
std::array<std::atomic<EffectMaker>, 61> g_registeredEffectMakers{};

}  // namespace

// The array has 61 slots so that the number is the index; slot 0 stays unused. Storing null
// removes a registration and brings the table's entry back. The release store pairs with the
// acquire load in FindEffectMaker.
bool RegisterEffectMaker(int32_t number, EffectMaker maker) {
    if (number < 1 || number > 60) return false;
    g_registeredEffectMakers[static_cast<size_t>(number)].store(maker, std::memory_order_release);
    return true;
}

// A registered maker wins over the table, even over a row whose maker is null. Number 2 has no
// row, so unregistered it gives the cross-fade; 25 has a null row, so it gives null until a maker
// is registered. Callers must therefore check for null.
EffectMaker FindEffectMaker(int32_t number) {
    if (number >= 1 && number <= 60) {
        if (const EffectMaker registered =
                g_registeredEffectMakers[static_cast<size_t>(number)].load(std::memory_order_acquire))
            return registered;
    }
    for (const SViewEffectRow& row : kViewEffectRows)
        if (row.number == number) return row.maker;
    return MakeCrossFadeEffect;
}

// ------------------------------------------------------------ player

CDXTransition::~CDXTransition() {
    // The effect ends while the engine and both targets are still held, since its buffers came
    // from that engine.
    if (m_active && m_effect) m_effect->Term();
    m_effect.reset();
    m_engine.Reset();
    m_second.Reset();
    m_first.Reset();
}

bool CDXTransition::MakeTarget(IGraphEngine* engine, common::CInterfacePtr<IRenderTexture>& target, int32_t width,
                               int32_t height) {
    target.Attach(engine->CreateRenderTarget());
    if (!target.IsValid()) return false;
    return target->CreateTarget(width, height, 1, kRenderTextureRGBA8, engine->GetAntialiasLevel(), true);
}

bool CDXTransition::SetTargets(IGraphEngine* engine, int32_t width, int32_t height, int32_t tag) {
    // A changed tag alone also forces new targets, even at the same size.
    if (m_ready && width == m_width && height == m_height && tag == m_tag) return true;
    // The running effect was initialised for the old size, so it ends before the targets are
    // replaced.
    EndEffect();
    // Stays 0 until both targets exist, so after a failure halfway the next call cannot take the
    // shortcut above.
    m_ready = 0;
    m_tag = 0;
    if (!engine) return false;
    if (!m_engine.IsValid()) m_engine.Assign(engine);
    if (!MakeTarget(engine, m_first, width, height)) return false;
    if (!MakeTarget(engine, m_second, width, height)) return false;
    m_width = width;
    m_height = height;
    m_tag = tag;
    m_ready = 1;
    return true;
}

// Needs SetTargets first, because the effect is initialised with the stored engine and size. A
// running effect is not replaced: call EndEffect before choosing another. m_active is set only
// once Init succeeds, so a failed effect is simply destroyed and a new choice can follow.
bool CDXTransition::SetEffect(int32_t number) {
    if (m_active || m_effect) return false;
    if (number < 1 || number > 60) return false;
    const EffectMaker maker = FindEffectMaker(number);
    if (!maker) return false;
    m_effect = maker();
    if (m_effect && m_effect->Init(m_engine.Get(), m_width, m_height)) {
        m_active = 1;
        return true;
    }
    m_effect.reset();
    return false;
}

// Returns the result of the effect's Term, or false when nothing was running, so a second call is
// harmless but reports false.
bool CDXTransition::EndEffect() {
    if (!m_active) return false;
    const bool result = m_effect ? m_effect->Term() : false;
    m_effect.reset();
    m_active = 0;
    return result;
}

bool CDXTransition::BeginTarget(IGraphEngine* engine, IRenderTexture* target) {
    if (!m_active || !target || !target->Begin()) return false;
    // Clears to zero in every channel, alpha included, so areas the view does not draw stay
    // transparent in the texture. The result is ignored because the target has already begun and
    // needs its End call.
    if (engine) (void)engine->Clear(0, 1.0f);
    return true;
}

bool CDXTransition::BeginFirst(IGraphEngine* engine) { return BeginTarget(engine, m_first.Get()); }
// Does nothing once m_active is 0, so a target that was begun has to be ended before EndEffect or
// a SetTargets call that rebuilds.
bool CDXTransition::EndFirst() { return m_active && m_first.IsValid() && m_first->End(); }
bool CDXTransition::BeginSecond(IGraphEngine* engine) { return BeginTarget(engine, m_second.Get()); }
bool CDXTransition::EndSecond() { return m_active && m_second.IsValid() && m_second->End(); }

bool CDXTransition::Draw(IGraphEngine* engine) {
    if (!m_active || !m_effect || !engine) return false;
    (void)engine->Clear(0xFF000000u, 1.0f);
    return m_effect->Draw(engine, m_first.Get(), m_second.Get(), m_progress);
}

IViewTransition* CreateViewTransition() { return new CDXTransition; }

}  // namespace viewtrans
