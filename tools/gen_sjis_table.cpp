// Writes the Shift-JIS (code page 932) and UTF-8 tables of the runtime's
// table-driven converter, taken from the C library's CP932 converter at build
// time so that no hand-copied table can drift from the platform's.
//
//   gen_sjis_table <out.h> <out.cpp>
//
// The character set is every single-byte character of 0x20-0x7E and
// 0xA1-0xDF, and every double-byte code that converts to one character and
// back to the same code. That leaves out the user-defined area (0xF040-0xF9FC)
// and the duplicate codes whose character the encoder writes elsewhere: the
// NEC-selected IBM extensions (0xED40-0xEEFC), nine NEC row-13 symbols that
// repeat JIS symbols, and fifteen IBM extension symbols that repeat NEC or JIS
// ones. The reverse tables are the exact inverse of the forward table, so the
// encoder's one-way compatibility mappings (U+00A5 to 0x5C and the like) are
// not taken either. The layout is checked against the counts the converter was
// designed for; a C library with another CP932 table fails the build.
#include <iconv.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kExpectedDoubleByteCount = 7326;
constexpr int kExpectedCharacterCount = 95 + 63 + kExpectedDoubleByteCount;
constexpr int kExpectedTripleRows = 355;
constexpr uint8_t kPairLeads[] = {0xC2, 0xC3, 0xCE, 0xCF, 0xD0, 0xD1};

class CConverter {
public:
    CConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~CConverter() {
        if (Ok()) iconv_close(m_cd);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    bool Convert(const std::string& in, std::string& out) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[32];
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
        out.assign(buffer, static_cast<size_t>(outPtr - buffer));
        return true;
    }

private:
    iconv_t m_cd;
};

size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC0 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    return 0;
}

