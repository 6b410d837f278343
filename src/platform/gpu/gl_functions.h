// The OpenGL 3.3 core entry points the device uses, taken from the context
// at creation so that nothing links against a particular GL library.
#pragma once

#include <GL/glcorearb.h>

// The pinned-memory extension's binding point (not in the core header).
#ifndef GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD
#define GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD 0x9160
#endif

namespace platform::gpu::detail {

// The single list behind both the table's members and their loading: each X(name, type) is
// expanded once as a declaration and once as a lookup. Names go without the gl prefix, which Load
// adds: X(Clear, PFNGLCLEARPROC) becomes the member Clear of type PFNGLCLEARPROC, filled from
// getProc("glClear"). The type must match the function, since the loaded pointer is cast to it
// unchecked. Every entry is mandatory, so adding one that a driver lacks makes device creation
// fail there. Each line but the last ends in a backslash; a line comment inside the list would
// swallow the entries after it.
#define TOVAR_GL_FUNCTIONS(X) \
    X(GetError, PFNGLGETERRORPROC) \
    X(GetIntegerv, PFNGLGETINTEGERVPROC) \
    X(GetString, PFNGLGETSTRINGPROC) \
    X(GetStringi, PFNGLGETSTRINGIPROC) \
    X(Enable, PFNGLENABLEPROC) \
    X(Disable, PFNGLDISABLEPROC) \
    X(Viewport, PFNGLVIEWPORTPROC) \
    X(DepthRange, PFNGLDEPTHRANGEPROC) \
    X(ClearColor, PFNGLCLEARCOLORPROC) \
    X(ClearDepth, PFNGLCLEARDEPTHPROC) \
    X(Clear, PFNGLCLEARPROC) \
    X(ColorMask, PFNGLCOLORMASKPROC) \
    X(DepthMask, PFNGLDEPTHMASKPROC) \
    X(DepthFunc, PFNGLDEPTHFUNCPROC) \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC) \
    X(BlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC) \
    X(CullFace, PFNGLCULLFACEPROC) \
    X(FrontFace, PFNGLFRONTFACEPROC) \
    X(PixelStorei, PFNGLPIXELSTOREIPROC) \
    X(ReadPixels, PFNGLREADPIXELSPROC) \
    X(Finish, PFNGLFINISHPROC) \
    X(Flush, PFNGLFLUSHPROC) \
    X(GenTextures, PFNGLGENTEXTURESPROC) \
    X(DeleteTextures, PFNGLDELETETEXTURESPROC) \
    X(BindTexture, PFNGLBINDTEXTUREPROC) \
    X(TexImage2D, PFNGLTEXIMAGE2DPROC) \
    X(TexSubImage2D, PFNGLTEXSUBIMAGE2DPROC) \
    X(TexParameteri, PFNGLTEXPARAMETERIPROC) \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC) \
    X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC) \
    X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC) \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC) \
    X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC) \
    X(FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC) \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) \
    X(BlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC) \
    X(DrawBuffers, PFNGLDRAWBUFFERSPROC) \
    X(ReadBuffer, PFNGLREADBUFFERPROC) \
    X(ClearBufferfv, PFNGLCLEARBUFFERFVPROC) \
    X(ClearBufferfi, PFNGLCLEARBUFFERFIPROC) \
    X(GenRenderbuffers, PFNGLGENRENDERBUFFERSPROC) \
    X(DeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC) \
    X(BindRenderbuffer, PFNGLBINDRENDERBUFFERPROC) \
    X(RenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC) \
    X(RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC) \
    X(GetRenderbufferParameteriv, PFNGLGETRENDERBUFFERPARAMETERIVPROC) \
    X(GenBuffers, PFNGLGENBUFFERSPROC) \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC) \
    X(BindBuffer, PFNGLBINDBUFFERPROC) \
    X(BufferData, PFNGLBUFFERDATAPROC) \
    X(BufferSubData, PFNGLBUFFERSUBDATAPROC) \
    X(MapBufferRange, PFNGLMAPBUFFERRANGEPROC) \
    X(FlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC) \
    X(UnmapBuffer, PFNGLUNMAPBUFFERPROC) \
    X(BindBufferBase, PFNGLBINDBUFFERBASEPROC) \
    X(GenSamplers, PFNGLGENSAMPLERSPROC) \
    X(DeleteSamplers, PFNGLDELETESAMPLERSPROC) \
    X(BindSampler, PFNGLBINDSAMPLERPROC) \
    X(SamplerParameteri, PFNGLSAMPLERPARAMETERIPROC) \
    X(SamplerParameterf, PFNGLSAMPLERPARAMETERFPROC) \
    X(SamplerParameterfv, PFNGLSAMPLERPARAMETERFVPROC) \
    X(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC) \
    X(DeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC) \
    X(BindVertexArray, PFNGLBINDVERTEXARRAYPROC) \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(DisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC) \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC) \
    X(VertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC) \
    X(CreateShader, PFNGLCREATESHADERPROC) \
    X(ShaderSource, PFNGLSHADERSOURCEPROC) \
    X(CompileShader, PFNGLCOMPILESHADERPROC) \
    X(GetShaderiv, PFNGLGETSHADERIVPROC) \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC) \
    X(DeleteShader, PFNGLDELETESHADERPROC) \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC) \
    X(AttachShader, PFNGLATTACHSHADERPROC) \
    X(LinkProgram, PFNGLLINKPROGRAMPROC) \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC) \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC) \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC) \
    X(UseProgram, PFNGLUSEPROGRAMPROC) \
    X(GetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC) \
    X(UniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC) \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC) \
    X(Uniform1i, PFNGLUNIFORM1IPROC) \
    X(DrawArrays, PFNGLDRAWARRAYSPROC) \
    X(DrawElementsBaseVertex, PFNGLDRAWELEMENTSBASEVERTEXPROC) \
    X(DrawElementsInstancedBaseVertex, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC)

// The table the device calls OpenGL through, as in gl.Clear(...). Its pointers are null until Load
// has run, and calling one before that is undefined behaviour. After a Load that returned false
// the table is only partly filled: entries up to the missing one are set and the missing one is
// null. The functions act on whichever context is current on the calling thread, so the device's
// own context has to be made current before they are used.
struct SGlFunctions {
// Turns one list entry into one member, so X(Flush, PFNGLFLUSHPROC) declares PFNGLFLUSHPROC Flush
// = nullptr. The macro is undefined again right after use to keep it out of the files that include
// this header.
#define TOVAR_GL_MEMBER(name, type) type name = nullptr;
    // Members are declared in list order, the same order in which Load looks them up, so an extra
    // entry needs no change here or in Load.
    TOVAR_GL_FUNCTIONS(TOVAR_GL_MEMBER)
#undef TOVAR_GL_MEMBER
    // False when an entry point is missing; missing then names it.
    bool Load(void* (*getProc)(const char*), const char** missing);
};

}  // namespace platform::gpu::detail
