// The sprite shader's life with the device: made with the device objects,
// its constant buffers released on Suspend and made again on Resume. Only
// these set-up steps are here; they do nothing yet and succeed, until the
// sprite programs and their constants come.
#pragma once

#include "graphics/gpu_handles.h"

namespace graphengined3d11 {

class CSpriteShader {
public:
    bool Init(void* moduleInstance);
    void Reset();
    bool ReleaseConstantBuffers();
    bool CreateConstantBuffers(GpuDevice* device);
};

}  // namespace graphengined3d11
