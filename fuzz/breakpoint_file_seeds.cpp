// Writes the breakpoint file reader's seed corpus into the folder named by
// its argument: files as the runtime writes them, and one with line feeds
// alone and an unreadable number.
#include <string>

#include "debugger/host/breakpoint_file.h"
#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    using Point = zelkanalysis::CBreakPointFile::SPoint;
    const std::string folder = argv[1];
    const std::string two = zelkanalysis::CBreakPointFile::Format(
        {Point{"main.jaf", 4, true, "v0 == 7", 1}, Point{"sub\\x.jaf", 0, false, "v1", 2}});
    const std::string one = zelkanalysis::CBreakPointFile::Format({Point{"a.jaf", 9, true, "", 0}});
    bool ok = fuzzsupport::WriteSeed(folder, "two", two);
    ok = fuzzsupport::WriteSeed(folder, "one", one) && ok;
    ok = fuzzsupport::WriteSeed(folder, "lenient", std::string("a\n\n5\n1\nv0 > 1\nx\n")) && ok;
    return ok ? 0 : 1;
}
