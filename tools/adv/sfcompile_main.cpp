// sfcompile ARCHIVE.qpk SOURCE...: compiles every scenario function of the
// source texts into an image and packs them into a scenario archive, each
// under its function's name. A function that does not build stops it with
// the error and its place.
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
    qpktools::CQPKWriter writer;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<advtools::SCompiledFunction> functions;
        std::string error;
        if (!advtools::CompileScenarioText(text, functions, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
        for (advtools::SCompiledFunction& function : functions) writer.Add(function.name, std::move(function.image));
    }
    if (!writer.WriteFile(argv[1])) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
