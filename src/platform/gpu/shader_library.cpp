/*
 * Keeps GLSL texts in one process-wide map under stage, family and key, guarded by a mutex. The
 * first call of either public function builds the map with the test programs in it, so registering
 * needs no set-up call. A lookup copies the text out, so a later replacement can't change what a
 * caller holds.
 */
#include "platform/gpu/shader_library.h"

#include <map>
#include <mutex>
#include <tuple>

namespace platform::gpu {
namespace {

using ShaderSourceKey = std::tuple<EShaderStage, EShaderFamily, uint32_t>;

struct SShaderSources {
    std::mutex lock;
    std::map<ShaderSourceKey, std::string> sources;
};

// The pair that proves drawing; see the header.
constexpr const char* kTestVertexBody = R"(
layout(location = 0) in vec4 inPosition;
layout(location = 4) in vec4 inColor;
layout(location = 6) in vec2 inTexCoord;
#if TOVAR_KEY == 1
layout(std140) uniform VSConstants0 { mat4 transform; };
#endif
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    vColor = inColor;
    vTexCoord = inTexCoord;
#if TOVAR_KEY == 1
    tovar_SetPosition(transform * inPosition);
#else
    tovar_SetPosition(inPosition);
#endif
}
)";

// These inputs link to the vertex body's outputs by name, so a rename has to be made in both.
constexpr const char* kTestPixelBody = R"(
in vec4 vColor;
in vec2 vTexCoord;
out vec4 outColor;
#if TOVAR_KEY == 1
uniform sampler2D tovar_Texture0;
#endif
void main() {
#if TOVAR_KEY == 1
    outColor = vColor * texture(tovar_Texture0, vTexCoord);
#else
    outColor = vColor;
#endif
}
)";

SShaderSources& Sources() {
    // Built once even when threads race for it, and never destroyed, so it stays usable during
    // static destruction.
    static SShaderSources* sources = [] {
        auto* made = new SShaderSources;
        for (uint32_t key : {kTestShaderColor, kTestShaderTextured}) {
            // The define goes ahead of the body, whose #if lines read it: key 1 turns on the
            // matrix and the texture.
            const std::string define = "#define TOVAR_KEY " + std::to_string(key) + "\n";
            made->sources[{EShaderStage::Vertex, EShaderFamily::Test, key}] = define + kTestVertexBody;
            made->sources[{EShaderStage::Pixel, EShaderFamily::Test, key}] = define + kTestPixelBody;
        }
        return made;
    }();
    return *sources;
}

}  // namespace

void RegisterShaderSource(EShaderStage stage, EShaderFamily family, uint32_t key, std::string glsl) {
    SShaderSources& sources = Sources();
    std::lock_guard lock(sources.lock);
    sources.sources[{stage, family, key}] = std::move(glsl);
}

bool FindShaderSource(EShaderStage stage, EShaderFamily family, uint32_t key, std::string& glsl) {
    SShaderSources& sources = Sources();
    std::lock_guard lock(sources.lock);
    auto it = sources.sources.find({stage, family, key});
    if (it == sources.sources.end()) return false;
    glsl = it->second;
    return true;
}

}  // namespace platform::gpu
