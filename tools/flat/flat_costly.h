// Small flats that would cost far more than their size if nothing bounded
// them: timelines that fan out into thousands of emitters, and bodies that
// inflate into millions of records. The memory tests and the flat module's
// tests read and play them; each is a valid file as far as its bytes go.
#pragma once

#include <cstdint>
#include <string>

namespace flattools {

// Emitter "E" (4,096 particles over 4 frames, each living 1 frame: about
// 1,024 alive at once) shown on each of n layers of timeline "U", shown on
// each of n layers of timeline "T", shown by the one layer of the main
// timeline; every layer keyed on its 4 frames (version 15). n x n emitters.
inline constexpr int32_t kFanOutEmitterCount = 4096;
inline constexpr int32_t kFanOutFrames = 4;
std::string EmitterFanOutFlat(int32_t n);

// Timeline "T" of `keyLayers` layers of `kind` (4 sound, 5 script) holding
// no keys, each lasting kFanOutFrames frames, shown on each of
// `pictureLayers` layers of the main timeline (version 15): every showing
// makes an instance of each of T's layers, pictureLayers x keyLayers.
std::string NestedKeyLayersFlat(int32_t pictureLayers, int32_t keyLayers, int32_t kind);

// One emitter of an older file (version 13) on a main-timeline layer of
// kCostlyParticleFrames frames moving one pixel a frame: `count` particles
// of a life of `life` frames over the emitting frames, each flying a curve to
// a target from where the emitter stands (path mode 1, position mode 1), and
// spread by a hundredth of a degree, so that no spread direction it tries
// lies in the cone.
inline constexpr int32_t kCostlyParticleFrames = 64;
std::string CostlyParticlesFlat(int32_t count, int32_t life);

// One emitter alone on the main timeline, its layer `frames` frames long and
// keyed on every one (version 15, packed): `count` straight particles, all
// emitted at the first frame and living to the layer's end, so that the
// last frame shows them all; in `parentMode` (1 the current state, 2 the
// state at emission, 0 the chain), which decides what the layer's history
// keeps of each frame.
std::string LongEmitterFlat(int32_t frames, int32_t count, int32_t parentMode);

// A main timeline of `layers` empty layer records (20 zero bytes each),
// packed (version 15).
std::string EmptyLayersFlat(uint32_t layers);
// A main timeline of `layers` picture layers, each keyed on every frame of
// its kFanOutFrames and showing one 2 x 2 picture.
std::string PictureLayersFlat(int32_t layers);
// A main timeline whose one script layer holds `keys` keys, each 8 bytes
// (its frame and the end tag), on frames 0 to keys - 1; or all on frame 0,
// which packs a thousand to one and is a broken file once its keys are read.
std::string ScriptKeysFlat(uint32_t keys, bool distinctFrames = true);
// A library of `timeLines` timelines, each a packed body of `bodyBytes`
// (a name block that long holding an empty name, in one sound layer).
std::string ManyBodiesFlat(uint32_t timeLines, uint32_t bodyBytes);

}  // namespace flattools
