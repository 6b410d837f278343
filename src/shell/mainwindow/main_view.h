// The main window's link to the graphics engine: each frame drawn straight
// into the back buffer, or, when the client area differs from the view, into
// an off-screen picture that is then scaled into the client area keeping its
// aspect ratio (bicubic, or a linear stretch); frames paced to 60 a second;
// the device rebuilt for a changed anti-aliasing level; points mapped
// between client and view coordinates. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "graphics/graph_interfaces.h"
#include "platform/window/handle.h"
#include "platform/window/win_messages.h"

namespace dalvet {
class CFrameSkipper;
}

namespace mainwindow {

struct SViewSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const SViewSize&) const = default;
};

// The view fitted into the window with its aspect ratio kept.
SViewSize FitViewIntoWindow(SViewSize view, SViewSize window);
// The smallest power of two not below the value (1 for 1 or less).
int32_t TextureSide(int32_t value);

inline constexpr int32_t kScalingLinear = 0;
inline constexpr int32_t kScalingBicubic = 1;

class CMainView {
public:
    // Where the engine reads the anti-aliasing level its device is made for.
    using AntialiasLevel = std::function<int32_t()>;
    // Makes the engine for the window; null when none can be made.
    using EngineFactory = std::function<IGraphEngine*(platform::WindowHandle window, SViewSize view, SViewSize client,
                                                      AntialiasLevel antialiasLevel)>;

    explicit CMainView(EngineFactory factory = {});
    virtual ~CMainView();
    CMainView(const CMainView&) = delete;
    CMainView& operator=(const CMainView&) = delete;

    void SetViewSize(SViewSize size);
    void SetWindowSize(SViewSize size);
    SViewSize GetViewSize() const { return m_viewSize; }
    // One frame; true when nothing needed drawing.
    bool Draw(platform::WindowHandle window, int32_t scalingMode);
    // The engine, made on first demand (null without a window or factory).
    IGraphEngine* CreateEngine(platform::WindowHandle window);
    IGraphEngine* GetEngine() const { return m_engine.Get(); }
    void ReleaseResources();
    bool IsDeviceCreated();
    bool IsDrawingRequired();
    bool Suspend();
    bool Resume();
    void DetachPlugins();
    // Drops the engine after its plug-ins (the window's shutdown).
    void ReleaseEngine();
    // The window's display option the engine reads its anti-aliasing level
    // from (none: level 0).
    void SetAntialiasLevelSource(AntialiasLevel source) { *m_antialiasSource = std::move(source); }
    // The anti-aliasing level changed.
    bool RebuildDevice();
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    bool IsScaled() const { return m_scaled; }
    bool HasRenderTarget() const { return m_renderTarget.IsValid(); }
    SViewSize GetOutputSize() const { return m_outputSize; }
    SViewSize GetTextureSize() const { return m_textureSize; }
    // Whether the picture's place in the window is known: once a frame set
    // the view up, or once it gave up and shows the picture unscaled.
    bool MapsPoints() const { return m_failed || m_engine.IsValid(); }
    // Inside: the point lies in the picture.
    bool ClientToView(platform::SPoint& point) const;
    bool ViewToClient(platform::SPoint& point) const;
    // The scene at the view size, or a clipped part of it; empty on failure.
    common::CInterfacePtr<ISurface> Capture(int32_t x, int32_t y, int32_t width, int32_t height);
    // Asked before each paced wait: whether the window is active, and
    // whether an inactive window sleeps 50 ms a frame.
    void SetActivityQuery(std::function<bool()> isActive, bool sleepWhileInactive) {
        m_isActive = std::move(isActive);
        m_sleepWhileInactive = sleepWhileInactive;
    }
    // The frame pacing of the sprite engine, when it runs; otherwise the
    // view paces the same way on a pacer of its own.
    void SetPacer(std::function<void()> pacer) { m_pacer = std::move(pacer); }
    // Frames whose scaled path fell back to the linear stretch.
    int32_t GetLinearFallbacks() const { return m_linearFallbacks; }

private:
    bool CheckDevice();
    bool EnsureResources(platform::WindowHandle window, int32_t mode);
    bool SetUp(bool offScreen, IGraphEngine* engine, int32_t mode);
    bool FillQuad();
    bool DrawDirect();
    bool DrawScaled();
    bool PrepareScaler(int32_t& mode);
    bool PaceAndPresent();
    platform::SPoint MappingOffset(SViewSize used) const;
    bool UsesOutputSize() const;

    EngineFactory m_factory;
    // Shared with the engines made: one still referenced after the view is
    // gone reads level 0 instead of a source that went with the window.
    std::shared_ptr<AntialiasLevel> m_antialiasSource = std::make_shared<AntialiasLevel>();
    common::CInterfacePtr<IGraphEngine> m_factoryEngine;
    common::CInterfacePtr<IGraphEngine> m_engine;
    common::CInterfacePtr<IRenderTexture> m_renderTarget;
    common::CInterfacePtr<IViewport> m_viewport;
    SViewSize m_drawnViewSize;
    SViewSize m_textureSize;
    SViewSize m_drawnWindowSize;
    SViewSize m_outputSize;
    common::CInterfacePtr<IVertexBuffer> m_quad;
    bool m_scaled = false;
    int32_t m_drawnMode = -1;
    bool m_failed = false;
    bool m_suspended = false;
    SViewSize m_viewSize;
    SViewSize m_windowSize;
    std::function<bool()> m_isActive;
    std::function<void()> m_pacer;
    std::unique_ptr<dalvet::CFrameSkipper> m_ownPacer;
    bool m_sleepWhileInactive = false;
    int32_t m_linearFallbacks = 0;
};

}  // namespace mainwindow
