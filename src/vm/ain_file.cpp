#include "vm/ain_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_set>

#include "foundation/compression.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "vm/library_binding.h"

namespace vant3vm {
namespace {

using messages::Id;

CAinFile* g_current = nullptr;

constexpr size_t kAinHeaderSize = 16;
constexpr int32_t kSupportedVersion = 14;
// Far above any real script; the stated body size sizes an allocation.
constexpr uint32_t kMaxBodySize = 256u << 20;
// Deflate cannot expand a stream by more than this, so a stated body size
// beyond it is a lie that need not be allocated for.
constexpr uint64_t kMaxInflateRatio = 1032;

// The smallest encoding of each record, by which a count is checked against
// the bytes left before anything is sized from it.
constexpr size_t kMinType = 12;
constexpr size_t kMinVariable = 1 + 1 + kMinType + 4;
constexpr size_t kMinFunction = 4 + 1 + kMinType + 4 + 4 + 4 + 4;
constexpr size_t kMinFunctionType = 1 + kMinType + 4 + 4;
constexpr size_t kMinStruct = 1 + 4 + 4 + 4 + 4 + 4;
constexpr size_t kMinGlobal = 1 + 1 + kMinType + 4;
constexpr size_t kMinLibrary = 1 + 4;
constexpr size_t kMinHLLFunction = 1 + kMinType + 4;
constexpr size_t kMinHLLArgument = 1 + kMinType;
constexpr size_t kMinSwitchTable = 4 + 4 + 4;
constexpr size_t kMinPair = 4 + 4;
constexpr size_t kMinString = 1;
constexpr size_t kMinMessage = 4;

constexpr const char* kKnownTags[] = {"VERS", "CODE", "MSG1", "FUNC", "DELG", "STRT", "GLOB",
                                      "HLL0", "SWI0", "STR0", "ENUM", "OBJG", "MAIN", "GVER"};

uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool Fail(Id id, const std::string& name) { return usernotice::Error(common::Format(messages::Text(id), name)); }

// A count that is not negative and whose records could fit in what is left.
bool ReadCount(CAinReader& reader, size_t minRecordSize, int32_t& count) {
    int32_t value = 0;
    if (!reader.ReadInt(value) || value < 0) return false;
    if (static_cast<uint64_t>(value) * minRecordSize > reader.GetRemaining()) return false;
    count = value;
    return true;
}

// Reads count records one at a time, so that memory grows with what the file
// really holds rather than with what its count claims: a record in memory is
// many times its smallest encoding.
template <class T, class ReadOne>
bool ReadRecords(int32_t count, std::vector<T>& records, ReadOne readOne) {
    records.clear();
    for (int32_t i = 0; i < count; ++i) {
        T record;
        if (!readOne(record, i)) return false;
        records.push_back(std::move(record));
    }
    return true;
}

bool ReadStringList(CAinReader& reader, std::vector<std::string>& list) {
    int32_t count = 0;
    return ReadCount(reader, kMinString, count) &&
           ReadRecords(count, list, [&](std::string& text, int32_t) { return reader.ReadString(text); });
}

bool ReadVariable(CAinReader& reader, SVariable& variable) {
    int32_t hasInitialValue = 0;
    if (!reader.ReadString(variable.name) || !reader.ReadString(variable.secondName) ||
        !variable.type.Read(reader) || !reader.ReadInt(hasInitialValue)) {
        return false;
    }
    variable.hasInitialValue = hasInitialValue != 0;
    if (!variable.hasInitialValue) return true;
    switch (variable.type.code) {
    case kTypeInt:
    case kTypeBool:
    case kTypeEnum: return reader.ReadInt(variable.initialInt);
    case kTypeFloat: return reader.ReadFloat(variable.initialFloat);
    case kTypeString: return reader.ReadString(variable.initialString);
    default: return true;
    }
}

bool ReadVariableList(CAinReader& reader, int32_t count, std::vector<SVariable>& variables) {
    return ReadRecords(count, variables, [&](SVariable& variable, int32_t) { return ReadVariable(reader, variable); });
}

// The part shared by functions and function types; the parameter words are
// the first variables, so there cannot be more of them than variables.
bool ReadSignatureAndVariables(CAinReader& reader, SFunction& function) {
    if (!reader.ReadString(function.name) || !function.returnType.Read(reader) ||
        !reader.ReadInt(function.parameterCount) || !ReadCount(reader, kMinVariable, function.variableCount)) {
        return false;
    }
    return function.parameterCount >= 0 && function.parameterCount <= function.variableCount;
}

bool ReadFunctionRecord(CAinReader& reader, SFunction& function) {
    int32_t closure = 0;
    if (!reader.ReadInt(function.address) || !ReadSignatureAndVariables(reader, function) ||
        !reader.ReadInt(closure) || !reader.ReadInt(function.checksum)) {
        return false;
    }
    function.isClosure = closure != 0;
    return ReadVariableList(reader, function.variableCount, function.variables);
}

bool ReadStructRecord(CAinReader& reader, SStruct& record) {
    int32_t count = 0;
    if (!reader.ReadString(record.name) || !ReadCount(reader, kMinPair, count)) return false;
    record.interfaces.resize(static_cast<size_t>(count));
    for (auto& [structNumber, offset] : record.interfaces) {
        if (!reader.ReadInt(structNumber) || !reader.ReadInt(offset)) return false;
    }
    if (!reader.ReadInt(record.constructor) || !reader.ReadInt(record.destructor) ||
        !ReadCount(reader, kMinVariable, count) || !ReadVariableList(reader, count, record.members) ||
        !ReadCount(reader, 4, count)) {
        return false;
    }
    record.vtable.resize(static_cast<size_t>(count));
    for (int32_t& functionNumber : record.vtable) {
        if (!reader.ReadInt(functionNumber)) return false;
    }
    return true;
}

bool ReadLibraryRecord(CAinReader& reader, SHLLLibrary& library) {
    int32_t count = 0;
    if (!reader.ReadString(library.name) || !ReadCount(reader, kMinHLLFunction, count)) return false;
    return ReadRecords(count, library.functions, [&](SHLLFunction& function, int32_t i) {
        function.number = i;
        int32_t argumentCount = 0;
        if (!reader.ReadString(function.name) || !function.returnType.Read(reader) ||
            !ReadCount(reader, kMinHLLArgument, argumentCount)) {
            return false;
        }
        return ReadRecords(argumentCount, function.argumentTypes, [&](CObjType& type, int32_t) {
            std::string argumentName;  // only the types matter at run time
            return reader.ReadString(argumentName) && type.Read(reader);
        });
    });
}

bool ReadSwitchRecord(CAinReader& reader, SSwitchTable& table) {
    int32_t count = 0;
    if (!reader.ReadInt(table.caseKind) || !reader.ReadInt(table.defaultAddress) ||
        !ReadCount(reader, kMinPair, count)) {
        return false;
    }
    table.cases.resize(static_cast<size_t>(count));
    for (auto& [value, offset] : table.cases) {
        if (!reader.ReadInt(value) || !reader.ReadInt(offset)) return false;
        table.intCases[value] = offset;
    }
    return true;
}

bool IsNumberOrNone(int32_t number, size_t count) {
    return number == -1 || (number >= 0 && static_cast<size_t>(number) < count);
}

bool IsNumberOf(int32_t number, size_t count) { return number >= 0 && static_cast<size_t>(number) < count; }

}  // namespace

// ---- SSwitchTable

bool SSwitchTable::FindString(const std::string& text, int32_t& offset) const {
    if (caseKind != kSwitchStringCases) return false;
    const auto found = stringCases.find(text);
    if (found != stringCases.end()) {
        offset = found->second;
        return true;
    }
    if (defaultAddress == -1) return false;
    offset = defaultAddress;
    return true;
}

// ---- CAinReader

bool CAinReader::ReadInt(int32_t& value) {
    if (GetRemaining() < 4) return false;
    value = static_cast<int32_t>(ReadLE32(m_current));
    m_current += 4;
    return true;
}

bool CAinReader::ReadFloat(float& value) {
    int32_t bits = 0;
    if (!ReadInt(bits)) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool CAinReader::ReadFixedString(std::string& text, size_t n) {
    if (GetRemaining() < n) return false;
    text.assign(reinterpret_cast<const char*>(m_current), n);
    m_current += n;
    return true;
}

bool CAinReader::ReadString(std::string& text) {
    if (IsAtEnd()) return false;
    const void* zero = std::memchr(m_current, 0, GetRemaining());
    if (!zero) return false;
    const uint8_t* stop = static_cast<const uint8_t*>(zero);
    text.assign(reinterpret_cast<const char*>(m_current), static_cast<size_t>(stop - m_current));
    m_current = stop + 1;
    return true;
}

bool CAinReader::ReadBytes(void* destination, size_t n) {
    if (GetRemaining() < n) return false;
    if (n > 0) std::memcpy(destination, m_current, n);
    m_current += n;
    return true;
}

// ---- CAinFile

CAinFile::CAinFile() { g_current = this; }

CAinFile::~CAinFile() {
    if (g_current == this) g_current = nullptr;
}

CAinFile* CAinFile::GetCurrent() { return g_current; }
void CAinFile::SetCurrent(CAinFile* file) { g_current = file; }

void CAinFile::Clear() {
    memory::CFastMemory empty;
    code.MoveAssign(empty);
    messages.clear();
    stringOffsets.clear();
    stringPool.clear();
    functions.clear();
    functionTypes.clear();
    structs.clear();
    enumNames.clear();
    libraries.clear();
    globals.clear();
    switchTables.clear();
    objectGroups.clear();
    functionsByName.clear();
    functionsBySignature.clear();
    structsByName.clear();
    functionsByAddress.clear();
    mainFunction = -1;
    gameVersion = 100;
}

bool CAinFile::Load(const std::string& fileName) {
    Clear();
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(fileName, bytes)) return Fail(Id::AinReadFailed, fileName);
    return LoadFromMemory(bytes.data(), bytes.size(), fileName);
}

bool CAinFile::LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForMessages) {
    Clear();
    if (Parse(data, size, nameForMessages)) return true;
    // Half-read tables would pass for a loaded script.
    Clear();
    return false;
}

