// Feeds arbitrary text to the headless back end's input script parser, then
// drops the events it queued (never delivered: a signal line raises
// nothing). A script it refuses must queue nothing and say why.
//
// The dialog answers a script queues are not dropped: the layer has no way
// to, and a run adds only a few bytes for each of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/window/headless_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    std::string error;
    const bool loaded = platform::headless::LoadInputScript(script, &error);
    if (!loaded && (platform::headless::PendingInputCount() != 0 || error.empty())) std::abort();
    platform::headless::ClearInput();
    return 0;
}
