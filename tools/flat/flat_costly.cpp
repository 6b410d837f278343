/*
 * Builds flat files that are small to describe but costly to load or play, through nested
 * timelines, particle emitters, or very many layers, keys or library bodies. Each builder starts a
 * writer, adds the header, then the main timeline, then any library, and returns the built bytes.
 * Layers reach library entries by name, so a layer's resource name and the entry's name must
 * match. Some timelines go through the spec structures, while others are laid out by hand as
 * packed bodies.
 */
#include "tools/flat/flat_costly.h"

#include <string>
#include <utility>
#include <vector>

#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"

namespace flattools {

namespace {

// Low byte first, whatever the host's byte order: 0x01020304 gives 04 03 02 01.
void PutInt32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(char((value >> shift) & 0xFF));
}

// A packed timeline: the stated size, then the zlib stream of the body.
std::string PackedBody(const std::string& body) {
    std::string packed;
    PutInt32(packed, uint32_t(body.size()));
    return packed + ZlibCompress(body);
}

// Gives every frame one default key. The loop and frameCount use the same constant, so the stated
// length matches the keys.
SLayerSpec KeyedLayer(const std::string& name, const std::string& resource) {
    SLayerSpec layer;
    layer.name = name;
    layer.resourceName = resource;
    layer.kind = 3;
    layer.frameCount = kFanOutFrames;
    for (int32_t f = 0; f < kFanOutFrames; ++f) layer.frames.push_back({SKeySpec()});
    return layer;
}

// All n layers name the same resource, so anything nested in it is multiplied by n. Names run from
// "l0", and n of 0 gives an empty timeline.
STimeLineSpec LayersShowing(int32_t n, const std::string& resource) {
    STimeLineSpec timeLine;
    for (int32_t i = 0; i < n; ++i) timeLine.layers.push_back(KeyedLayer("l" + std::to_string(i), resource));
    return timeLine;
}

// Emitter "E" of 2 x 2 dots going up from a narrow box, beside its picture.
SEmitterSpec DotEmitter(int32_t count, int32_t life) {
    // Spread, speed, seed and parent mode are left for the caller to set.
    SEmitterSpec e;
    e.pictureName = "dot";
    e.shape = 2;
    e.shapeSizeA = 0.5f;
    e.count = count;
    e.life = life;
    e.scaleStart = e.scaleEnd = e.scaleXStart = e.scaleXEnd = e.scaleYStart = e.scaleYEnd = 1.0f;
    e.directionMode = 1;
    e.directionY = -1.0f;
    return e;
}

// The entry names are fixed: "dot" is the picture DotEmitter asks for, and "E" is what the
// callers' layers show.
void AddDotEmitterLibrary(CFlatWriter& w, const SEmitterSpec& e) {
    const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(2, 2));
    w.AddLibrary({{"dot", kEntryCG, w.CGPayload(std::string(png.begin(), png.end())), {}, {}},
                  {"E", kEntryEmitter, w.EmitterPayload(e), {}, {}}});
}

}  // namespace

// The main timeline shows "T" once, "T" shows "U" n times and "U" shows "E" n times, so the
// emitter is reached n * n times. With n = 10, 21 stored layers lead to 100 uses of it.
std::string EmitterFanOutFlat(int32_t n) {
    CFlatWriter w(15, true);
    w.AddHeader();
    w.AddTimeLine(LayersShowing(1, "T"));
    SEmitterSpec e;
    e.pictureName = "dot";
    e.shape = 2;
    e.shapeSizeA = 0.5f;
    e.count = kFanOutEmitterCount;
    e.life = 1;
    e.scaleStart = e.scaleEnd = e.scaleXStart = e.scaleXEnd = e.scaleYStart = e.scaleYEnd = 1.0f;
    e.directionMode = 1;
    e.directionY = -1.0f;
    e.spread = 30.0f;
    e.parentMode = 1;
    e.speed = 1.0f;
    e.seed = 3;
    const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(2, 2));
    w.AddLibrary({{"dot", kEntryCG, w.CGPayload(std::string(png.begin(), png.end())), {}, {}},
                  {"T", kEntryTimeLine, w.TimeLinePayload(LayersShowing(n, "U")), {}, {}},
                  {"U", kEntryTimeLine, w.TimeLinePayload(LayersShowing(n, "E")), {}, {}},
                  {"E", kEntryEmitter, w.EmitterPayload(e), {}, {}}});
    return w.Build();
}

// The layer counts multiply: 3 picture layers that each show "T" with 4 inner layers come to 12
// inner layers in play.
std::string NestedKeyLayersFlat(int32_t pictureLayers, int32_t keyLayers, int32_t kind) {
    CFlatWriter w(15, true);
    w.AddHeader();
    w.AddTimeLine(LayersShowing(pictureLayers, "T"));
    STimeLineSpec nested;
    for (int32_t i = 0; i < keyLayers; ++i) {
        // The inner layers get a length and a kind, but this code gives them neither keys nor a
        // resource.
        SLayerSpec layer;
        layer.name = "k" + std::to_string(i);
        layer.kind = kind;
        layer.frameCount = kFanOutFrames;
        nested.layers.push_back(std::move(layer));
    }
    w.AddLibrary({{"T", kEntryTimeLine, w.TimeLinePayload(nested), {}, {}}});
    return w.Build();
}

