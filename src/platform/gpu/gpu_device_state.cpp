// The immediate context's binding state: what is bound, and what OpenGL is
// told of it at once; the program and the attributes wait for the draw.
#include <algorithm>

#include "platform/gpu/gpu_device_internal.h"

namespace platform::gpu {

namespace {

// A viewport's place or size in OpenGL's integers: a scene's state may ask
// for sides near int's end, whose floats round past it. NaN is 0; OpenGL
// clamps sizes to its own largest.
GLint ViewportInt(float value) {
    // Floats of this size are 128 apart, so int's own maximum, 2147483647, would round up to
    // 2147483648, which no int can hold.
    constexpr float kLargest = 2147483520.0f;  // the largest float below 2^31
    // NaN is the one value unequal to itself, which is what the comparison catches. The clamp has
    // to come before the cast, because casting a float outside int's range is undefined: 3e9 gives
    // 2147483520, and 10.7 truncates to 10.
    return value == value ? static_cast<GLint>(std::clamp(value, -kLargest, kLargest)) : 0;
}

}  // namespace

// --- the immediate context ---

void CGpuDevice::ClearState() {
    // When Enter refuses the call, neither the recorded state nor OpenGL's changes; the other
    // state calls here keep the same rule.
    if (!Enter(ECall::ClearState)) return;
    SDeviceCore& core = *m_core;
    auto& gl = core.gl;
    core.target.reset();
    core.depthTarget.reset();
    core.viewport = SViewport{0, 0, 0, 0, 0, 0};
    core.rasterizer.reset();
    core.blend.reset();
    core.depth.reset();
    core.vertexShader.reset();
    core.pixelShader.reset();
    core.layout.reset();
    // Each stage is emptied in the record and in OpenGL together. The loop leaves the last texture
    // unit active, which does no harm here because PSSetShaderResources selects its own unit
    // before binding.
    for (uint32_t stage = 0; stage < kGpuPixelStages; ++stage) {
        core.views[stage].reset();
        core.samplers[stage].reset();
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        // An empty stage gets the default sampler, not 0: with sampler 0 OpenGL would fall back to
        // the parameters stored in each texture.
        gl.BindSampler(stage, core.defaultSampler);
    }
    // The vertex stage's buffers come first in this array and the pixel stage's follow. The index
    // is also the OpenGL uniform binding point, so one loop clears both stages.
    for (uint32_t slot = 0; slot < core.constants.size(); ++slot) {
        core.constants[slot].reset();
        gl.BindBufferBase(GL_UNIFORM_BUFFER, slot, 0);
    }
    core.topology = ETopology::Undefined;
    core.vertexBuffer.reset();
    core.indexBuffer.reset();
    core.stride = core.vertexOffset = core.indexOffset = 0;
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    // With no program in use and the layout and vertex buffer gone, both flags must be raised so
    // that the next draw works them out afresh.
    core.programDirty = core.attributesDirty = true;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // This record must match the real binding: OMSetRenderTargets skips the bind when the two
    // names agree, and the clears restore whatever is recorded here.
    core.drawFramebuffer = 0;
    gl.Viewport(0, 0, 0, 0);
    gl.DepthRange(0, 0);
    // Direct3D's defaults: back faces culled, clockwise front faces, depth
    // test LESS with writes, no blending.
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    // Rows run the other way in OpenGL here, which mirrors the winding: a triangle that is
    // clockwise to Direct3D is counterclockwise to OpenGL.
    gl.FrontFace(GL_CCW);
    gl.Disable(GL_DEPTH_CLAMP);
    gl.Disable(GL_BLEND);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    core.colorMaskFull = true;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    core.depthMaskOn = true;
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Enable(GL_MULTISAMPLE);
}

// Finds or builds the framebuffer object for a pair of attachments, either of which may be null.
// The result is 0 when both are null or when OpenGL finds the pair incomplete. The caller's draw
// binding is the same afterwards as before.
uint32_t CGpuDevice::FramebufferFor(const GpuTexture& color, const GpuTexture& depth) {
    // An id of 0 stands for a missing attachment, so a color texture with id 7 gives {7, 0} alone
    // and a different key with depth. The two uses get separate framebuffers.
    const std::pair<uint64_t, uint64_t> key{color ? color->Id() : 0, depth ? depth->Id() : 0};
    if (key.first == 0 && key.second == 0) return 0;
    if (auto it = m_core->framebuffers.find(key); it != m_core->framebuffers.end()) return it->second;
    auto& gl = m_core->gl;
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (color) {
        // A color target is backed either by a texture, which shaders can sample, or by a
        // renderbuffer; a nonzero texture name decides which is attached.
        if (color->texture)
            gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->texture, 0);
        else
            gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       color->renderbuffer);
    }
    if (depth)
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   depth->renderbuffer);
    // The draw buffer choice is stored in the framebuffer object, so setting it once at creation
    // is enough. A depth-only framebuffer names no color output.
    const GLenum drawBuffer = color ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    gl.DrawBuffers(1, &drawBuffer);
    const bool complete = gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Building needed the new object bound; the recorded one goes back before either return, so
    // drawFramebuffer stays true.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
    if (!complete) {
        gl.DeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    // Only complete framebuffers are kept, so a pair that failed is tried again at the next
    // request.
    m_core->framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

void CGpuDevice::OMSetRenderTargets(const GpuRenderTargetView& target, const GpuDepthStencilView& depth) {
    if (!Enter(ECall::OMSetRenderTargets)) return;
    m_core->target = target;
    m_core->depthTarget = depth;
    const GLuint framebuffer =
        FramebufferFor(target ? target->Texture() : nullptr, depth ? depth->Texture() : nullptr);
    // FramebufferFor leaves the recorded binding in place, so this comparison is reliable and
    // setting the same targets again costs no bind.
    if (framebuffer != m_core->drawFramebuffer) {
        m_core->gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        m_core->drawFramebuffer = framebuffer;
    }
}

void CGpuDevice::OMGetRenderTargets(GpuRenderTargetView& target, GpuDepthStencilView& depth) {
    if (!Enter(ECall::OMGetRenderTargets)) return;
    target = m_core->target;
    depth = m_core->depthTarget;
}

void CGpuDevice::ClearRenderTargetView(const GpuRenderTargetView& target, const float rgba[4]) {
    if (!Enter(ECall::ClearRenderTargetView) || !target) return;
    auto& gl = m_core->gl;
    // The view is cleared through a framebuffer of its own, so it need not be the bound target,
    // and the bound depth buffer isn't touched.
    const GLuint framebuffer = FramebufferFor(target->Texture(), nullptr);
    if (!framebuffer) return;
    // A clear ignores the write mask, as Direct3D's does.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (!m_core->colorMaskFull) gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearBufferfv(GL_COLOR, 0, rgba);
    if (!m_core->colorMaskFull) {
        // The mask is rebuilt from the bound blend state, bit 0 for red up to bit 3 for alpha:
        // 0x07 restores red, green and blue and leaves alpha off.
        const uint8_t mask = m_core->blend ? m_core->blend->Descr().writeMask : 0x0F;
        gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    }
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
}

void CGpuDevice::ClearDepthStencilView(const GpuDepthStencilView& depth, float value) {
    if (!Enter(ECall::ClearDepthStencilView) || !depth) return;
    auto& gl = m_core->gl;
    const GLuint framebuffer = FramebufferFor(nullptr, depth->Texture());
    if (!framebuffer) return;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // OpenGL's depth mask applies to clears too, so with writes off the clear would leave depth
    // unchanged. The mask is opened just for the clear and closed again after it.
    if (!m_core->depthMaskOn) gl.DepthMask(GL_TRUE);
    // Depth and stencil are cleared together, the stencil always to 0.
    gl.ClearBufferfi(GL_DEPTH_STENCIL, 0, std::clamp(value, 0.0f, 1.0f), 0);
    if (!m_core->depthMaskOn) gl.DepthMask(GL_FALSE);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->drawFramebuffer);
}

