// What the graphics back end holds of the graphics device: its objects are
// shared handles, and the device serves as both device and immediate
// context. Everything here is used on the main thread only.
#pragma once

#include "platform/gpu/gpu_device.h"

namespace graphengined3d11 {

using GpuDevice = platform::gpu::CGpuDevice;
using platform::gpu::GpuBlendState;
using platform::gpu::GpuBuffer;
using platform::gpu::GpuDepthStencilState;
using platform::gpu::GpuDepthStencilView;
using platform::gpu::GpuInputLayout;
using platform::gpu::GpuRasterizerState;
using platform::gpu::GpuRenderTargetView;
using platform::gpu::GpuSamplerState;
using platform::gpu::GpuShader;
using platform::gpu::GpuShaderResourceView;
using platform::gpu::GpuSwapChain;
using platform::gpu::GpuTexture;

}  // namespace graphengined3d11
