// The screen shader set's life with the device: loaded with the device
// objects, its buffers released on Suspend and made again on Resume. Only
// these set-up steps are here; they do nothing yet and succeed, until the
// screen programs come.
#pragma once

#include "graphics/gpu_handles.h"

namespace graphengined3d11 {

class CScreenShaderSet {
public:
    bool Load(void* moduleInstance);
    void Clear();
    bool ReleaseBuffers();
    bool CreateBuffers(GpuDevice* device);
};

}  // namespace graphengined3d11