void CGpuDevice::RSSetViewports(const SViewport& viewport) {
    if (!Enter(ECall::RSSetViewports)) return;
    // The viewport is kept as given, fractions included, so RSGetViewports returns the caller's
    // values and not the integers OpenGL receives.
    m_core->viewport = viewport;
    auto& gl = m_core->gl;
    // Rows from the top are OpenGL's rows from the bottom here (see above).
    gl.Viewport(ViewportInt(viewport.x), ViewportInt(viewport.y), std::max(0, ViewportInt(viewport.width)),
                std::max(0, ViewportInt(viewport.height)));
    gl.DepthRange(viewport.minDepth, viewport.maxDepth);
}

SViewport CGpuDevice::RSGetViewports() {
    if (!Enter(ECall::RSGetViewports)) return {};
    return m_core->viewport;
}

void CGpuDevice::RSSetState(const GpuRasterizerState& state) {
    if (!Enter(ECall::RSSetState)) return;
    m_core->rasterizer = state;
    // A null state means the default description, so unbinding sets OpenGL explicitly and doesn't
    // leave the previous state in force.
    const SRasterizerDesc desc = state ? state->Descr() : SRasterizerDesc{};
    auto& gl = m_core->gl;
    if (desc.cull == ECull::None) {
        gl.Disable(GL_CULL_FACE);
    } else {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(desc.cull == ECull::Front ? GL_FRONT : GL_BACK);
    }
    // The names are swapped on purpose, for the same mirrored winding as in ClearState; cull modes
    // need no swap, since front and back are decided after this.
    gl.FrontFace(desc.frontCounterClockwise ? GL_CW : GL_CCW);
    // Clamping is the opposite of clipping: with depth clip off, geometry beyond the near and far
    // planes is kept and its depth clamped.
    if (desc.depthClip)
        gl.Disable(GL_DEPTH_CLAMP);
    else
        gl.Enable(GL_DEPTH_CLAMP);
}

