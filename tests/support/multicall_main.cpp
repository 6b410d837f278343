// Runs the tool the program was started as (a link named after it).
#include <cstdio>

#include "multicall.h"

int main(int argc, char** argv) {
    const std::string_view name = multicall::BaseName(argv[0]);
    for (const multicall::STool& tool : multicall::Tools()) {
        if (tool.name == name) {
            return tool.main(argc, argv);
        }
    }
    std::fprintf(stderr, "%s: start this program through a link named after one of its tools:\n", argv[0]);
    for (const multicall::STool& tool : multicall::Tools()) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(tool.name.size()), tool.name.data());
    }
    return 2;
}
