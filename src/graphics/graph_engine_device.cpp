// The graphics engine's device life: create, release, suspend, resume and
// the lost-device check.
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "graphics/graph_engine.h"
#include "graphics/shader_manager_3d.h"
#include "platform/window/window.h"

namespace graphengined3d11 {

// Builds the device and the objects made from it, takes them down, and carries the registered
// resources across a lost device. ReleaseDevice drops the engine's own objects and the device but
// leaves the registries alone, while Suspend also makes the registered resources give up their
// device objects. Resume runs Create again if an earlier one succeeded, then restores the
// resources and the constant buffers on the new device. The m_created flag survives both ways
// down, which is how Resume knows there is a device to bring back.
CGraphEngine::CGraphEngine(platform::WindowHandle window, int32_t screenWidth, int32_t screenHeight,
                           void* moduleInstance, std::function<int32_t()> antialiasLevel)
    : m_window(window),
      m_viewWidth(screenWidth),
      m_viewHeight(screenHeight),
      m_screenWidth(screenWidth),
      m_screenHeight(screenHeight),
      m_moduleInstance(moduleInstance),
      m_antialiasLevel(std::move(antialiasLevel)),
      m_spriteShader(this),
      m_screenShaders(this) {}

CGraphEngine::~CGraphEngine() { Shutdown(); }

// The plug-ins are not called: the owner detaches them first.
void CGraphEngine::Shutdown() {
    // The manager's shaders are registered resources: it goes before the
    // registries are emptied.
    m_shaderManager.reset();
    m_textureCache.Clear();
    m_screenShaders.Clear();
    m_spriteShader.Reset();
    // The power lookup holds counted pointers to a surface and a texture, so it lets go of them
    // before the texture registry is cleared.
    m_powerLookup.Release();
    m_pixelShaders.Clear();
    m_vertexShaders.Clear();
    m_viewports.Clear();
    m_renderTargets.Clear();
    m_textures.Clear();
    m_indexBuffers.Clear();
    m_vertexBuffers.Clear();
    ForgetBindings();
    ReleaseDevice();
}

bool CGraphEngine::SetScreenSize(int32_t width, int32_t height) {
    m_screenWidth = width;
    m_screenHeight = height;
    return true;
}

void CGraphEngine::SetViewSize(int32_t width, int32_t height) {
    m_viewWidth = width;
    m_viewHeight = height;
}

int32_t CGraphEngine::GetAntialiasLevel() {
    // The source is asked at every call, so a changed option counts from the next device creation.
    // Without a source, or for a level such as 5 or -1, the result is 0.
    const int32_t level = m_antialiasLevel ? m_antialiasLevel() : 0;
    return level >= 0 && level <= 4 ? level : 0;
}

bool CGraphEngine::Create() {
    if (IsCreated()) return true;
    if (!CreateDeviceObjects()) return false;
    m_created = 1;
    return true;
}

bool CGraphEngine::CreateDeviceObjects() {
    if (!m_window) return false;
    // This also puts the render-state record back to its defaults, so settings made before a
    // Suspend do not outlast the Resume that leads here.
    ReleaseDevice();
    const int32_t requested = SamplesOfLevel(GetAntialiasLevel());
    if (!m_device.Create(m_window, m_screenWidth, m_screenHeight, requested)) return false;
    if (!m_spriteShader.Init(m_moduleInstance))
        return usernotice::Error(messages::Text(messages::Id::GraphSpriteShaderInitFailed));
    if (!m_screenShaders.Load(m_moduleInstance))
        return usernotice::Error(messages::Text(messages::Id::GraphScreenShaderInitFailed));
    if (!m_blendStates.CreateAll(m_device.GetDevice())) return false;
    return m_samplerStates.CreateAll(m_device.GetDevice());
}

void CGraphEngine::ResetRenderStateRecord() {
    m_depthTest = 0;
    m_depthWrite = 0;
    m_colorWrite = 1;
    m_blendMode = 0;
    m_alphaFactorFlag = 0;
    m_alphaFactor = 0;
}

void CGraphEngine::ReleaseDevice() {
    m_samplerStates.Clear();
    m_blendStates.Clear();
    m_screenShaders.Clear();
    m_spriteShader.Reset();
    m_shaderManager.reset();
    ForgetBindings();
    m_boundIndexSource = nullptr;
    m_device.Release();
    ResetRenderStateRecord();
}

bool CGraphEngine::Suspend() {
    // Everything the manager holds is rebuilt by the next set-up after Resume.
    m_shaderManager.reset();
    ForgetBindings();
    m_samplerStates.Clear();
    m_blendStates.Clear();
    // A failure here or in the next step returns with the device still present, but with the
    // shader manager, samplers and blend states already dropped.
    if (!m_screenShaders.ReleaseBuffers() || !m_spriteShader.ReleaseConstantBuffers()) return false;
    if (!ReleaseResourceDeviceObjects()) return false;
    m_boundIndexSource = nullptr;
    m_device.Release();
    return true;
}

bool CGraphEngine::ReleaseResourceDeviceObjects() {
    return m_pixelShaders.ReleaseDeviceObjects() && m_vertexShaders.ReleaseDeviceObjects() &&
           m_viewports.ReleaseDeviceObjects() && m_renderTargets.ReleaseDeviceObjects() &&
           m_textures.ReleaseDeviceObjects() && m_indexBuffers.ReleaseDeviceObjects() &&
           m_vertexBuffers.ReleaseDeviceObjects();
}

// Render textures whose creation failed (width 0) stay empty.
bool CGraphEngine::RestoreResources() {
    // The reverse of the release order: buffers and textures first, shaders last. The first kind
    // that fails ends the chain, and the later kinds are not tried.
    return m_vertexBuffers.Restore() && m_indexBuffers.Restore() && m_textures.Restore() &&
           m_renderTargets.Restore() && m_vertexShaders.Restore() && m_pixelShaders.Restore();
}

bool CGraphEngine::Resume() {
    if (m_created == 1 && !Create()) return false;
    // Reached without a device when no Create has succeeded yet: there is nothing to rebuild,
    // which counts as success.
    if (!m_device.GetDevice()) return true;
    if (!RestoreResources()) return false;
    if (!m_spriteShader.CreateConstantBuffers(m_device.GetDevice())) return false;
    if (!m_screenShaders.CreateBuffers(m_device.GetDevice())) return false;
    if (!m_blendStates.CreateAll(m_device.GetDevice())) return false;
    return m_samplerStates.CreateAll(m_device.GetDevice());
}

bool CGraphEngine::IsDeviceLost() {
    // While the window is minimised the answer is false and the device is not asked.
    return m_window && !platform::IsIconic(m_window) && m_device.IsLost();
}

}  // namespace graphengined3d11
