// Writes the seed corpus of the command line's fuzz target into the folder
// named by its argument: lines with every switch, quotes and positional words.
#include <string>

#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const char* const lines[] = {
        "-D=dlls /C=1 word",
        "-D=\"a b\" c \"quoted word\"",
        "-H=1A2B -P=1234 -A= -R=1",
        "-H=zz -P=none -D=first -D=second",
        "/R=x -C= \"\" -D=\"open",
    };
    int n = 0;
    for (const char* line : lines)
        if (!fuzzsupport::WriteSeed(folder, "line" + std::to_string(++n), std::string(line))) return 1;
    return 0;
}
