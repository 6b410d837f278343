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

#include "bench/bench_clock.h"
#include "bench/bench_log_bytes.h"
#include "bench/bench_peak.h"
#include "cg/graph/graph.h"
#include "exdata/ex_create.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/gui_state_image.h"
#include "parts/sprites/movie_sprite.h"
#include "platform/audio/audio_device.h"
#include "platform/fs/path_map.h"
#include "platform/proc/clock.h"
#include "platform/text/codepage.h"
#include "sound/sound_device.h"
#include "sound/sound_engine.h"
#include "support/timer_main_system.h"
#include "tools/riri/riri_encoder.h"
#include "tools/sound/dense_books_ogg.h"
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

    // Another movie beside the bench's own, in the same folder.
    void WriteMovie(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(m_folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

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

// A saved state's movie records of one small movie whose sound is an Ogg
// of 559 bytes stating 64 MiB of codebooks, each record on a sound channel
// of its own (as a state of parts each naming its own channel), loaded and
// played in a GUI state load's scope: each player's channel decodes the
// sound with books of its own.
void BM_StateOfDenseSoundMovieRecordsLoad(benchmark::State& state) {
    CMovieBenchWorld world;
    std::vector<riritools::SRiriYuv> frames;
    for (const uint8_t level : {40, 120, 200}) {
        const std::vector<uint8_t> rgba(16 * 16 * 4, level);
        frames.push_back(riritools::RiriYuvFromRgba(rgba.data(), 16, 16, 16 * 4));
    }
    riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, 100, "I", 4);
    movie.sound = soundtools::MakeOggOfDenseBooks(murrin::kVorbisCodebookBytes);
    const std::vector<uint8_t> bytes = riritools::WriteRiriMovie(movie);
    const std::string folder = std::filesystem::temp_directory_path().string() + "/movie_sound_bench_" +
                               std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/dense.riri", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string oldGame = mainsystem::GetGameFolder(), oldSave = mainsystem::GetSaveFolder();
    mainsystem::SetGameFolder(platform::fs::NativeToInternal(folder));
    mainsystem::SetSaveFolder(platform::fs::NativeToInternal(folder) + "\\");
    const std::string groups = platform::text::Utf8ToCodePageLossy(
        "Ｅ＿声音グループ设置(key int id, float 默认音量大小, int 対応语音グループ编号) {\n0, 1.0, -1\n1, 1.0, -1\n}\n");
    const auto audio = platform::audio::CAudioDevice::OpenForTest();
    qpkfactory::CreateQPKFactory();
    (void)murrin::CreateSoundEngine();
    const bool started = murrin::GetSoundEngine()->InitWith(
        exfile::CreateTextEXReader(groups.data(), groups.size()),
        common::CInterfacePtr<murrin::ISoundBufferFactory>(new murrin::CDirectSound(&world.system.timer, audio)),
        &world.system.timer, mainsystem::GetGameFolder(), "code.ain", false);
    std::vector<std::vector<uint8_t>> records;
    for (int64_t i = 0; started && i < state.range(0); ++i) {
        const common::CInterfacePtr<partsengine::CMovieSprite> part(new partsengine::CMovieSprite);
        if (!part->Open("dense.riri", int32_t(100 + i), 0, 0, 0, 0) || !part->GetPlayer()->Play(0)) break;
        fileimage::CFileImageMaker maker;
        (void)part->Save(maker);
        records.push_back(maker.GetVector());
    }
    if (!started) {
        state.SkipWithError("no sound engine");
    } else if (records.size() != size_t(state.range(0))) {
        state.SkipWithError("the movie does not open");
    } else {
        for (auto _ : state) {
            const benchpeak::CPeakAbove peak;
            const double cpu = benchclock::ProcessorSeconds();
            std::vector<common::CInterfacePtr<partsengine::CMovieSprite>> parts;
            {
                partsengine::CStateChargeScope scope(partsengine::kMaxStateImageSize);
                for (const auto& record : records) {
                    parts.emplace_back(new partsengine::CMovieSprite);
                    fileimage::CFileImageAnalyser reader(record.data(), record.size());
                    if (!parts.back()->Load(48, reader, false)) parts.pop_back();
                }
            }
            // Until every channel has decoded its first blocks: the process's
            // processor time moves no more than the threads' waking costs,
            // or 30 s have passed.
            double last = -1.0;
            for (int quiet = 0, step = 0; quiet < 3 && step < 300; ++step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const double now = benchclock::ProcessorSeconds();
                quiet = now - last < 0.002 + 0.001 * double(parts.size()) ? quiet + 1 : 0;
                last = now;
            }
            state.counters["players"] = double(parts.size());
            state.counters["peak_MB"] = peak.MegabytesAbove();
            state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpu;
        }
    }
    murrin::DestroySoundEngine();
    qpkfactory::ReleaseQPKFactory();
    mainsystem::SetGameFolder(oldGame);
    mainsystem::SetSaveFolder(oldSave);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_StateOfDenseSoundMovieRecordsLoad)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// A script that sets its part's movie again at every frame while the movie
// is not playing (the way a loop is restarted), over a movie the part does
// not get, for 600 and 1,200 frames (10 and 20 s at 60 frames a second):
// arg 1 0 a movie refused at its header (8000 x 8000) whose header stretches
// over a 1 MiB thumbnail, so that reading the header reads the megabyte;
// 1 a name no file has; 2 the same in a folder last written an hour ago.
// The log's bytes and the time of all the frames.
void BM_MovieRefusedSetEveryFrame(benchmark::State& state) {
    CMovieBenchWorld world;
    const std::string folder = mainsystem::GetGameFolder();
    if (state.range(1) == 0) {
        const std::vector<uint8_t> rgba(16 * 16 * 4, 99);
        riritools::SRiriMovie movie =
            riritools::RiriEncodeFrames({riritools::RiriYuvFromRgba(rgba.data(), 16, 16, 16 * 4)}, 100, "I", 4);
        movie.width = movie.height = 8000;
        movie.hasThumbnail = true;
        movie.thumbnail.assign(size_t(1) << 20, 0x5A);
        std::vector<uint8_t> bytes = riritools::WriteRiriMovie(movie);
        const uint32_t stretched = uint32_t(bytes.size() - 8);
        for (int k = 0; k < 4; ++k) bytes[4 + k] = uint8_t(stretched >> (8 * k));
        std::ofstream(platform::fs::ToNativePath(folder) + "/refused" + std::to_string(state.range(0)) + ".riri",
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A name of each run's own: a refusal is told once a name.
    const std::string name = (state.range(1) == 0 ? "refused" : state.range(1) == 1 ? "gone" : "long_gone") +
                             std::to_string(state.range(0)) + ".riri";
    // As a game's folder stands: one written within the last seconds is
    // listed again at each miss, in case a change shares its time stamp.
    if (state.range(1) == 2) {
        const std::filesystem::path native = platform::fs::ToNativePath(folder);
        std::filesystem::last_write_time(native, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const common::CInterfacePtr<partsengine::CMovieSprite> part(new partsengine::CMovieSprite);
    benchlog::CLogBytes log;
    long logBytes = 0;
    for (auto _ : state) {
        for (int64_t frame = 0; frame < state.range(0); ++frame)
            if (part->GetPlayer() == nullptr || part->GetPlayer()->IsEnd())
                benchmark::DoNotOptimize(part->Open(name, 0, 0, 0, 0, 0));
        logBytes = log.Take();
    }
    state.counters["log_bytes"] = double(logBytes);
    state.counters["frames"] = double(state.range(0));
}
BENCHMARK(BM_MovieRefusedSetEveryFrame)
    ->Args({600, 0})
    ->Args({1200, 0})
    ->Args({600, 1})
    ->Args({1200, 1})
    ->Args({600, 2})
    ->Args({1200, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A movie record of the part playing that movie from its start; empty when
// the movie does not open.
std::vector<uint8_t> MovieBenchRecord(const std::string& file) {
    const common::CInterfacePtr<partsengine::CMovieSprite> part(new partsengine::CMovieSprite);
    if (!part->Open(file, 0, 0, 0, 0, 0) || !part->GetPlayer()->Play(0)) return {};
    fileimage::CFileImageMaker maker;
    (void)part->Save(maker);
    return maker.GetVector();
}

// Up to count copies of the record loaded in one GUI state load's scope, until
// one is refused.
std::vector<common::CInterfacePtr<partsengine::CMovieSprite>> LoadMovieBenchRecords(
    const std::vector<uint8_t>& record, int64_t count) {
    std::vector<common::CInterfacePtr<partsengine::CMovieSprite>> parts;
    partsengine::CStateChargeScope scope(partsengine::kMaxStateImageSize);
    for (int64_t i = 0; i < count; ++i) {
        parts.emplace_back(new partsengine::CMovieSprite);
        fileimage::CFileImageAnalyser reader(record.data(), record.size());
        if (!parts.back()->Load(48, reader, false)) {
            parts.pop_back();
            break;
        }
    }
    return parts;
}

// The threads of the process now (Linux: one entry a thread).
int64_t MovieBenchThreadCount() {
    std::error_code ignored;
    int64_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ignored);
         it != std::filesystem::directory_iterator(); it.increment(ignored))
        ++count;
    return count;
}

// A saved state of n movie records of one small silent movie (16 x 16, 120
// pictures 16 ms apart, a record a few dozen bytes), loaded in a GUI state
// load's scope and then shown for 60 frames of 16 ms: the players and
// threads the load leaves, their peak, and the process's processor time a
// frame (every decode thread wakes at each frame its part is shown), on the
// real clock (0) and on the virtual one (1), where each part's frame waits
// for its thread to take the wake in.
void BM_StateOfSmallMovieRecordsFrames(benchmark::State& state) {
    CMovieBenchWorld world;
    std::vector<riritools::SRiriYuv> frames;
    for (int32_t n = 0; n < 120; ++n) {
        std::vector<uint8_t> rgba(16 * 16 * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + size_t(n) * 13);
        frames.push_back(riritools::RiriYuvFromRgba(rgba.data(), 16, 16, 16 * 4));
    }
    world.WriteMovie("small.riri", riritools::WriteRiriMovie(riritools::RiriEncodeFrames(frames, 16, "IBBP", 6)));
    const std::vector<uint8_t> record = MovieBenchRecord("small.riri");
    if (record.empty()) return state.SkipWithError("the movie does not open");
    const int64_t threadsBefore = MovieBenchThreadCount();
    const bool virtualClock = state.range(1) != 0;
    if (virtualClock) platform::clock::SetVirtual(true, 1000);
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        std::vector<common::CInterfacePtr<partsengine::CMovieSprite>> parts =
            LoadMovieBenchRecords(record, state.range(0));
        const double cpu = benchclock::ProcessorSeconds();
        constexpr int32_t kShownFrames = 60;
        for (int32_t frame = 0; frame < kShownFrames; ++frame) {
            world.system.timer.now += 16;
            if (virtualClock) platform::clock::Advance(16);
            for (const auto& part : parts) part->Advance(16);
            if (!virtualClock) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        state.counters["players"] = double(parts.size());
        state.counters["threads"] = double(MovieBenchThreadCount() - threadsBefore);
        state.counters["frame_ms"] = (benchclock::ProcessorSeconds() - cpu) * 1000.0 / kShownFrames;
        state.counters["peak_MB"] = peak.MegabytesAbove();
        parts.clear();
    }
    if (virtualClock) platform::clock::SetVirtual(false);
}
BENCHMARK(BM_StateOfSmallMovieRecordsFrames)
    ->ArgsProduct({{64, 128, 256, 512}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A saved state of n movie records of a one-picture 16 x 16 movie, each
// played again whenever it ends (as a game loops a movie), shown for 60
// frames of 16 ms on the virtual clock: each loop ends the player's decode
// thread and starts another, and reads the picture again: about 0.06 ms of
// processor time a loop, 3.6, 7.5 and 14 ms a frame for 64, 128 and 249 parts
// (the load's charge holds 249), linear in them.
void BM_StateOfLoopedOnePictureMovieFrames(benchmark::State& state) {
    CMovieBenchWorld world;
    std::vector<uint8_t> rgba(16 * 16 * 4, 0x70);
    const std::vector<riritools::SRiriYuv> frames{riritools::RiriYuvFromRgba(rgba.data(), 16, 16, 16 * 4)};
    world.WriteMovie("one.riri", riritools::WriteRiriMovie(riritools::RiriEncodeFrames(frames, 1, "I", 1)));
    const std::vector<uint8_t> record = MovieBenchRecord("one.riri");
    if (record.empty()) return state.SkipWithError("the movie does not open");
    platform::clock::SetVirtual(true, 1000);
    for (auto _ : state) {
        std::vector<common::CInterfacePtr<partsengine::CMovieSprite>> parts =
            LoadMovieBenchRecords(record, state.range(0));
        const double cpu = benchclock::ProcessorSeconds();
        int64_t loops = 0;
        constexpr int32_t kShownFrames = 60;
        for (int32_t frame = 0; frame < kShownFrames; ++frame) {
            world.system.timer.now += 16;
            platform::clock::Advance(16);
            for (const auto& part : parts) {
                if (part->GetPlayer()->IsEnd()) {
                    (void)part->GetPlayer()->Play(0);
                    ++loops;
                }
                part->Advance(16);
            }
        }
        state.counters["players"] = double(parts.size());
        state.counters["loops"] = double(loops);
        state.counters["frame_ms"] = (benchclock::ProcessorSeconds() - cpu) * 1000.0 / kShownFrames;
        parts.clear();
    }
    platform::clock::SetVirtual(false);
}
BENCHMARK(BM_StateOfLoopedOnePictureMovieFrames)
    ->Arg(64)->Arg(128)->Arg(256)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A silent movie of side x side: a key picture and one that copies it, then
// B pictures 1 ms apart
// of a few dozen bytes that predict each macroblock from outside the
// picture (each as much work as its whole size), for 20 s.
std::vector<uint8_t> FastVectorMovie(int32_t side) {
    std::vector<uint8_t> rgba(size_t(side) * size_t(side) * 4, 0x80);
    const riritools::SRiriYuv frame = riritools::RiriYuvFromRgba(rgba.data(), side, side, side * 4);
    riritools::CRiriEncoder encoder(side, side, 8);
    riritools::SRiriMovie movie;
    movie.width = side;
    movie.height = side;
    riritools::RiriDefaultMatrices(movie.intraMatrix, movie.nonIntraMatrix);
    constexpr uint32_t kFastPictures = 20000;
    movie.duration = kFastPictures;
    movie.chunks.push_back({'I', encoder.EncodeI(frame, 0)});
    movie.chunks.push_back({'P', encoder.EncodeP(frame, 1)});
    const int32_t count = (side / 16) * (side / 16);
    for (uint32_t n = 2; n < kFastPictures; ++n)
        movie.chunks.push_back({'B', riritools::RiriVectorBPicture(n, count, -2047)});
    movie.indexChunks = {{0, 0}};
    return riritools::WriteRiriMovie(movie);
}

// A saved state of n movie records of one such movie of 256 x 256, loaded
// in a GUI state load's scope until one is refused, then shown for 30
// frames of 33 ms on the virtual clock. Each player's wake read what its own
// bound let it, so the players a load holds multiplied a frame's work: 6.8
// ms a frame for one, 51, 104 and 208 ms for 8, 16 and 32 (the load holds
// 33). The players decoding at once now share a wake's pixels: 27, 25 and
// 19 ms.
void BM_StateOfFastMovieRecordsFrames(benchmark::State& state) {
    CMovieBenchWorld world;
    const std::vector<uint8_t> bytes = FastVectorMovie(256);
    world.WriteMovie("fast.riri", bytes);
    state.counters["file_KB"] = double(bytes.size()) / 1024.0;
    const std::vector<uint8_t> record = MovieBenchRecord("fast.riri");
    if (record.empty()) return state.SkipWithError("the movie does not open");
    platform::clock::SetVirtual(true, 1000);
    for (auto _ : state) {
        std::vector<common::CInterfacePtr<partsengine::CMovieSprite>> parts =
            LoadMovieBenchRecords(record, state.range(0));
        const double cpu = benchclock::ProcessorSeconds();
        constexpr int32_t kShownFrames = 30;
        for (int32_t frame = 0; frame < kShownFrames; ++frame) {
            world.system.timer.now += 33;
            platform::clock::Advance(33);
            for (const auto& part : parts) part->Advance(33);
        }
        state.counters["players"] = double(parts.size());
        state.counters["frame_ms"] = (benchclock::ProcessorSeconds() - cpu) * 1000.0 / kShownFrames;
        parts.clear();
    }
    platform::clock::SetVirtual(false);
}
BENCHMARK(BM_StateOfFastMovieRecordsFrames)
    ->Arg(1)->Arg(8)->Arg(16)->Arg(32)->Arg(64)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
