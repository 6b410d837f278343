#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/codepage.h"

namespace platform {

bool IsDebugOutputEnabled() {
    const char* v = std::getenv("TOVAR_DEBUG_OUTPUT");
    return v && *v && std::string_view(v) != "0";
}

void WriteDebugOutput(std::string_view text) {
    if (!IsDebugOutputEnabled()) return;
    const std::string utf8 = text::CodePageToUtf8Lossy(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

}  // namespace platform
