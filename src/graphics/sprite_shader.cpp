#include "graphics/sprite_shader.h"

namespace graphengined3d11 {

bool CSpriteShader::Init(void*) { return true; }
void CSpriteShader::Reset() {}
bool CSpriteShader::ReleaseConstantBuffers() { return true; }
bool CSpriteShader::CreateConstantBuffers(GpuDevice* device) { return device != nullptr; }

}  // namespace graphengined3d11
