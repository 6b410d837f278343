// What one constructed surface may cost. Step lists come from saves other
// people made as well as from scripts: a few bytes can ask for a surface of
// gigabytes, a polygon of a hundred thousand vertices or thousands of steps
// over the whole surface. Each is refused before it is allocated or run,
// with a log line, and the game goes on with the sprite empty or partly
// built. The bounds sit far above what a game's screens draw.
#pragma once

#include <cstdint>
#include <string>

namespace partsengine {

class CConstructionProcess;
class CConstructionProcessList;

// The devices take textures of 16384 a side; a constructed surface keeps to
// half of that, and its pixels (4 bytes each) to 128 MiB, so that the
// surface and one working copy of it stay within 256 MiB.
inline constexpr int32_t kMaxConstructionSide = 8192;
inline constexpr int64_t kMaxConstructionPixels = int64_t{8192} * 4096;
// Steps of one list; a game's richest surfaces take a few dozen.
inline constexpr int32_t kMaxConstructionSteps = 4096;
// Vertices of one polygon, polyline or polygon outline.
inline constexpr int32_t kMaxShapeVertices = 4096;
// The work of one build, in pixels written or edge crossings tested (see
// ConstructionStepWork): about 2 s of one core at the slowest of them.
inline constexpr int64_t kMaxConstructionWork = int64_t{1} << 30;
// The decoded pictures one build holds together, each distinct CG its steps
// read kept until the build ends, so that it is decoded once however often
// they name it: a game's richest surfaces read a few screens' worth.
inline constexpr int64_t kMaxConstructionPictureBytes = int64_t{128} << 20;

// Whether a surface of this size may be made; the text says why not.
bool ConstructionSurfaceFits(int64_t width, int64_t height, std::string* why = nullptr);

// A step that may not join a list whatever it is drawn on: a surface step
// too large, or a shape of too many vertices. The text says why.
bool ConstructionStepFits(const CConstructionProcess& step, std::string* why = nullptr);

// The surface-sized storage the steps of a build have made so far: a
// coverage map for wide lines and outlines, a scratch surface for the blend
// modes of the shapes. A surface step starts afresh.
struct SConstructionStorage {
    bool coverageMap = false;
    bool scratchSurface = false;
};

// An upper estimate of what the step costs on a surface of the given size
// (a surface step: its own size): the pixels it may write, and for a
// polygon fill each vertex's edge tested on 8 sub-scanlines of every row;
// for a line or outline each segment's rows and pixels, however often they
// cross; for a text step also its characters drawn whole, whatever the
// surface; and the storage it makes the first time (each time without
// `made`, which it updates).
int64_t ConstructionStepWork(const CConstructionProcess& step, int32_t surfaceWidth, int32_t surfaceHeight,
                             SConstructionStorage* made = nullptr);

// The work of a whole list as its build counts it, each step on the surface
// the steps before it made, and no more than the build runs: up to a step
// no list may hold, at most kMaxConstructionWork and the step that passes
// it.
int64_t ConstructionListWork(const CConstructionProcessList& steps);
// What a GUI state load charges a saved list's build, in bytes a unit of
// its work, before it runs. A surface counts 12 units a pixel (its pixels,
// its texture's and room for the build's storage: about 8.5 bytes a pixel
// in all). An image's charge is at most 256 MiB; at twice that, its builds
// together made at most about 180 MB and took about a second, a surface of
// 20 million pixels with a fill over it.
inline constexpr int64_t kConstructionChargePerUnit = 2;
// What a GUI state load charges a surface a saved view builds at its size
// (a control's face, a box's background), counted as a construction's
// surface is; 0 past the largest surface, which is refused when built.
int64_t ConstructionSurfaceCharge(int64_t width, int64_t height);

}  // namespace partsengine
