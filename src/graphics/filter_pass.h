// The constants of the post-effect filter passes: block 9, the screen
// transform of the filter vertex shader, and block 10, the filter's own
// values, which start all zero in every pass.
#pragma once

#include <cstdint>

#include "graphics/shader_manager_3d_blocks.h"

namespace graphengined3d11 {

inline constexpr int32_t kMaxFilterTaps = 32;

struct SScreenBlock {
    SRegister toScreen;  // 2 / width, -2 / height, -1, 1
};

struct SFilterBlock {
    SRegister reg[32];
};

static_assert(sizeof(SScreenBlock) == 16);
static_assert(sizeof(SFilterBlock) == 512);

// The target's size as the pass receives it.
void FillScreenBlock(float width, float height, SScreenBlock& out);

// One register per tap: (x offset, y offset, weight, 0). False for a tap
// count outside 0 to 32, which the block cannot hold.
bool FillShadeOffBlock(bool w, int32_t taps, bool horizontal, int32_t width, int32_t height, SFilterBlock& out);
void FillDepthOfFieldBlock(float a, float b, float c, float d, float width, SFilterBlock& out);
void FillSSAOBlock(int32_t p, int32_t q, float fieldOfView, const float values[8], SFilterBlock& out);
// The picture is the top left pictureWidth x pictureHeight of the source
// (the whole source for a side below 1 or beyond it): no tap reads past it.
void FillBicubicBlock(int32_t sourceWidth, int32_t sourceHeight, SFilterBlock& out, int32_t pictureWidth = 0,
                      int32_t pictureHeight = 0);

}  // namespace graphengined3d11
