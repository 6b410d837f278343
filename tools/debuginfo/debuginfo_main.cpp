// debuginfo [--version N] CODE OUTPUT: writes the debug-information file of a
// code file (see code_file_info.h), in the given version (default 7).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/usernotice.h"
#include "tools/debuginfo/code_file_info.h"
#include "tools/tool_files.h"
#include "vm/ain_file.h"
#include "vm/library_binding.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: debuginfo [--version N] CODE OUTPUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t version = debuginfotools::SDebugInfo().version;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version" && i + 1 < argc) {
            version = std::atoi(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) return Usage();

    std::vector<uint8_t> bytes;
    if (!toolfiles::ReadWholeFile("debuginfo", paths[0], bytes)) return 1;
    // The loader's refusals go to the log, not to a message box.
    usernotice::SetLogMode(true);
    vant3vm::CAinFile code;
    const hllbinder::CSkipLibraryBinding skipBinding;
    if (!code.LoadFromMemory(bytes.data(), bytes.size(), paths[0])) {
        std::fprintf(stderr, "debuginfo: %s is not a loadable code file\n", paths[0].c_str());
        return 1;
    }

    debuginfotools::SDebugInfo info = debuginfotools::DescribeCodeFile(code);
    info.version = version;
    if (!toolfiles::WriteFileReplacing(paths[1], debuginfotools::MakeDebugInfoFile(info))) {
        std::fprintf(stderr, "debuginfo: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    return 0;
}
