// A flat whose sound layers each name a sound of their own, every key on the
// first frame: the frame that shows it starts every sound at once. A sound
// of a few frames is about 64 bytes of the flat, so a 1 MB flat holds about
// 16,384 such layers. One iteration times the first frame of a new player of
// the flat; setting the flat on it and the sounds playing out are untimed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "exdata/ex_create.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "graphics/surface_factory.h"
#include "parts/core/projection.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_player.h"
#include "parts/sprites/part_sound.h"
#include "platform/audio/audio_device.h"
#include "platform/fs/path_map.h"
#include "sound/sound_device.h"
#include "sound/sound_engine.h"
#include "tools/flat/flat_writer.h"
#include "tools/sound/sound_fixtures.h"

namespace {

class CFlatSoundBenchTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now.load(); }
    std::atomic<uint32_t> now{1000};
};

// The process's sound engine over the test output, made once, its game and
// save folders a folder of its own.
struct SFlatSoundBenchEngine {
    SFlatSoundBenchEngine() : audio(platform::audio::CAudioDevice::OpenForTest()) {
        char pattern[] = "/tmp/flat_sound_bench_XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder = pattern;
        std::filesystem::create_directories(folder / "save");
        const std::string internal = platform::fs::NativeToInternal(folder.string());
        mainsystem::SetGameFolder(internal);
        mainsystem::SetSaveFolder(internal + "\\save\\");
        partsengine::ResetGlobalProjection(1280, 720);
        qpkfactory::CreateQPKFactory();
        ready = surfacefactory::CreateSurfaceFactory() && decodecg::CreateDecodeCG() && murrin::CreateSoundEngine();
        if (!ready) return;
        const std::string ex = "A = 1\n";
        common::CInterfacePtr<murrin::ISoundBufferFactory> factory(new murrin::CDirectSound(&timer, audio));
        ready = murrin::GetSoundEngine()->InitWith(exfile::CreateTextEXReader(ex.data(), ex.size()), factory, &timer,
                                                   internal, "code.ain", false) &&
                murrin::ConfigureMultiChannelSet(partsengine::kFlatSoundChannelSet, 50, true);
    }
    void PlayOut() {
        murrin::CSoundPlayer* player = murrin::GetSoundEngine()->Player();
        for (int i = 0; i < 2000 && player->IsMultiChannelSetPlaying(partsengine::kFlatSoundChannelSet); ++i) {
            timer.now += 10;
            audio->TestOutput()->Advance(441);
            audio->TestOutput()->ClearSamples();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        player->ClearMultiChannelSet(partsengine::kFlatSoundChannelSet);
    }

    ~SFlatSoundBenchEngine() {
        murrin::DestroySoundEngine();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    CFlatSoundBenchTimer timer;
    std::shared_ptr<platform::audio::CAudioDevice> audio;
    std::filesystem::path folder;
    bool ready = false;
};

SFlatSoundBenchEngine& FlatSoundBenchEngine() {
    static SFlatSoundBenchEngine engine;
    return engine;
}

// Pages resident in the process, in bytes.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

// 90 s of stereo silence as Ogg Vorbis: about 13 KB that a channel holds
// whole as 15.9 MB, within a sound's own bound of 16 MiB.
const std::string& LongSilentOgg() {
    static const std::string ogg = [] {
        const auto bytes = soundtools::MakeOgg(std::vector<int16_t>(size_t{44100} * 2 * 90, 0), 2, 44100);
        return std::string(bytes.begin(), bytes.end());
    }();
    return ogg;
}

std::shared_ptr<partsengine::CFlatData> SoundLayersFlat(int32_t count, size_t& bytes, bool longSounds = false) {
    flattools::CFlatWriter w(15, true);
    w.Header().fps = 30;
    w.AddHeader();
    flattools::STimeLineSpec main;
    std::vector<flattools::SLibraryEntrySpec> library;
    for (int32_t i = 0; i < count; ++i) {
        flattools::SLayerSpec layer;
        layer.name = "l" + std::to_string(i);
        layer.resourceName = "s" + std::to_string(i);
        layer.kind = 4;
        layer.frameCount = 1;
        layer.soundFrames = {0};
        main.layers.push_back(std::move(layer));
        if (longSounds) {
            library.push_back({"s" + std::to_string(i), flattools::kEntrySound, LongSilentOgg(), {}, {}});
            continue;
        }
        soundtools::SWavSpec spec;
        spec.channels = 1;
        spec.pcm = soundtools::MakeTonePcm(200.0 + i, 3000, 8, 44100, 1, 16);
        const auto wav = soundtools::MakeWav(spec);
        library.push_back({"s" + std::to_string(i), flattools::kEntrySound, std::string(wav.begin(), wav.end()), {}, {}});
    }
    w.AddTimeLine(main);
    w.AddLibrary(library);
    std::string file = w.Build();
    bytes = file.size();
    auto flat = std::make_shared<partsengine::CFlatData>();
    return partsengine::ReadFlatFile(*flat, reinterpret_cast<uint8_t*>(file.data()), int64_t(file.size())) ? flat
                                                                                                            : nullptr;
}

void BM_FlatSoundLayersOnOneFrameGrowth(benchmark::State& state) {
    SFlatSoundBenchEngine& engine = FlatSoundBenchEngine();
    if (!engine.ready) return state.SkipWithError("no sound engine");
    size_t bytes = 0;
    const auto flat = SoundLayersFlat(int32_t(state.range(0)), bytes);
    if (!flat) return state.SkipWithError("the flat could not be read");
    for (auto _ : state) {
        state.PauseTiming();
        partsengine::CFlatNamePairTable pairs(nullptr);
        partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
        player.SetData(flat);
        state.ResumeTiming();
        player.Update();
        state.PauseTiming();
        engine.PlayOut();
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_FlatSoundLayersOnOneFrameGrowth)
    ->RangeMultiplier(4)
    ->Range(64, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same with sounds each held whole as 15.9 MB: what the frame's
// starts make (resident bytes above those before it, the fills' decoding
// included once they are done) is the sounds' rings, a set's 64 together
// about 1 GB from a flat of 830 KB.
void BM_FlatLongSoundLayersOnOneFrameGrowth(benchmark::State& state) {
    SFlatSoundBenchEngine& engine = FlatSoundBenchEngine();
    if (!engine.ready) return state.SkipWithError("no sound engine");
    size_t bytes = 0;
    const auto flat = SoundLayersFlat(int32_t(state.range(0)), bytes, true);
    if (!flat) return state.SkipWithError("the flat could not be read");
    double made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        partsengine::CFlatNamePairTable pairs(nullptr);
        partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
        player.SetData(flat);
        const double before = ResidentBytes();
        state.ResumeTiming();
        player.Update();
        state.PauseTiming();
        made = ResidentBytes() - before;
        murrin::GetSoundEngine()->Player()->ClearMultiChannelSet(partsengine::kFlatSoundChannelSet);
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(bytes);
    state.counters["resident_bytes_made"] = made;
}
BENCHMARK(BM_FlatLongSoundLayersOnOneFrameGrowth)
    ->RangeMultiplier(4)
    ->Range(4, 64)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
