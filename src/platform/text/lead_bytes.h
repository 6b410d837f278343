// Which bytes lead a two-byte character in the runtime's code pages.
#pragma once

#include <cstdint>

namespace platform::text {

// Whether the byte leads a two-byte character in the code page: Shift-JIS
// (932) 0x81-0x9F and 0xE0-0xFC, its half-width katakana 0xA1-0xDF being
// single bytes; GBK, UHC and Big5 (936, 949, 950) 0x81-0xFE; none in a
// single-byte code page.
bool IsLeadByte(int codePage, uint8_t byte);
// The same for the active code page.
bool IsActiveLeadByte(uint8_t byte);

}  // namespace platform::text
