// A shadow map as the drawables see it: casters draw into it through its
// prepare and finish steps around each of their draws. The renderer fits
// and renders the maps.
#pragma once

#include "scene3d/data/const_mesh_list.h"

namespace varrowengine {

class CShadowMap : public IMeshDrawRenderer {
public:
    virtual ~CShadowMap() = default;
};

}  // namespace varrowengine
