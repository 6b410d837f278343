// A small writer of code files for the loader's tests and the fuzz seeds:
// chunks are written byte by byte into a body, and the body is wrapped in the
// file header and a zlib stream. It writes whatever it is told, broken files
// included. No test framework here, so the fuzz seed writer can use it too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ainfixture {

// A type descriptor as the code file stores it.
struct SType {
    int32_t code = 0;
    int32_t index = -1;
    std::vector<SType> subTypes;
};

SType Type(int32_t code, int32_t index = -1);
SType Sub(int32_t code, SType sub);  // code with one sub-type, index -1

// A local-variable record; at most one initial value is written, by the
// type's code.
struct SVar {
    std::string name;
    SType type;
    std::string secondName;
    bool hasInitialValue = false;
    int32_t initialInt = 0;
    float initialFloat = 0.0f;
    std::string initialString;
};

struct SFunc {
    int32_t address = 0;
    std::string name;
    SType returnType;
    int32_t parameterCount = 0;
    std::vector<SVar> variables;
    bool isClosure = false;
    int32_t checksum = 0;
};

class CBodyWriter {
public:
    CBodyWriter& Tag(std::string_view tag);  // the bytes as given
    CBodyWriter& Int(int32_t value);
    CBodyWriter& Float(float value);
    CBodyWriter& Str(std::string_view text);  // the bytes and a 0 byte
    CBodyWriter& Raw(std::string_view bytes);
    CBodyWriter& Type(const SType& type);
    CBodyWriter& Var(const SVar& variable);
    CBodyWriter& Function(const SFunc& function);  // a FUNC record
    CBodyWriter& Append(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Header fields a negative test may replace.
struct SHeader {
    std::string tag = "AI2";
    uint8_t freeByte = 0;
    int32_t word = 0;
    std::optional<uint32_t> bodySize;        // default: the body's size
    std::optional<uint32_t> compressedSize;  // default: the stream's size
};

// The body compressed and behind the header.
std::vector<uint8_t> MakeFile(const std::vector<uint8_t>& body, const SHeader& header = {});

// A body that uses every chunk, described by the comments in the source; the
// round-trip test checks each of its tables.
std::vector<uint8_t> SampleBody();

}  // namespace ainfixture
