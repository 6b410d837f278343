// Our GLSL programs for the 3D, shadow-map and filter shader keys. They read
// the constant blocks the shader manager fills and compute, per switch of
// the key, the standard formula for what the block values describe:
//
//   nTexture         diffuse = material colour x draw colour x texture of
//                    stage 0 (alpha: material alpha x colour factor x texel
//                    alpha); without it the texture is not read.
//   nLighting        Lambert: ambient (env 14-16) + light colour (env 11-13)
//                    x max(N.L, 0), L the direction towards the light (pixel
//                    register 0), N the world normal.
//   nSpecularMode    Blinn-Phong, with lighting: + specular colour x light
//                    specular colour (env 17-19) x max(N.H, 0)^power, H the
//                    half vector of L and the direction to the eye, power =
//                    register 10's w x 32 (the exponent scale).
//   nShadowMode      shadow-map comparison: the world position through W·S
//                    gives the shadow map's texture position and depth; the
//                    map (stage 1) keeps depth 0..1 in red; a point deeper
//                    than the map by more than 1/128 is shadowed and keeps
//                    (1 - shadow value x scale) of its direct light (all of
//                    its colour, without lighting).
//   nFog             linear fog over the distance d from the eye:
//                    f = clamp((d - env 20) / env 21, 0, 1), colour env 0-2;
//                    worked out per vertex, mixed in per pixel.
//   Grayscale        mix towards the luminance (0.299, 0.587, 0.114) by the
//                    grayscale amount.
//   ALPHATEST        a pixel whose alpha is below the alpha factor is
//                    discarded (shadow maps: the texel alpha of stage 0).
//   nVertexOperation skinning: position and normal are the sum over the
//                    four blend indices of weight x (point · bone), each
//                    bone being three palette registers (the first three
//                    columns of its matrix); then the object's matrices.
//   DRAWINSTANCING   the instance's registers (block 3, or block 7 for
//                    shadow maps) in place of the object's matrices.
//   shade-off        filter taps of pixel block 10 summed: plain files
//                    average their taps, "w" files weigh each tap by its
//                    register's weight, "g" files by the binomial weights of
//                    the tap count; the sum is divided by the total weight.
//   depth maps       the filters read a depth map whose red keeps the view
//                    depth divided by the far clip distance (0..1); 0 is
//                    "nothing drawn" there (the map is cleared to 0).
//   depth of field   stage 0 the sharp picture, stage 1 the blurred one,
//                    stage 2 the depth map; register 0 = (far, focus
//                    distance S, e, 0), e being f^2 / (S x N) in pixels of
//                    the target (thin lens, focal length f, f-number N).
//                    The circle of confusion of the depth z = depth x far is
//                    c = |e x (z - S) / z| pixels (e where nothing was drawn,
//                    the limit at infinity); the output is
//                    mix(sharp, blurred, clamp(c, 0, 1)): a circle of a
//                    pixel or more takes the blurred picture, an object at
//                    the focus distance the sharp one.
//   ambient occl.    stage 0 the depth map; register 0 = (strength C,
//                    1 / (H - G), H, 0), register 1 = (near, far; near is not
//                    read), register 2 = (tan x, tan y, 1 / tan x, 1 / tan y)
//                    of the half field of view, registers 3-26 the 24 sample
//                    offsets (view-space lengths, a spiral). Around the point
//                    at depth z (none where nothing was drawn) each offset
//                    o is projected onto the map at
//                    uv + 0.5 x (o.x / tan x, -o.y / tan y) / z; a sampled
//                    depth zi (drawn) nearer by d = z - zi > 0 occludes with
//                    the range weight clamp((H - d) / (H - G), 0, 1): fully
//                    up to G, fading to nothing at H. The output is white
//                    with alpha a = clamp(C x sum of weights / 24, 0, 1), so
//                    that alpha blending with the occlusion colour darkens
//                    by the occluded fraction.
//
// Switches without a formula here (Z, texture lapping, environment and
// light maps, bump modes, debug modes, sky dome, depth offset, soft fog
// edge, edges) have no program: such a key fails as a shader missing from
// the archive does.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gpu_types.h"

namespace graphengined3d11 {

// The device family of a shader key: filters, or the 3D and shadow meshes.
platform::gpu::EShaderFamily ShaderKeyDeviceFamily(uint32_t key);

// The GLSL body for a key; empty for a key we have no program for.
std::string MeshShaderSource(platform::gpu::EShaderStage stage, uint32_t key);

// Registers the key's program with the device's shader library unless the
// filter family's built-in programs or an earlier call did; false for a key
// we have no program for.
bool EnsureMeshShaderSource(platform::gpu::EShaderStage stage, uint32_t key);

}  // namespace graphengined3d11
