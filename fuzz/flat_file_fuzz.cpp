// Feeds arbitrary bytes to the FLAT reader as a whole file, then walks what
// it read through every lookup of the flat data: names, sizes, keys of every
// layer, nested timelines, stop motions, emitters and the info text; and
// plays it, emitters included, for 30 steps through a player whose pictures
// go to the draw list (no sprite engine runs: the list records nothing).
// It plays under the runtime's own caps and budgets, on inputs up to 1 MiB:
// what a hostile flat may cost is what is fuzzed.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "graphics/surface_factory.h"
#include "parts/core/draw_state.h"
#include "parts/core/projection.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_player.h"

namespace {

constexpr size_t kFlatFuzzMaxBytes = size_t(1) << 20;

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

void Play(const std::shared_ptr<partsengine::CFlatData>& flat) {
    partsengine::CFlatNamePairTable pairs(nullptr);
    partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
    if (!player.SetData(flat)) return;
    for (int step = 0; step < 30; ++step) {
        player.AddElapsed(34);
        if (step == 10) player.SeekFrame(3);
        if (step == 15) player.SeekFrame(1);
        partsengine::SDrawState record;
        player.PrepareDrawState(record, 0, 0, 0, 0);
        player.Update();
        player.SubmitPictures();
    }
    player.PlayThroughSilently();
    static_cast<void>(player.HitTest(10, 10, true));
}

}  // namespace

// libFuzzer grows its inputs only to the largest seed unless told more; a
// flat of up to 1 MiB is what the reader's and player's bounds answer for.
// A -max_len given on the command line wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::string maxLen = "-max_len=" + std::to_string(kFlatFuzzMaxBytes);
    static std::vector<char*> args;
    for (int i = 1; i < *argc; ++i)
        if (std::string_view((*argv)[i]).starts_with("-max_len=")) return 0;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, maxLen.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        partsengine::ResetGlobalProjection(1280, 720);
        return surfacefactory::CreateSurfaceFactory() && decodecg::CreateDecodeCG();
    }();
    if (!ready || size > kFlatFuzzMaxBytes) return 0;
    // A buffer of the input's own size, so that a read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const auto flat = std::make_shared<partsengine::CFlatData>();
    if (!partsengine::ReadFlatFile(*flat, bytes.data(), int64_t(bytes.size()))) return 0;
    Walk(*flat);
    Play(flat);
    return 0;
}