// The blend factor and the sample mask are accepted but not used; only the state object has an
// effect.
void CGpuDevice::OMSetBlendState(const GpuBlendState& state, const float*, uint32_t) {
    if (!Enter(ECall::OMSetBlendState)) return;
    m_core->blend = state;
    const SBlendDesc desc = state ? state->Descr() : SBlendDesc{};
    auto& gl = m_core->gl;
    if (desc.blendEnable) {
        gl.Enable(GL_BLEND);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GpuBlendFactor(desc.srcBlend), GpuBlendFactor(desc.destBlend), GpuBlendFactor(desc.srcBlendAlpha),
                             GpuBlendFactor(desc.destBlendAlpha));
    } else {
        gl.Disable(GL_BLEND);
    }
    const uint8_t mask = desc.writeMask & 0x0F;
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    // The clears read this flag to learn whether they must open the color mask first, so it has to
    // change along with every ColorMask that lasts.
    m_core->colorMaskFull = mask == 0x0F;
}

void CGpuDevice::OMSetDepthStencilState(const GpuDepthStencilState& state, uint32_t) {
    if (!Enter(ECall::OMSetDepthStencilState)) return;
    m_core->depth = state;
    const SDepthStencilDesc desc = state ? state->Descr() : SDepthStencilDesc{};
    auto& gl = m_core->gl;
    // Writes need the test enabled in OpenGL; ALWAYS stands for "no test".
    if (desc.depthEnable || desc.depthWrite) {
        gl.Enable(GL_DEPTH_TEST);
        // With depthEnable off and depthWrite on, the test runs as ALWAYS, so each fragment passes
        // and its depth is still written.
        gl.DepthFunc(desc.depthEnable ? GpuComparison(desc.depthFunc) : GL_ALWAYS);
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    gl.DepthMask(desc.depthWrite ? GL_TRUE : GL_FALSE);
    m_core->depthMaskOn = desc.depthWrite;
}

void CGpuDevice::VSSetShader(const GpuShader& shader) {
    if (!Enter(ECall::VSSetShader)) return;
    // A shader of the wrong stage is ignored and the earlier one stays bound; null passes and
    // unbinds.
    if (shader && shader->Stage() != EShaderStage::Vertex) return;
    m_core->vertexShader = shader;
    // No program is chosen here because it depends on both shaders; the flag leaves that to the
    // draw, so changing both costs one lookup.
    m_core->programDirty = true;
}

void CGpuDevice::PSSetShader(const GpuShader& shader) {
    if (!Enter(ECall::PSSetShader)) return;
    if (shader && shader->Stage() != EShaderStage::Pixel) return;
    m_core->pixelShader = shader;
    m_core->programDirty = true;
}

void CGpuDevice::IASetInputLayout(const GpuInputLayout& layout) {
    if (!Enter(ECall::IASetInputLayout)) return;
    m_core->layout = layout;
    m_core->attributesDirty = true;
}

void CGpuDevice::PSSetShaderResources(uint32_t stage, const GpuShaderResourceView& view) {
    if (!Enter(ECall::PSSetShaderResources) || stage >= kGpuPixelStages) return;
    m_core->views[stage] = view;
    auto& gl = m_core->gl;
    gl.ActiveTexture(GL_TEXTURE0 + stage);
    gl.BindTexture(GL_TEXTURE_2D, view ? view->Texture()->texture : 0);
}

void CGpuDevice::PSSetSamplers(uint32_t stage, const GpuSamplerState& sampler) {
    if (!Enter(ECall::PSSetSamplers) || stage >= kGpuPixelStages) return;
    m_core->samplers[stage] = sampler;
    m_core->gl.BindSampler(stage, sampler ? sampler->sampler : m_core->defaultSampler);
}

void CGpuDevice::VSSetConstantBuffers(uint32_t slot, const GpuBuffer& buffer) {
    if (!Enter(ECall::VSSetConstantBuffers) || slot >= kGpuVertexConstantSlots) return;
    // A buffer created without the constant buffer flag is refused, and the slot keeps what it
    // had.
    if (buffer && !(buffer->Desc().bindFlags & kBindConstantBuffer)) return;
    m_core->constants[slot] = buffer;
    m_core->gl.BindBufferBase(GL_UNIFORM_BUFFER, slot, buffer ? buffer->buffer : 0);
}

void CGpuDevice::PSSetConstantBuffers(uint32_t slot, const GpuBuffer& buffer) {
    if (!Enter(ECall::PSSetConstantBuffers) || slot >= kGpuPixelConstantSlots) return;
    if (buffer && !(buffer->Desc().bindFlags & kBindConstantBuffer)) return;
    // Pixel slots sit after the vertex ones, so pixel slot 0 is index kGpuVertexConstantSlots, and
    // the two stages never overwrite each other's buffers.
    m_core->constants[kGpuVertexConstantSlots + slot] = buffer;
    m_core->gl.BindBufferBase(GL_UNIFORM_BUFFER, kGpuVertexConstantSlots + slot, buffer ? buffer->buffer : 0);
}

void CGpuDevice::IASetPrimitiveTopology(ETopology topology) {
    if (!Enter(ECall::IASetPrimitiveTopology)) return;
    m_core->topology = topology;
}

void CGpuDevice::IASetVertexBuffers(const GpuBuffer& buffer, uint32_t stride, uint32_t offset) {
    if (!Enter(ECall::IASetVertexBuffers)) return;
    m_core->vertexBuffer = buffer;
    m_core->stride = stride;
    m_core->vertexOffset = offset;
    // Stride and offset go into OpenGL's attribute pointers, so a change in either, even with the
    // same buffer, calls for setting them again.
    m_core->attributesDirty = true;
}

void CGpuDevice::IASetIndexBuffer(const GpuBuffer& buffer, EFormat format, uint32_t offset) {
    if (!Enter(ECall::IASetIndexBuffer)) return;
    // Only 16-bit and 32-bit indices are taken. The check covers a null buffer too, so unbinding
    // also needs one of these formats.
    if (format != EFormat::R16_Uint && format != EFormat::R32_Uint) return;
    m_core->indexBuffer = buffer;
    m_core->indexFormat = format;
    // Binding an element buffer carries no offset in OpenGL, so the offset and the format are only
    // recorded here.
    m_core->indexOffset = offset;
    m_core->gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer ? buffer->buffer : 0);
}

}  // namespace platform::gpu
