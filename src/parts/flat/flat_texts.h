// The flat module's fixed texts that meet data or the log, in the game's code
// page: converted once from the UTF-8 sources.
#pragma once

#include <string>

namespace partsengine {

enum class EFlatText {
    // The name of the sound layer that plays a flat's companion sound.
    RootSoundLayerName,
    // Appended to a flat's key to name its companion sound in the archive.
    CompanionSoundSuffix,
    // Log line of a flat that was found but could not be read (%s: where).
    FlatReadFailed,
    // Log lines of a flat refused for what it would cost (%s: where, %d: the
    // bound in MiB): its bodies inflate too far; its records are too many.
    FlatInflatesTooFar,
    FlatRecordsTooMany,
    // The info text's parts.
    InfoFps,
    InfoViewSize,
    InfoCameraDistance,
    InfoPixelsPerMetre,
    InfoPartSize,
    InfoEndFrame,
    InfoSoundCount,
    InfoTextureCount,
    InfoTexture,
    InfoYes,
    InfoNo,
    // A flat sprite's flat that could not be loaded (%s: the name).
    FlatNotLoaded,
    // Development mode: nested timelines left out for the layer-instance
    // limit (%s: the flat's name).
    NestingLimit,
    // Development mode: particles left out for the emitter's slot cap (%s:
    // the flat's name).
    ParticleLimit,
    // An emitter refused for the player's particle budget (%s: the flat's
    // name, %d: the budget, %s: the emitter's name, %d: the slots it can
    // fill).
    ParticleBudget,
    // A main timeline refused for the layer-instance limit (%s: the flat's
    // name, %d: the limit, %d: its picture layers).
    LayerBudget,
    // The flat sprite's keys in dumps and EX data, and the pair line.
    DefaultNameKey,
    SurfaceAreaKey,
    StartSeekKey,
    CGPairListKey,
    SoundPairListKey,
    RateKey,
    PairLine,
    // Log line of a flat refused for its frame rate (%s: where, %d: the
    // rate, %d: the highest rate read).
    FlatRateTooHigh,
    // Flat parts left unstepped for a frame's layer steps (%s: the first
    // flat's name, %d: the layer steps a frame).
    FrameStepBudget,
    Count,
};

const std::string& FlatText(EFlatText id);

}  // namespace partsengine