bool CAinFile::Parse(const uint8_t* data, size_t size, const std::string& name) {
    if (!data || size < kAinHeaderSize) return Fail(Id::AinReadFailed, name);
    if (std::memcmp(data, "AI2", 3) != 0 || ReadLE32(data + 4) != 0) return Fail(Id::AinOldVersion, name);

    const uint32_t bodySize = ReadLE32(data + 8);
    const uint32_t compressedSize = ReadLE32(data + 12);
    if (kAinHeaderSize + uint64_t{compressedSize} > size || compressedSize > INT32_MAX || bodySize > kMaxBodySize ||
        bodySize > uint64_t{compressedSize} * kMaxInflateRatio) {
        return Fail(Id::AinInflateFailed, name);
    }
    std::vector<uint8_t> body(bodySize);
    const auto decompressor = quibb::CreateZlibDecompressor();
    // A stream shorter or longer than stated is as corrupt as a broken one.
    if (!quibb::DecompressExact(decompressor.Get(), body.data(), static_cast<int>(bodySize), data + kAinHeaderSize,
                                static_cast<int>(compressedSize))) {
        return Fail(Id::AinInflateFailed, name);
    }

    if (!ReadChunks(body.data(), body.size(), name)) return false;
    if (!CheckReferences()) return Fail(Id::AinChunkParseFailed, name);
    if (!BuildStringSwitches()) return usernotice::Error(messages::Text(Id::AinSwitchTableFailed));
    if (!BindLibraries(*this)) return false;
    BuildSignatures();
    return true;
}

