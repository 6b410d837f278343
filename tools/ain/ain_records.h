// The records a code file is written from. They mirror what the loader reads,
// field for field, but are plain data: the writer keeps no indexes and checks
// nothing, so that tests can describe broken files as easily as sound ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vant3vm {
class CObjType;
}

namespace aintools {

// A type descriptor as the file stores it: code, index, sub-types.
struct SType {
    int32_t code = 0;
    int32_t index = -1;
    std::vector<SType> subTypes;

    bool operator==(const SType&) const = default;
};

SType MakeType(int32_t code, int32_t index = -1);
SType MakeType(int32_t code, int32_t index, SType subType);

// Stack words a value of the type takes, by the runtime's rules (0 for codes
// that have no value, -1 for a generic reference to a type that cannot be
// referenced).
int32_t TypeSlotCount(const SType& type);

// The runtime's descriptor and back.
vant3vm::CObjType ToObjType(const SType& type);
SType FromObjType(const vant3vm::CObjType& type);

// Local variable, parameter, struct member.
struct SVariableRecord {
    std::string name;
    std::string secondName;
    SType type;
    bool hasInitialValue = false;
    int32_t initialInt = 0;
    float initialFloat = 0;
    std::string initialString;
};

struct SFunctionRecord {
    int32_t address = 0;
    std::string name;
    SType returnType;
    int32_t parameterCount = 0;  // stack words
    bool isClosure = false;
    // None: the writer fills in the checksum of the function's code.
    std::optional<int32_t> checksum;
    std::vector<SVariableRecord> variables;  // parameters (with placeholders) first
};

// Appends a parameter: the variable, then one placeholder of type code 0 for
// each further stack word it takes, and counts its words.
void AppendParameter(std::vector<SVariableRecord>& variables, int32_t& parameterCount, SVariableRecord parameter);

// True for the filler variable that follows a multi-word parameter.
bool IsPlaceholderVariable(const SVariableRecord& variable);

struct SFunctionTypeRecord {
    std::string name;
    SType returnType;
    int32_t parameterCount = 0;
    std::vector<SVariableRecord> variables;
};

struct SStructRecord {
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> interfaces;  // struct number, offset
    int32_t constructor = -1;
    int32_t destructor = -1;
    std::vector<SVariableRecord> members;
    std::vector<int32_t> vtable;
};

struct SGlobalRecord {
    std::string name;
    std::string secondName;
    SType type;
    int32_t objectGroup = -1;
};

struct SLibraryArgument {
    std::string name;  // stored but never read back by the loader
    SType type;
};

struct SLibraryFunctionRecord {
    std::string name;
    SType returnType;
    std::vector<SLibraryArgument> arguments;
};

struct SLibraryRecord {
    std::string name;
    std::vector<SLibraryFunctionRecord> functions;
};

// The FunctionEntry / FunctionEnd markers with their operand, in bytes.
inline constexpr int32_t kMarkerSize = 6;

inline constexpr int32_t kSwitchInt = 2;
inline constexpr int32_t kSwitchString = 4;

struct SSwitchRecord {
    int32_t caseKind = kSwitchInt;
    int32_t defaultAddress = -1;
    // Case value (a string-table number for string switches) and code offset,
    // written in this order.
    std::vector<std::pair<int32_t, int32_t>> cases;
};

}  // namespace aintools
