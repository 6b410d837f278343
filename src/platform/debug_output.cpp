#include "platform/debug_output.h"

#include <atomic>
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
    // Standard error is where a failure would be told: once it is gone there
    // is nobody to tell.
    static std::atomic<bool> closed{false};
    if (closed.load() || !IsDebugOutputEnabled()) return;
    std::string utf8 = text::CodePageToUtf8Lossy(text);
    if (utf8.empty() || utf8.back() != '\n') utf8 += '\n';
    if (std::fwrite(utf8.data(), 1, utf8.size(), stderr) != utf8.size() || std::fflush(stderr) != 0) {
        closed.store(true);
        std::clearerr(stderr);
    }
}

}  // namespace platform
