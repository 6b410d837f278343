// What the tool link's fuzz target and its seed writer share: the debug
// information the link serves, and requests a tool would send.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzztoollink {

std::vector<uint8_t> SampleDebugFile();
// The frames of a tool's session: hello, the catalogue, breakpoints, run
// commands, pages, slots and value edits of every type.
std::vector<uint8_t> SampleSession();

}  // namespace fuzztoollink
