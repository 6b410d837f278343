// Feeds arbitrary bytes to the FLAT reader as a whole file, then walks what
// it read through every lookup of the flat data: names, sizes, keys of every
// layer, nested timelines, stop motions, emitters and the info text.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "graphics/surface_factory.h"
#include "parts/flat/flat_file_reader.h"

namespace {

void WalkTimeLine(const partsengine::CFlatData& flat, const partsengine::CFlatTimeLineData& timeLine) {
    for (const auto& layer : timeLine.Layers) {
        const size_t lists = layer->GetKeyFrameListCount();
        for (size_t i = 0; i < lists && i < 64; ++i)
            for (const partsengine::SFlatKeyFrame& key : layer->GetFrameKeys(int32_t(i)))
                static_cast<void>(key.Alpha ^ key.Area.width);
        for (int64_t f = layer->BeginFrame; f < int64_t{layer->BeginFrame} + 8 && f <= INT32_MAX; ++f) {
            const auto frame = int32_t(f);
            static_cast<void>(layer->GetSoundKey(frame));
            if (const auto key = layer->GetScriptKey(frame)) {
                static_cast<void>(layer->FindNamedKey(key->Name));
                static_cast<void>(flat.FindNamedKey(key->Name));
            }
        }
        int32_t width = 0, height = 0;
        flat.GetCGSize(layer->ResourceName, width, height);
        static_cast<void>(flat.GetCG(layer->ResourceName));
        static_cast<void>(flat.GetStopMotion(layer->ResourceName));
        static_cast<void>(flat.GetEmitter(layer->ResourceName));
    }
}

void Walk(const partsengine::CFlatData& flat) {
    if (flat.TimeLine) WalkTimeLine(flat, *flat.TimeLine);
    std::vector<std::string> names;
    flat.GetCGNames(names);
    for (const std::string& name : names) {
        int32_t width = 0, height = 0;
        flat.GetCGSize(name, width, height);
        partsengine::SFlatRect rect;
        static_cast<void>(flat.GetAtlasRect(name, rect));
        static_cast<void>(flat.IsMipmapped(flat.GetCG(name)));
        if (const auto timeLine = flat.GetTimeLine(name)) WalkTimeLine(flat, *timeLine);
    }
    flat.GetSoundNames(names);
    for (const std::string& name : names) static_cast<void>(flat.GetSound(name));
    static_cast<void>(flat.GetInfoText());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = surfacefactory::CreateSurfaceFactory() && decodecg::CreateDecodeCG();
    if (!ready || size > (1u << 20)) return 0;
    // A buffer of the input's own size, so that a read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    partsengine::CFlatData flat;
    if (partsengine::ReadFlatFile(flat, bytes.data(), int64_t(bytes.size()))) Walk(flat);
    return 0;
}
