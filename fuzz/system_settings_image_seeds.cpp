// Writes the seed corpus of the settings image fuzz target: images the
// library makes, with no backup files and with a few save names.

#include "fuzz_support.h"
#include "shell/libraries/system_service_library.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    systemservice::CApp empty;
    systemservice::CApp listing;
    for (const char* name : {"save01.asd", "save02.asd", "system.asd"}) listing.AddBackupFile(name);
    const bool ok = fuzzsupport::WriteSeed(argv[1], "empty", empty.MakeSettingsImage()) &&
                    fuzzsupport::WriteSeed(argv[1], "backups", listing.MakeSettingsImage());
    return ok ? 0 : 1;
}
