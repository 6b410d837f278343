// The graphics device: the small set of Direct3D 11 calls the graphics back
// end makes, served by OpenGL 3.3 core. Callers see Direct3D's conventions
// (rows from the top in textures and targets, clip-space depth 0 to 1,
// clockwise front faces in pixel space, strip parity, pixel centres at +0.5);
// the device converts once inside.
//
// One context serves the device: in the sdl window back end an OpenGL
// context on the window, presenting into the window's own framebuffer; in
// the headless back end an EGL context without a display (Mesa's surfaceless
// platform) whose back buffer tests read back. With TOVAR_FRAME_DIR set, the
// headless device writes each presented frame to frame-NNNNNN.png there.
//
// Every call runs on the thread that created the device; a call from another
// thread does nothing and fails. Objects may be dropped on any thread: their
// OpenGL names are freed by the owner thread's next call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/gpu_objects.h"
#include "platform/gpu/gpu_types.h"
#include "platform/window/handle.h"

namespace platform::gpu {

#define TOVAR_GPU_CALLS(X)                                                                                         \
    X(CreateTexture2D) X(CreateBuffer) X(CreateRenderTargetView) X(CreateDepthStencilView)                         \
    X(CreateShaderResourceView) X(CreateBlendState) X(CreateDepthStencilState) X(CreateRasterizerState)            \
    X(CreateSamplerState) X(CreateVertexShader) X(CreatePixelShader) X(CreateInputLayout) X(CreateSwapChain)       \
    X(ClearState) X(OMSetRenderTargets) X(OMGetRenderTargets) X(ClearRenderTargetView) X(ClearDepthStencilView)    \
    X(RSSetViewports) X(RSGetViewports) X(RSSetState) X(OMSetBlendState) X(OMSetDepthStencilState) X(VSSetShader)  \
    X(PSSetShader) X(IASetInputLayout) X(PSSetShaderResources) X(PSSetSamplers) X(VSSetConstantBuffers)            \
    X(PSSetConstantBuffers) X(IASetPrimitiveTopology) X(IASetVertexBuffers) X(IASetIndexBuffer) X(Draw)            \
    X(DrawIndexed) X(DrawIndexedInstanced) X(Map) X(Unmap) X(UpdateSubresource) X(CopyResource)                    \
    X(ResolveSubresource) X(Present) X(ReadBack) X(DrawRefused) X(WrongThread)

enum class ECall : uint32_t {
#define TOVAR_GPU_CALL_ENUM(name) name,
    TOVAR_GPU_CALLS(TOVAR_GPU_CALL_ENUM)
#undef TOVAR_GPU_CALL_ENUM
        Count
};
const char* CallName(ECall call);

// How often each call was made since creation or the last reset. A draw the
// device refuses (no program, a vertex or index outside its buffer) counts
// as DrawRefused besides its own call.
class CCallCounts {
public:
    uint64_t operator[](ECall call) const { return m_counts[static_cast<size_t>(call)]; }
    void Add(ECall call) { ++m_counts[static_cast<size_t>(call)]; }
    void Reset() { m_counts.fill(0); }
    // Every call other than creations: what a "makes no call" case checks.
    uint64_t ContextCalls() const;

private:
    std::array<uint64_t, static_cast<size_t>(ECall::Count)> m_counts{};
};

struct SDeviceCore;
class IGlContext;

class CGpuDevice {
public:
    // The device of the window's back end (see the top of this file). The
    // window is needed for the sdl back end only. Null with a reason in
    // error when no OpenGL 3.3 core context can be had.
    static std::unique_ptr<CGpuDevice> Create(WindowHandle window, std::string* error = nullptr);
    ~CGpuDevice();
    CGpuDevice(const CGpuDevice&) = delete;
    CGpuDevice& operator=(const CGpuDevice&) = delete;

