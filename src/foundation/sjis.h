// Table-driven conversion between Shift-JIS (code page 932, half-width
// katakana and the IBM extension rows included) and UTF-8, for text that
// leaves or enters the process over HTTP. Independent of the runtime's own
// code page and of any platform converter.
//
// Both converters run to the end of the input, write one '*' for each
// character or sequence they cannot convert, and return whether everything
// converted. The output is emptied first; an empty input gives an empty
// output and true.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The character number of a code (a byte, or lead * 256 + trail), numbering
// every code of the table in ascending order; -1 for a code outside it.
int32_t SJISCodeToIndex(uint8_t lead, uint8_t trail);

// Bytes below 0x20 are copied unchanged. A lead byte takes the next byte with
// it when that byte can be a second byte at all; otherwise (and at the end of
// the text) the lead alone becomes '*'. 0x7F counts as a lead byte.
bool ConvertSJISToUTF8(std::string& out, std::string_view in);

// The Shift-JIS code of a two-byte UTF-8 sequence, or 0.
uint16_t DecodeUTF8Pair(uint8_t lead, uint8_t trail);
// The Shift-JIS code of a three-byte UTF-8 sequence, or 0.
uint16_t DecodeUTF8Triple(uint8_t first, uint8_t second, uint8_t third);

// Bytes up to 0x7E are copied unchanged. A sequence's length comes from its
// lead byte; a sequence cut short by a byte that does not continue it (or by
// the end of the text) becomes one '*' and conversion goes on with that byte.
// Four-byte sequences, 0x7F and stray continuation bytes never convert.
// A code above 255 is written high byte first.
bool ConvertUTF8ToSJIS(std::string& out, std::string_view in);
