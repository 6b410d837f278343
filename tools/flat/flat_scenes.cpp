/*
 * Builds three whole flats in memory and checks rendered frames of the first. Small helpers make
 * PNG pictures, a WAV tone and layer specs, and a CFlatWriter takes these and returns the file's
 * bytes. In each scene the header goes in first, because the writer turns each part into bytes as
 * it is added. Layers refer to library entries and atlas regions by name only, so a renamed
 * resource has to change in both places. PlaybackSceneProblems repeats the positions of
 * PlaybackSceneFlat as plain pixel coordinates, so the two must be changed together.
 */
#include "tools/flat/flat_scenes.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"
#include "tools/sound/sound_fixtures.h"

namespace flattools {

namespace {

// Copies bytes one for one, zero bytes included, since the writer takes binary payloads as
// strings.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Asks colour for each pixel, row by row from the top, and packs the result as a PNG. The callback
// gets picture coordinates, so one picture can hold several atlas regions by branching on x.
std::string PicturePNG(int32_t width, int32_t height, const std::function<SceneRgba(int32_t, int32_t)>& colour) {
    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    // Four bytes a pixel; the sizes are widened before multiplying so that the product is not
    // formed in 32 bits.
    pixels.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) std::memcpy(pixels.At(x, y), colour(x, y).data(), 4);
    return Text(cgtools::WritePNG(pixels));
}

std::string SolidPNG(int32_t width, int32_t height, const SceneRgba& colour) {
    return PicturePNG(width, height, [&](int32_t, int32_t) { return colour; });
}

// A 16-bit stereo 44100 Hz sine.
std::string ToneWav(double hz, uint32_t ms) {
    // The length is counted in sample frames, 44.1 a millisecond. Multiplying before dividing
    // keeps the fraction: 60 ms gives 60 * 441 / 10 = 2646.
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(hz, 8000.0, ms * 441 / 10, 44100, 2, 16);
    return Text(soundtools::MakeWav(spec));
}

// A picture layer over frames [begin, begin + count), its key at (x, y)
// moved by stepX a frame.
SLayerSpec PictureAt(const std::string& name, const std::string& resource, int32_t begin, int32_t count, float x,
                     float y, float stepX = 0.0f) {
    SLayerSpec layer;
    layer.name = name;
    layer.resourceName = resource;
    layer.kind = 3;
    layer.beginFrame = begin;
    layer.frameCount = count;
    // Every frame gets a list of exactly one key, so frames.size() equals frameCount. Positions
    // come from the frame's index within the layer, not from begin: x = 600 and stepX = 40 give
    // 600, 640, 680 and so on.
    for (int32_t f = 0; f < count; ++f) {
        SKeySpec key;
        key.x = x + stepX * float(f);
        key.y = y;
        layer.frames.push_back({key});
    }
    return layer;
}

// A script layer with a single key on frame `at`, holding tag 1 with the target frame `to` as its
// value.
SLayerSpec JumpLayer(const std::string& name, int32_t at, int32_t to) {
    SLayerSpec layer;
    layer.name = name;
    layer.kind = 5;
    // One more than `at`, so that the key's own frame still lies inside the layer.
    layer.frameCount = at + 1;
    layer.scriptKeys.push_back({at, {{1, to, ""}}});
    return layer;
}

// Fills in the header fields before AddHeader, which writes them out at once; a value set
// afterwards would not reach the file.
void SceneHeader(CFlatWriter& w, float viewWidthMetres) {
    w.Header().fps = 30;
    w.Header().viewWidth = 1280;
    w.Header().viewHeight = 720;
    w.Header().cameraDistance = 10.0f;
    w.Header().viewWidthMetres = viewWidthMetres;
    w.AddHeader();
}

}  // namespace

