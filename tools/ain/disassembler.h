// Prints a loaded code file in the assembler's syntax. For a file the
// assembler wrote, assembling the text gives the same bytes again. Other
// files print as far as the syntax can say; the text then starts with
// comments naming what will not rebuild exactly.
#pragma once

#include <string>

namespace vant3vm {
class CAinFile;
}

namespace aintools {

struct SDisassembleOptions {
    // 0 prints names and strings as stored; a code page number shows text
    // of that code page as UTF-8 (bytes that do not convert are escaped).
    int codePage = 0;
};

std::string Disassemble(const vant3vm::CAinFile& file, const SDisassembleOptions& options = {});

}  // namespace aintools
