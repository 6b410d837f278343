// qpkpack: packs every file below a folder into one resource archive.
//
//   qpkpack [-2|-3] <folder> <archive>
//
// Entry names are the files' paths below the folder with '\' between the
// parts, in the runtime's code page. Version 3 is the default.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/qpk/qpk_pack_folder.h"
#include "tools/qpk/qpk_writer.h"

int main(int argc, char** argv) {
    int version = 3;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-2" || arg == "-3") {
            version = arg[1] - '0';
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s [-2|-3] <folder> <archive>\n", argv[0]);
        return 2;
    }
    qpktools::CQPKWriter writer;
    writer.Options().version = version;
    std::string error;
    if (!qpktools::AddFolder(writer, args[0], error)) {
        std::fprintf(stderr, "qpkpack: %s\n", error.c_str());
        return 1;
    }
    if (!writer.WriteFile(args[1])) {
        std::fprintf(stderr, "qpkpack: cannot write %s\n", args[1].c_str());
        return 1;
    }
    std::printf("qpkpack: %zu entries in %s (version %d)\n", writer.Entries().size(), args[1].c_str(), version);
    return 0;
}
