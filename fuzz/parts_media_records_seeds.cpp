// Writes the seed corpus of the movie and 3D layer records: behind the byte
// that picks the kind, movies silent and with sound at the start, inside and
// at the end, names missing and outside the game folder, odd channel and
// group numbers; 3D layers unbound, bound with states of a few sizes, and
// bound with each operation of the 3D engine failing.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/parts/media_record_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    bool ok = true;
    const auto seed = [&](const std::string& name, uint8_t selector, const std::vector<uint8_t>& record) {
        ok &= fuzzsupport::WriteKindSeed(folder, name, selector, record);
    };

    partstools::SMovieRecordSpec silent;
    silent.file = "silent.riri";
    silent.colour = {10, 20, 30};
    seed("movie-silent-start", 0, partstools::MovieSpriteRecord(silent));
    partstools::SMovieRecordSpec inside = silent;
    inside.position = 150;
    seed("movie-silent-inside", 0, partstools::MovieSpriteRecord(inside));
    partstools::SMovieRecordSpec ended = silent;
    ended.position = -1;
    seed("movie-silent-ended", 0, partstools::MovieSpriteRecord(ended));
    partstools::SMovieRecordSpec sound = silent;
    sound.file = "sound.riri";
    sound.soundID = 3;
    sound.soundGroup = 1;
    sound.position = 100;
    seed("movie-sound", 0, partstools::MovieSpriteRecord(sound));
    partstools::SMovieRecordSpec odd = sound;
    odd.soundID = -2147483647 - 1;
    odd.soundGroup = 2147483647;
    odd.colour = {-5, 300, 128};
    odd.position = 2147483647;
    seed("movie-odd-numbers", 0, partstools::MovieSpriteRecord(odd));
    partstools::SMovieRecordSpec missing = silent;
    missing.file = "gone.riri";
    seed("movie-missing", 0, partstools::MovieSpriteRecord(missing));
    partstools::SMovieRecordSpec outside = silent;
    outside.file = "../../etc/passwd";
    seed("movie-outside", 0, partstools::MovieSpriteRecord(outside));
    partstools::SMovieRecordSpec none;
    none.created = 0;
    seed("movie-none", 0, partstools::MovieSpriteRecord(none));

    const std::vector<uint8_t> emptyState{0, 0, 0, 0};
    const std::vector<uint8_t> shortState{3, 0, 0, 0, 'a', 'b', 'c'};
    seed("layer-unbound", 1, partstools::Layer3DSpriteRecord(0, {}));
    seed("layer-empty-state", 1, partstools::Layer3DSpriteRecord(1, emptyState));
    seed("layer-state", 1, partstools::Layer3DSpriteRecord(1, shortState));
    // Bits 1 to 4 of the selector: create, bind, unbind, release fail.
    for (uint8_t failure = 0; failure < 4; ++failure)
        seed("layer-failing-" + std::to_string(failure), uint8_t(1 | (2 << failure)),
             partstools::Layer3DSpriteRecord(1, shortState));
    return ok ? 0 : 1;
}
