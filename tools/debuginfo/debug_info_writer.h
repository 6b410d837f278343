// Writes debug-information files (".DebugA") of any version, for tests, fuzz
// seeds and end-to-end game folders. Every field the runtime reads is
// written from the description as given, so that a test can store exactly
// the records, counts and odd values it means; the write options break the
// container (tag, key block, sizes, cut streams) and the counts that old
// versions repeat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace debuginfotools {

// A type record. Up to version 5 a record stores its array depth and no
// elements; from version 6 on its element types and no depth.
struct SDebugType {
    int32_t code = 10;
    std::string name;
    int32_t depth = 0;
    std::vector<SDebugType> elements;
};

// A parameter of a function in files up to version 4. With a default the
// flag is stored as 1 followed by the default's fields, which the runtime
// skips.
struct SDebugParameter {
    SDebugType type;
    std::string name;
    bool hasDefault = false;
};

// A function record; struct members are stored alike.
struct SDebugFunction {
    std::string name;
    // Version 5 on.
    std::string declaration;
    // Up to version 4, from which the runtime writes the declaration out.
    SDebugType returnType{0, "", 0, {}};
    std::vector<SDebugParameter> parameters;
    std::string detailText;
    int32_t detailNumber = 0;
};

struct SDebugStruct {
    std::string name;
    std::string text;
    int32_t number = 0;
    std::vector<SDebugFunction> members;
};

struct SDebugVariable {
    int32_t kind = 0;
    std::string name;
    // As stored: the second and fourth count from 1.
    int32_t rangeA = 0;
    int32_t rangeB = 1;
    int32_t rangeC = 0;
    int32_t rangeD = 1;
    int32_t index = 0;
    SDebugType type;
    int32_t function = -1;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

struct SDebugSource {
    std::string name;
    // Stored with its length; an empty text is stored as length 0.
    std::string text;
    // One code address per source line, -1 for a line without code.
    std::vector<int32_t> lines;
    // Stored in place of the line count (then lines are written as given).
    std::optional<int32_t> lineCountOverride;
    std::vector<SDebugVariable> variables;
};

struct SDebugInfo {
    int32_t version = 7;
    std::vector<SDebugSource> files;
    std::vector<SDebugFunction> functions;
    std::vector<SDebugStruct> structs;
    // Version 7 on, in stored order (a name may repeat).
    std::vector<std::pair<std::string, int32_t>> intConstants;
    std::vector<std::pair<std::string, float>> floatConstants;
    std::vector<std::pair<std::string, std::string>> stringConstants;
    std::vector<std::pair<std::string, int32_t>> boolConstants;
};

struct SDebugInfoWriteOptions {
    std::string tag = "JDBG";
    // The key block's tag; std::nullopt leaves the block out. Written only
    // for versions that have it unless forced.
    std::optional<std::string> keyTag = "KEYC";
    bool forceKeyBlock = false;
    // What the container states instead of the true sizes.
    std::optional<int32_t> packedSize;
    std::optional<int32_t> unpackedSize;
    // Bytes dropped from the end of the stream, and bytes added after it.
    size_t cutStream = 0;
    std::string trailing;
    // Versions 3 and 4: the file count repeated after the line tables and in
    // the variable block, and that block's tag.
    std::optional<int32_t> repeatedFileCount;
    std::string variableBlockTag = "JDG2";
};

// The payload before it is packed.
std::vector<uint8_t> MakeDebugInfoPayload(const SDebugInfo& info, const SDebugInfoWriteOptions& options = {});
// A whole file around a payload, which may be any bytes.
std::vector<uint8_t> WrapDebugInfoPayload(const std::vector<uint8_t>& payload, int32_t version,
                                          const SDebugInfoWriteOptions& options = {});
std::vector<uint8_t> MakeDebugInfoFile(const SDebugInfo& info, const SDebugInfoWriteOptions& options = {});

}  // namespace debuginfotools
