// The text assembler for code files. tools/ain/README.md describes the
// syntax. The output always loads: every chunk is written, each function
// body sits between a FunctionEntry and a FunctionEnd marker, multi-word
// parameters get their placeholder variables, and the three script functions
// the runtime calls get default bodies when the source does not give them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace aintools {

struct SAssembleError {
    int line = 0;  // 1-based; 0 when no line is to blame
    std::string message;

    // "line N: message"
    std::string ToString() const;
};

struct SAssembleOptions {
    // 0 keeps the source bytes of names and strings; a code page number
    // (936, 932, ...) converts them from UTF-8.
    int codePage = 0;
};

// The code file for the source, or false with the first error.
bool Assemble(std::string_view source, std::vector<uint8_t>& file, SAssembleError& error,
              const SAssembleOptions& options = {});

}  // namespace aintools