bool CAinFile::ReadChunks(const uint8_t* body, size_t size, const std::string& name) {
    CAinReader reader(body, body + size);
    std::set<std::string> seen;
    while (!reader.IsAtEnd()) {
        std::string tag;
        if (!reader.ReadFixedString(tag, 4)) return Fail(Id::AinChunkParseFailed, name);
        bool known = false;
        for (const char* knownTag : kKnownTags) known = known || tag == knownTag;
        if (!known) {
            const std::string shown(tag.c_str());  // up to a zero byte, if any
            return usernotice::Error(common::Format(messages::Text(Id::AinUnknownChunk), name, shown));
        }
        // A second chunk of a kind would mix two tables and their indexes.
        if (!seen.insert(tag).second) return Fail(Id::AinChunkParseFailed, name);
        bool reported = false;
        if (!ReadChunk(tag, reader, reported)) {
            return reported ? false : Fail(Id::AinChunkParseFailed, name);
        }
    }
    return true;
}

bool CAinFile::ReadChunk(const std::string& tag, CAinReader& reader, bool& reported) {
    if (tag == "VERS") {
        int32_t version = 0;
        if (!reader.ReadInt(version)) return false;
        if (version == kSupportedVersion) return true;
        reported = true;
        return usernotice::Error(common::Format(messages::Text(Id::AinVersionUnsupported), version));
    }
    if (tag == "CODE") {
        int32_t n = 0;
        if (!ReadCount(reader, 1, n)) return false;
        if (n == 0) return true;
        return code.Resize(static_cast<uint32_t>(n)) && reader.ReadBytes(code.GetData(), static_cast<size_t>(n));
    }
    if (tag == "MSG1") return ReadMessages(reader);
    if (tag == "FUNC") return ReadFunctions(reader);
    if (tag == "DELG") return ReadFunctionTypes(reader);
    if (tag == "STRT") return ReadStructs(reader);
    if (tag == "GLOB") return ReadGlobals(reader);
    if (tag == "HLL0") return ReadLibraries(reader, reported);
    if (tag == "SWI0") return ReadSwitchTables(reader);
    if (tag == "STR0") return ReadStrings(reader);
    if (tag == "ENUM") return ReadStringList(reader, enumNames);
    if (tag == "OBJG") return ReadStringList(reader, objectGroups);
    if (tag == "MAIN") return reader.ReadInt(mainFunction);
    if (tag == "GVER") return reader.ReadInt(gameVersion);
    return false;
}

