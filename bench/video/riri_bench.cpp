// Decoding RIRI movies: a 1280 x 720 and a 640 x 480 movie of 30 pictures at
// 30 per second (I B B P groups from the test encoder, textured and moving),
// read, decoded and packed into a 32-bit picture as the player does for
// every frame shown, in multiples of real time on one core; beside it the
// cost of only copying the same number of packed frames. And a stop far
// after the key picture of a 2048 x 2048 movie of pictures that copy it, and
// a wake's decoding of pictures that each predict their whole size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "sound/sound_data.h"
#include "tools/riri/riri_encoder.h"
#include "video/riri_decoder.h"
#include "video/riri_player.h"

namespace {

constexpr int32_t kRiriBenchFrames = 30;
constexpr double kRiriBenchFps = 30.0;

struct SRiriBenchMovie {
    std::string path;
    int32_t width;
    int32_t height;
    size_t bytes;
};

// The movies written so far, removed when the program ends.
struct SRiriBenchMovies {
    std::map<int32_t, SRiriBenchMovie> byWidth;
    ~SRiriBenchMovies() {
        for (const auto& [width, movie] : byWidth) {
            std::error_code ignored;
            std::filesystem::remove(movie.path, ignored);
        }
    }
};

const SRiriBenchMovie& RiriBenchMovie(int32_t width, int32_t height) {
    static SRiriBenchMovies written;
    auto& movies = written.byWidth;
    auto it = movies.find(width);
    if (it != movies.end()) return it->second;
    std::vector<riritools::SRiriYuv> frames;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int32_t n = 0; n < kRiriBenchFrames; ++n) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                const int32_t sx = x + 3 * n;
                const double ring = std::sin(std::hypot(sx - width / 2.0, y - height / 2.0) / 9.0);
                const uint32_t noise = uint32_t(sx * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
                p[0] = uint8_t(std::clamp(96 + 60 * ring + (sx * 64) / width + double(noise), 0.0, 255.0));
                p[1] = uint8_t(std::clamp(110 + 50 * std::cos(sx / 23.0) + double(noise), 0.0, 255.0));
                p[2] = uint8_t(std::clamp(120 + (y * 90) / height - 40 * ring, 0.0, 255.0));
                p[3] = 255;
            }
        }
        frames.push_back(riritools::RiriYuvFromRgba(rgba.data(), width, height, width * 4));
    }
    riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, 33, "IBBP", 6);
    const auto bytes = riritools::WriteRiriMovie(movie);
    const std::string path = std::filesystem::temp_directory_path().string() + "/riri_bench_" + std::to_string(getpid()) + "_" + std::to_string(width) + ".riri";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return movies[width] = {path, width, height, bytes.size()};
}

