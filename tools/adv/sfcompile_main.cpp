// sfcompile ARCHIVE.qpk SOURCE...: compiles every scenario function of the
// source texts into an image and packs them into a scenario archive, each
// under its function's name. A function that does not build, or that an
// image cannot hold whole (too many attributes, a name taken twice), stops
// it with the error and its place, in UTF-8, and no archive is written.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/adv/scenario_image_writer.h"
#include "tools/qpk/qpk_writer.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE.qpk SOURCE...\n", argv[0]);
        return 2;
    }
    std::vector<advtools::SScenarioSource> sources;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        sources.push_back({argv[i], std::move(text)});
    }
    std::vector<advtools::SCompiledFunction> functions;
    std::string error;
    if (!advtools::CompileScenarioSources(sources, functions, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    qpktools::CQPKWriter writer;
    for (advtools::SCompiledFunction& function : functions) writer.Add(function.name, std::move(function.image));
    if (!writer.WriteFile(argv[1])) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