std::string PlaybackSceneFlat() {
    CFlatWriter w(15, true);
    SceneHeader(w, 4.0f);
    STimeLineSpec main;
    // Layers are listed from front to back: "top" has to come before "under" for red to cover
    // blue. "motion" names the stop motion entry "walk", and "atlas" spells its region with a
    // forward slash where the atlas stores a backslash, so the scene also needs a reader that
    // takes both as one.
    main.layers = {PictureAt("top", "red", 0, kSceneFrames, 100, 100),
                   PictureAt("under", "blue", 0, kSceneFrames, 120, 120),
                   PictureAt("motion", "walk", 0, kSceneFrames, 300, 100),
                   PictureAt("atlas", "sheet/b", 0, kSceneFrames, 500, 100),
                   PictureAt("nested", "inner", 0, kSceneFrames, 0, 300)};
    w.AddTimeLine(main);
    SLayerSpec ping;
    ping.name = "ping";
    ping.resourceName = "ping";
    ping.kind = 4;
    // As in JumpLayer, the layer reaches one frame past the key's number: the sound on frame 3
    // needs 4 frames.
    ping.frameCount = kSceneInnerSoundFrame + 1;
    ping.soundFrames = {kSceneInnerSoundFrame};
    STimeLineSpec inner;
    // The picture covers frames 0 to 5 and the jump key stands on frame 6, so the picture is never
    // due on the jump's own frame.
    inner.layers = {PictureAt("cyan", "cyan", 0, kSceneInnerLoop, 600, 0, 40.0f),
                    JumpLayer("loop", kSceneInnerLoop, 0), ping};
    // The inner timeline is a library entry, so it goes through TimeLinePayload, which only
    // returns bytes; AddTimeLine would write it as a chunk of its own. The stop motion entry names
    // "walk.png", and its other two pictures are found by the _01 and _02 names.
    w.AddLibrary({{"red", kEntryCG, w.CGPayload(SolidPNG(40, 40, kSceneRed)), {}, {}},
                  {"blue", kEntryCG, w.CGPayload(SolidPNG(40, 40, kSceneBlue)), {}, {}},
                  {"cyan", kEntryCG, w.CGPayload(SolidPNG(30, 30, kSceneCyan)), {}, {}},
                  {"walk.png", kEntryCG, w.CGPayload(SolidPNG(40, 40, kSceneMotion[0])), {}, {}},
                  {"walk_01.png", kEntryCG, w.CGPayload(SolidPNG(40, 40, kSceneMotion[1])), {}, {}},
                  {"walk_02.png", kEntryCG, w.CGPayload(SolidPNG(40, 40, kSceneMotion[2])), {}, {}},
                  {"walk", kEntryStopMotion, CFlatWriter::StopMotionPayload("walk.png", 2, 1), {}, {}},
                  {"inner", kEntryTimeLine, w.TimeLinePayload(inner), {}, {}},
                  {"ping", kEntrySound, ToneWav(kScenePingHz, kScenePingMs), {}, {}}});
    // The atlas: region "sheet\b" is the magenta right half.
    w.AddAtlases({{PicturePNG(80, 40,
                              [](int32_t x, int32_t) {
                                  return x < 40 ? SceneRgba{20, 20, 20, 255} : kSceneAtlasPart;
                              }),
                   {{"sheet\\a", 0, 0, 40, 40}, {"sheet\\b", 40, 0, 40, 40}}}});
    return w.Build();
}

std::string PlaybackSceneCompanion() { return ToneWav(kSceneCompanionHz, kSceneCompanionMs); }

std::vector<std::string> PlaybackSceneProblems(const std::vector<uint8_t>& rgba, int32_t width, int32_t frame,
                                               int tolerance) {
    std::vector<std::string> problems;
    // Compares one pixel and reports at most one line for it: the first channel that is off ends
    // the check, but the message shows all three. Alpha is not compared.
    const auto expect = [&](const char* what, int32_t x, int32_t y, const SceneRgba& colour) {
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
        // Tested before any read, so a picture with too few rows yields a problem line and no
        // access past the end of rgba.
        if (at + 4 > rgba.size()) {
            problems.push_back(std::string(what) + ": outside the picture");
            return;
        }
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(rgba[at + c]) - int(colour[c])) > tolerance) {
                problems.push_back(std::string(what) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") on frame " + std::to_string(frame) + ": (" + std::to_string(rgba[at]) + ", " +
                                   std::to_string(rgba[at + 1]) + ", " + std::to_string(rgba[at + 2]) +
                                   "), expected (" + std::to_string(colour[0]) + ", " + std::to_string(colour[1]) +
                                   ", " + std::to_string(colour[2]) + ")");
                return;
            }
    };
    const SceneRgba black{0, 0, 0, 255};
    // The first layer lies over the second where they overlap.
    expect("the first layer over the second", 130, 130, kSceneRed);
    expect("the first layer", 110, 110, kSceneRed);
    expect("the second layer", 150, 150, kSceneBlue);
    // Two frames a picture, looping over three.
    expect("the stop motion", 320, 120, kSceneMotion[(frame / 2) % 3]);
    // The atlas region, not the whole sheet.
    expect("the atlas region", 520, 120, kSceneAtlasPart);
    // The region ends at x = 539. Were the whole 80 pixel sheet drawn, its magenta half would show
    // here.
    expect("right of the atlas region", 545, 120, black);
    // The nested timeline through its jump key: one place of its loop lit.
    const int32_t n = frame % kSceneInnerLoop;
    // Probes the middle of each 30 x 30 place. On frame 8, n is 2, so only x = 695 may be cyan.
    // The extra place k = 6, at x = 855, must stay black on every frame and catches a loop that
    // runs past its jump.
    for (int32_t k = 0; k <= kSceneInnerLoop; ++k)
        expect(k == n ? "the nested timeline's picture" : "where the nested picture is not", 615 + 40 * k, 315,
               k == n ? kSceneCyan : black);
    return problems;
}

