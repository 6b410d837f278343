/*
 * Builds an OpenGL context that needs no display or window, for the headless device. Creation runs
 * in a fixed order: the process-wide display, the API binding, a configuration, the context, then
 * making it current. A failing step returns null, with a reason in error when the caller passed
 * one. Contexts share the display but own nothing of it, so destroying one leaves the display
 * initialised for the others.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

#include "platform/dl/gl_driver.h"
#include "platform/gpu/gl_context.h"

namespace platform::gpu {
namespace {

// One display for every headless device of the process, initialised once
// and kept: terminating it would take the contexts of other devices along.
EGLDisplay SurfacelessDisplay(std::string* error) {
    // The attempt runs once per process even when it fails: the reason stays in failure, and later
    // callers get the same answer without a retry.
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::call_once(once, [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            failure = "EGL has no eglGetPlatformDisplayEXT";
            return;
        }
        EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
            failure = "EGL's surfaceless platform is not available (Mesa's libegl-mesa0)";
            return;
        }
        // Stored only after eglInitialize succeeded, so EGL_NO_DISPLAY stands for every kind of
        // failure.
        display = candidate;
    });
    if (display == EGL_NO_DISPLAY && error) *error = failure;
    return display;
}

// eglGetProcAddress returns a function pointer type of its own; this gives it the void* signature
// that ProcLoader has to hand out.
void* EglProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

class CSurfacelessContext final : public IGlContext {
public:
    CSurfacelessContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
    ~CSurfacelessContext() override {
        // EGL puts off destroying a context that is still current, so it is unbound first. A
        // different current context is left bound by this step.
        if (eglGetCurrentContext() == m_context) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        eglReleaseThread();
    }
    bool MakeCurrent() override {
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }
    void* (*ProcLoader())(const char*) override { return &EglProc; }
    bool HasWindowFramebuffer() const override { return false; }
    void WindowSize(int& width, int& height) override { width = height = 0; }
    void Swap() override {}

private:
    EGLDisplay m_display;
    EGLContext m_context;
};

}  // namespace

std::unique_ptr<IGlContext> CreateSurfacelessContext(std::string* error) {
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    // The bound API is per-thread state and starts as OpenGL ES. eglCreateContext follows it, so
    // it is set on every call, not once with the display.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error) *error = "EGL cannot bind the OpenGL API";
        return nullptr;
    }
    // eglChooseConfig asks for window surfaces unless told otherwise; the
    // surfaceless platform offers pixel buffers only.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // eglChooseConfig can succeed and match nothing, hence the separate test of the count.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        if (error) *error = "EGL offers no OpenGL configuration";
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    // EGL_NO_CONTEXT as the share argument: the objects of one device's context are not visible in
    // another's.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        if (error) *error = "EGL cannot create an OpenGL 3.3 core context";
        return nullptr;
    }
    dl::KeepGlDriverLoaded();
    // From here result owns the context, so the failure return below destroys it.
    auto result = std::make_unique<CSurfacelessContext>(display, context);
    // The context is left current for the caller: CGpuDevice::Init loads its entry points without
    // calling MakeCurrent itself.
    if (!result->MakeCurrent()) {
        if (error) *error = "EGL cannot make the context current without a surface";
        return nullptr;
    }
    return result;
}

}  // namespace platform::gpu
