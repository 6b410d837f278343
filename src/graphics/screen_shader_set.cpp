#include "graphics/screen_shader_set.h"

namespace graphengined3d11 {

bool CScreenShaderSet::Load(void*) { return true; }
void CScreenShaderSet::Clear() {}
bool CScreenShaderSet::ReleaseBuffers() { return true; }
bool CScreenShaderSet::CreateBuffers(GpuDevice* device) { return device != nullptr; }

}  // namespace graphengined3d11
