/*
 * Builds a window's rendering objects in dependency order: device, sample count, swap chain, back
 * buffer view, depth buffer and its view, then the state tables. The sample count settled early is
 * shared by the swap chain, the depth buffer and the rasterizer states, so they have to be rebuilt
 * together. Later calls forward to the device and report failure when there is none. Depth states
 * and shader views go through the binding cache; render targets, rasterizer states and the
 * viewport go straight to the device.
 */
#include "graphics/device.h"

namespace graphengined3d11 {

using namespace platform::gpu;

GpuRasterizerState CreateRasterizerState(int32_t kind, bool multisample, GpuDevice* device) {
    if (!device || kind < 0 || kind > 2) return nullptr;
    SRasterizerDesc desc;
    desc.cull = kind == 0 ? ECull::None : ECull::Back;
    desc.frontCounterClockwise = kind == 1;
    desc.depthClip = true;
    desc.multisample = multisample;
    return device->CreateRasterizerState(desc);
}

void NegotiateSampleCount(GpuDevice* device, EFormat format, int32_t requested, uint32_t& count, uint32_t& quality) {
    // Set before the search, so that a device that refuses every count still leaves the caller
    // with valid single sampling.
    count = 1;
    quality = 0;
    // Counts down by one, not by powers of two. A request of 8 on a device with levels only for 4
    // and below tries 8, 7, 6 and 5, then settles on 4; if 3 levels are reported there, quality
    // becomes 2, because levels are numbered from 0.
    for (int32_t samples = requested; samples >= 1; --samples) {
        uint32_t levels = 0;
        if (device->CheckMultisampleQualityLevels(format, static_cast<uint32_t>(samples), levels) && levels > 0) {
            count = static_cast<uint32_t>(samples);
            quality = levels - 1;
            return;
        }
    }
}

// The sampling has to match that of the colour target bound alongside; CreateDepthBuffer passes
// the same count and quality that the swap chain was made with.
STexture2DDesc DepthBufferDesc(int32_t width, int32_t height, uint32_t count, uint32_t quality) {
    STexture2DDesc desc;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.mipLevels = 1;
    desc.format = EFormat::D24_Unorm_S8_Uint;
    desc.sampleCount = count;
    desc.sampleQuality = quality;
    desc.usage = EUsage::Default;
    desc.bindFlags = kBindDepthStencil;
    return desc;
}

CDevice::CDevice() { m_depthStates.reserve(8); }

CDevice::~CDevice() { Release(); }

bool CDevice::Create(platform::WindowHandle window, int32_t width, int32_t height, int32_t requestedSamples) {
    Release();
    if (!CreateDevice(window)) return false;
    // Has to come before the swap chain and the depth buffer, which both read the count and
    // quality stored here.
    PickSampleCount(requestedSamples);
    if (!CreateSwapChain(width, height)) return false;
    if (!CreateBackBufferView()) return false;
    if (!CreateDepthBuffer(width, height) || !CreateDepthView()) return false;
    if (!SetRenderTargets(m_backBufferView, m_depthView)) return false;
    SetFullViewport(width, height);
    if (!CreateDepthStencilStates()) return false;
    for (int32_t kind = 0; kind < 3; ++kind) {
        // All three kinds are made, although SetRasterizerState binds the device's default for
        // kind 2. A device that refuses kind 2 therefore still fails Create.
        m_rasterizerStates[kind] = CreateRasterizerState(kind, m_sampleCount != 1, m_device.get());
        if (!m_rasterizerStates[kind]) return false;
    }
    return true;
}

// There is one driver: the OpenGL context of the window's back end.
bool CDevice::CreateDevice(platform::WindowHandle window) {
    m_device = GpuDevice::Create(window);
    return m_device != nullptr;
}

void CDevice::PickSampleCount(int32_t requested) {
    NegotiateSampleCount(m_device.get(), EFormat::R8G8B8A8_Unorm, requested, m_sampleCount, m_sampleQuality);
}

bool CDevice::CreateSwapChain(int32_t width, int32_t height) {
    m_swapChain.reset();
    // Stops sizes without area before the unsigned casts below, where -1 would turn into
    // 4294967295.
    if (width <= 0 || height <= 0) return false;
    SSwapChainDesc desc;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.format = EFormat::R8G8B8A8_Unorm;
    desc.sampleCount = m_sampleCount;
    desc.sampleQuality = m_sampleQuality;
    m_swapChain = m_device->CreateSwapChain(desc);
    return m_swapChain != nullptr;
}

bool CDevice::CreateBackBufferView() {
    m_backBufferView.reset();
    m_backBufferView = m_device->CreateRenderTargetView(m_swapChain->GetBuffer());
    return m_backBufferView != nullptr;
}

bool CDevice::CreateDepthBuffer(int32_t width, int32_t height) {
    const STexture2DDesc desc = DepthBufferDesc(width, height, m_sampleCount, m_sampleQuality);
    m_depthBuffer = m_device->CreateTexture2D(desc, nullptr);
    return m_depthBuffer != nullptr;
}

bool CDevice::CreateDepthView() {
    if (!m_depthBuffer) return false;
    m_depthView = m_device->CreateDepthStencilView(m_depthBuffer);
    return m_depthView != nullptr;
}

void CDevice::Release() {
    // The device lets go of its bindings first, then the views, buffers and states are dropped,
    // and the device that made them goes last. Every step copes with members that are still empty,
    // so Create can call this at any time.
    if (m_device) m_device->ClearState();
    for (auto& state : m_rasterizerStates) state.reset();
    m_depthStates.clear();
    m_depthStates.rehash(8);
    m_bindings.Forget(CBindingCache::kDepth | CBindingCache::kTopology);
    m_currentTarget.reset();
    m_currentDepth.reset();
    m_depthView.reset();
    m_depthBuffer.reset();
    m_backBufferView.reset();
    m_swapChain.reset();
    m_device.reset();
    // Present is the only place that sets this flag, and a later successful Present does not clear
    // it; only this release does.
    m_lost = false;
}

bool CDevice::BindBackBuffer() {
    if (!m_device || !m_backBufferView) return false;
    m_bindings.Forget(CBindingCache::kDepth);
    return SetRenderTargets(m_backBufferView, m_depthView);
}

// Remembers the pair because ClearColor and ClearDepth act on whatever was bound last, which need
// not be the back buffer. Binding an empty depth view makes ClearDepth return false until another
// is bound.
bool CDevice::SetRenderTargets(const GpuRenderTargetView& target, const GpuDepthStencilView& depth) {
    if (!m_device) return false;
    m_device->OMSetRenderTargets(target, depth);
    m_currentTarget = target;
    m_currentDepth = depth;
    return true;
}

bool CDevice::ClearColor(float red, float green, float blue, float alpha) {
    if (!m_device || !m_currentTarget) return false;
    const float rgba[4] = {red, green, blue, alpha};
    m_device->ClearRenderTargetView(m_currentTarget, rgba);
    return true;
}

bool CDevice::ClearDepth() {
    if (!m_device || !m_currentDepth) return false;
    // 1.0 is the far end of the depth range that SetFullViewport sets, so under the LESS_EQUAL
    // comparison any depth within the range passes against a freshly cleared buffer.
    m_device->ClearDepthStencilView(m_currentDepth, 1.0f);
    return true;
}

bool CDevice::UnbindShaders() {
    if (!m_device) return false;
    // The stages are emptied through the cache, which keeps its own record right. The programs and
    // the layout are cleared directly on the device, so the cache has to forget them below, or it
    // could skip binding a program it still believes is bound.
    for (uint32_t stage = 0; stage < kShaderStages; ++stage)
        if (!SetShaderResource(stage, nullptr)) return false;
    m_device->VSSetShader(nullptr);
    m_device->PSSetShader(nullptr);
    m_device->IASetInputLayout(nullptr);
    m_bindings.Forget(CBindingCache::kPrograms | CBindingCache::kTopology);
    return true;
}

bool CDevice::Present() {
    if (!m_swapChain) return false;
    const int32_t result = m_device->Present(m_swapChain, 0, 0);
    if (result == kPresentDeviceRemoved || result == kPresentDeviceReset) m_lost = true;
    return true;
}

GpuShader CDevice::CreateVertexShader(EShaderFamily family, uint32_t key, const void* bytecode, size_t size) {
    if (!m_device) return nullptr;
    return m_device->CreateVertexShader(family, key, bytecode, size);
}

GpuShader CDevice::CreatePixelShader(EShaderFamily family, uint32_t key, const void* bytecode, size_t size) {
    if (!m_device) return nullptr;
    return m_device->CreatePixelShader(family, key, bytecode, size);
}

bool CDevice::CreateDepthStencilStates() {
    if (!m_device) return false;
    for (bool test : {false, true}) {
        for (bool write : {false, true}) {
            GpuDepthStencilState state = m_device->CreateDepthStencilState({test, write, EComparison::LessEqual});
            if (!state) return false;
            // Test on with write off lands under key 2, both on under 3. SetDepthStencilState
            // computes the same key, so the two expressions must change together.
            m_depthStates[(test ? 2 : 0) + (write ? 1 : 0)] = std::move(state);
        }
    }
    return true;
}

bool CDevice::SetDepthStencilState(bool test, bool write) {
    if (!m_device) return false;
    auto it = m_depthStates.find((test ? 2 : 0) + (write ? 1 : 0));
    if (it == m_depthStates.end()) return false;
    m_bindings.DepthState(m_device.get(), it->second);
    return true;
}

bool CDevice::SetRasterizerState(int32_t kind) {
    if (kind < 0 || kind > 2 || !m_device) return false;
    if (kind == 2) return SetDefaultRasterizerState();
    if (!m_rasterizerStates[kind]) return false;
    // Rasterizer states are not cached: each successful call reaches the device, even when the
    // same kind is set twice.
    m_device->RSSetState(m_rasterizerStates[kind]);
    return true;
}

bool CDevice::SetDefaultRasterizerState() {
    if (!m_device) return false;
    m_device->RSSetState(nullptr);
    return true;
}

bool CDevice::SetShaderResource(uint32_t stage, const GpuShaderResourceView& view) {
    if (!m_device || stage >= kShaderStages) return false;
    m_bindings.ShaderResource(m_device.get(), stage, view);
    return true;
}

bool CDevice::SetFullViewport(int32_t width, int32_t height) {
    if (!m_device) return false;
    m_device->RSSetViewports({0, 0, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
    return true;
}

}  // namespace graphengined3d11