bool IsTrailByte(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool IsLeadByte(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsUserDefined(int code) { return code >= 0xF040 && code <= 0xF9FC; }

std::string CodeBytes(int code) {
    if (code < 0x100) return std::string(1, static_cast<char>(code));
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

struct SCharacter {
    int code;
    std::string utf8;
};

int Fail(const char* what) {
    std::fprintf(stderr, "gen_sjis_table: %s\n", what);
    return 1;
}

// Row tables hold only the continuation bytes 0x80-0xBF: any other last byte
// has no entry.
using Row = std::vector<uint16_t>;

void WriteRow(std::FILE* f, const Row& row) {
    std::fputs("    {", f);
    for (size_t i = 0; i < row.size(); ++i) std::fprintf(f, "%s0x%04X", i ? ", " : "", row[i]);
    std::fputs("},\n", f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: gen_sjis_table <out.h> <out.cpp>");
    CConverter decoder("UTF-8", "CP932");
    CConverter encoder("CP932", "UTF-8");
    if (!decoder.Ok() || !encoder.Ok()) return Fail("the C library offers no CP932 converter");

    std::vector<SCharacter> characters;
    std::vector<std::pair<int, int>> ranges;
    auto add = [&](int code, const std::string& utf8) {
        if (!ranges.empty() && ranges.back().second == code - 1 && (code >= 0x100) == (ranges.back().first >= 0x100))
            ranges.back().second = code;
        else
            ranges.emplace_back(code, code);
        characters.push_back({code, utf8});
    };

    for (int code = 0x20; code <= 0xDF; ++code) {
        if (code == 0x7F) code = 0xA1;
        std::string utf8;
        if (!decoder.Convert(CodeBytes(code), utf8)) return Fail("a single-byte character does not convert");
        add(code, utf8);
    }
    const size_t singleRanges = ranges.size();
    if (singleRanges != 2 || characters.size() != 95 + 63) return Fail("unexpected single-byte ranges");

    for (int code = 0x8140; code <= 0xFCFC; ++code) {
        if (!IsLeadByte(code >> 8) || !IsTrailByte(code & 0xFF) || IsUserDefined(code)) continue;
        std::string utf8, back;
        if (!decoder.Convert(CodeBytes(code), utf8)) continue;
        if (utf8.empty() || Utf8Length(static_cast<unsigned char>(utf8[0])) != utf8.size() || utf8.size() > 3)
            return Fail("a double-byte code converts to something other than one character of up to 3 bytes");
        if (!encoder.Convert(utf8, back) || back != CodeBytes(code)) continue;  // a duplicate code
        add(code, utf8);
    }
    if (static_cast<int>(characters.size()) != kExpectedCharacterCount)
        return Fail("the CP932 table has another number of characters than expected");
    if (ranges.back() != std::make_pair(0xFC40, 0xFC4B)) return Fail("the last range is not 0xFC40-0xFC4B");

    // Reverse rows, keyed by the UTF-8 bytes before the last one.
    std::map<int, Row> pairRows, tripleRows;
    for (const SCharacter& c : characters) {
        const auto* u = reinterpret_cast<const unsigned char*>(c.utf8.data());
        if (c.utf8.size() == 1) continue;
        std::map<int, Row>& rows = c.utf8.size() == 2 ? pairRows : tripleRows;
        const int key = c.utf8.size() == 2 ? u[0] : (u[0] << 8) | u[1];
        const int last = u[c.utf8.size() - 1];
        Row& row = rows[key];
        row.resize(64, 0);
        if (row[static_cast<size_t>(last - 0x80)] != 0) return Fail("two codes for one character");
        row[static_cast<size_t>(last - 0x80)] = static_cast<uint16_t>(c.code);
    }
    if (pairRows.size() != std::size(kPairLeads)) return Fail("unexpected two-byte UTF-8 rows");
    for (uint8_t lead : kPairLeads)
        if (!pairRows.count(lead)) return Fail("unexpected two-byte UTF-8 rows");
    if (static_cast<int>(tripleRows.size()) != kExpectedTripleRows) return Fail("unexpected three-byte UTF-8 rows");

    std::FILE* h = std::fopen(argv[1], "w");
    if (!h) return Fail("cannot write the header");
    std::fprintf(h,
                 "// Generated by gen_sjis_table from the C library's CP932 converter. Do not edit.\n"
                 "#pragma once\n\n#include <cstdint>\n\nnamespace sjis::table {\n\n"
                 "inline constexpr int kRangeCount = %zu;\n"
                 "inline constexpr int kCharacterCount = %zu;\n"
                 "inline constexpr int kPairRowCount = %zu;\n"
                 "inline constexpr int kTripleRowCount = %zu;\n\n"
                 "// First and last code of each range, ascending; a code is a byte or lead * 256 + trail.\n"
                 "extern const uint16_t kRanges[kRangeCount][2];\n"
                 "// The UTF-8 form of each character number, zero-padded to 3 bytes.\n"
                 "extern const uint8_t kForward[kCharacterCount][3];\n"
                 "// Row of a two-byte UTF-8 sequence by its lead byte - 0xC0; -1 for none.\n"
                 "extern const int8_t kPairRowOfLead[32];\n"
                 "// Row of a three-byte UTF-8 sequence by its first byte - 0xE0 and second byte - 0x80; -1 for none.\n"
                 "extern const int16_t kTripleRowOf[16][64];\n"
                 "// Shift-JIS code by the last UTF-8 byte - 0x80; 0 for none.\n"
                 "extern const uint16_t kPairRows[kPairRowCount][64];\n"
                 "extern const uint16_t kTripleRows[kTripleRowCount][64];\n\n"
                 "}  // namespace sjis::table\n",
                 ranges.size(), characters.size(), pairRows.size(), tripleRows.size());
    const bool headerOk = std::fclose(h) == 0;

    std::FILE* f = std::fopen(argv[2], "w");
    if (!f || !headerOk) return Fail("cannot write the tables");
    std::fputs("// Generated by gen_sjis_table from the C library's CP932 converter. Do not edit.\n"
               "#include \"sjis_table.h\"\n\nnamespace sjis::table {\n\n",
               f);
    std::fputs("const uint16_t kRanges[kRangeCount][2] = {\n", f);
    for (const auto& [first, last] : ranges) std::fprintf(f, "    {0x%04X, 0x%04X},\n", first, last);
    std::fputs("};\n\nconst uint8_t kForward[kCharacterCount][3] = {\n", f);
    for (const SCharacter& c : characters) {
        unsigned char b[3] = {};
        std::memcpy(b, c.utf8.data(), c.utf8.size());
        std::fprintf(f, "    {0x%02X, 0x%02X, 0x%02X},  // %04X\n", b[0], b[1], b[2], c.code);
    }
    std::fputs("};\n\nconst int8_t kPairRowOfLead[32] = {", f);
    for (int lead = 0xC0, n = 0; lead < 0xE0; ++lead) {
        const int row = pairRows.count(lead) ? n++ : -1;
        std::fprintf(f, "%s%d", lead > 0xC0 ? ", " : "", row);
    }
    std::fputs("};\n\nconst int16_t kTripleRowOf[16][64] = {\n", f);
    int rowNumber = 0;
    for (int first = 0xE0; first < 0xF0; ++first) {
        std::fputs("    {", f);
        for (int second = 0x80; second < 0xC0; ++second) {
            const int row = tripleRows.count((first << 8) | second) ? rowNumber++ : -1;
            std::fprintf(f, "%s%d", second > 0x80 ? ", " : "", row);
        }
        std::fputs("},\n", f);
    }
    std::fputs("};\n\nconst uint16_t kPairRows[kPairRowCount][64] = {\n", f);
    for (const auto& entry : pairRows) WriteRow(f, entry.second);
    std::fputs("};\n\nconst uint16_t kTripleRows[kTripleRowCount][64] = {\n", f);
    for (const auto& entry : tripleRows) WriteRow(f, entry.second);
    std::fputs("};\n\n}  // namespace sjis::table\n", f);
    if (std::fclose(f) != 0) return Fail("cannot write the tables");
    return 0;
}
