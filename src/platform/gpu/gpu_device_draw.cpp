// Draws: linking the bound program pair, pointing the attributes at the
// bound buffer, and refusing draws that would read outside their buffers.
#include <algorithm>
#include <cstdio>

#include "platform/gpu/gpu_device_internal.h"

namespace platform::gpu {

// Links the bound pair (once per pair) and points the attributes at the
// bound vertex buffer. False when nothing can be drawn.
bool CGpuDevice::ApplyDrawState() {
    SDeviceCore& core = *m_core;
    auto& gl = core.gl;
    if (!core.vertexShader || !core.pixelShader || !core.layout || !core.vertexBuffer || core.stride == 0 ||
        core.topology == ETopology::Undefined || core.drawFramebuffer == 0)
        return false;
    if (core.programDirty) {
        const std::pair<uint64_t, uint64_t> key{core.vertexShader->Id(), core.pixelShader->Id()};
        auto it = core.programs.find(key);
        if (it == core.programs.end()) {
            SLinkedProgram linked;
            const GLuint program = gl.CreateProgram();
            gl.AttachShader(program, core.vertexShader->shader);
            gl.AttachShader(program, core.pixelShader->shader);
            gl.LinkProgram(program);
            GLint ok = GL_FALSE;
            gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
            if (ok == GL_TRUE) {
                gl.UseProgram(program);
                char name[32];
                for (uint32_t slot = 0; slot < kGpuVertexConstantSlots + kGpuPixelConstantSlots; ++slot) {
                    if (slot < kGpuVertexConstantSlots)
                        std::snprintf(name, sizeof name, "VSConstants%u", slot);
                    else
                        std::snprintf(name, sizeof name, "PSConstants%u", slot - kGpuVertexConstantSlots);
                    const GLuint block = gl.GetUniformBlockIndex(program, name);
                    if (block != GL_INVALID_INDEX) gl.UniformBlockBinding(program, block, slot);
                }
                for (uint32_t stage = 0; stage < kGpuPixelStages; ++stage) {
                    std::snprintf(name, sizeof name, "tovar_Texture%u", stage);
                    const GLint location = gl.GetUniformLocation(program, name);
                    if (location >= 0) gl.Uniform1i(location, static_cast<GLint>(stage));
                }
                linked.program = program;
            } else {
                char log[512] = {};
                gl.GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
                std::fprintf(stderr, "tovar: shaders %u/%u and %u/%u do not link: %s\n",
                             static_cast<unsigned>(core.vertexShader->Family()), core.vertexShader->Key(),
                             static_cast<unsigned>(core.pixelShader->Family()), core.pixelShader->Key(), log);
                gl.DeleteProgram(program);
            }
            it = core.programs.emplace(key, linked).first;
        }
        if (!it->second.program) return false;
        gl.UseProgram(it->second.program);
        core.programDirty = false;
    }
    if (core.attributesDirty) {
        gl.BindBuffer(GL_ARRAY_BUFFER, core.vertexBuffer->buffer);
        uint32_t enabled = 0;
        for (const SInputElement& element : core.layout->Elements()) {
            const SGpuAttributeFormat format = GpuAttributeFormat(element.format);
            const auto* pointer =
                reinterpret_cast<const void*>(static_cast<uintptr_t>(core.vertexOffset) + element.offset);
            if (format.integer)
                gl.VertexAttribIPointer(element.elementId, format.size, format.type,
                                        static_cast<GLsizei>(core.stride), pointer);
            else
                gl.VertexAttribPointer(element.elementId, format.size, format.type,
                                       format.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(core.stride),
                                       pointer);
            enabled |= 1u << element.elementId;
        }
        for (uint32_t location = 0; location < 16; ++location) {
            const uint32_t bit = 1u << location;
            if ((enabled & bit) && !(core.enabledAttributes & bit)) gl.EnableVertexAttribArray(location);
            if (!(enabled & bit) && (core.enabledAttributes & bit)) gl.DisableVertexAttribArray(location);
        }
        core.enabledAttributes = enabled;
        core.attributesDirty = false;
    }
    return true;
}

// Direct3D reads zeros outside a buffer; OpenGL may read anything, or fault.
// Draws that would reach outside are refused instead.
bool CGpuDevice::VertexRangeFits(uint64_t first, uint64_t count) const {
    const SDeviceCore& core = *m_core;
    if (count == 0) return true;
    uint64_t elementEnd = 0;
    for (const SInputElement& element : core.layout->Elements())
        elementEnd = std::max<uint64_t>(elementEnd, uint64_t{element.offset} + GpuAttributeFormat(element.format).bytes);
    const uint64_t last = core.vertexOffset + (first + count - 1) * core.stride + elementEnd;
    return last <= core.vertexBuffer->Desc().byteWidth;
}

// Every draw from an index buffer is held to the extremes of its last upload
// (see CGpuBuffer), as the engine holds its own draws to the highest index:
// no pass over the indices a draw.
bool CGpuDevice::IndexRangeFits(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    const SDeviceCore& core = *m_core;
    if (!core.indexBuffer) return false;
    const bool wide = core.indexFormat == EFormat::R32_Uint;
    const uint32_t size = wide ? 4 : 2;
    // The extremes are those of indices at multiples of their size, the only
    // places OpenGL reads them from.
    if (core.indexOffset % size != 0) return false;
    const uint64_t begin = core.indexOffset + uint64_t{startIndex} * size;
    if (begin + uint64_t{indexCount} * size > core.indexBuffer->Desc().byteWidth) return false;
    if (indexCount == 0) return true;
    if (core.indexBuffer->writtenBytes < core.indexBuffer->Desc().byteWidth) return false;
    const uint32_t lowest = core.indexBuffer->lowestIndex[wide], highest = core.indexBuffer->highestIndex[wide];
    const int64_t first = int64_t{lowest} + baseVertex;
    if (first < 0) return false;
    return VertexRangeFits(static_cast<uint64_t>(first), uint64_t{highest} - lowest + 1);
}

namespace {
GLenum GpuDrawMode(ETopology topology) {
    switch (topology) {
        case ETopology::LineList: return GL_LINES;
        case ETopology::TriangleStrip: return GL_TRIANGLE_STRIP;
        default: return GL_TRIANGLES;
    }
}
}  // namespace

bool CGpuDevice::Draw(uint32_t vertexCount, uint32_t startVertex) {
    if (!Enter(ECall::Draw)) return false;
    GlDropErrors(m_core->gl);
    if (!ApplyDrawState() || !VertexRangeFits(startVertex, vertexCount)) {
        m_calls.Add(ECall::DrawRefused);
        return false;
    }
    m_core->gl.DrawArrays(GpuDrawMode(m_core->topology), static_cast<GLint>(startVertex),
                          static_cast<GLsizei>(vertexCount));
    return DrawSucceeded();
}

// OpenGL draws nothing for a call it reports an error for: refused as well.
bool CGpuDevice::DrawSucceeded() {
    if (GlSucceeded(m_core->gl)) return true;
    m_calls.Add(ECall::DrawRefused);
    return false;
}

bool CGpuDevice::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    return DrawElements(ECall::DrawIndexed, indexCount, 0, startIndex, baseVertex);
}

