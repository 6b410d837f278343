// Our GLSL programs for the 3D, shadow-map and filter shader keys. They read
// the constant blocks the shader manager fills and compute, per switch of
// the key, the standard formula for what the block values describe. Every
// combination of the switches has a program, so that no shader record of the
// renderer is left without one.
//
// The light block (env k, 41 values) as the programs read it:
//   0-2   fog colour; 3-7 further fog terms (kept, not read)
//   8-10  direction the light travels (towards the scene)
//   11-13 light colour            14-16 ambient colour
//   17-19 specular light colour
//   20-21 fog start and range; 22-26 the atmosphere: scattering asymmetry,
//         sun size, sun direction (kept, not read)
//   27-29 sky colour              30-32 ground colour
//   33-40 not used
//
// Inputs every mesh program honours:
//   colour           the diffuse colour is the draw colour and colour factor
//                    (object register 20) times the vertex's colour 0 (an
//                    ARGB word), so that models built from script arrays and
//                    line lists show their own colours.
//   texture coords   uv = uv 0 x (pixel register 7 x, y) + the UV offset
//                    (object register 22 x, y); the overlay layers read
//                    uv 0 x (register 7 z, w) + the same offset.
//   add colour       object register 21 (rgb) is added to the lit colour,
//                    before grayscale and fog.
//
// Switches of the 3D renderer's programs:
//   nTexture         diffuse x the texture of stage 0 at uv; without it the
//                    texture is not read.
//   TextureLapping   1 layer 1 (stage 3), 2 layers 1 and 2, 3 layer 2
//                    (stage 4): each laid over the diffuse by its alpha,
//                    rgb = mix(rgb, layer rgb, layer alpha), layer 1 first.
//   nLightMap        the diffuse rgb x the light map (stage 1) at the second
//                    texture coordinates (uv 1, as they are).
//   nLighting        Lambert: ambient (env 14-16) + light colour (env 11-13)
//                    x max(N.L, 0), L the direction towards the light (pixel
//                    register 0), N the world normal.
//   nSpecularMode    Blinn-Phong, with lighting: + specular colour x light
//                    specular colour (env 17-19) x max(N.H, 0)^power, H the
//                    half vector of L and the direction to the eye, power =
//                    register 10's w x 32 (the exponent scale).
//   nBumpMode        the tangent frame: T the vertex tangent made square to
//                    N, B = N x T (B follows v, which runs down the picture).
//                    1: N = normalize(x T + y B + z N), (x, y, z) = 2 x the
//                    normal map (stage 2) - 1. 2: first the texture
//                    coordinates of every stage but the light map move by
//                    (E.T, E.B) x height x parallax scale (pixel register 8
//                    x), E the unit direction to the eye, height the normal
//                    map's alpha. 3: relief: the polygon is the top of a
//                    height field of depth 1 - alpha; the ray to the eye is
//                    followed down from uv by 16 even steps of
//                    -(E.T, E.B) / max(E.N, 0.05) x relief scale (register
//                    8 y) per unit of depth to the first step below the
//                    field, then 6 halvings between that step and the one
//                    before; the coordinates move to where it meets the
//                    field, and the normal is read there as in 1.
//   nShadowMode      variance shadow test: the world position through W·S
//                    gives the shadow map's texture position and depth d;
//                    the map (stage 5, blurred) keeps the casters' depth
//                    moments, mean m in red and mean of the squares in
//                    green (cleared to 1, nothing in front). With b the
//                    shadow bias (pixel register 9 y), a point with
//                    d - b <= m is lit; otherwise the light reaching it is
//                    the Chebyshev bound p = v / (v + (d - b - m)^2),
//                    v the variance (green - m^2) kept above 0.00002, and it
//                    keeps 1 - (1 - p) x shadow value x scale of its direct
//                    light (of all its colour, without lighting). Shadow-map
//                    programs write (depth, depth^2, 0, 1).
//   nFog             linear fog over the distance d from the eye:
//                    f = clamp((d - env 20) / env 21, 0, 1), colour env 0-2;
//                    worked out per vertex, mixed in per pixel.
//   Grayscale        mix towards the luminance (0.299, 0.587, 0.114) by the
//                    grayscale amount.
//   ALPHATEST        a pixel whose alpha is below the alpha factor is
//                    discarded (shadow maps: the texel alpha of stage 0).
//   nZ               the depth map: red (and green and blue) = the view
//                    depth / the far clip distance (pixel register 6 w),
//                    alpha 1; the map is cleared to 0, "nothing drawn".
//   ZOffset          the point is pulled towards the eye along its line of
//                    sight by u of its second texture coordinates (view
//                    depth z becomes z - u): its depth in the depth buffer
//                    and the Z map is that of the pulled point, its place on
//                    the screen stays. Object register 22 z, w carries the
//                    projection's fourth row (z, w), the eye's clip depth.
//   nEnvMapping      sphere mapping: the texture coordinates of the diffuse
//                    texture are those of the view direction reflected on
//                    the view-space normal, r: (0.5 + r.x / m, 0.5 - r.y / m)
//                    with m = 2 sqrt(r.x^2 + r.y^2 + (r.z - 1)^2); the
//                    texture-coordinate scale and offset apply to them.
//   SkyDome          the diffuse colour x mix(ground colour env 30-32, sky
//                    colour env 27-29, 0.5 + 0.5 y), y the upward part of the
//                    unit direction from the eye to the vertex: the sky
//                    straight up, the ground straight down, their mean at
//                    the horizon (worked out per vertex).
//   nSoftFogEdge     soft particles: where the depth map (stage 6, red x far
//                    clip) holds a surface at depth zs behind the pixel's
//                    view depth z, alpha x clamp((zs - z) / soft fog edge
//                    value, 0, 1) (pixel register 11 holds the value and its
//                    reciprocal); where the map holds nothing the alpha
//                    stays.
//   Edge             the outline pass: vertices move out along their unit
//                    normal by the edge width (object register 23 x) and
//                    show the edge colour, which the manager puts in
//                    register 20; the add colour does not reach them. The
//                    renderer draws them culling front faces.
//   nDebug           1 the diffuse with its textures, layers and light map,
//                    nothing lit, added or fogged; 2 the light alone,
//                    ambient + direct (with shadows); 3 the shading normal,
//                    N x 0.5 + 0.5; 4 the texture coordinates, fract(uv) in
//                    red and green. Other values draw as 0.
//   nVertexOperation skinning: position, normal and tangent are the sum over
//                    the four blend indices of weight x (point · bone), each
//                    bone being three palette registers (the first three
//                    columns of its matrix); then the object's matrices.
//   DRAWINSTANCING   the instance's registers (block 3, or block 7 for
//                    shadow maps) in place of the object's matrices.
// Environment mapping, sky dome, edge, fog and depth offset have no bit in
// the pixel key: they act through what the vertex program hands on.
//
// Filters:
//   shade-off        filter taps of pixel block 10 summed: plain files
//                    average their taps, "w" files weigh each tap by its
//                    register's weight, "g" files by the binomial weights of
//                    the tap count; the sum is divided by the total weight.
//                    Plain and "g" taps lie a whole texel apart: the middle
//                    one and a lone outer one read their texel, two
//                    neighbours are read together between them, placed by
//                    their weights, which takes the linear filtering the blur
//                    binds its source with.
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
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gpu_types.h"

namespace graphengined3d11 {

// The device family of a shader key: filters, or the 3D and shadow meshes.
platform::gpu::EShaderFamily ShaderKeyDeviceFamily(uint32_t key);

// The GLSL body for a key; empty for a key we have no program for (a stage
// or family the key does not name, a switch outside its family, a filter
// file that is not in the table).
std::string MeshShaderSource(platform::gpu::EShaderStage stage, uint32_t key);

// Registers the key's program with the device's shader library unless the
// filter family's built-in programs or an earlier call did; false for a key
// we have no program for.
bool EnsureMeshShaderSource(platform::gpu::EShaderStage stage, uint32_t key);

}  // namespace graphengined3d11
