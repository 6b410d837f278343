// aindump [--codepage N] FILE: prints a code file in the assembler's syntax.
// Text is shown as UTF-8 from the runtime's code page (TOVAR_CODEPAGE,
// default 936) unless --codepage says otherwise; 0 prints the stored bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/usernotice.h"
#include "platform/text/codepage.h"
#include "tools/ain/disassembler.h"
#include "tools/tool_files.h"
#include "vm/library_binding.h"
#include "vm/ain_file.h"

int main(int argc, char** argv) {
    aintools::SDisassembleOptions options;
    options.codePage = platform::text::ActiveCodePage();
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--codepage" && i + 1 < argc) {
            options.codePage = std::atoi(argv[++i]);
        } else if (path.empty() && !arg.empty() && arg[0] != '-') {
            path = arg;
        } else {
            std::fprintf(stderr, "usage: aindump [--codepage N] FILE\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: aindump [--codepage N] FILE\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!toolfiles::ReadWholeFile("aindump", path, bytes)) return 1;
    // The loader's refusals go to the log, not to a message box.
    usernotice::SetLogMode(true);
    vant3vm::CAinFile file;
    // Reading a file needs none of the libraries it names.
    const hllbinder::CSkipLibraryBinding skipBinding;
    if (!file.LoadFromMemory(bytes.data(), bytes.size(), path)) {
        std::fprintf(stderr, "aindump: %s is not a loadable code file\n", path.c_str());
        return 1;
    }
    const std::string text = aintools::Disassemble(file, options);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
