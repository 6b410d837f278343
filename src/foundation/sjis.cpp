/*
 * Converts text between Shift-JIS and UTF-8 through lookup tables, one character at a time. One
 * direction turns a code into a running character number and copies the UTF-8 bytes stored under
 * it; the other picks a table row by the leading bytes and a column by the last one. A failed
 * lookup puts a '*' in the output and makes the result false, but never stops the loop.
 */
#include "foundation/sjis.h"

#include "sjis_table.h"

namespace {

using namespace sjis::table;

// Second bytes of code page 932.
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// 0 for bytes that cannot start a multi-byte sequence.
size_t SequenceLength(uint8_t lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    // Four-byte sequences have no table, but knowing their length lets a whole one become a single
    // '*' instead of four.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

void AppendCharacter(std::string& out, int32_t number) {
    // Table entries have a fixed width and shorter characters are filled up with zeros, which must
    // not reach the text.
    for (uint8_t b : kForward[number])
        if (b != 0) out += static_cast<char>(b);
}

}  // namespace

int32_t SJISCodeToIndex(uint8_t lead, uint8_t trail) {
    const int32_t code = lead * 256 + trail;
    int32_t s = 0;
    // The ranges must ascend, or the early -1 would be wrong; s counts the codes in the ranges
    // already passed. With ranges 10-12 and 20-25, code 21 gives 21 - 20 + 3 = 4.
    for (const auto& range : kRanges) {
        if (code < range[0]) return -1;
        if (code <= range[1]) return code - range[0] + s;
        s += range[1] - range[0] + 1;
    }
    return -1;
}

bool ConvertSJISToUTF8(std::string& out, std::string_view in) {
    out.clear();
    out.reserve(in.size() + in.size() / 2);
    bool complete = true;
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<uint8_t>(in[i]);
        int32_t number = -1;
        if (b < 0x20) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (b <= 0x7E) {
            number = b - 0x20;
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            // Continues the numbering of the single bytes: 0x7E is number 94, and 0xA1 - 0x42 is
            // 95.
            number = b - 0x42;
            ++i;
        } else if (i + 1 < in.size() && IsTrailByte(static_cast<uint8_t>(in[i + 1]))) {
            number = SJISCodeToIndex(b, static_cast<uint8_t>(in[i + 1]));
            // Both bytes are consumed even when the table lacks the pair, so it costs one '*'.
            i += 2;
        } else {
            // A byte that cannot be a second byte (a line feed, say) is not
            // swallowed by the broken lead before it.
            ++i;
        }
        if (number < 0) {
            out += '*';
            complete = false;
        } else {
            AppendCharacter(out, number);
        }
    }
    return complete;
}

uint16_t DecodeUTF8Pair(uint8_t lead, uint8_t trail) {
    if (!IsContinuation(trail) || lead < 0xC0 || lead > 0xDF) return 0;
    // The checks above keep both indexes inside the tables; a negative row means that no character
    // starts with this lead.
    const int row = kPairRowOfLead[lead - 0xC0];
    return row < 0 ? 0 : kPairRows[row][trail - 0x80];
}

uint16_t DecodeUTF8Triple(uint8_t first, uint8_t second, uint8_t third) {
    if (!IsContinuation(third) || !IsContinuation(second) || first < 0xE0 || first > 0xEF) return 0;
    const int row = kTripleRowOf[first - 0xE0][second - 0x80];
    return row < 0 ? 0 : kTripleRows[row][third - 0x80];
}

bool ConvertUTF8ToSJIS(std::string& out, std::string_view in) {
    out.clear();
    out.reserve(in.size() * 2 / 3);
    bool complete = true;
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<uint8_t>(in[i]);
        if (b <= 0x7E) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const size_t length = SequenceLength(b);
        // For a byte that cannot start a sequence the length is 0, so have stays 1 and the loop
        // still advances. For E3 81 41 have stops at 2: one '*' is written and 41 is read next as
        // 'A'.
        size_t have = 1;
        while (have < length && i + have < in.size() && IsContinuation(static_cast<uint8_t>(in[i + have]))) ++have;
        uint16_t code = 0;
        if (length == 2 && have == 2) {
            code = DecodeUTF8Pair(b, static_cast<uint8_t>(in[i + 1]));
        } else if (length == 3 && have == 3) {
            code = DecodeUTF8Triple(b, static_cast<uint8_t>(in[i + 1]), static_cast<uint8_t>(in[i + 2]));
        }
        // A complete sequence is consumed whole; a broken one up to the byte
        // that broke it, which then starts afresh.
        i += have;
        if (code == 0) {
            out += '*';
            complete = false;
        } else if (code > 0xFF) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        } else {
            out += static_cast<char>(code);
        }
    }
    return complete;
}