void BM_RiriDecodeAndPack(benchmark::State& state) {
    const SRiriBenchMovie& movie = RiriBenchMovie(int32_t(state.range(0)), int32_t(state.range(1)));
    std::vector<uint32_t> surface(size_t(movie.width) * size_t(movie.height));
    riri::SFrameSlot slots[4];
    int64_t pictures = 0;
    for (auto _ : state) {
        for (auto& s : slots) s.reference = false;  // the last pass's decoder is gone
        riri::CRiriDecoder decoder;
        if (!decoder.Open(movie.path)) {
            state.SkipWithError("open failed");
            return;
        }
        for (;;) {
            riri::SFrameSlot* slot = nullptr;
            for (auto& s : slots) {
                if (!s.reference) {
                    slot = &s;
                    break;
                }
            }
            slot->Resize(movie.width, movie.height);
            uint32_t time = 0;
            if (!decoder.ReadPicture(*slot, time)) break;
            slot->PackToSurface(reinterpret_cast<uint8_t*>(surface.data()), movie.width * 4, movie.width,
                                movie.height);
            ++pictures;
        }
        benchmark::DoNotOptimize(surface.data());
    }
    state.counters["fps"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(double(pictures) / kRiriBenchFps, benchmark::Counter::kIsRate);
    state.counters["kbit_per_s"] = double(movie.bytes) * 8 / 1000 / (kRiriBenchFrames / kRiriBenchFps);
}
BENCHMARK(BM_RiriDecodeAndPack)->Args({1280, 720})->Args({640, 480})->Unit(benchmark::kMillisecond);

// The floor: copying as many packed frames as the movie shows.
void BM_RiriCopyFrames(benchmark::State& state) {
    const size_t pixels = size_t(state.range(0)) * size_t(state.range(1));
    std::vector<uint32_t> from(pixels, 0xFF808080u);
    std::vector<uint32_t> to(pixels);
    int64_t frames = 0;
    for (auto _ : state) {
        for (int32_t n = 0; n < kRiriBenchFrames; ++n) {
            std::memcpy(to.data(), from.data(), pixels * 4);
            benchmark::ClobberMemory();
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / kRiriBenchFps, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RiriCopyFrames)->Args({1280, 720})->Args({640, 480})->Unit(benchmark::kMillisecond);

// A sound player that takes every call: the stop's movie states a sound so
// that it opens without a main system's timer.
class CRiriBenchSound final : public riri::IRiriSoundPlayer {
public:
    // Refusing, it refuses every sound for its bytes, as the engine's
    // channels refuse a format no buffer plays; failing, its channels take
    // no sound and it asks the sound module whether the bytes alone refuse
    // it, as the engine's channels do.
    enum class EMode { Playing, Refusing, Failing };
    explicit CRiriBenchSound(bool refusing = false) : m_mode(refusing ? EMode::Refusing : EMode::Playing) {}
    explicit CRiriBenchSound(EMode mode) : m_mode(mode) {}
    bool LoadMemory(int32_t, const uint8_t*, uint32_t, int32_t) override {
        ++loads;
        return m_mode == EMode::Playing;
    }
    bool SetLoop(int32_t, int32_t) override { return true; }
    bool Play(int32_t) override { return true; }
    bool Stop(int32_t) override { return true; }
    bool IsPlaying(int32_t) override { return false; }
    bool Seek(int32_t, uint32_t) override { return true; }
    int32_t GetPosition(int32_t) override { return 0; }
    bool ReleaseChannel(int32_t) override { return true; }
    bool RefusesImage(const uint8_t* data, uint32_t size) override {
        return m_mode == EMode::Refusing || (m_mode == EMode::Failing && murrin::SoundImageRefused(data, size));
    }
    int64_t loads = 0;

private:
    EMode m_mode;
};

// One 2048 x 2048 key picture and `copies` P pictures 10 ms apart that copy
// it (a few hundred bytes each), indexed at the key picture only.
std::string RiriBenchStopMovie(int32_t copies) {
    constexpr int32_t kSide = 2048;
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4, 0x80);
    const riritools::SRiriYuv frame = riritools::RiriYuvFromRgba(rgba.data(), kSide, kSide, kSide * 4);
    riritools::CRiriEncoder encoder(kSide, kSide, 8);
    riritools::SRiriMovie movie;
    movie.width = kSide;
    movie.height = kSide;
    riritools::RiriDefaultMatrices(movie.intraMatrix, movie.nonIntraMatrix);
    movie.sound = {'R', 'I', 'F', 'F', 1, 2, 3};
    movie.duration = uint32_t(copies + 1) * 10;
    movie.chunks.push_back({'I', encoder.EncodeI(frame, 0)});
    const std::vector<uint8_t> copy = encoder.EncodeP(frame, 10);
    for (int32_t n = 1; n <= copies; ++n) {
        std::vector<uint8_t> data = copy;
        for (int32_t i = 0; i < 4; ++i) data[size_t(i)] = uint8_t((uint32_t(n) * 10) >> (8 * i));
        movie.chunks.push_back({'P', std::move(data)});
    }
    movie.indexChunks = {{0, 0}};
    const auto bytes = riritools::WriteRiriMovie(movie);
    const std::string path = std::filesystem::temp_directory_path().string() + "/riri_bench_stop_" +
                             std::to_string(getpid()) + "_" + std::to_string(copies) + ".riri";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// A stop at the last picture decodes at most its limit of them (256 at this
// size), so that 250 and 1,000 copies cost about the same.
void BM_RiriStopFarAfterTheKeyPicture(benchmark::State& state) {
    const std::string path = RiriBenchStopMovie(int32_t(state.range(0)));
    CRiriBenchSound sound;
    riri::CRiriPlayer player(&sound);
    if (!player.Open(path, 0, 0)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) player.StopAt(int32_t(state.range(0)) * 10);
    player.Close();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_RiriStopFarAfterTheKeyPicture)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// What one wake of a player (one each frame the movie is shown) decodes
// when a movie's pictures come 1 ms apart: each frame lets most of what the
// last wake read go past, so every frame asks for a wake's count again. A
// wake read as many pictures as the player keeps slots (30 up to about 1.2
// million pixels, 9 at 2048 x 2048); it now reads at most the pictures of
// riri::kRiriWakePixels. B pictures of a few dozen bytes predicting every
// macroblock from both references, at vector 0 in place, at -1 half a
// pixel off, at -2047 from outside the picture.
void BM_RiriWakeOfVectorBPictures(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    const int32_t vector = int32_t(state.range(1));
    const int32_t wake = riri::RiriWakePictureCount(side, side);
    std::vector<uint8_t> rgba(size_t(side) * size_t(side) * 4, 0x80);
    const riritools::SRiriYuv frame = riritools::RiriYuvFromRgba(rgba.data(), side, side, side * 4);
    riritools::CRiriEncoder encoder(side, side, 8);
    const std::vector<uint8_t> key = encoder.EncodeI(frame, 0);
    const int32_t count = (side / 16) * (side / 16);
    std::vector<std::vector<uint8_t>> pictures;
    for (int32_t n = 1; n <= wake; ++n) pictures.push_back(riritools::RiriVectorBPicture(uint32_t(n), count, vector));
    riri::SRiriHeader header;
    header.width = side;
    header.height = side;
    riritools::RiriDefaultMatrices(header.intraMatrix, header.nonIntraMatrix);
    riri::CPictureDecoder decoder(&header);
    decoder.Reset();
    riri::SFrameSlot reference;
    riri::SFrameSlot slot;
    uint32_t time = 0;
    decoder.DecodeI(reference, time, key.data(), key.size());
    for (auto _ : state) {
        for (const auto& picture : pictures) {
            if (!decoder.DecodeB(slot, time, picture.data(), picture.size())) {
                state.SkipWithError("a picture did not decode");
                return;
            }
        }
        benchmark::DoNotOptimize(slot.luma.data());
    }
    state.counters["pictures"] = wake;
    state.counters["bytes_a_picture"] = double(pictures.front().size());
}
BENCHMARK(BM_RiriWakeOfVectorBPictures)
    ->Args({256, 0})->Args({512, 0})->Args({1024, 0})->Args({2048, 0})
    ->Args({1024, -1})->Args({2048, -1})
    ->Args({256, -2047})->Args({512, -2047})->Args({1024, -2047})->Args({2048, -2047})
    ->Unit(benchmark::kMillisecond);

// One 16 x 16 picture and the given sound, written as `name` and opened
// state.range(0) times by a part made afresh each time.
void OpenRiriMovieOfSoundAgain(benchmark::State& state, std::vector<uint8_t> soundImage, const char* name,
                               CRiriBenchSound& sound) {
    const std::vector<uint8_t> rgba(16 * 16 * 4, 99);
    riritools::SRiriMovie movie =
        riritools::RiriEncodeFrames({riritools::RiriYuvFromRgba(rgba.data(), 16, 16, 16 * 4)}, 100, "I", 4);
    movie.sound = std::move(soundImage);
    const auto bytes = riritools::WriteRiriMovie(movie);
    const std::string path = std::filesystem::temp_directory_path().string() + "/" + name + "_" +
                             std::to_string(getpid()) + "_" + std::to_string(state.range(0)) + ".riri";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    int64_t opened = 0;
    for (auto _ : state)
        for (int64_t ask = 0; ask < state.range(0); ++ask) opened += riri::CRiriPlayer(&sound).Open(path, 1, 0) ? 1 : 0;
    std::filesystem::remove(path);
    if (opened != 0) state.SkipWithError("the movie opened");
    state.counters["asks"] = double(state.range(0));
    state.counters["channel_loads"] = double(sound.loads);
}

// A movie of one 16 x 16 picture whose sound is 1 MiB of bytes no buffer
// plays, opened again at every frame by a script waiting for it to play (a
// part made afresh each time, as a script's open makes one): each open read
// the sound image again and asked a channel for it. Args: asks (n and 2n).
void BM_RiriMovieOfRefusedSoundOpenedAgain(benchmark::State& state) {
    CRiriBenchSound sound(true);
    OpenRiriMovieOfSoundAgain(state, std::vector<uint8_t>(size_t(1) << 20, 'X'), "riri_bench_refused_sound", sound);
}
BENCHMARK(BM_RiriMovieOfRefusedSoundOpenedAgain)->Arg(600)->Arg(1200)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same with a sound that is a WAV whose header states 48,000 Hz, which
// no buffer plays, and 1 MiB of samples: the channels refuse it and the
// player asks the sound module whether the bytes alone refuse it. Before,
// a WAV was never refused for its bytes and each open read the movie and
// asked a channel again. Args: asks (n and 2n).
void BM_RiriMovieOfUnplayableWavOpenedAgain(benchmark::State& state) {
    const uint32_t samples = 1u << 20;
    std::vector<uint8_t> wav;
    const auto le = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(uint8_t(value >> (8 * i)));
    };
    const auto tag = [&wav](const char* four) { wav.insert(wav.end(), four, four + 4); };
    tag("RIFF");
    le(36 + samples, 4);
    tag("WAVE");
    tag("fmt ");
    le(16, 4);
    le(1, 2);
    le(2, 2);
    le(48000, 4);
    le(48000 * 4, 4);
    le(4, 2);
    le(16, 2);
    tag("data");
    le(samples, 4);
    wav.resize(wav.size() + samples, 0);
    CRiriBenchSound sound(CRiriBenchSound::EMode::Failing);
    OpenRiriMovieOfSoundAgain(state, std::move(wav), "riri_bench_unplayable_wav", sound);
}
BENCHMARK(BM_RiriMovieOfUnplayableWavOpenedAgain)->Arg(600)->Arg(1200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