bool CAinFile::ReadFunctions(CAinReader& reader) {
    int32_t count = 0;
    if (!ReadCount(reader, kMinFunction, count)) return false;
    functionsByName.clear();
    functionsByAddress.clear();
    // A name borne by several functions can only be found by signature.
    std::unordered_set<std::string> duplicated;
    const bool ok = ReadRecords(count, functions, [&](SFunction& function, int32_t i) {
        if (!ReadFunctionRecord(reader, function)) return false;
        function.number = i;
        if (!functionsByName.emplace(function.name, i).second) duplicated.insert(function.name);
        functionsByAddress[function.address] = i;
        return true;
    });
    for (const std::string& name : duplicated) functionsByName.erase(name);
    return ok;
}

bool CAinFile::ReadFunctionTypes(CAinReader& reader) {
    int32_t unused = 0;
    int32_t count = 0;
    if (!reader.ReadInt(unused) || !ReadCount(reader, kMinFunctionType, count)) return false;
    return ReadRecords(count, functionTypes, [&](SFunction& type, int32_t i) {
        type.number = i;
        return ReadSignatureAndVariables(reader, type) && ReadVariableList(reader, type.variableCount, type.variables);
    });
}

bool CAinFile::ReadStructs(CAinReader& reader) {
    int32_t count = 0;
    if (!ReadCount(reader, kMinStruct, count)) return false;
    structsByName.clear();
    return ReadRecords(count, structs, [&](SStruct& record, int32_t i) {
        if (!ReadStructRecord(reader, record)) return false;
        structsByName[record.name] = i;
        return true;
    });
}

bool CAinFile::ReadGlobals(CAinReader& reader) {
    int32_t count = 0;
    if (!ReadCount(reader, kMinGlobal, count)) return false;
    return ReadRecords(count, globals, [&](SVariable& global, int32_t) {
        return reader.ReadString(global.name) && reader.ReadString(global.secondName) && global.type.Read(reader) &&
               reader.ReadInt(global.objectGroup);
    });
}

