// Writes the seed corpus of the log viewer settings' fuzz target.

#include "adv/lorrow/log_viewer_setting.h"
#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    if (!fuzzsupport::WriteSeed(argv[1], "default", lorrow::MakeWindowPosImage({}))) return 1;
    return fuzzsupport::WriteSeed(argv[1], "moved", lorrow::MakeWindowPosImage({-20, 30, 800, 600})) ? 0 : 1;
}
