// Bytes from the system's random source, for what must not be foreseen from
// outside the process (the key of the tables that hash names read from files).
#pragma once

#include <cstddef>

namespace platform::sysinfo {

// Fills the buffer; false when the source could not give every byte.
bool FillRandom(void* buffer, size_t size);

}  // namespace platform::sysinfo
