// What the flat tests share: the picture modules for the test's lifetime,
// small pictures and sounds from our writers, a sample flat of any version
// written with every kind of layer, library entry and atlas, and a reader
// call that hands the reader a buffer of exactly the file's size (so that
// AddressSanitizer sees any read past it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "graphics/surface_factory.h"
#include "parts/flat/flat_data.h"
#include "parts/core/draw_state.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_player.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"
#include "tools/sound/sound_fixtures.h"

namespace flattest {

inline std::string ToString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A lossless picture of that size whose pixels depend on the seed.
inline std::string PNG(int32_t width, int32_t height, uint32_t seed = 1) {
    return ToString(cgtools::WritePNG(cgtools::MakePattern(width, height, seed)));
}

// A short WAV whose samples depend on the seed.
inline std::string WAV(uint8_t seed) {
    soundtools::SWavSpec spec;
    spec.channels = 1;
    spec.pcm.assign(16, seed);
    return ToString(soundtools::MakeWav(spec));
}

// Reads a copy of the bytes into the flat.
inline bool Read(partsengine::CFlatData& flat, const std::string& file) {
    std::vector<uint8_t> bytes(file.begin(), file.end());
    return partsengine::ReadFlatFile(flat, bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size()));
}

inline std::shared_ptr<partsengine::CFlatData> ReadNew(const std::string& file) {
    auto flat = std::make_shared<partsengine::CFlatData>();
    return Read(*flat, file) ? flat : nullptr;
}

// The surface factory and the decoder front, which the library and atlas
// chunks need.
class PictureModules : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(decodecg::CreateDecodeCG());
    }
    void TearDown() override {
        decodecg::DestroyDecodeCG();
        surfacefactory::DestroySurfaceFactory();
    }
};

// ---- the sample flat

// A key whose every field differs from its default and from the other keys.
inline flattools::SKeySpec SampleKey(int n) {
    flattools::SKeySpec k;
    k.x = 10.0f + float(n);
    k.y = -20.0f - float(n);
    k.scaleX = 1.5f + float(n);
    k.scaleY = 0.25f;
    k.rotateX = 30.0f;
    k.rotateY = 45.0f + float(n);
    k.rotateZ = -90.0f;
    k.addColor = {1, 2, 3 + n};
    k.mulColor = {200, 100 + n, 50};
    k.alpha = 128 + n;
    k.area = {4, 5, 6 + n, 7};
    k.filter = 0x102;  // low byte kept
    k.textureFiltering = 0;
    k.originX = 11 + n;
    k.originY = 12;
    k.originMode = 5;
    k.flipVertical = 1;
    k.flipHorizontal = 2;  // only 1 means yes
    return k;
}

inline flattools::SEmitterSpec SampleEmitter() {
    flattools::SEmitterSpec e;
    e.pictureName = "spark";
    e.anchor = 0x307;
    e.shape = 2;
    e.shapeSizeA = 3.5f;
    e.shapeSizeB = 4.5f;
    e.count = 40;
    e.life = 50;
    e.scaleStart = 1.0f;
    e.scaleStartRange = 0.1f;
    e.scaleEnd = 2.0f;
    e.scaleEndRange = 0.2f;
    e.scaleXStart = 3.0f;
    e.scaleXStartRange = 0.3f;
    e.scaleXEnd = 4.0f;
    e.scaleXEndRange = 0.4f;
    e.scaleYStart = 5.0f;
    e.scaleYStartRange = 0.5f;
    e.scaleYEnd = 6.0f;
    e.scaleYEndRange = 0.6f;
    e.scaleSharedRange = 1;
    e.directionMode = 3;
    e.directionX = 0.5f;
    e.directionY = -0.5f;
    e.directionZ = 1.0f;
    e.spread = 25.0f;
    e.parentMode = 1;
    e.positionMode = 4;
    e.inheritOrigin = 1;
    e.inherit = {1, 0, 3, 0, 1, 1, 0, 7};
    e.speed = 2.5f;
    e.acceleration = -0.5f;
    e.easeDistance = 8.0f;
    e.easeExponent = 2.0f;
    e.speedRange = 10.0f;
    e.gravity = 1;
    e.mass = 2.0f;
    e.airResistance = 0.5f;
    e.alignToDirection = 1;
    e.rotateXStart = 1.0f;
    e.rotateXStartRange = 1.5f;
    e.rotateXEnd = 2.0f;
    e.rotateXEndRange = 2.5f;
    e.rotateYStart = 3.0f;
    e.rotateYStartRange = 3.5f;
    e.rotateYEnd = 4.0f;
    e.rotateYEndRange = 4.5f;
    e.rotateZStart = 5.0f;
    e.rotateZStartRange = 5.5f;
    e.rotateZEnd = 6.0f;
    e.rotateZEndRange = 6.5f;
    e.rotateSharedRange = 1;
    e.fadeIn = 4;
    e.fadeOut = 8;
    e.filter = 0x203;
    e.seed = 12345;
    e.pathMode = 2;
    e.targetX = 7.0f;
    e.targetY = 8.0f;
    e.targetZ = 9.0f;
    e.maskName = "mask";
    return e;
}