    // --- resources and states ---
    // Levels above 0 when the format can be drawn with that many samples
    // (counted from what the implementation really gives, not rounded up).
    bool CheckMultisampleQualityLevels(EFormat format, uint32_t sampleCount, uint32_t& levels);
    GpuSwapChain CreateSwapChain(const SSwapChainDesc& desc);
    // initial: one entry per mip level (all levels for an immutable
    // texture), or null.
    GpuTexture CreateTexture2D(const STexture2DDesc& desc, const SSubresourceData* initial);
    GpuBuffer CreateBuffer(const SBufferDesc& desc, const SSubresourceData* initial);
    // An immutable vertex or index buffer whose store is the caller's bytes,
    // read in place (kept alive by the buffer, and unchanged while it
    // lives): no copy, no fresh memory. Null when the device does not make
    // such stores (see HostStores) or the bytes are not desc's size; the
    // caller makes an ordinary buffer then.
    GpuBuffer CreateBufferOnHost(const SBufferDesc& desc, std::shared_ptr<const std::vector<uint8_t>> bytes);
    // Whether CreateBufferOnHost makes buffers: where it pays, a software
    // rasteriser with the pinned-memory extension. Tests may turn it off;
    // it never turns on where it is not supported.
    bool HostStores() const;
    void AllowHostStores(bool allowed);
    GpuRenderTargetView CreateRenderTargetView(const GpuTexture& texture);
    GpuDepthStencilView CreateDepthStencilView(const GpuTexture& texture);
    GpuShaderResourceView CreateShaderResourceView(const GpuTexture& texture);
    GpuBlendState CreateBlendState(const SBlendDesc& desc);
    GpuDepthStencilState CreateDepthStencilState(const SDepthStencilDesc& desc);
    GpuRasterizerState CreateRasterizerState(const SRasterizerDesc& desc);
    GpuSamplerState CreateSamplerState(const SSamplerDesc& desc);
    // The program registered under (family, key) (shader_library.h). The
    // bytecode is kept, never run; empty bytecode, an unknown key or a
    // program that does not compile give null.
    GpuShader CreateVertexShader(EShaderFamily family, uint32_t key, const void* bytecode, size_t size);
    GpuShader CreatePixelShader(EShaderFamily family, uint32_t key, const void* bytecode, size_t size);
    GpuInputLayout CreateInputLayout(const SInputElement* elements, uint32_t count, const GpuShader& vertexShader);

    // --- the immediate context ---
    void ClearState();
    void OMSetRenderTargets(const GpuRenderTargetView& target, const GpuDepthStencilView& depth);
    void OMGetRenderTargets(GpuRenderTargetView& target, GpuDepthStencilView& depth);
    void ClearRenderTargetView(const GpuRenderTargetView& target, const float rgba[4]);
    void ClearDepthStencilView(const GpuDepthStencilView& depth, float value);
    void RSSetViewports(const SViewport& viewport);
    SViewport RSGetViewports();
    // Null: the default (back faces culled, clockwise front faces).
    void RSSetState(const GpuRasterizerState& state);
    // Null: the default (no blending, all channels written).
    void OMSetBlendState(const GpuBlendState& state, const float factor[4], uint32_t sampleMask);
    void OMSetDepthStencilState(const GpuDepthStencilState& state, uint32_t stencilRef);
    void VSSetShader(const GpuShader& shader);
    void PSSetShader(const GpuShader& shader);
    void IASetInputLayout(const GpuInputLayout& layout);
    // Stages 0 to 7; others are ignored.
    void PSSetShaderResources(uint32_t stage, const GpuShaderResourceView& view);
    void PSSetSamplers(uint32_t stage, const GpuSamplerState& sampler);
    // Vertex slots 0 to 3, pixel slot 0.
    void VSSetConstantBuffers(uint32_t slot, const GpuBuffer& buffer);
    void PSSetConstantBuffers(uint32_t slot, const GpuBuffer& buffer);
    void IASetPrimitiveTopology(ETopology topology);
    void IASetVertexBuffers(const GpuBuffer& buffer, uint32_t stride, uint32_t offset);
    void IASetIndexBuffer(const GpuBuffer& buffer, EFormat format, uint32_t offset);
    // False when the device refuses the draw (counted as DrawRefused): no
    // program, or a program pair that does not link, an incomplete input
    // state, a vertex or index outside its buffer (indexed draws are held to
    // the lowest and highest index of the index buffer's last upload), or a
    // draw OpenGL reports an error for; nothing is drawn then.
    bool Draw(uint32_t vertexCount, uint32_t startVertex);
    bool DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    bool DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex,
                              uint32_t startInstance);
    // A dynamic buffer's memory for the caller to fill (its old contents
    // discarded), sent to the device by Unmap; a staging texture's rows for
    // reading, rowPitch bytes apart. Null for other resources.
    void* MapDiscard(const GpuBuffer& buffer);
    // A dynamic buffer's memory holding what the last unmap sent (kept true)
    // or undefined contents (kept false: never sent, or the store was lost);
    // UnmapRange then sends the size bytes from offset written since, and
    // the rest of the buffer stands as it was. Unmap sends the whole buffer.
    void* MapKeep(const GpuBuffer& buffer, bool& kept);
    void UnmapRange(const GpuBuffer& buffer, size_t offset, size_t size);
    void Unmap(const GpuBuffer& buffer);
    const void* MapRead(const GpuTexture& staging, uint32_t& rowPitch);
    void Unmap(const GpuTexture& staging);
    // The whole buffer from size bytes; false (and nothing sent) when size
    // is not the buffer's size.
    bool UpdateSubresource(const GpuBuffer& buffer, const void* data, size_t size);
    // size bytes of a default buffer from offset on, as a buffer made without
    // contents is filled piece by piece; an index buffer's pieces start and
    // end at multiples of 4 (except the last), and its draws are refused
    // until every byte from the start is written.
    bool UpdateSubresourceRange(const GpuBuffer& buffer, size_t offset, const void* data, size_t size);
    bool UpdateSubresource(const GpuTexture& texture, uint32_t mipLevel, const void* data, uint32_t rowPitch);
    // Same size and format; into a staging texture the pixels come to the CPU.
    bool CopyResource(const GpuTexture& destination, const GpuTexture& source);
    // The average of the samples of a multisampled texture into a plain one.
    bool ResolveSubresource(const GpuTexture& destination, const GpuTexture& source);
    // Any colour target (multisampled ones resolved) as RGBA8, rows from the top.
    bool ReadBack(const GpuTexture& texture, std::vector<uint8_t>& rgba);

