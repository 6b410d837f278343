// The compiled game script as loaded from its code file: instructions,
// functions, function types, structs, globals, native libraries, strings,
// messages, switch tables, enums and object groups, with the name and
// address indexes the machine looks things up by.
//
// The runtime only reads code files. Every count, size, offset and number in
// one is checked before it is used, and a file that fails any check leaves
// the object empty. What loading makes (the inflated body, every record at
// its size in memory, the indexes and signatures) is charged against a
// budget in proportion to the file's stored size, before it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/keyed_hash.h"
#include "foundation/fast_buffers.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"

namespace vant3vm {

struct SVMValue;
struct SHLLArg;
class CAinLoadCost;

// The most a code file of this stored size may make while it loads:
// kAinCostPerStoredByte bytes of memory for each byte as stored, and never
// less than kAinMinimumCost. A real code file makes a few tens of times its
// stored size; a file at the limit stays within what a hostile file may cost.
inline constexpr uint64_t kAinCostPerStoredByte = 128;
inline constexpr uint64_t kAinMinimumCost = uint64_t(1) << 20;
uint64_t AinLoadCostLimit(size_t storedSize);

// Parameters visited, by every code file of the process, to find where each
// of a function's parameters begins: each once a function, so tests and
// benchmarks can show that asking for every parameter in turn stays linear.
uint64_t AinParameterVisits();

// A built-in library's entry point: writes the result of function index of
// the library from the popped arguments.
using HLLDispatcher = void (*)(SVMValue* result, unsigned index, SHLLArg** args);

struct SVariable {
    std::string name;
    // The key under which serialize files store a global of an object group.
    std::string secondName;
    CObjType type;
    int32_t objectGroup = -1;  // -1 for locals, members and globals of no group
    bool hasInitialValue = false;
    int32_t initialInt = 0;
    float initialFloat = 0.0f;
    std::string initialString;
};

struct SFunction {
    int32_t address = 0;    // code offset of the first instruction
    std::string signature;  // "name(type, type)", built after loading
    std::string name;
    CObjType returnType;
    int32_t parameterCount = 0;  // in stack words, fillers included
    int32_t variableCount = 0;
    bool isClosure = false;
    int32_t number = 0;  // own index in its table
    int32_t checksum = 0;
    std::vector<SVariable> variables;  // parameters first
};

struct SStruct {
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> interfaces;  // (interface struct number, offset)
    int32_t constructor = -1;
    int32_t destructor = -1;
    std::vector<SVariable> members;
    std::vector<int32_t> vtable;  // function numbers
};

// The most arguments a native-library function can declare: calls pass
// them through a fixed buffer, and the loader refuses functions with more.
inline constexpr size_t kMaxHLLArguments = 26;

struct SHLLFunction {
    int32_t number = 0;  // own index in its library
    std::string name;
    CObjType returnType;
    std::vector<CObjType> argumentTypes;
    void* address = nullptr;  // a shared-object library's function, set by binding
    // How each argument lies on the value stack, worked out by the first
    // call (a generic argument's shape is left Invalid here: the call's
    // trait decides it). Remade when the argument count no longer matches.
    mutable std::vector<SHLLArgShape> argumentShapes;
};

struct SHLLLibrary {
    std::string name;
    std::vector<SHLLFunction> functions;
    HLLDispatcher dispatcher = nullptr;  // a built-in library's, set by binding
};

// Case kinds of a switch table.
inline constexpr int32_t kSwitchIntCases = 2;
inline constexpr int32_t kSwitchStringCases = 4;

struct SSwitchTable {
    // The (case value, code offset) pairs as the file lists them.
    std::vector<std::pair<int32_t, int32_t>> cases;
    // Case value to code offset (a repeated value keeps its last offset); a
    // string table's values are string numbers.
    common::NumberMap<int32_t, int32_t> intCases;
    // Filled after loading for string tables.
    common::NameMap<int32_t> stringCases;
    int32_t defaultAddress = -1;  // -1: no default
    int32_t caseKind = 0;

