// cgview's frame: the real cgview, headless on the virtual clock (so that
// the pacing's sleeps cost nothing), on a generated game folder whose CG
// archive holds one 1280 x 720 picture and whose saved window settings give
// a 1920 x 1080 client with the bicubic filter, under the headless device
// (llvmpipe). cgview presents each named picture for 60 frames; the picture
// named three times and once, the difference of the two runs over the 120
// frames between them is the time of one frame (its picture's load and
// sprite included, the start-up and the end left out).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_game_folder.h"
#include "shell/mainwindow/main_view.h"
#include "shell/mainwindow/window_settings.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"

namespace {

const char kCgviewBenchGame[] = R"(function int main()
    Push 0
    Return
end
)";
const char kCgviewBenchGameName[] = "CgviewBench";
constexpr int kCgviewBenchFramesPerPicture = 60;

bool WriteCgviewBenchFiles(const std::filesystem::path& root, std::string* error) {
    cgtools::SPixels pixels = cgtools::MakePattern(1280, 720, 11);
    for (size_t i = 3; i < pixels.rgba.size(); i += 4) pixels.rgba[i] = 255;
    const std::vector<uint8_t> png = cgtools::WritePNG(pixels);
    qpktools::CQPKWriter archive;
    archive.Add("bench.png", std::string(png.begin(), png.end()));
    if (!archive.WriteFile((root / "game" / "codeCG.qpk").string())) {
        *error = "the CG archive was not written";
        return false;
    }
    mainwindow::CWindowSettings settings;
    settings.clientWidth = 1920;
    settings.clientHeight = 1080;
    settings.scalingMode = mainwindow::kScalingBicubic;
    const std::vector<uint8_t> image = settings.MakeImage();
    const std::filesystem::path save = benchgame::BenchSaveFolder(root, kCgviewBenchGameName);
    std::error_code fsError;
    std::filesystem::create_directories(save, fsError);
    std::ofstream out(save / mainwindow::kWindowSettingFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (!out) *error = "the window settings were not written";
    return bool(out);
}

// The width and height in the header of the first captured frame, to prove
// that the frames are drawn at the saved client size.
bool CgviewBenchClientIs1080p(const std::filesystem::path& root, std::string* error) {
    const std::filesystem::path frames = root / "frames";
    std::error_code fsError;
    std::filesystem::create_directories(frames, fsError);
    if (benchgame::RunInBenchGame(root, TOVAR_CGVIEW_PATH, {(root / "game").string(), "bench"},
                                  {"TOVAR_CLOCK=virtual", "TOVAR_FRAME_DIR=" + frames.string()}) != 0) {
        *error = "cgview did not show the picture";
        return false;
    }
    std::ifstream frame(frames / "frame-000001.png", std::ios::binary);
    unsigned char header[24] = {};
    frame.read(reinterpret_cast<char*>(header), sizeof header);
    const auto be32 = [&](int at) {
        return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) |
               uint32_t(header[at + 3]);
    };
    std::filesystem::remove_all(frames, fsError);
    if (!frame || be32(16) != 1920 || be32(20) != 1080) {
        *error = "the frames are not 1920 x 1080";
        return false;
    }
    return true;
}

void BM_CgviewBicubicFrame1280x720To1920x1080(benchmark::State& state) {
    std::string error;
    const std::filesystem::path root =
        benchgame::WriteBenchGame("tovar_cgview_bench", kCgviewBenchGameName, kCgviewBenchGame, &error);
    if (root.empty() || !WriteCgviewBenchFiles(root, &error) || !CgviewBenchClientIs1080p(root, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string game = (root / "game").string();
    const std::vector<std::string> environment = {"TOVAR_CLOCK=virtual"};
    const auto timedRun = [&](const std::vector<std::string>& args, double& seconds) {
        const auto start = std::chrono::steady_clock::now();
        const int status = benchgame::RunInBenchGame(root, TOVAR_CGVIEW_PATH, args, environment);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return status == 0;
    };
    for (auto _ : state) {
        double once = 0;
        double thrice = 0;
        if (!timedRun({game, "bench"}, once) || !timedRun({game, "bench", "bench", "bench"}, thrice)) {
            state.SkipWithError("cgview failed");
            break;
        }
        state.SetIterationTime(std::max(thrice - once, 0.0) / (2 * kCgviewBenchFramesPerPicture));
    }
    std::error_code fsError;
    std::filesystem::remove_all(root, fsError);
}
BENCHMARK(BM_CgviewBicubicFrame1280x720To1920x1080)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
