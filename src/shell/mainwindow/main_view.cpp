/*
 * Draws the main window's frames through the graphics engine and maps points between the client
 * area and the view. Draw first recovers a lost device, then lets EnsureResources bring the
 * resources up to date through SetUp, and ends in DrawDirect or DrawScaled, which both present
 * through PaceAndPresent. m_factoryEngine holds the engine from its making until ReleaseEngine,
 * while m_engine is set only as long as the resources made from it stand. The drawn sizes and mode
 * record what those resources were made for. Once a set-up fails, m_failed stays set: nothing more
 * is drawn, and points map to the unscaled view.
 */
#include "shell/mainwindow/main_view.h"

#include <algorithm>

#include "cg/sprites/sprite_engine.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"

namespace mainwindow {

namespace {

// The final quad: pixel position, depth, rhw, colour, texture coordinates.
struct SViewQuadVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
// FillQuad writes the locked vertex buffer through this struct, so its layout must have no
// padding: 16 bytes of position, 4 of colour, 8 of texture coordinates.
static_assert(sizeof(SViewQuadVertex) == 28);
constexpr int32_t kViewQuadCodes[] = {0, 4, 6};

// Guards the divisors below: a size of zero or less divides as 1.
int32_t PositiveOrOne(int32_t value) { return value < 1 ? 1 : value; }

// Rounds up for a positive divisor: the first client pixel of an enlarged
// view pixel, the one that maps back to it.
int32_t ScaleUpToViewPixel(int32_t value, int32_t multiplier, int32_t divisor) {
    const int64_t product = static_cast<int64_t>(value) * multiplier;
    const int64_t d = PositiveOrOne(divisor);
    // Division truncates toward zero, which already rounds a negative quotient up, so only the
    // positive case adds d - 1. With a view 2 wide shown 3 wide, view pixel 1 gives (3 + 1) / 2 =
    // 2, and client pixel 2 maps back to 2 * 2 / 3 = 1.
    return static_cast<int32_t>(product >= 0 ? (product + d - 1) / d : -(-product / d));
}

}  // namespace

SViewSize FitViewIntoWindow(SViewSize view, SViewSize window) {
    const int64_t w = PositiveOrOne(view.width);
    const int64_t h = view.height;
    // The height the picture would have at the window's full width decides which side limits it. A
    // view of 800x600 in a window of 1000x600 would need 750 rows, so the height limits and the
    // result is 800x600; in a window of 800x800 it needs 600, and the width limits.
    const int64_t fittedHeight = static_cast<int64_t>(window.width) * h / w;
    if (window.height < fittedHeight)
        return {static_cast<int32_t>(static_cast<int64_t>(window.height) * w / PositiveOrOne(view.height)),
                window.height};
    return {window.width, static_cast<int32_t>(fittedHeight)};
}

int32_t TextureSide(int32_t value) {
    // Doubling gives 1024 for 600 and leaves 1024 as it is; the stop at 1 << 30 keeps the shift
    // from overflowing.
    int32_t side = 1;
    while (side < value && side < (1 << 30)) side <<= 1;
    return side;
}

CMainView::CMainView(EngineFactory factory)
    : m_factory(std::move(factory)), m_ownPacer(std::make_unique<dalvet::CFrameSkipper>()) {
    m_ownPacer->Restart();
    // Without a factory the view makes the Direct3D 11 engine itself, with the client size as its
    // screen and the view size passed on separately.
    if (!m_factory)
        m_factory = [](platform::WindowHandle window, SViewSize view, SViewSize client,
                       AntialiasLevel antialiasLevel) -> IGraphEngine* {
            auto* engine =
                new graphengined3d11::CGraphEngine(window, client.width, client.height, nullptr, std::move(antialiasLevel));
            engine->SetViewSize(view.width, view.height);
            return engine;
        };
}

CMainView::~CMainView() { ReleaseEngine(); }

void CMainView::SetViewSize(SViewSize size) {
    // Kept even without an engine, since CreateEngine hands the stored sizes to the factory. The
    // resources are not touched here: the next Draw finds that the size differs from the drawn
    // one.
    m_viewSize = size;
    if (IGraphEngine* engine = m_factoryEngine.Get()) engine->SetViewSize(size.width, size.height);
}

void CMainView::SetWindowSize(SViewSize size) {
    m_windowSize = size;
    if (IGraphEngine* engine = m_factoryEngine.Get()) engine->SetScreenSize(size.width, size.height);
}

IGraphEngine* CMainView::CreateEngine(platform::WindowHandle window) {
    if (!m_factoryEngine.IsValid() && m_factory && window) {
        // The level is looked up at each call, so a source set or replaced after the engine was
        // made still counts. An empty source gives level 0.
        AntialiasLevel level = [source = std::weak_ptr<AntialiasLevel>(m_antialiasSource)]() -> int32_t {
            const std::shared_ptr<AntialiasLevel> held = source.lock();
            return held && *held ? (*held)() : 0;
        };
        m_factoryEngine.Attach(m_factory(window, m_viewSize, m_windowSize, std::move(level)));
    }
    return m_factoryEngine.Get();
}

// Leaves m_factoryEngine and its device alone. Clearing m_engine is what makes the next
// EnsureResources run SetUp again, and until then points are mapped unscaled.
void CMainView::ReleaseResources() {
    m_quad.Reset();
    m_viewport.Reset();
    m_renderTarget.Reset();
    m_drawnViewSize = {};
    m_drawnWindowSize = {};
    m_outputSize = {};
    m_engine.Reset();
}

void CMainView::ReleaseEngine() {
    // The order matters: the resources came from the engine, and DetachPlugins reaches it through
    // m_factoryEngine, so that pointer goes last.
    ReleaseResources();
    DetachPlugins();
    m_factoryEngine.Reset();
}

bool CMainView::IsDeviceCreated() {
    IGraphEngine* engine = m_factoryEngine.Get();
    return engine && engine->IsCreated();
}

bool CMainView::IsDrawingRequired() {
    IGraphEngine* engine = m_factoryEngine.Get();
    return engine && engine->IsDrawingRequired();
}

bool CMainView::Suspend() {
    IGraphEngine* engine = m_factoryEngine.Get();
    // Having no engine counts as success, here and in Resume.
    return !engine || engine->Suspend();
}

bool CMainView::Resume() {
    IGraphEngine* engine = m_factoryEngine.Get();
    return !engine || engine->Resume();
}

void CMainView::DetachPlugins() {
    if (IGraphEngine* engine = m_factoryEngine.Get()) {
        engine->DetachPlugins();
        engine->ClearPlugins();
    }
}

bool CMainView::RebuildDevice() {
    // Draw returns at once while this is set, so a call that arrives during the rebuild finds no
    // half-made device. The resources go before the device is suspended, and the next drawn frame
    // sets them up again.
    m_suspended = true;
    ReleaseResources();
    bool result = true;
    if (IsDeviceCreated()) {
        if (!Suspend()) return false;
        result = Resume();
        if (!result) usernotice::Error(messages::Text(messages::Id::MainViewRebuildFailed));
    }
    m_suspended = false;
    return result;
}

bool CMainView::Draw(platform::WindowHandle window, int32_t scalingMode) {
    if (m_suspended || m_viewSize.width < 1 || m_viewSize.height < 1) return true;
    if (!CheckDevice()) return false;
    (void)EnsureResources(window, scalingMode);
    // The result of EnsureResources can be dropped because this test covers its failures: a failed
    // set-up has set m_failed, and a device that could not be made is not created.
    if (!m_failed && m_engine.IsValid() && m_engine->IsCreated() && IsDrawingRequired())
        return m_scaled ? DrawScaled() : DrawDirect();
    return true;
}

bool CMainView::CheckDevice() {
    IGraphEngine* engine = m_factoryEngine.Get();
    if (m_failed || !engine || !engine->IsDeviceLost()) return true;
    if (!Suspend() || !Resume()) return false;
    // Writes the quad again once the device is back, from the sizes of the last set-up.
    return !m_quad.IsValid() || m_quad->GetVertexCount() == 0 || FillQuad();
}

bool CMainView::EnsureResources(platform::WindowHandle window, int32_t mode) {
    if (m_failed) return false;
    const bool sizesDiffer = !(m_windowSize == m_viewSize);
    // A window not yet drawn to makes its engine here.
    if (!m_factoryEngine.IsValid()) CreateEngine(window);
    // Nothing to prepare: no device, no drawing asked for, and no scaling needed.
    if (!IsDeviceCreated() && !IsDrawingRequired() && !sizesDiffer) return true;
    const bool offScreen = IsDeviceCreated() && IsDrawingRequired() && sizesDiffer;
    // Comparing the target's presence with offScreen catches a change between direct and scaled
    // drawing; a new mode also forces a fresh set-up.
    if (m_engine.IsValid() && m_renderTarget.IsValid() == offScreen && m_viewSize == m_drawnViewSize &&
        m_windowSize == m_drawnWindowSize && mode == m_drawnMode)
        return true;
    IGraphEngine* engine = CreateEngine(window);
    if (engine && (engine->IsCreated() || engine->Create())) {
        // offScreen was worked out before Create could run, so for a device made just now it is
        // false even when the sizes differ. The second term asks again, now that the device
        // exists.
        if (SetUp(offScreen || (IsDrawingRequired() && sizesDiffer), engine, mode)) return true;
        // Only a failed SetUp gives up for good; an engine or device that could not be made is
        // tried again at the next call.
        m_failed = true;
    }
    return false;
}

bool CMainView::SetUp(bool offScreen, IGraphEngine* engine, int32_t mode) {
    ReleaseResources();
    m_engine.Assign(engine);
    m_drawnViewSize = m_viewSize;
    m_textureSize = {TextureSide(m_viewSize.width), TextureSide(m_viewSize.height)};
    m_drawnWindowSize = m_windowSize;
    m_outputSize = FitViewIntoWindow(m_viewSize, m_windowSize);
    m_scaled = !(m_windowSize == m_viewSize);
    if (offScreen) {
        m_renderTarget.Attach(engine->CreateRenderTarget());
        if (!m_renderTarget.IsValid() ||
            !m_renderTarget->CreateTarget(m_textureSize.width, m_textureSize.height, 1, 1,
                                          engine->GetAntialiasLevel(), true)) {
            m_renderTarget.Reset();
            return usernotice::Error(common::Format(messages::Text(messages::Id::MainViewRenderTargetFailed),
                                                    m_textureSize.width, m_textureSize.height));
        }
        m_viewport.Attach(engine->CreateViewport());
        if (!m_viewport.IsValid()) return false;
        // The target's sides are rounded up to powers of two, so the viewport keeps the scene in
        // the part the view covers, which is also the part FillQuad samples.
        m_viewport->Set(0, 0, m_viewSize.width, m_viewSize.height, 0.0f, 1.0f);
    }
    m_quad.Attach(engine->CreateVertexBuffer());
    if (!m_quad.IsValid()) return false;
    if (m_quad->Create(4, kViewQuadCodes, 3, false) && FillQuad()) {
        // Recorded only on success. ReleaseResources does not reset it.
        m_drawnMode = mode;
        return true;
    }
    return false;
}

bool CMainView::FillQuad() {
    // Centres the picture: 800x600 in a window of 1000x600 starts at x = 100, y = 0.
    const int32_t ox = std::max((m_drawnWindowSize.width - m_outputSize.width) / 2, 0);
    const int32_t oy = std::max((m_drawnWindowSize.height - m_outputSize.height) / 2, 0);
    const SViewSize size = m_scaled ? m_outputSize : m_drawnViewSize;
    // The view fills only part of the texture: 800x600 in 1024x1024 gives u = 0.78125 and v =
    // 0.5859375. Going up to 1 would show the unused margin.
    const float u = static_cast<float>(m_drawnViewSize.width) / static_cast<float>(PositiveOrOne(m_textureSize.width));
    const float v =
        static_cast<float>(m_drawnViewSize.height) / static_cast<float>(PositiveOrOne(m_textureSize.height));
    auto* vertices = static_cast<SViewQuadVertex*>(m_quad->Lock());
    if (!vertices) return false;
    const float left = static_cast<float>(ox);
    const float top = static_cast<float>(oy);
    const float right = static_cast<float>(ox + size.width);
    const float bottom = static_cast<float>(oy + size.height);
    // Corner order for a triangle strip: top left, top right, bottom left, bottom right. Swapping
    // two of them would fold the quad.
    vertices[0] = {left, top, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    vertices[1] = {right, top, 0.5f, 1.0f, 0xFFFFFFFFu, u, 0.0f};
    vertices[2] = {left, bottom, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, v};
    vertices[3] = {right, bottom, 0.5f, 1.0f, 0xFFFFFFFFu, u, v};
    return m_quad->Unlock();
}

bool CMainView::DrawDirect() {
    IGraphEngine* engine = m_engine.Get();
    if (!engine->BeginFrame()) return false;
    engine->ResetState();
    if (!engine->BeginScene()) return false;
    if (engine->DrawPlugins()) {
        if (!engine->EndScene()) return false;
        return PaceAndPresent();
    }
    // When the plug-ins fail, the scene is still closed and the frame paced and presented, but the
    // caller gets false.
    engine->EndScene();
    PaceAndPresent();
    return false;
}

bool CMainView::PrepareScaler(int32_t& mode) {
    IGraphEngine* engine = m_engine.Get();
    // mode is changed to linear when the bicubic shader cannot be used, so that DrawScaled picks
    // the matching stage setting and does not clear a shader that was never set. m_drawnMode stays
    // bicubic, so the next frame tries again.
    if (mode == kScalingBicubic) {
        if (engine->HasCapabilityA() &&
            engine->SetupBicubicShader(m_drawnViewSize.width, m_drawnViewSize.height, m_textureSize.width,
                                       m_textureSize.height))
            return true;
        // This frame only: the linear stretch.
        ++m_linearFallbacks;
        if (!engine->SetupScreenShader(true, false, false, false, true, 0xFFFFFFFFu)) return false;
        mode = kScalingLinear;
        return true;
    }
    return engine->SetupScreenShader(true, false, false, false, true, 0xFFFFFFFFu);
}

bool CMainView::DrawScaled() {
    IGraphEngine* engine = m_engine.Get();
    IRenderTexture* target = m_renderTarget.Get();
    IViewport* viewport = m_viewport.Get();
    if (!engine || !target || !viewport) return false;
    if (!engine->BeginFrame()) return false;
    engine->ResetState();
    // Cleared before the target begins, so this reaches the back buffer, where the bars beside the
    // picture are not covered by the quad.
    if (!engine->ClearColor(0) || !engine->BeginScene()) return false;
    if (!target->Begin() || !viewport->Apply()) return false;
    if (engine->DrawPlugins()) {
        // The result is kept rather than returned at once, so that the target is ended even if the
        // viewport could not be restored.
        const bool restored = viewport->Restore();
        if (!target->End() || !restored) return false;
    } else {
        target->End();
        engine->EndScene();
        PaceAndPresent();
        return false;
    }
    // A copy, since PrepareScaler may change it for this frame.
    int32_t mode = m_drawnMode;
    if (!PrepareScaler(mode)) return false;
    // The quad lies at a fixed depth of 0.5 and has to cover its area whatever the depth buffer
    // holds.
    engine->SetDepthTest(false);
    engine->SetDepthWrite(false);
    engine->SetBlendMode(0);
    if (!target->SetToStage(0, mode == kScalingLinear ? 1 : 0, 0, true)) return false;
    if (!m_quad->Bind() || !m_quad->DrawTriangleStrip()) return false;
    if (mode == kScalingBicubic && !engine->ClearShader()) return false;
    if (!engine->EndScene()) return false;
    return PaceAndPresent();
}

// The frame pacing of the sprite engine, when it runs; without it the same
// pacing on a pacer of the view's own.
bool CMainView::PaceAndPresent() {
    if (m_pacer)
        m_pacer();
    else
        dalvet::PaceFrame(*m_ownPacer, m_sleepWhileInactive && m_isActive && !m_isActive(), true, false);
    return m_engine->Present();
}

bool CMainView::UsesOutputSize() const { return !m_failed && m_engine.IsValid(); }

platform::SPoint CMainView::MappingOffset(SViewSize used) const {
    // A picture larger than the window gets offset 0, not a negative one, so it starts at the top
    // left corner.
    return {std::max((m_windowSize.width - used.width) / 2, 0), std::max((m_windowSize.height - used.height) / 2, 0)};
}

bool CMainView::ClientToView(platform::SPoint& point) const {
    if (UsesOutputSize()) {
        const platform::SPoint offset = MappingOffset(m_outputSize);
        const int64_t qx = point.x - offset.x;
        const int64_t qy = point.y - offset.y;
        point.x = static_cast<int32_t>(qx * m_viewSize.width / PositiveOrOne(m_outputSize.width));
        point.y = static_cast<int32_t>(qy * m_viewSize.height / PositiveOrOne(m_outputSize.height));
        // Judged before scaling, because the division truncates toward zero: at double size, one
        // pixel left of the picture gives -1 / 2 = 0, which would pass as view column 0.
        return qx >= 0 && qx < m_outputSize.width && qy >= 0 && qy < m_outputSize.height;
    }
    const platform::SPoint offset = MappingOffset(m_viewSize);
    point.x -= offset.x;
    point.y -= offset.y;
    return point.x >= 0 && point.x < m_viewSize.width && point.y >= 0 && point.y < m_viewSize.height;
}

bool CMainView::ViewToClient(platform::SPoint& point) const {
    const bool output = UsesOutputSize();
    const SViewSize used = output ? m_outputSize : m_viewSize;
    if (output) {
        // Rounded down, an odd pixel of a picture enlarged by 1.5 would land
        // on the client pixel that maps back to its left neighbour.
        point.x = ScaleUpToViewPixel(point.x, m_outputSize.width, m_viewSize.width);
        point.y = ScaleUpToViewPixel(point.y, m_outputSize.height, m_viewSize.height);
    }
    const platform::SPoint offset = MappingOffset(used);
    point.x += offset.x;
    point.y += offset.y;
    // The point has been converted even when the answer is false; CMainWindow::OnTimer relies on
    // that for the picture's far corner.
    return point.x >= 0 && point.x < m_windowSize.width && point.y >= 0 && point.y < m_windowSize.height;
}

common::CInterfacePtr<ISurface> CMainView::Capture(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return {};
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    IGraphEngine* engine = m_factoryEngine.Get();
    if (!factory.IsValid() || !engine) return {};
    common::CInterfacePtr<ISurface> whole(factory->CreateSurface(m_viewSize.width, m_viewSize.height, 32));
    // Renders through m_factoryEngine, so no earlier frame has to have set up the view's own
    // resources.
    if (!whole.IsValid() || !engine->RenderToSurface(whole.Get())) return {};
    const int32_t sw = whole->GetWidth();
    const int32_t sh = whole->GetHeight();
    if (x == 0 && y == 0 && width == sw && height == sh) return whole;
    // A rectangle entirely outside the picture yields the whole picture, not an empty result. The
    // sums are 64-bit so that a large x and width cannot overflow.
    if (x >= sw || static_cast<int64_t>(x) + width <= 0 || y >= sh || static_cast<int64_t>(y) + height <= 0)
        return whole;
    const int32_t x0 = std::max(x, 0);
    const int32_t y0 = std::max(y, 0);
    // Clips to the picture: x = -10 with width 100 gives columns 0 to 90, a part 90 wide. The test
    // above ensures at least one pixel is left.
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(x) + width, sw));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(y) + height, sh));
    common::CInterfacePtr<ISurface> part(factory->CreateSurface(x1 - x0, y1 - y0, 32));
    if (!part.IsValid()) return whole;
    // Copied row by row with each surface's own row address, as the two differ in width; 32 bits
    // make 4 bytes a pixel.
    for (int32_t row = 0; row < y1 - y0; ++row)
        std::copy_n(whole->GetPixelAddress(x0, y0 + row), static_cast<size_t>(x1 - x0) * 4,
                    part->GetPixelAddress(0, row));
    return part;
}

}  // namespace mainwindow
