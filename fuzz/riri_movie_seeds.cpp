// Writes the seed corpus of the movie fuzz target: small whole movies from
// the test encoder (I, P and B pictures, a thumbnail, a sound image, an
// index) and bare picture chunks with their kind byte.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "tools/riri/riri_encoder.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    std::vector<riritools::SRiriYuv> frames;
    std::vector<uint8_t> rgba(48 * 32 * 4);
    for (int n = 0; n < 5; ++n) {
        for (int i = 0; i < 48 * 32; ++i) {
            rgba[size_t(i) * 4 + 0] = uint8_t((i % 48) * 5 + n * 9);
            rgba[size_t(i) * 4 + 1] = uint8_t((i / 48) * 7);
            rgba[size_t(i) * 4 + 2] = uint8_t(128 + 60 * std::sin(i / 17.0 + n));
            rgba[size_t(i) * 4 + 3] = 255;
        }
        frames.push_back(riritools::RiriYuvFromRgba(rgba.data(), 48, 32, 48 * 4));
    }
    riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, 40, "IBBP", 5);
    bool ok = fuzzsupport::WriteSeed(folder, "movie", riritools::WriteRiriMovie(movie));
    movie.hasThumbnail = true;
    movie.thumbnail = {1, 2, 3};
    movie.sound = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    movie.version = 3;
    ok = ok && fuzzsupport::WriteSeed(folder, "movie_tmnl_sound", riritools::WriteRiriMovie(movie));
    const char kinds[] = {'I', 'P', 'B'};
    for (const auto& chunk : movie.chunks) {
        std::vector<uint8_t> bare = {uint8_t(std::string(kinds, 3).find(chunk.type))};
        bare.insert(bare.end(), chunk.data.begin(), chunk.data.end());
        ok = ok && fuzzsupport::WriteSeed(folder, std::string("picture_") + chunk.type + std::to_string(bare.size()), bare);
    }
    return ok ? 0 : 1;
}