std::string LoopingFlat() {
    CFlatWriter w(15, true);
    SceneHeader(w, 4.0f);
    STimeLineSpec main;
    // The picture has keys up to frame 20, well past the jump on frame 10, so it is the jump and
    // not the end of the picture that turns the timeline back.
    main.layers = {PictureAt("pic", "dot", 0, 2 * kLoopingJumpFrame + 1, 900, 500),
                   JumpLayer("loop", kLoopingJumpFrame, 0)};
    w.AddTimeLine(main);
    w.AddLibrary({{"dot", kEntryCG, w.CGPayload(SolidPNG(4, 4, kSceneCyan)), {}, {}}});
    return w.Build();
}

std::string EmitterSceneFlat() {
    CFlatWriter w(15, true);
    SceneHeader(w, 12.8f);
    // The emitter walks right across the upper half.
    STimeLineSpec main;
    // From x = 300 at 4 pixels a frame, the emitter stands at 696 on its last frame, 99.
    main.layers = {PictureAt("sparks", "sparks", 0, 100, 300.0f, 200.0f, 4.0f)};
    w.AddTimeLine(main);

    // Fields not set here keep the defaults of SEmitterSpec, and EmitterPayload writes them all
    // the same.
    SEmitterSpec e;
    e.pictureName = "atlas\\spark";
    e.anchor = 5;
    e.shape = 2;
    e.shapeSizeA = 0.6f;
    e.shapeSizeB = 0.2f;
    e.count = 200;
    e.life = 30;
    e.scaleStart = e.scaleEnd = 1.0f;
    e.scaleStartRange = 0.6f;
    e.scaleXStart = e.scaleXEnd = e.scaleYStart = e.scaleYEnd = 1.0f;
    e.directionMode = 1;
    e.directionY = -1.0f;
    e.spread = 50.0f;
    e.parentMode = 1;
    e.speed = 3.0f;
    e.speedRange = 40.0f;
    e.gravity = 1;
    e.mass = 1.0f;
    e.airResistance = 5.0f;
    e.rotateZStartRange = 90.0f;
    e.fadeIn = 2;
    e.fadeOut = 6;
    // A fixed number, so that the file has the same bytes on every run.
    e.seed = 20261213;
    e.pathMode = 2;
    e.targetX = 250.0f;
    e.targetY = 200.0f;
    e.maskName = "atlas\\mask";
    w.AddLibrary({{"sparks", kEntryEmitter, w.EmitterPayload(e), {}, {}}});
    // The atlas: a 12 x 12 spark on the left, a mask with a few opaque
    // pixels on the right.
    w.AddAtlases({{PicturePNG(24, 12,
                              [](int32_t x, int32_t y) {
                                  if (x < 12) return kSceneSpark;
                                  // Every fifth diagonal is opaque: x = 12, y = 3 gives 15 and
                                  // counts. That leaves 28 opaque pixels among the mask's 144.
                                  const bool opaque = (x + y) % 5 == 0;
                                  return SceneRgba{0, 0, 0, uint8_t(opaque ? 255 : 0)};
                              }),
                   {{"atlas\\spark", 0, 0, 12, 12}, {"atlas\\mask", 12, 0, 12, 12}}}});
    return w.Build();
}

}  // namespace flattools
