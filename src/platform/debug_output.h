// The debugger output of the process. Linux has no debugger output channel,
// so the texts go to standard error, and only when TOVAR_DEBUG_OUTPUT is set
// to a non-empty value other than "0": by default a player's terminal stays
// free of the runtime's debugging chatter.
#pragma once

#include <string_view>

namespace platform {

// Read at every call, so that the setting can change while the process runs.
bool IsDebugOutputEnabled();

// Writes the runtime's code-page text, converted to UTF-8, as a line of its
// own: a line feed is added when the text does not end in one (many texts are
// written without, and would run into the next). Once standard error cannot
// be written, nothing more is tried.
void WriteDebugOutput(std::string_view text);

}  // namespace platform
