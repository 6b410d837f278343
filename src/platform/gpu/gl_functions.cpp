/*
 * Fills the table of OpenGL entry points through the context's loader, stopping at the first one
 * not found.
 */
#include "platform/gpu/gl_functions.h"

namespace platform::gpu::detail {

bool SGlFunctions::Load(void* (*getProc)(const char*), const char** missing) {
// Entries before the missing one stay set; missing receives a string literal, which needs no
// freeing.
#define TOVAR_GL_LOAD(name, type)                                   \
    name = reinterpret_cast<type>(getProc("gl" #name));             \
    if (!name) {                                                    \
        if (missing) *missing = "gl" #name;                         \
        return false;                                               \
    }
    TOVAR_GL_FUNCTIONS(TOVAR_GL_LOAD)
#undef TOVAR_GL_LOAD
    return true;
}

}  // namespace platform::gpu::detail