bool CGpuDevice::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t) {
    return DrawElements(ECall::DrawIndexedInstanced, indexCount, instanceCount, startIndex, baseVertex);
}

// Both indexed draws; instanceCount counts for DrawIndexedInstanced only.
// Instances are told apart by their id alone, which counts from 0 in both
// APIs whatever the first instance.
bool CGpuDevice::DrawElements(ECall call, uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                              int32_t baseVertex) {
    if (!Enter(call)) return false;
    GlDropErrors(m_core->gl);
    if (!ApplyDrawState() || !IndexRangeFits(indexCount, startIndex, baseVertex)) {
        m_calls.Add(ECall::DrawRefused);
        return false;
    }
    const bool wide = m_core->indexFormat == EFormat::R32_Uint;
    const auto* offset = reinterpret_cast<const void*>(m_core->indexOffset + uintptr_t{startIndex} * (wide ? 4 : 2));
    const GLenum mode = GpuDrawMode(m_core->topology), type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (call == ECall::DrawIndexedInstanced)
        m_core->gl.DrawElementsInstancedBaseVertex(mode, static_cast<GLsizei>(indexCount), type, offset,
                                                   static_cast<GLsizei>(instanceCount), baseVertex);
    else
        m_core->gl.DrawElementsBaseVertex(mode, static_cast<GLsizei>(indexCount), type, offset, baseVertex);
    return DrawSucceeded();
}

}  // namespace platform::gpu
