// cgconvert: turns a PNG into a QNT or an AJP picture for a game folder.
//
//   cgconvert [--qnt|--ajp] <input.png> <output>
//
// Without a switch the output's extension chooses (".ajp" gives AJP,
// anything else QNT).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cg/cg_convert.h"
#include "tools/tool_files.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    int chosen = -1;  // -1 by extension, 0 QNT, 1 AJP
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--qnt") {
            chosen = 0;
        } else if (arg == "--ajp") {
            chosen = 1;
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s [--qnt|--ajp] <input.png> <output>\n", argv[0]);
        return 2;
    }
    if (chosen < 0) {
        const std::string& name = args[1];
        const std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
        chosen = (tail == ".ajp" || tail == ".AJP") ? 1 : 0;
    }
    std::vector<uint8_t> png;
    if (!toolfiles::ReadWholeFile("cgconvert", args[0], png)) return 1;
    std::vector<uint8_t> out;
    std::string error;
    if (!cgtools::ConvertPNG(png, chosen ? cgtools::ConvertTarget::AJP : cgtools::ConvertTarget::QNT, out, error)) {
        std::fprintf(stderr, "cgconvert: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    if (!toolfiles::WriteFileReplacing(args[1], out)) {
        std::fprintf(stderr, "cgconvert: cannot write %s\n", args[1].c_str());
        return 1;
    }
    std::printf("cgconvert: %s (%zu bytes)\n", args[1].c_str(), out.size());
    return 0;
}
