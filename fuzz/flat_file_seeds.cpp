// Writes the seed corpus of the FLAT reader's fuzz target into the folder
// named by its argument: a file of every version with each header, holding
// every kind of layer (an emitter's among them), every library entry type
// and an atlas, with plain and with scrambled names; and the crafted flat of
// an older emitter whose thousands of particles fly curves and try spreads
// no direction meets, which a step must place in bounded work.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_costly.h"
#include "tools/flat/flat_writer.h"
#include "tools/sound/sound_fixtures.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

flattools::STimeLineSpec TimeLine() {
    flattools::SKeySpec key;
    key.x = 3.0f;
    key.alpha = 100;
    flattools::SLayerSpec picture;
    picture.name = "picture";
    picture.resourceName = "walk";
    picture.frameCount = 2;
    picture.frames = {{key}, {key, key}};
    flattools::SLayerSpec sound;
    sound.kind = 4;
    sound.resourceName = "click";
    sound.frameCount = 4;
    sound.soundFrames = {0, 3};
    flattools::SLayerSpec script;
    script.kind = 5;
    script.frameCount = 6;
    script.scriptKeys = {{5, {{3, 0, "end"}, {1, 0, ""}, {2, 0, ""}}}};
    flattools::SLayerSpec particles;
    particles.name = "particles";
    particles.resourceName = "sparks";
    particles.frameCount = 6;
    for (int32_t i = 0; i < particles.frameCount; ++i) {
        key.x = 5.0f * float(i);
        particles.frames.push_back({key});
    }
    return {{picture, particles, sound, script}};
}

std::string Sample(int32_t version, bool longHeader, bool mark) {
    flattools::CFlatWriter w(version, longHeader);
    w.AddHeader();
    if (mark) w.AddScrambleMark();
    w.AddTimeLine(TimeLine());
    soundtools::SWavSpec wav;
    wav.pcm.assign(8, 1);
    flattools::SEmitterSpec emitter;
    // Emits over the layer's first three frames along a path to the mask's
    // opaque pixels, spread (by either rule, after the version) and falling.
    emitter.pictureName = "walk";
    emitter.shape = 1;
    emitter.shapeSizeA = 1.0f;
    emitter.count = 40;
    emitter.life = 4;
    emitter.scaleStart = emitter.scaleEnd = 1.0f;
    emitter.directionMode = 4;
    emitter.directionZ = 1.0f;
    emitter.spread = 30.0f;
    emitter.parentMode = 0;
    emitter.speed = 2.0f;
    emitter.acceleration = -1.0f;
    emitter.gravity = 1;
    emitter.mass = 1.0f;
    emitter.airResistance = 0.5f;
    emitter.fadeIn = 1;
    emitter.fadeOut = 2;
    emitter.seed = 9;
    emitter.pathMode = 2;
    emitter.maskName = "hero";
    w.AddLibrary({
        {"hero", flattools::kEntryCG, w.CGPayload(Bytes(cgtools::WritePNG(cgtools::MakePattern(3, 2))), 1)},
        {"click", flattools::kEntrySound, Bytes(soundtools::MakeWav(wav))},
        {"inner", flattools::kEntryTimeLine, w.TimeLinePayload(TimeLine())},
        {"walk", flattools::kEntryStopMotion, flattools::CFlatWriter::StopMotionPayload("hero", 2, 1)},
        {"sparks", flattools::kEntryEmitter, w.EmitterPayload(emitter)},
        {"other", 3, "abc"},
    });
    w.AddAtlases({{Bytes(cgtools::WritePNG(cgtools::MakePattern(4, 4))), {{"region", 0, 0, 2, 2}}}});
    return w.Build();
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    bool ok = true;
    for (int32_t version = 0; version <= 15; ++version) {
        for (const bool longHeader : {false, true}) {
            const std::string name = "v" + std::to_string(version) + (longHeader ? "_long" : "_short");
            ok = fuzzsupport::WriteSeed(folder, name, Sample(version, longHeader, false)) && ok;
        }
        ok = fuzzsupport::WriteSeed(folder, "v" + std::to_string(version) + "_marked", Sample(version, false, true)) &&
             ok;
    }
    ok = fuzzsupport::WriteSeed(folder, "costly_particles", flattools::CostlyParticlesFlat(16384, 32)) && ok;
    return ok ? 0 : 1;
}
