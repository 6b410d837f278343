// ainasm [--codepage N] SOURCE OUTPUT: assembles a source text into a code
// file. Names and strings are converted from UTF-8 to the runtime's code page
// (TOVAR_CODEPAGE, default 936) unless --codepage says otherwise; 0 keeps
// the source bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "tools/ain/assembler.h"
#include "tools/tool_files.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: ainasm [--codepage N] SOURCE OUTPUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    aintools::SAssembleOptions options;
    options.codePage = platform::text::ActiveCodePage();
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--codepage" && i + 1 < argc) {
            options.codePage = std::atoi(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) return Usage();

    std::string source;
    if (!toolfiles::ReadWholeFile("ainasm", paths[0], source)) return 1;
    std::vector<uint8_t> file;
    aintools::SAssembleError error;
    if (!aintools::Assemble(source, file, error, options)) {
        std::fprintf(stderr, "%s:%d: %s\n", paths[0].c_str(), error.line, error.message.c_str());
        return 1;
    }
    if (!toolfiles::WriteFileReplacing(paths[1], file)) {
        std::fprintf(stderr, "ainasm: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    return 0;
}