    // The text's case offset, else the default; false when neither exists or
    // the table is not a string table.
    bool FindString(const std::string& text, int32_t& offset) const;
};

// A forward-only cursor over bytes the caller keeps alive. A failed read
// leaves the cursor and the out-value as they were.
class CAinReader {
public:
    CAinReader(const uint8_t* begin, const uint8_t* end) : m_current(begin), m_end(end) {}

    // Four bytes, little-endian.
    bool ReadInt(int32_t& value);
    bool ReadFloat(float& value);
    // Exactly n bytes, zero bytes included.
    bool ReadFixedString(std::string& text, size_t n);
    // Bytes up to a zero byte, which is consumed; fails at the end and when no
    // zero byte comes before it.
    bool ReadString(std::string& text);
    // Consumes n bytes into destination.
    bool ReadBytes(void* destination, size_t n);

    size_t GetRemaining() const { return static_cast<size_t>(m_end - m_current); }
    bool IsAtEnd() const { return m_current == m_end; }
    const uint8_t* GetCurrent() const { return m_current; }

private:
    const uint8_t* m_current;
    const uint8_t* m_end;
};

class CAinFile {
public:
    // Makes this the current code file.
    CAinFile();
    // Leaves no current code file when this one was current.
    ~CAinFile();
    CAinFile(const CAinFile&) = delete;
    CAinFile& operator=(const CAinFile&) = delete;

    // The process's current code file (the one type names and saved type
    // records refer to); null when there is none.
    static CAinFile* GetCurrent();
    static void SetCurrent(CAinFile* file);

    // Reads, checks and indexes the file; binds the libraries. On failure the
    // reason has been shown (naming the file) and every table is empty.
    bool Load(const std::string& fileName);
    // The same over a file image already in memory; nameForMessages is the
    // name the failure texts show.
    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForMessages);
    // Empties every table and restores the defaults.
    void Clear();

    const SFunction* GetFunction(int32_t number) const;
    // Null when no function or several functions bear the name.
    const SFunction* FindFunction(const std::string& name) const;
    bool FindFunctionIndex(const std::string& signature, int32_t& number) const;
    // The function with the greatest start address not above the offset.
    const SFunction* FindFunctionByAddress(int32_t offset) const;
    const SStruct* FindStruct(const std::string& name) const;
    // The first global of the name; -1 when none bears it.
    int32_t FindGlobal(const std::string& name) const;
    // Numbers of the first bearing the name, -1 when absent; names compare
    // as exact bytes. A table made without the loader has no index and is
    // scanned.
    int32_t FindDelegateType(const std::string& name) const;
    int32_t FindEnumType(const std::string& name) const;
    // -1 for an empty name as well.
    int32_t FindObjectGroup(const std::string& name) const;
    // Index of the first variable whose second name is the text; -1 for an
    // empty or unknown text.
    static int32_t FindVariableIndex(const std::vector<SVariable>& variables, const std::string& text);
    const SHLLFunction* GetHLLFunction(int32_t library, int32_t function) const;
    // The pages a value of the struct makes at once when it is made without
    // its constructor, as every struct held by value inside another is: its
    // own, one for each string, array and delegate member, and those of each
    // struct member. A struct that holds itself by value, directly or through
    // others, could never be made: its count is kStructHoldsItself. Counted
    // for every struct at the first question after the table changes size.
    static constexpr uint64_t kStructHoldsItself = UINT64_MAX;
    uint64_t StructValuePages(int32_t number) const;
    // The word at which each parameter of a function of this table begins,
    // in order (a parameter of several words is followed by its filler
    // words); null for a function with fewer variables than parameter words
    // or not of this table. Made at the first ask for the function and kept
    // while it stands: the n-th parameter was found by a walk over those
    // before it, so asking for each in turn cost the square of them.
    const std::vector<int32_t>* ParameterWords(const SFunction& function) const;
    // The message text unscrambled; "" out of range.
    std::string GetMessage(int32_t number) const;
    // A string of the string table; "" out of range. Valid while loaded.
    const char* GetString(int32_t number) const;
    int32_t GetStringCount() const { return static_cast<int32_t>(stringOffsets.size()); }

