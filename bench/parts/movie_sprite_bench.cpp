// The movie part's update of one frame on the main thread, for a 1280 x 720
// movie (goal: at most 2 ms): the other frame surface installed and the
// picture due packed into it, the clock moved one picture on each time (the
// wait for the decode thread to have that picture is not timed); beside it
// a memcpy of one 1280 x 720 32-bit frame, the least any update copies.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_peak.h"
#include "cg/graph/graph.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/gui_state_image.h"
#include "parts/sprites/movie_sprite.h"
#include "platform/fs/path_map.h"
#include "support/timer_main_system.h"
#include "tools/riri/riri_encoder.h"
#include "video/riri_player.h"

namespace {

constexpr int32_t kMovieBenchWidth = 1280;
constexpr int32_t kMovieBenchHeight = 720;
constexpr int32_t kMovieBenchFrames = 30;
constexpr uint32_t kMovieBenchFrameMs = 33;

class CMovieBenchTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now; }
    uint32_t now = 100000;
};

using CMovieBenchSystem = testsupport::CTimerMainSystem<CMovieBenchTimer>;

// A silent movie of textured, moving pictures (I B B P groups of the test
// encoder) in a game folder of its own, and the modules the part takes.
class CMovieBenchWorld {
public:
    CMovieBenchWorld() {
        m_folder = std::filesystem::temp_directory_path().string() + "/movie_bench_" + std::to_string(getpid());
        std::filesystem::create_directories(m_folder);
        std::vector<riritools::SRiriYuv> frames;
        std::vector<uint8_t> rgba(size_t(kMovieBenchWidth) * kMovieBenchHeight * 4);
        for (int32_t n = 0; n < kMovieBenchFrames; ++n) {
            for (int32_t y = 0; y < kMovieBenchHeight; ++y)
                for (int32_t x = 0; x < kMovieBenchWidth; ++x) {
                    uint8_t* p = &rgba[(size_t(y) * kMovieBenchWidth + size_t(x)) * 4];
                    const int32_t sx = x + 3 * n;
                    const double ring = std::sin(std::hypot(sx - kMovieBenchWidth / 2.0, y - kMovieBenchHeight / 2.0) / 9.0);
                    p[0] = uint8_t(std::clamp(96 + 60 * ring + (sx * 64) / kMovieBenchWidth, 0.0, 255.0));
                    p[1] = uint8_t(std::clamp(110 + 50 * std::cos(sx / 23.0), 0.0, 255.0));
                    p[2] = uint8_t(std::clamp(120 + (y * 90) / kMovieBenchHeight - 40 * ring, 0.0, 255.0));
                    p[3] = 255;
                }
            frames.push_back(riritools::RiriYuvFromRgba(rgba.data(), kMovieBenchWidth, kMovieBenchHeight,
                                                        kMovieBenchWidth * 4));
        }
        const riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, kMovieBenchFrameMs, "IBBP", 6);
        const std::vector<uint8_t> bytes = riritools::WriteRiriMovie(movie);
        std::ofstream(m_folder + "/bench.riri", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        m_oldFolder = mainsystem::GetGameFolder();
        m_oldSystem = mainsystem::GetMainSystem();
        mainsystem::SetGameFolder(platform::fs::NativeToInternal(m_folder));
        mainsystem::SetMainSystem(&system);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
    }
    ~CMovieBenchWorld() {
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
        mainsystem::SetMainSystem(m_oldSystem);
        mainsystem::SetGameFolder(m_oldFolder);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CMovieBenchWorld(const CMovieBenchWorld&) = delete;
    CMovieBenchWorld& operator=(const CMovieBenchWorld&) = delete;

    CMovieBenchSystem system;

private:
    std::string m_folder;
    std::string m_oldFolder;
    IMainSystem* m_oldSystem = nullptr;
};

// Until the decode thread has queued the picture of that time; false after a
// few seconds.
bool MovieBenchWaitQueued(riri::CRiriPlayer& player, int32_t time) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const std::vector<int32_t> queued = player.QueuedTimes();
        if (std::find(queued.begin(), queued.end(), time) != queued.end()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_MovieSpriteFrameUpdate720p(benchmark::State& state) {
    CMovieBenchWorld world;
    const common::CInterfacePtr<partsengine::CMovieSprite> movie(new partsengine::CMovieSprite);
    if (!movie->Open("bench.riri", 0, 0, 0, 0, 0) || !movie->GetPlayer()->Play(0)) {
        state.SkipWithError("the movie does not open");
        return;
    }
    riri::CRiriPlayer& player = *movie->GetPlayer();
    const uint32_t start = world.system.timer.now;
    int32_t picture = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // One picture on; from the last picture back to the first.
        picture = (picture + 1) % kMovieBenchFrames;
        world.system.timer.now = start + uint32_t(picture) * kMovieBenchFrameMs;
        if (picture == 0) player.SetPosition(0);
        if (!MovieBenchWaitQueued(player, picture * int32_t(kMovieBenchFrameMs))) {
            state.SkipWithError("the decode thread fell behind");
            return;
        }
        state.ResumeTiming();
        movie->Advance(16);
        benchmark::DoNotOptimize(movie->Surface().GetSurface().Get());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kMovieBenchWidth) * kMovieBenchHeight * 4);
}
BENCHMARK(BM_MovieSpriteFrameUpdate720p)->Unit(benchmark::kMicrosecond);

// A saved state's movie records, each naming the bench's movie and playing
// it, loaded one after another in a GUI state load's scope until one is
// refused: the players' peak beside the game's own. Each part opens a player
// of its own, and its record takes a few dozen bytes. Before players were
// charged, 8 records made 8 players of about 100 MB each; now the third
// passes the load's share and is refused.
void BM_StateOfMovieRecordsLoad(benchmark::State& state) {
    CMovieBenchWorld world;
    const common::CInterfacePtr<partsengine::CMovieSprite> first(new partsengine::CMovieSprite);
    if (!first->Open("bench.riri", 0, 0, 0, 0, 0) || !first->GetPlayer()->Play(0))
        return state.SkipWithError("the movie does not open");
    fileimage::CFileImageMaker maker;
    (void)first->Save(maker);
    const std::vector<uint8_t> record = maker.GetVector();
    first->ReleaseMovie();
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        std::vector<common::CInterfacePtr<partsengine::CMovieSprite>> parts;
        partsengine::CStateChargeScope scope(partsengine::kMaxStateImageSize);
        for (int64_t i = 0; i < state.range(0); ++i) {
            parts.emplace_back(new partsengine::CMovieSprite);
            fileimage::CFileImageAnalyser reader(record.data(), record.size());
            if (!parts.back()->Load(48, reader, false)) break;
            // Until its decode thread has read as far ahead as it reads.
            (void)MovieBenchWaitQueued(*parts.back()->GetPlayer(), (kMovieBenchFrames - 1) * int32_t(kMovieBenchFrameMs));
        }
        int64_t playing = 0;
        for (const auto& part : parts) playing += part->GetPlayer() != nullptr;
        state.counters["players"] = double(playing);
        state.counters["peak_MB"] = peak.MegabytesAbove();
    }
}
BENCHMARK(BM_StateOfMovieRecordsLoad)->Arg(2)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MovieFrameMemcpy720p(benchmark::State& state) {
    const size_t bytes = size_t(kMovieBenchWidth) * kMovieBenchHeight * 4;
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MovieFrameMemcpy720p)->Unit(benchmark::kMicrosecond);

}  // namespace