    // Presents the swap chain's buffer. Answers kPresentDeviceRemoved once
    // the device is lost (see InjectDeviceLoss) and ever after.
    int32_t Present(const GpuSwapChain& swapChain, uint32_t syncInterval, uint32_t flags);

    // --- for tests ---
    const CCallCounts& Calls() const { return m_calls; }
    void ResetCalls() { m_calls.Reset(); }
    // The next Present reports a removed device, as a driver reset would.
    void InjectDeviceLoss() { m_lossInjected = true; }
    // Only these sample counts (besides 1) are reported as drawable; an empty
    // list goes back to what the implementation gives.
    void LimitSampleCounts(std::vector<uint32_t> counts) { m_sampleLimit = std::move(counts); }
    // The same for every device created from now on (empty: no limit).
    static void LimitSampleCountsOfNewDevices(std::vector<uint32_t> counts);
    // The counts CheckMultisampleQualityLevels was asked about, in order.
    const std::vector<uint32_t>& SampleCountsAsked() const { return m_sampleCountsAsked; }
    // The implementation's name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& Renderer() const { return m_renderer; }
    // Frames presented by this process, the last one's number.
    static uint64_t PresentedFrames();

private:
    CGpuDevice() = default;
    bool Enter(ECall call);
    bool CheckSamples(EFormat format, uint32_t sampleCount, uint32_t& levels);
    bool Init(std::unique_ptr<IGlContext> context, std::string* error);
    bool ApplyDrawState();
    bool VertexRangeFits(uint64_t first, uint64_t count) const;
    bool IndexRangeFits(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    bool DrawElements(ECall call, uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                      int32_t baseVertex);
    bool DrawSucceeded();
    void* MapDynamic(const GpuBuffer& buffer, bool keep, bool& kept);
    GpuShader CreateShader(EShaderStage stage, EShaderFamily family, uint32_t key, const void* bytecode, size_t size);
    uint32_t FramebufferFor(const GpuTexture& color, const GpuTexture& depth);
    bool BlitInto(uint32_t targetFramebuffer, const GpuTexture& source);
    bool ReadPixels(const GpuTexture& texture, std::vector<uint8_t>& rgba);
    void FlushRetired();

    std::unique_ptr<IGlContext> m_context;
    std::shared_ptr<SDeviceCore> m_core;
    std::thread::id m_owner;
    CCallCounts m_calls;
    bool m_lossInjected = false;
    bool m_lost = false;
    bool m_hostStoresSupported = false;
    std::vector<uint32_t> m_sampleLimit;
    std::vector<uint8_t> m_frameRgba;
    // A frame that could not be written has been reported: the next ones fail
    // the same way, and are not.
    bool m_frameWriteReported = false;
    std::vector<uint32_t> m_sampleCountsAsked;
    std::string m_renderer;
};

}  // namespace platform::gpu