std::string CostlyParticlesFlat(int32_t count, int32_t life) {
    CFlatWriter w(13, true);
    w.AddHeader();
    SLayerSpec layer;
    layer.name = "sparks";
    layer.resourceName = "E";
    layer.kind = 3;
    layer.frameCount = kCostlyParticleFrames;
    for (int32_t f = 0; f < kCostlyParticleFrames; ++f) {
        SKeySpec key;
        // The key moves one unit right each frame, 100, 101, 102 and so on, so no two frames place
        // the emitter at the same point.
        key.x = 100.0f + float(f);
        key.y = 200.0f;
        layer.frames.push_back({key});
    }
    STimeLineSpec main;
    main.layers = {layer};
    w.AddTimeLine(main);
    SEmitterSpec e = DotEmitter(count, life);
    e.spread = 0.01f;
    e.parentMode = 1;
    e.positionMode = 1;
    e.speed = 1.0f;
    e.seed = 7;
    e.pathMode = 1;
    e.targetX = 300.0f;
    e.targetY = 50.0f;
    AddDotEmitterLibrary(w, e);
    return w.Build();
}

std::string LongEmitterFlat(int32_t frames, int32_t count, int32_t parentMode) {
    CFlatWriter w(15, true);
    w.AddHeader();
    SLayerSpec layer;
    layer.name = "sparks";
    layer.resourceName = "E";
    layer.kind = 3;
    layer.frameCount = frames;
    SKeySpec key;
    key.x = 100.0f;
    key.y = 200.0f;
    // The same key is repeated for every frame, so the emitter stays put. The cast means frames
    // must not be negative.
    layer.frames.assign(size_t(frames), {key});
    STimeLineSpec main;
    main.layers = {layer};
    w.AddTimeLine(main);
    // The frame count doubles as the particles' life, so a longer timeline also lengthens each
    // life.
    SEmitterSpec e = DotEmitter(count, frames);
    e.spread = 30.0f;
    e.parentMode = parentMode;
    e.speed = 0.001f;
    e.seed = 11;
    AddDotEmitterLibrary(w, e);
    return w.Build();
}

// The picture is stored once however many layers show it, so the layer count alone sets the size
// of the timeline.
std::string PictureLayersFlat(int32_t layers) {
    CFlatWriter w(15, true);
    w.AddHeader();
    w.AddTimeLine(LayersShowing(layers, "dot"));
    const std::vector<uint8_t> png = cgtools::WritePNG(cgtools::MakePattern(2, 2));
    w.AddLibrary({{"dot", kEntryCG, w.CGPayload(std::string(png.begin(), png.end())), {}, {}}});
    return w.Build();
}

std::string EmptyLayersFlat(uint32_t layers) {
    CFlatWriter w(15, true);
    w.AddHeader();
    std::string body;
    PutInt32(body, layers);
    // Five zero integers per layer: two empty names, kind 0 and two more zero fields. 1000 layers
    // make a body of 20,004 bytes before packing. The multiplication is done in size_t because 32
    // bits would wrap above about 214 million layers.
    body.append(size_t(layers) * 20, '\0');
    w.AddChunk("MTLC", PackedBody(body));
    return w.Build();
}

std::string ScriptKeysFlat(uint32_t keys, bool distinctFrames) {
    CFlatWriter w(15, true);
    w.AddHeader();
    std::string body;
    PutInt32(body, 1);
    PutInt32(body, 0);  // name
    PutInt32(body, 0);  // resource name
    PutInt32(body, 5);
    PutInt32(body, 0);
    PutInt32(body, keys);
    PutInt32(body, keys);
    // Each key takes 8 bytes after 28 fixed ones, so 1000 keys make 8,028 bytes. Reserving avoids
    // repeated regrowth.
    body.reserve(body.size() + size_t(keys) * 8);
    for (uint32_t k = 0; k < keys; ++k) {
        // Either the keys sit on frames 0 to keys - 1, or all of them pile up on frame 0.
        PutInt32(body, distinctFrames ? k : 0);
        PutInt32(body, 0);
    }
    w.AddChunk("MTLC", PackedBody(body));
    return w.Build();
}

std::string ManyBodiesFlat(uint32_t timeLines, uint32_t bodyBytes) {
    CFlatWriter w(15, true);
    w.AddHeader();
    // The main timeline is empty and shows none of the library's timelines.
    w.AddTimeLine(STimeLineSpec());
    // One layer of kind 0 whose name block fills the body.
    std::string body;
    PutInt32(body, 1);
    // The fixed part is 24 bytes: the layer count, the name length and four zeros. The name is
    // rounded down to a multiple of 4, so 1001 gives 976 and a body of 1000. At 24 or less the
    // name is empty, which also keeps the unsigned subtraction from wrapping.
    const uint32_t nameBytes = bodyBytes > 24 ? (bodyBytes - 24) & ~3u : 0;
    PutInt32(body, nameBytes);
    body.append(nameBytes, '\0');
    for (int i = 0; i < 4; ++i) PutInt32(body, 0);
    // Packed once and copied into each entry, so the work here stays small while the unpacked
    // total grows with timeLines: 100 entries of 1,000,000 bytes state 100,000,000.
    const std::string payload = PackedBody(body);
    std::vector<SLibraryEntrySpec> entries;
    for (uint32_t t = 0; t < timeLines; ++t) entries.push_back({"t" + std::to_string(t), kEntryTimeLine, payload, {}, {}});
    w.AddLibrary(entries);
    return w.Build();
}

}  // namespace flattools
