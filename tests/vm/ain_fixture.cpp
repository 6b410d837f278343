/*
 * Serialises a code file from plain values: a chained writer appends little-endian words,
 * zero-terminated texts and raw bytes to one byte vector, and its record methods build types,
 * variables and functions out of those. The finished body is then compressed with zlib and put
 * behind a 16-byte header whose fields a caller may override. The sample body's records refer to
 * one another by number and code offset, so reordering one of its tables means changing the
 * numbers that point into it.
 */
#include "vm/ain_fixture.h"

#include <bit>
#include <cstring>
#include <utility>

#include "foundation/compression.h"
#include "foundation/imemory.h"

namespace ainfixture {
namespace {

// Lowest byte first, whatever the host's byte order: 0x1234 becomes 34 12 00 00.
void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Adds 96 plus the byte's position to each byte, wrapping at 256, so equal letters are stored
// differently by place: "abc" (97, 98, 99) becomes 193, 195, 197.
std::string Scramble(std::string_view text) {
    std::string stored(text);
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(static_cast<uint8_t>(stored[i]) + 96 + i);
    return stored;
}

}  // namespace

SType Type(int32_t code, int32_t index) { return SType{code, index, {}}; }

SType Sub(int32_t code, SType sub) { return SType{code, -1, {std::move(sub)}}; }

CBodyWriter& CBodyWriter::Tag(std::string_view tag) { return Raw(tag); }

CBodyWriter& CBodyWriter::Int(int32_t value) {
    PutLE32(m_bytes, static_cast<uint32_t>(value));
    return *this;
}

CBodyWriter& CBodyWriter::Float(float value) { return Int(std::bit_cast<int32_t>(value)); }

CBodyWriter& CBodyWriter::Str(std::string_view text) {
    Raw(text);
    m_bytes.push_back(0);
    return *this;
}

CBodyWriter& CBodyWriter::Raw(std::string_view bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// Writes code, index and sub-type count, then recurses in order. Sub(79, Type(10, -1)) comes out
// as the words 79, -1, 1, 10, -1, 0.
CBodyWriter& CBodyWriter::Type(const SType& type) {
    Int(type.code).Int(type.index).Int(static_cast<int32_t>(type.subTypes.size()));
    for (const SType& sub : type.subTypes) Type(sub);
    return *this;
}

CBodyWriter& CBodyWriter::Var(const SVar& variable) {
    // The flag word is written before the value it announces. A set flag with a type code outside
    // the switch writes no value after it, so such a record ends at the flag.
    Str(variable.name).Str(variable.secondName).Type(variable.type).Int(variable.hasInitialValue ? 1 : 0);
    if (!variable.hasInitialValue) return *this;
    switch (variable.type.code) {
    case 10:
    case 47:
    case 92: return Int(variable.initialInt);
    case 11: return Float(variable.initialFloat);
    case 12: return Str(variable.initialString);
    default: return *this;
    }
}

CBodyWriter& CBodyWriter::Function(const SFunc& function) {
    Int(function.address).Str(function.name).Type(function.returnType).Int(function.parameterCount);
    Int(static_cast<int32_t>(function.variables.size())).Int(function.isClosure ? 1 : 0).Int(function.checksum);
    for (const SVar& variable : function.variables) Var(variable);
    return *this;
}

CBodyWriter& CBodyWriter::Append(const std::vector<uint8_t>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> MakeFile(const std::vector<uint8_t>& body, const SHeader& header) {
    std::vector<uint8_t> stream;
    const auto compressor = quibb::CreateZlibCompressor(0);
    // The packed buffer is copied out before its reference is released. If compression gives
    // nothing, the stream stays empty and the header's default compressed size is 0.
    if (IMemory* packed = compressor->Compress(body.data(), static_cast<int>(body.size()))) {
        const uint8_t* bytes = packed->GetBuffer();
        if (bytes) stream.assign(bytes, bytes + packed->GetSize());
        packed->Release();
    }
    std::vector<uint8_t> file(header.tag.begin(), header.tag.end());
    // Cuts or zero-pads the tag to three bytes, so a test's odd tag cannot shift the fields after
    // it: 3 + 1 + 4 + 4 + 4 bytes.
    file.resize(3);
    file.push_back(header.freeByte);
    PutLE32(file, static_cast<uint32_t>(header.word));
    PutLE32(file, header.bodySize.value_or(static_cast<uint32_t>(body.size())));
    PutLE32(file, header.compressedSize.value_or(static_cast<uint32_t>(stream.size())));
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

std::vector<uint8_t> SampleBody() {
    const SType kInt = Type(10);
    const SType kVoid = Type(0);
    CBodyWriter w;
    w.Tag("VERS").Int(14);

    // 40 code bytes, each its own offset; functions start at 2, 10, 20, 30, 35.
    std::string code;
    for (int i = 0; i < 40; ++i) code.push_back(static_cast<char>(i));
    w.Tag("CODE").Int(40).Raw(code);

    w.Tag("FUNC").Int(5);
    w.Function({2, "main", kInt, 0, {}, false, 0x1234});
    w.Function({10, "0", kVoid, 0, {}, false, 0});
    // ref int takes two words: a filler variable of code 0 follows it.
    w.Function({20,
                "f",
                Type(12),
                3,
                {{"a", Type(18)}, {"<filler>", kVoid}, {"b", Type(13, 0)}, {"c", Type(11), "", true, 0, 1.5f}},
                false,
                -7});
    w.Function({30, "f", kVoid, 1, {{"x", Sub(79, kInt)}}, false, 0});
    w.Function({35,
                "S@0",
                kVoid,
                0,
                {{"v", kInt, "", true, 7},
                 {"w", Type(47), "", true, 1},
                 {"e", Type(92, 0), "", true, 2},
                 {"s", Type(12), "", true, 0, 0.0f, "hi"}},
                true,
                0});

    w.Tag("MAIN").Int(0);
    w.Tag("GVER").Int(123);

    w.Tag("DELG").Int(0).Int(1);
    w.Str("D").Type(kInt).Int(1).Int(1).Var({"p", kInt});

    // S implements I (struct 1) at offset 4, is built by S@0 and has a
    // two-entry method table.
    w.Tag("STRT").Int(2);
    // One interface entry, the pair (1, 4), then function 4, which is S@0 counted from 0 in the
    // FUNC chunk above, and -1.
    w.Str("S").Int(1).Int(1).Int(4).Int(4).Int(-1);
    w.Int(2).Var({"m", kInt}).Var({"n", Type(12)});
    w.Int(2).Int(2).Int(3);
    w.Str("I").Int(0).Int(-1).Int(-1).Int(0).Int(0);

    w.Tag("GLOB").Int(2);
    w.Str("g1").Str("key1").Type(kInt).Int(0);
    w.Str("g2").Str("").Type(Type(63, 0)).Int(-1);

    w.Tag("HLL0").Int(2);
    w.Str("system").Int(2);
    w.Str("Exit").Type(kVoid).Int(1).Str("code").Type(kInt);
    w.Str("Peek").Type(kInt).Int(0);
    w.Str("Math").Int(1);
    w.Str("Max").Type(kInt).Int(2).Str("a").Type(kInt).Str("b").Type(kInt);

    // An integer table whose value 1 repeats, and a string table.
    w.Tag("SWI0").Int(2);
    w.Int(2).Int(12).Int(3).Int(1).Int(14).Int(5).Int(16).Int(1).Int(18);
    w.Int(4).Int(-1).Int(2).Int(0).Int(22).Int(1).Int(24);

    w.Tag("STR0").Int(3).Str("alpha").Str("beta").Str("");
    w.Tag("MSG1").Int(2).Int(0);
    const std::string abc = Scramble("abc");
    // Messages carry their length in front and no closing 0 byte, hence Raw and not Str.
    w.Int(3).Raw(abc).Int(0);
    w.Tag("ENUM").Int(1).Str("E");
    w.Tag("OBJG").Int(1).Str("grp");
    return w.Bytes();
}

}  // namespace ainfixture
