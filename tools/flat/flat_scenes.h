// Flats that more than one test plays whole: the playback scene (picture
// layers that overlap, a stop motion, an atlas region, a nested timeline
// looping through a jump key with a sound on its way, scrambled names), a
// flat whose main timeline loops, and the particle scene (an emitter over an
// atlas picture with a mask path). The frame tests of the flat module, the
// parts engine's end-to-end test and the runtime's flat game all show them;
// the colours and places here are what their checks look for.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace flattools {

using SceneRgba = std::array<uint8_t, 4>;

// ---- the playback scene: 1280 x 720 at 30 frames a second, 100 frames
inline constexpr SceneRgba kSceneRed{220, 20, 20, 255};
inline constexpr SceneRgba kSceneBlue{20, 20, 220, 255};
inline constexpr SceneRgba kSceneCyan{20, 220, 220, 255};
inline constexpr SceneRgba kSceneMotion[] = {{20, 200, 20, 255}, {230, 230, 20, 255}, {230, 120, 20, 255}};
inline constexpr SceneRgba kSceneAtlasPart{200, 20, 200, 255};
inline constexpr int32_t kSceneFrames = 100;
// The nested timeline shows its frames 0 to kSceneInnerLoop - 1 and jumps
// back to 0; its sound layer plays "ping" at kSceneInnerSoundFrame.
inline constexpr int32_t kSceneInnerLoop = 6;
inline constexpr int32_t kSceneInnerSoundFrame = 3;
// The ping's tone, and the tone of the companion sound the flat archive
// holds beside the scene (see PlaybackSceneCompanion).
inline constexpr double kScenePingHz = 1500.0;
inline constexpr uint32_t kScenePingMs = 60;
inline constexpr double kSceneCompanionHz = 300.0;
inline constexpr uint32_t kSceneCompanionMs = 150;

// Red (40 x 40 at 100, 100) over blue (40 x 40 at 120, 120); the stop motion
// "walk" (three 40 x 40 pictures, two frames each) at 300, 100; the atlas
// region "sheet\b" (the magenta right half of an 80 x 40 sheet whose left
// half is near black) at 500, 100; the nested timeline "inner" at 0, 300,
// whose cyan 30 x 30 picture stands at x = 600 + 40 n, y = 300 on its frame n.
std::string PlaybackSceneFlat();
// The WAV the archive keeps as the scene's companion sound.
std::string PlaybackSceneCompanion();
// What a picture of the scene on its frame `frame` shows wrongly (RGBA rows
// from the top, `width` pixels a row, the flat's top left at the picture's,
// colours within `tolerance` levels): one line a place; none when all is
// right.
std::vector<std::string> PlaybackSceneProblems(const std::vector<uint8_t>& rgba, int32_t width, int32_t frame,
                                               int tolerance = 2);

// ---- a flat whose main timeline loops: a 4 x 4 picture over frames 0 to
// 20, a jump key at 10 back to 0 (30 frames a second)
inline constexpr int32_t kLoopingJumpFrame = 10;
std::string LoopingFlat();

// ---- the particle scene: 1280 x 720 at 30 frames a second, 100 frames.
// 200 particles over the layer, 30 frames each, falling against air
// resistance, flying along curves to opaque pixels of an atlas mask; the
// emitter walks right across the upper half. Particles are the atlas's
// 12 x 12 spark, faded toward black.
inline constexpr SceneRgba kSceneSpark{250, 220, 40, 255};
std::string EmitterSceneFlat();

}  // namespace flattools
