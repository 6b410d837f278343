// The text assembler for code files. tools/ain/README.md describes the
// syntax. The output always loads: every chunk is written, each function
// body sits between a FunctionEntry and a FunctionEnd marker, multi-word
// parameters get their placeholder variables, and the three script functions
// the runtime calls get default bodies when the source does not give them.
//
// A line `.include "file"` reads another source in its place; the path is
// taken from the including file's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace aintools {

struct SAssembleError {
    // The source path the error is in: the options' sourcePath for the
    // assembled text, else the included file's path as the include resolved it.
    std::string file;
    int line = 0;  // 1-based; 0 when no line is to blame
    std::string message;

    // "file:N: message", or "line N: message" for a source without a path
    std::string ToString() const;
};

struct SAssembleOptions {
    // 0 keeps the source bytes of names and strings; a code page number
    // (936, 932, ...) converts them from UTF-8.
    int codePage = 0;
    // Where the source was read from: includes are found beside it and
    // errors in it name it. Empty: includes are taken from the working folder.
    std::string sourcePath;
};

// The code file for the source, or false with the first error. includedFiles,
// when given, receives the path of every file the source included, each once,
// in the order first read (what the output depends on besides the source).
bool Assemble(std::string_view source, std::vector<uint8_t>& file, SAssembleError& error,
              const SAssembleOptions& options = {}, std::vector<std::string>* includedFiles = nullptr);

}  // namespace aintools