bool CAinFile::ReadLibraries(CAinReader& reader, bool& reported) {
    int32_t count = 0;
    if (!ReadCount(reader, kMinLibrary, count)) return false;
    if (!ReadRecords(count, libraries,
                     [&](SHLLLibrary& library, int32_t) { return ReadLibraryRecord(reader, library); })) {
        return false;
    }
    std::string report;
    for (const SHLLLibrary& library : libraries) {
        for (const SHLLFunction& function : library.functions) {
            if (function.argumentTypes.size() <= kMaxHLLArguments) continue;
            report += common::Format("hll [%s] Function [%s] Over NumofParameter [%d]\n", library.name, function.name,
                                     static_cast<int32_t>(function.argumentTypes.size()));
        }
    }
    if (report.empty()) return true;
    reported = true;
    return usernotice::Error(report);
}

bool CAinFile::ReadSwitchTables(CAinReader& reader) {
    int32_t count = 0;
    if (!ReadCount(reader, kMinSwitchTable, count)) return false;
    return ReadRecords(count, switchTables,
                       [&](SSwitchTable& table, int32_t) { return ReadSwitchRecord(reader, table); });
}

bool CAinFile::ReadStrings(CAinReader& reader) {
    int32_t count = 0;
    if (!ReadCount(reader, kMinString, count)) return false;
    stringOffsets.clear();
    stringPool.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::string text;
        if (!reader.ReadString(text)) return false;
        stringOffsets.push_back(static_cast<int32_t>(stringPool.size()));
        stringPool.insert(stringPool.end(), text.begin(), text.end());
        stringPool.push_back('\0');
    }
    return true;
}

bool CAinFile::ReadMessages(CAinReader& reader) {
    int32_t count = 0;
    int32_t reserved = 0;
    if (!ReadCount(reader, kMinMessage, count) || !reader.ReadInt(reserved) || reserved != 0) return false;
    return ReadRecords(count, messages, [&](std::vector<uint8_t>& bytes, int32_t) {
        int32_t length = 0;
        if (!ReadCount(reader, 1, length)) return false;
        bytes.resize(static_cast<size_t>(length));
        return reader.ReadBytes(bytes.data(), bytes.size());
    });
}

// Every number the machine later follows without a check: code offsets,
// function, struct and object-group numbers.
bool CAinFile::CheckReferences() const {
    const size_t codeSize = code.GetSize();
    const size_t functionCount = functions.size();
    for (const SFunction& function : functions) {
        if (!IsNumberOf(function.address, codeSize)) return false;
    }
    if (!IsNumberOrNone(mainFunction, functionCount)) return false;
    for (const SStruct& record : structs) {
        if (!IsNumberOrNone(record.constructor, functionCount) || !IsNumberOrNone(record.destructor, functionCount))
            return false;
        for (const auto& [structNumber, offset] : record.interfaces) {
            if (!IsNumberOf(structNumber, structs.size())) return false;
        }
        for (int32_t functionNumber : record.vtable) {
            if (!IsNumberOf(functionNumber, functionCount)) return false;
        }
    }
    for (const SVariable& global : globals) {
        if (!IsNumberOrNone(global.objectGroup, objectGroups.size())) return false;
    }
    for (const SSwitchTable& table : switchTables) {
        if (!IsNumberOrNone(table.defaultAddress, codeSize)) return false;
        for (const auto& [value, offset] : table.cases) {
            if (!IsNumberOf(offset, codeSize)) return false;
        }
    }
    return true;
}

bool CAinFile::BuildStringSwitches() {
    const size_t stringCount = stringOffsets.size();
    for (SSwitchTable& table : switchTables) {
        if (table.caseKind != kSwitchStringCases) continue;
        for (const auto& [value, offset] : table.cases) {
            if (!IsNumberOf(value, stringCount)) return false;
            table.stringCases[GetString(value)] = offset;
        }
    }
    return true;
}

