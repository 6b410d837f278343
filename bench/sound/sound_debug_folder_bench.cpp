// A debug sound folder of n loose Oggs, each a few hundred bytes whose setup
// headers state what one decoder may make at its most, beside the same number
// of an encoder's short Oggs: the scan the sound engine runs as it starts,
// and the first ask for one sound's loop range; and an Ogg of many small
// links opened once. Rows give the processor time and the resident peak
// above what was there before.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "foundation/filesystem.h"
#include "sound/sound_data.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_index.h"
#include "tools/sound/dense_books_ogg.h"
#include "tools/sound/sound_fixtures.h"

namespace {

namespace stdfs = std::filesystem;

// A folder of count copies of the sound, removed at the end.
class CDebugSoundBenchFolder {
public:
    CDebugSoundBenchFolder(const std::vector<uint8_t>& sound, int64_t count) {
        std::random_device rd;
        m_folder = stdfs::temp_directory_path() / ("tovar_debug_sound_" + std::to_string(rd()));
        stdfs::create_directories(m_folder);
        for (int64_t i = 0; i < count; ++i) {
            std::ofstream out(m_folder / ("se" + std::to_string(10000 + i) + ".ogg"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(sound.data()), static_cast<std::streamsize>(sound.size()));
        }
    }
    ~CDebugSoundBenchFolder() {
        std::error_code ec;
        stdfs::remove_all(m_folder, ec);
    }
    CDebugSoundBenchFolder(const CDebugSoundBenchFolder&) = delete;
    CDebugSoundBenchFolder& operator=(const CDebugSoundBenchFolder&) = delete;

    std::string Internal() const { return filesystem::NativeToInternalPath(m_folder.string()); }

private:
    stdfs::path m_folder;
};

void DebugFolderOf(benchmark::State& state, const std::vector<uint8_t>& sound) {
    const CDebugSoundBenchFolder folder(sound, state.range(0));
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const double start = benchclock::ProcessorSeconds();
        murrin::CDebugSoundFolder debug;
        debug.Scan(folder.Internal(), -1);
        const double scanned = benchclock::ProcessorSeconds();
        const murrin::SSoundInfo* info = debug.FindInfo("se10000");
        const double asked = benchclock::ProcessorSeconds();
        state.counters["scan_s"] = scanned - start;
        state.counters["first_ask_s"] = asked - scanned;
        state.counters["loop_end"] = info ? info->loopEnd : -1;
        state.counters["peak_MB"] = peak.MegabytesAbove();
        state.counters["sounds"] = static_cast<double>(debug.Count());
    }
    state.SetLabel(std::to_string(sound.size()) + " bytes each");
}

// Codebooks of value vectors up to what one sound may make.
void BM_DebugFolderOfDenseBooksOggsGrowth(benchmark::State& state) {
    DebugFolderOf(state, soundtools::MakeOggOfDenseBooks(murrin::kVorbisCodebookBytes));
}
BENCHMARK(BM_DebugFolderOfDenseBooksOggsGrowth)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two links, each with residues classifying through a book of 65,536
// entries: the tables a decoder makes as it seeks to the first link.
void BM_DebugFolderOfResidueTablesOggsGrowth(benchmark::State& state) {
    const soundtools::SVorbisBook small;
    const soundtools::SVorbisBook group{16, 65536, true, 0};
    DebugFolderOf(state, soundtools::MakeOggOfBooks({small, group}, 2, 8, {4, 2, 1}));
}
BENCHMARK(BM_DebugFolderOfResidueTablesOggsGrowth)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// An Ogg of n links of a few hundred bytes each, opened once, as the first
// Prepare of a sound or ask for its length opens it: the decoder walks the
// chain to find each link's headers and end.
void BM_OggOfManyLinksOpenGrowth(benchmark::State& state) {
    const soundtools::SVorbisBook small;
    const std::vector<uint8_t> ogg = soundtools::MakeOggOfBooks({small}, static_cast<uint32_t>(state.range(0)), 1);
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const double cpu = benchclock::ProcessorSeconds();
        common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
        const auto source = murrin::CreateSoundData(ogg.data(), static_cast<uint32_t>(ogg.size()), format.Get(), "bench");
        benchmark::DoNotOptimize(source.IsValid());
        state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpu;
        state.counters["peak_MB"] = peak.MegabytesAbove();
    }
    state.SetLabel(std::to_string(ogg.size()) + " bytes");
}
BENCHMARK(BM_OggOfManyLinksOpenGrowth)->Arg(1024)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond);

// The reference: an encoder's Ogg of a tenth of a second.
void BM_DebugFolderOfSmallOggsGrowth(benchmark::State& state) {
    const std::vector<int16_t> tone(size_t{4410} * 2, 1000);
    DebugFolderOf(state, soundtools::MakeOgg(tone, 2, 44100, 0.4f));
}
BENCHMARK(BM_DebugFolderOfSmallOggsGrowth)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