// The main timeline: a picture layer of three frames (one key a frame, two
// keys on the last from version 15), a sound layer, a script layer and a
// layer of a kind without a body.
inline flattools::STimeLineSpec SampleTimeLine(int32_t version) {
    flattools::STimeLineSpec t;
    flattools::SLayerSpec picture;
    picture.name = "picture";
    picture.resourceName = "hero";
    picture.kind = 3;
    picture.beginFrame = 2;
    picture.frameCount = 3;
    picture.frames = {{SampleKey(0)}, {SampleKey(1)}, {SampleKey(2)}};
    if (version >= 15) picture.frames[2].push_back(SampleKey(3));
    flattools::SLayerSpec sound;
    sound.name = "sound";
    sound.resourceName = "click";
    sound.kind = 4;
    sound.beginFrame = 0;
    sound.frameCount = 8;
    sound.soundFrames = {6, 1};
    flattools::SLayerSpec script;
    script.name = "script";
    script.kind = 5;
    script.beginFrame = 0;
    script.frameCount = 10;
    script.scriptKeys = {{9, {{3, 0, "loop"}, {1, 4, ""}}}, {3, {{2, 0, ""}}}};
    flattools::SLayerSpec other;
    other.name = "folder";
    other.kind = 1;
    other.beginFrame = 5;
    other.frameCount = 2;
    t.layers = {picture, sound, script, other};
    return t;
}

inline flattools::STimeLineSpec NestedTimeLine() {
    flattools::STimeLineSpec t;
    flattools::SLayerSpec picture;
    picture.name = "inner";
    picture.resourceName = "hero";
    picture.kind = 3;
    picture.beginFrame = 0;
    picture.frameCount = 1;
    picture.frames = {{SampleKey(5)}};
    t.layers = {picture};
    return t;
}

struct SSample {
    std::string file;
    bool scrambled = false;
};

// Header, main timeline, library (a mipmapped CG "hero" 8 x 4, a sound
// "click", a nested timeline "inner", a stop motion "walk" of "hero", an
// emitter "sparks") and an atlas picture of 4 x 4 with regions "atlas/a" and
// "atlas/b". Names are scrambled from version 12 with the long header.
inline SSample WriteSample(int32_t version, bool longHeader) {
    flattools::CFlatWriter w(version, longHeader);
    w.Header().fps = 24;
    w.Header().viewWidth = 800;
    w.Header().viewHeight = 600;
    w.Header().cameraDistance = 12.5f;
    w.Header().viewWidthMetres = 4.0f;
    w.Header().partWidth = 300;
    w.Header().partHeight = 200;
    w.AddHeader();
    w.AddTimeLine(SampleTimeLine(version));
    w.AddLibrary({
        {"hero", flattools::kEntryCG, w.CGPayload(PNG(8, 4, 3), 1)},
        {"click", flattools::kEntrySound, WAV(7)},
        {"inner", flattools::kEntryTimeLine, w.TimeLinePayload(NestedTimeLine())},
        {"walk", flattools::kEntryStopMotion, flattools::CFlatWriter::StopMotionPayload("hero", 3, 1)},
        {"sparks", flattools::kEntryEmitter, w.EmitterPayload(SampleEmitter())},
    });
    w.AddAtlases({{PNG(4, 4, 9), {{"atlas\\a", 0, 0, 8, 8}, {"atlas\\b", 8, 4, 4, 12}}}});
    return {w.Build(), w.NamesScrambled()};
}

// Plays that many frames of 34 ms as the flat sprite does: elapsed time,
// the draw state, the update and the pictures handed on.
inline void PlayFlatFrames(partsengine::CFlatPlayer& player, int frames) {
    for (int i = 0; i < frames; ++i) {
        player.AddElapsed(34);
        partsengine::SDrawState record;
        player.PrepareDrawState(record, 0, 0, 0, 0);
        player.Update();
        player.SubmitPictures();
    }
}

}  // namespace flattest