    // name + "(" + type names of the parameter variables of non-zero code,
    // joined by ", " + ")"; type names from this file.
    std::string FormatSignature(const SFunction& function) const;
    // The same from bare type codes (codes 0 skipped).
    std::string FormatSignatureFromCodes(const std::string& name, const std::vector<int32_t>& codes) const;

    memory::CFastMemory code;
    std::vector<std::vector<uint8_t>> messages;  // as stored (scrambled)
    std::vector<int32_t> stringOffsets;
    std::vector<char> stringPool;  // every string with its terminating zero
    std::vector<SFunction> functions;
    std::vector<SFunction> functionTypes;
    std::vector<SStruct> structs;
    std::vector<std::string> enumNames;
    std::vector<SHLLLibrary> libraries;
    std::vector<SVariable> globals;
    std::vector<SSwitchTable> switchTables;
    std::vector<std::string> objectGroups;
    common::NameMap<int32_t> functionsByName;  // names borne by one function only
    common::NameMap<int32_t> functionsBySignature;
    common::NameMap<int32_t> structsByName;
    // The first global of each name: scenario text names globals, and a
    // scan of the table for each name asked cost its size every time.
    common::NameMap<int32_t> globalsByName;
    // The first delegate type and the first enum of each name: a heap image
    // names one for each typed array it holds, and a scan for each cost the
    // table's size every time.
    common::NameMap<int32_t> functionTypesByName;
    common::NameMap<int32_t> enumsByName;
    std::map<int32_t, int32_t> functionsByAddress;
    int32_t mainFunction = -1;
    int32_t gameVersion = 100;

private:
    bool Parse(const uint8_t* data, size_t size, const std::string& name);
    bool ReadChunks(const uint8_t* body, size_t size, const std::string& name, CAinLoadCost& cost);
    bool ReadChunk(const std::string& tag, const std::string& name, CAinReader& reader, CAinLoadCost& cost,
                   bool& reported);
    bool ReadFunctions(CAinReader& reader, CAinLoadCost& cost);
    bool ReadFunctionTypes(CAinReader& reader, CAinLoadCost& cost);
    bool ReadEnums(CAinReader& reader, CAinLoadCost& cost);
    bool ReadStructs(CAinReader& reader, CAinLoadCost& cost);
    bool ReadGlobals(CAinReader& reader, CAinLoadCost& cost);
    bool ReadLibraries(CAinReader& reader, const std::string& name, CAinLoadCost& cost, bool& reported);
    bool ReadSwitchTables(CAinReader& reader, CAinLoadCost& cost);
    bool ReadStrings(CAinReader& reader, CAinLoadCost& cost);
    bool ReadMessages(CAinReader& reader, CAinLoadCost& cost);
    bool CheckReferences() const;
    bool BuildStringSwitches(CAinLoadCost& cost);
    bool BuildSignatures(CAinLoadCost& cost);
    // The signature, false as soon as it would pass `limit` bytes.
    bool FormatSignatureWithin(const SFunction& function, size_t limit, std::string& text) const;
    void CountStructValuePages() const;

    // What StructValuePages answers, one entry a struct.
    mutable std::vector<uint64_t> m_structValuePages;
    // What ParameterWords answers, one entry a function, with the counts it
    // was made from: made again if either changes.
    struct SParameterWords {
        bool made = false;
        int32_t parameterCount = 0;
        size_t variableCount = 0;
        std::vector<int32_t> starts;
    };
    mutable std::vector<SParameterWords> m_parameterWords;
};

}  // namespace vant3vm
