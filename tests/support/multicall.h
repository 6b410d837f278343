// A multi-call program: several test tools linked into one, each chosen by
// the name the program was started under (a link named after the tool). One
// link of the instrumented libraries costs more than compiling a small tool.
#pragma once

#include <span>
#include <string_view>

namespace multicall {

struct STool {
    std::string_view name;
    int (*main)(int argc, char** argv);
};

// Generated for each program from its list of tools.
std::span<const STool> Tools();

// The last component of a program path.
inline std::string_view BaseName(std::string_view program) {
    if (const size_t slash = program.rfind('/'); slash != std::string_view::npos) {
        program.remove_prefix(slash + 1);
    }
    return program;
}

}  // namespace multicall
