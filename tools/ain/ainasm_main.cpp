// ainasm [--codepage N] [--depfile FILE] SOURCE OUTPUT: assembles a source
// text into a code file. Names and strings are converted from UTF-8 to the
// runtime's code page (TOVAR_CODEPAGE, default 936) unless --codepage says
// otherwise; 0 keeps the source bytes. --depfile writes a make-style rule
// naming the source and every file it included, so that a build assembles
// again when any of them changes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "tools/ain/assembler.h"
#include "tools/tool_files.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: ainasm [--codepage N] [--depfile FILE] SOURCE OUTPUT\n");
    return 2;
}

// A path in a make-style rule: spaces, '#' and '$' would otherwise split or
// end the rule.
std::string DepfilePath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

bool WriteDepfile(const std::string& path, const std::string& output, const std::string& source,
                  const std::vector<std::string>& included) {
    std::string rule = DepfilePath(output) + ":";
    rule += " " + DepfilePath(source);
    for (const std::string& file : included) rule += " \\\n  " + DepfilePath(file);
    rule += "\n";
    return toolfiles::WriteFileReplacing(path, std::vector<uint8_t>(rule.begin(), rule.end()));
}

}  // namespace

int main(int argc, char** argv) {
    aintools::SAssembleOptions options;
    options.codePage = platform::text::ActiveCodePage();
    std::string depfile;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--codepage" && i + 1 < argc) {
            options.codePage = std::atoi(argv[++i]);
        } else if (arg == "--depfile" && i + 1 < argc) {
            depfile = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) return Usage();

    std::string source;
    if (!toolfiles::ReadWholeFile("ainasm", paths[0], source)) return 1;
    options.sourcePath = paths[0];
    std::vector<uint8_t> file;
    aintools::SAssembleError error;
    std::vector<std::string> included;
    if (!aintools::Assemble(source, file, error, options, &included)) {
        std::fprintf(stderr, "%s:%d: %s\n", error.file.c_str(), error.line, error.message.c_str());
        return 1;
    }
    if (!toolfiles::WriteFileReplacing(paths[1], file)) {
        std::fprintf(stderr, "ainasm: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    if (!depfile.empty() && !WriteDepfile(depfile, paths[1], paths[0], included)) {
        std::fprintf(stderr, "ainasm: cannot write %s\n", depfile.c_str());
        return 1;
    }
    return 0;
}
