// The variable-length codes of the movie pictures, written once: the
// decoder builds its look-up tables from these lists and the test encoder
// finds its codes in them, so a code can only ever be wrong in both.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace riri {

struct SVlcCode {
    std::string bits;  // '0' and '1', first bit first
    int32_t value;
};

// Coefficient values: run and level packed, or one of the two marks.
constexpr int32_t kRiriCoefEndOfBlock = -1;
constexpr int32_t kRiriCoefEscape = -2;
constexpr int32_t RiriCoef(int32_t run, int32_t level) { return run * 256 + level; }
constexpr int32_t RiriCoefRun(int32_t value) { return value / 256; }
constexpr int32_t RiriCoefLevel(int32_t value) { return value % 256; }
constexpr int32_t kRiriSkipEscape = -1;
constexpr int32_t kRiriAllBlocksPattern = 63;

// The run/level codes (all beginning with 1) and the escape; a sign bit
// follows every one but the escape.
const std::vector<SVlcCode>& RiriRunLevelCodes();
// Every coefficient after an intra block's DC value and after a non-intra
// block's first: end of block, "01" (run 0, level 1), then the run/level codes.
const std::vector<SVlcCode>& RiriMainCoefCodes();
// A non-intra block's first coefficient: "0" (run 0, level 1), then the
// run/level codes.
const std::vector<SVlcCode>& RiriFirstCoefCodes();
const std::vector<SVlcCode>& RiriMotionCodes();
// Skip counts 0..34 and the escape (adds 35, another code follows).
const std::vector<SVlcCode>& RiriSkipCodes();
const std::vector<SVlcCode>& RiriPTypeCodes();
const std::vector<SVlcCode>& RiriBTypeCodes();
const std::vector<SVlcCode>& RiriLumaDcCodes();
const std::vector<SVlcCode>& RiriChromaDcCodes();
const std::vector<SVlcCode>& RiriPatternCodes();

// Macroblock type bits.
constexpr int32_t kRiriMbIntra = 1;
constexpr int32_t kRiriMbPattern = 2;
constexpr int32_t kRiriMbBackward = 4;
constexpr int32_t kRiriMbForward = 8;
constexpr int32_t kRiriMbQuant = 16;

// A decoding table built from one code list: the first 8 bits find short
// codes directly, longer codes go through a second table of the full length.
class CRiriVlcTable {
public:
    explicit CRiriVlcTable(const std::vector<SVlcCode>& codes);
    // Decodes from the next 32 bits (top bit first); false for a bit run
    // that is no code. length receives the code's length.
    bool Decode(uint32_t bits, int32_t& value, uint32_t& length) const {
        const SEntry& e = m_short[bits >> 24];
        if (e.length != 0 && e.length <= 8) {
            value = e.value;
            length = e.length;
            return true;
        }
        if (m_longBits == 0) return false;
        const SEntry& l = m_long[bits >> (32 - m_longBits)];
        if (l.length == 0) return false;
        value = l.value;
        length = l.length;
        return true;
    }

private:
    struct SEntry {
        int32_t value = 0;
        uint32_t length = 0;
    };
    SEntry m_short[256];
    std::vector<SEntry> m_long;
    uint32_t m_longBits = 0;
};

}  // namespace riri