void CAinFile::BuildSignatures() {
    functionsBySignature.clear();
    for (SFunction& function : functions) {
        function.signature = FormatSignature(function);
        functionsBySignature[function.signature] = function.number;
    }
}

const SFunction* CAinFile::GetFunction(int32_t number) const {
    return IsNumberOf(number, functions.size()) ? &functions[static_cast<size_t>(number)] : nullptr;
}

const SFunction* CAinFile::FindFunction(const std::string& name) const {
    const auto found = functionsByName.find(name);
    return found == functionsByName.end() ? nullptr : GetFunction(found->second);
}

bool CAinFile::FindFunctionIndex(const std::string& signature, int32_t& number) const {
    const auto found = functionsBySignature.find(signature);
    if (found == functionsBySignature.end()) return false;
    number = found->second;
    return true;
}

const SFunction* CAinFile::FindFunctionByAddress(int32_t offset) const {
    auto found = functionsByAddress.upper_bound(offset);
    if (found == functionsByAddress.begin()) return nullptr;
    --found;
    return GetFunction(found->second);
}

const SStruct* CAinFile::FindStruct(const std::string& name) const {
    const auto found = structsByName.find(name);
    if (found == structsByName.end() || !IsNumberOf(found->second, structs.size())) return nullptr;
    return &structs[static_cast<size_t>(found->second)];
}

int32_t CAinFile::FindDelegateType(const std::string& name) const {
    for (size_t i = 0; i < functionTypes.size(); ++i) {
        if (functionTypes[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CAinFile::FindEnumType(const std::string& name) const {
    for (size_t i = 0; i < enumNames.size(); ++i) {
        if (enumNames[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CAinFile::FindObjectGroup(const std::string& name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < objectGroups.size(); ++i) {
        if (objectGroups[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CAinFile::FindVariableIndex(const std::vector<SVariable>& variables, const std::string& text) {
    if (text.empty()) return -1;
    for (size_t i = 0; i < variables.size(); ++i) {
        if (variables[i].secondName == text) return static_cast<int32_t>(i);
    }
    return -1;
}

const SHLLFunction* CAinFile::GetHLLFunction(int32_t library, int32_t function) const {
    if (!IsNumberOf(library, libraries.size())) return nullptr;
    const SHLLLibrary& record = libraries[static_cast<size_t>(library)];
    if (!IsNumberOf(function, record.functions.size())) return nullptr;
    return &record.functions[static_cast<size_t>(function)];
}

std::string CAinFile::GetMessage(int32_t number) const {
    if (!IsNumberOf(number, messages.size())) return {};
    const std::vector<uint8_t>& stored = messages[static_cast<size_t>(number)];
    std::string text(stored.size(), '\0');
    // Stored bytes are shifted by 96 plus their position.
    for (size_t i = 0; i < stored.size(); ++i) text[i] = static_cast<char>(static_cast<uint8_t>(stored[i] - 96 - i));
    return text;
}

const char* CAinFile::GetString(int32_t number) const {
    if (!IsNumberOf(number, stringOffsets.size())) return "";
    return stringPool.data() + stringOffsets[static_cast<size_t>(number)];
}

std::string CAinFile::FormatSignature(const SFunction& function) const {
    std::string text = function.name + "(";
    const size_t parameterWords = std::min(static_cast<size_t>(std::max(function.parameterCount, 0)),
                                           function.variables.size());
    bool first = true;
    for (size_t i = 0; i < parameterWords; ++i) {
        const CObjType& type = function.variables[i].type;
        if (type.code == kTypeVoid) continue;  // the filler words of a multi-word parameter
        if (!first) text += ", ";
        text += type.GetTypeName(this);
        first = false;
    }
    return text + ")";
}

std::string CAinFile::FormatSignatureFromCodes(const std::string& name, const std::vector<int32_t>& codes) const {
    std::string text = name + "(";
    bool first = true;
    for (int32_t typeCode : codes) {
        if (typeCode == kTypeVoid) continue;
        if (!first) text += ", ";
        text += CObjType(typeCode).GetTypeName(this);
        first = false;
    }
    return text + ")";
}

}  // namespace vant3vm
