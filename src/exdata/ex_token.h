// One token of EX text, as the text reader's passes hand it on.
#pragma once

#include <cstdint>
#include <string>

namespace exfile {

struct SToken {
    // The text as later passes see it (a constant's value may replace it).
    std::string text;
    // The text as it stood in the file; error lines quote this one.
    std::string source;
    int32_t kind = 0;
    // 1-based line of the token's first byte.
    int32_t line = 0;
};

}  // namespace exfile
