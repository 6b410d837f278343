/*
 * Loads a compiled script from its container: a short header, then a zlib stream that inflates to
 * a run of tagged chunks. Parse drives the load: it inflates the body, ReadChunks hands each chunk
 * to a reader by its tag, then the tables are checked against each other, derived indexes are
 * built and libraries are bound. One budget, sized from the stored file, is passed through these
 * steps and charged for what they build, so a small file cannot claim unbounded memory. Any
 * failure empties the tables again. After a load, the Find and Get methods answer from those
 * tables and indexes, and two caches, for parameter starts and struct page counts, are kept beside
 * them.
 */
#include "vm/ain_file.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_set>

#include "foundation/compression.h"
#include "foundation/filesystem.h"
#include "foundation/few_lines.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "foundation/usernotice.h"
#include "vm/library_binding.h"

namespace vant3vm {

namespace {

// What each thing loading makes costs in memory, as the standard library
// lays it out (heap blocks and strings as common::HeapBlockCost and
// StringHeapCost count them): a hash index entry is a node (the key, the
// value, a link and the cached hash) and a bucket; an ordered index entry a
// tree node.
constexpr uint64_t kHashEntryCost = 48 + common::kHeapBlockOverhead + 8;
constexpr uint64_t kTreeEntryCost = 40 + common::kHeapBlockOverhead;

// Counts the parameter starts worked out afresh by ParameterWords, over all files of the process.
// Nothing is ordered by it, so relaxed access is enough.
std::atomic<uint64_t> g_parameterVisits{0};

}  // namespace

// Grows with the stored size but has a floor, so a very small script still gets kAinMinimumCost to
// work with.
uint64_t AinLoadCostLimit(size_t storedSize) {
    return std::max(kAinMinimumCost, uint64_t{storedSize} * kAinCostPerStoredByte);
}

uint64_t AinParameterVisits() { return g_parameterVisits.load(std::memory_order_relaxed); }

// The budget of one load, with the charges of what a code file holds.
class CAinLoadCost : public common::CLoadBudget {
public:
    // The stored size is that of the whole compressed file, header included, not of the inflated
    // body.
    explicit CAinLoadCost(size_t storedSize) : CLoadBudget(AinLoadCostLimit(storedSize)) {}

    // A type without subtypes holds nothing outside its own record, whose size was charged with
    // the count of records; one with subtypes pays for its heap blocks here.
    bool ChargeType(const CObjType& type) { return type.subTypes.empty() || Charge(TypeHeapCost(type)); }
    // A hash index entry keyed by a string of this length.
    bool ChargeNamedEntry(size_t length) { return Charge(kHashEntryCost + common::StringHeapCost(length)); }
};

namespace {

using messages::Id;

// The file constructed last, unless SetCurrent has chosen another. It is not owned.
CAinFile* g_current = nullptr;

// Holds the letters AI2 at offset 0, a word that must be zero at 4, the inflated body size at 8
// and the compressed size at 12; the stream follows.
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
// Two empty names of one zero byte each, a type, and the flag for an initial value: 18 bytes. The
// initial value itself may be absent, so it is not counted.
constexpr size_t kMinVariable = 1 + 1 + kMinType + 4;
// Address, empty name, return type, parameter count, variable count, closure flag and checksum: 33
// bytes. A minimum set too high would refuse valid files; one too low only weakens the check in
// ReadCount.
constexpr size_t kMinFunction = 4 + 1 + kMinType + 4 + 4 + 4 + 4;
constexpr size_t kMinFunctionType = 1 + kMinType + 4 + 4;
// An empty name, then the interface count, constructor, destructor, member count and vtable count,
// with all three lists empty: 21 bytes.
constexpr size_t kMinStruct = 1 + 4 + 4 + 4 + 4 + 4;
constexpr size_t kMinGlobal = 1 + 1 + kMinType + 4;
constexpr size_t kMinLibrary = 1 + 4;
constexpr size_t kMinHLLFunction = 1 + kMinType + 4;
constexpr size_t kMinHLLArgument = 1 + kMinType;
constexpr size_t kMinSwitchTable = 4 + 4 + 4;
constexpr size_t kMinPair = 4 + 4;
constexpr size_t kMinString = 1;
constexpr size_t kMinMessage = 4;

// ReadChunks takes a tag outside this list for an unknown chunk. A tag added here also needs a
// branch in ReadChunk, which otherwise fails the load when the chunk turns up.
constexpr const char* kKnownTags[] = {"VERS", "CODE", "MSG1", "FUNC", "DELG", "STRT", "GLOB",
                                      "HLL0", "SWI0", "STR0", "ENUM", "OBJG", "MAIN", "GVER"};

// Put together byte by byte, so neither the alignment of p nor the byte order of the host matters.
// The caller must have four bytes at p.
uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The loading methods return this directly, so what Error returns becomes the result of the load.
bool Fail(Id id, const std::string& name) { return usernotice::Error(common::Format(messages::Text(id), name)); }

void LogChunkCostExceeded(const std::string& name, const std::string& tag, const CAinLoadCost& cost) {
    WriteLogLine(common::Format(messages::Text(Id::AinChunkCostExceeded), name, tag, common::KiBForLog(cost.GetLimit())));
}

// A count that is not negative, whose records could fit in what is left, and
// whose records at `recordCost` bytes each fit the budget, which is charged
// for them before any is made.
bool ReadCount(CAinReader& reader, CAinLoadCost& cost, size_t minRecordSize, uint64_t recordCost, int32_t& count) {
    // Read into a local first, so the caller's count is unchanged on failure.
    int32_t value = 0;
    if (!reader.ReadInt(value) || value < 0) return false;
    // The product is taken in 64 bits and cannot wrap. With a minimum of 33 bytes a record, a
    // count of 1000 needs 33000 bytes left; with 32999 it is refused before anything is allocated.
    if (static_cast<uint64_t>(value) * minRecordSize > reader.GetRemaining()) return false;
    if (!cost.ChargeBlock(static_cast<uint64_t>(value) * recordCost)) return false;
    count = value;
    return true;
}

// Reads count records, whose room ReadCount has charged: made once at their
// number, not grown by doubling.
template <class T, class ReadOne>
bool ReadRecords(int32_t count, std::vector<T>& records, ReadOne readOne) {
    records.clear();
    // The count must have come through ReadCount: it is not negative, and its memory is paid for.
    records.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Each record starts from its defaults, so fields that a record leaves out do not carry
        // over from the one before. A record that fails is not added, though earlier ones stay
        // until the load clears the tables.
        T record;
        if (!readOne(record, i)) return false;
        records.push_back(std::move(record));
    }
    return true;
}

// A string and what it holds beyond itself.
bool ReadString(CAinReader& reader, CAinLoadCost& cost, std::string& text) {
    // The bytes of the text are bounded by what is left of the body; the charge covers the heap
    // memory the copy takes.
    return reader.ReadString(text) && cost.ChargeString(text.size());
}

bool ReadType(CAinReader& reader, CAinLoadCost& cost, CObjType& type) {
    return type.Read(reader) && cost.ChargeType(type);
}

// An empty string still takes its zero byte, so a list of n strings needs at least n bytes. The
// count pays for the string objects and ReadString for their text.
bool ReadStringList(CAinReader& reader, CAinLoadCost& cost, std::vector<std::string>& list) {
    int32_t count = 0;
    return ReadCount(reader, cost, kMinString, sizeof(std::string), count) &&
           ReadRecords(count, list, [&](std::string& text, int32_t) { return ReadString(reader, cost, text); });
}

bool ReadVariable(CAinReader& reader, CAinLoadCost& cost, SVariable& variable) {
    int32_t hasInitialValue = 0;
    if (!ReadString(reader, cost, variable.name) || !ReadString(reader, cost, variable.secondName) ||
        !ReadType(reader, cost, variable.type) || !reader.ReadInt(hasInitialValue)) {
        return false;
    }
    // Any nonzero flag means that an initial value is present.
    variable.hasInitialValue = hasInitialValue != 0;
    if (!variable.hasInitialValue) return true;
    // The type decides how the initial value is stored. For types not listed here nothing follows
    // the flag, and the next record starts at once; reading a word for them would shift everything
    // after it.
    switch (variable.type.code) {
    case kTypeInt:
    case kTypeBool:
    case kTypeEnum: return reader.ReadInt(variable.initialInt);
    case kTypeFloat: return reader.ReadFloat(variable.initialFloat);
    case kTypeString: return ReadString(reader, cost, variable.initialString);
    default: return true;
    }
}

// The count must already be charged for sizeof(SVariable) each, as ReadCount does where the count
// is read.
bool ReadVariableList(CAinReader& reader, CAinLoadCost& cost, int32_t count, std::vector<SVariable>& variables) {
    return ReadRecords(count, variables,
                       [&](SVariable& variable, int32_t) { return ReadVariable(reader, cost, variable); });
}

// The part shared by functions and function types; the parameter words are
// the first variables, so there cannot be more of them than variables.
bool ReadSignatureAndVariables(CAinReader& reader, CAinLoadCost& cost, SFunction& function) {
    // The room for the variables is charged here, but the variables are read later by the caller,
    // because a function record has two more words between the count and the list.
    if (!ReadString(reader, cost, function.name) || !ReadType(reader, cost, function.returnType) ||
        !reader.ReadInt(function.parameterCount) ||
        !ReadCount(reader, cost, kMinVariable, sizeof(SVariable), function.variableCount)) {
        return false;
    }
    // This keeps the first parameterCount variables in range. With 3 variables, counts 0 to 3
    // pass, while 4 and -1 fail.
    return function.parameterCount >= 0 && function.parameterCount <= function.variableCount;
}

// The order of the reads is the order of the file: address, the shared signature part, closure
// flag, checksum, then the variables.
bool ReadFunctionRecord(CAinReader& reader, CAinLoadCost& cost, SFunction& function) {
    int32_t closure = 0;
    if (!reader.ReadInt(function.address) || !ReadSignatureAndVariables(reader, cost, function) ||
        !reader.ReadInt(closure) || !reader.ReadInt(function.checksum)) {
        return false;
    }
    function.isClosure = closure != 0;
    return ReadVariableList(reader, cost, function.variableCount, function.variables);
}

bool ReadStructRecord(CAinReader& reader, CAinLoadCost& cost, SStruct& record) {
    using SInterface = std::pair<int32_t, int32_t>;
    // Reused for the interfaces, the members and the vtable in turn; each list is read in full
    // before the next count overwrites it.
    int32_t count = 0;
    if (!ReadString(reader, cost, record.name) || !ReadCount(reader, cost, kMinPair, sizeof(SInterface), count))
        return false;
    record.interfaces.resize(static_cast<size_t>(count));
    for (auto& [structNumber, offset] : record.interfaces) {
        if (!reader.ReadInt(structNumber) || !reader.ReadInt(offset)) return false;
    }
    if (!reader.ReadInt(record.constructor) || !reader.ReadInt(record.destructor) ||
        !ReadCount(reader, cost, kMinVariable, sizeof(SVariable), count) ||
        !ReadVariableList(reader, cost, count, record.members) || !ReadCount(reader, cost, 4, sizeof(int32_t), count)) {
        return false;
    }
    // The count was charged by the last ReadCount above, at four bytes an entry both in the file
    // and in memory.
    record.vtable.resize(static_cast<size_t>(count));
    for (int32_t& functionNumber : record.vtable) {
        if (!reader.ReadInt(functionNumber)) return false;
    }
    return true;
}

bool ReadLibraryRecord(CAinReader& reader, CAinLoadCost& cost, SHLLLibrary& library) {
    int32_t count = 0;
    if (!ReadString(reader, cost, library.name) ||
        !ReadCount(reader, cost, kMinHLLFunction, sizeof(SHLLFunction), count))
        return false;
    return ReadRecords(count, library.functions, [&](SHLLFunction& function, int32_t i) {
        // A function is numbered by its place in its library, which is the number GetHLLFunction
        // takes.
        function.number = i;
        int32_t argumentCount = 0;
        if (!ReadString(reader, cost, function.name) || !ReadType(reader, cost, function.returnType) ||
            !ReadCount(reader, cost, kMinHLLArgument, sizeof(CObjType), argumentCount)) {
            return false;
        }
        // One buffer for all names of this function: each is read to move past it and overwritten
        // by the next, so it is not charged to the budget.
        std::string argumentName;  // only the types matter at run time
        return ReadRecords(argumentCount, function.argumentTypes, [&](CObjType& type, int32_t) {
            return reader.ReadString(argumentName) && ReadType(reader, cost, type);
        });
    });
}

bool ReadSwitchRecord(CAinReader& reader, CAinLoadCost& cost, SSwitchTable& table) {
    using SCase = std::pair<int32_t, int32_t>;
    int32_t count = 0;
    // Each case is listed and indexed by its value.
    if (!reader.ReadInt(table.caseKind) || !reader.ReadInt(table.defaultAddress) ||
        !ReadCount(reader, cost, kMinPair, sizeof(SCase), count) || !cost.Charge(uint64_t(count) * kHashEntryCost)) {
        return false;
    }
    // The case kind is not looked at here. For a table of string cases the values are string
    // numbers, which BuildStringSwitches turns into text once the strings are known.
    table.cases.resize(static_cast<size_t>(count));
    for (auto& [value, offset] : table.cases) {
        if (!reader.ReadInt(value) || !reader.ReadInt(offset)) return false;
        // A value listed twice keeps the offset of its last case in the index, while the list
        // holds both.
        table.intCases[value] = offset;
    }
    return true;
}

// The one negative number accepted is -1, for none. With a count of 3, -1, 0, 1 and 2 pass, while
// -2 and 3 fail.
bool IsNumberOrNone(int32_t number, size_t count) {
    return number == -1 || (number >= 0 && static_cast<size_t>(number) < count);
}

// The sign is tested before the cast, as a negative number would become a huge size. With a count
// of 0 nothing passes.
bool IsNumberOf(int32_t number, size_t count) { return number >= 0 && static_cast<size_t>(number) < count; }

}  // namespace

// ---- SSwitchTable

bool SSwitchTable::FindString(const std::string& text, int32_t& offset) const {
    // A table of another kind gives false even when it has a default address.
    if (caseKind != kSwitchStringCases) return false;
    const auto found = stringCases.find(text);
    if (found != stringCases.end()) {
        offset = found->second;
        return true;
    }
    // Without a matching case the default address is used. If that is -1 too, the result is false
    // and offset is left as it was.
    if (defaultAddress == -1) return false;
    offset = defaultAddress;
    return true;
}

// ---- CAinReader

bool CAinReader::ReadInt(int32_t& value) {
    // With fewer than four bytes left neither the value nor the position changes.
    if (GetRemaining() < 4) return false;
    value = static_cast<int32_t>(ReadLE32(m_current));
    m_current += 4;
    return true;
}

bool CAinReader::ReadFloat(float& value) {
    int32_t bits = 0;
    if (!ReadInt(bits)) return false;
    // The bits are copied, not converted: the word holds the pattern of a float, and a cast would
    // treat it as an integer value.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool CAinReader::ReadFixedString(std::string& text, size_t n) {
    if (GetRemaining() < n) return false;
    // Takes exactly n bytes, zero bytes among them, unlike ReadString.
    text.assign(reinterpret_cast<const char*>(m_current), n);
    m_current += n;
    return true;
}

bool CAinReader::ReadString(std::string& text) {
    if (IsAtEnd()) return false;
    // The search ends with the data, so a string whose zero byte is missing fails and does not run
    // past the end.
    const void* zero = std::memchr(m_current, 0, GetRemaining());
    if (!zero) return false;
    const uint8_t* stop = static_cast<const uint8_t*>(zero);
    text.assign(reinterpret_cast<const char*>(m_current), static_cast<size_t>(stop - m_current));
    // Steps over the zero byte, so that the next read starts at the following field.
    m_current = stop + 1;
    return true;
}

bool CAinReader::ReadBytes(void* destination, size_t n) {
    if (GetRemaining() < n) return false;
    // An empty vector may give a null pointer for its data, which memcpy must not be passed even
    // for zero bytes.
    if (n > 0) std::memcpy(destination, m_current, n);
    m_current += n;
    return true;
}

// ---- CAinFile

CAinFile::CAinFile() { g_current = this; }

// A file made or chosen later may be current by now, and destroying this one must not unset it.
CAinFile::~CAinFile() {
    if (g_current == this) g_current = nullptr;
}

CAinFile* CAinFile::GetCurrent() { return g_current; }
void CAinFile::SetCurrent(CAinFile* file) { g_current = file; }

void CAinFile::Clear() {
    // Swapping in an empty block drops the old code.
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
    globalsByName.clear();
    functionTypesByName.clear();
    enumsByName.clear();
    functionsByAddress.clear();
    // ParameterWords and StructValuePages judge these caches by their size. Left in place, they
    // would pass for current when the next script has as many functions or structs as this one.
    m_structValuePages.clear();
    m_parameterWords.clear();
    // Values for a script without a MAIN or GVER chunk: no main function, and game version 100.
    mainFunction = -1;
    gameVersion = 100;
}

bool CAinFile::Load(const std::string& fileName) {
    // Cleared before the file is read, so that a file that cannot be read does not leave the
    // previous script in place.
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
    // The header is read without further checks, so all of it must be there.
    if (!data || size < kAinHeaderSize) return Fail(Id::AinReadFailed, name);
    // Just the first three letters are compared; the fourth byte is ignored.
    if (std::memcmp(data, "AI2", 3) != 0 || ReadLE32(data + 4) != 0) return Fail(Id::AinOldVersion, name);

    const uint32_t bodySize = ReadLE32(data + 8);
    const uint32_t compressedSize = ReadLE32(data + 12);
    // The stream may be shorter than the rest of the file but not longer. For a compressed size of
    // 1000, the file must have at least 1016 bytes and the body may state at most 1032000. The
    // limit of INT32_MAX is there because the decompressor takes its sizes as int.
    if (kAinHeaderSize + uint64_t{compressedSize} > size || compressedSize > INT32_MAX || bodySize > kMaxBodySize ||
        bodySize > uint64_t{compressedSize} * kMaxInflateRatio) {
        return Fail(Id::AinInflateFailed, name);
    }
    // The body is held while everything is read from it, so it is the first
    // charge: a body that alone passes the budget is never inflated.
    CAinLoadCost cost(size);
    if (!cost.ChargeBlock(bodySize)) {
        WriteLogLine(common::Format(messages::Text(Id::AinBodyCostExceeded), name, common::KiBForLog(bodySize), common::KiBForLog(cost.GetLimit())));
        return Fail(Id::AinInflateFailed, name);
    }
    std::vector<uint8_t> body(bodySize);
    const auto decompressor = quibb::CreateZlibDecompressor();
    // A stream shorter or longer than stated is as corrupt as a broken one.
    if (!quibb::DecompressExact(decompressor.Get(), body.data(), static_cast<int>(bodySize), data + kAinHeaderSize,
                                static_cast<int>(compressedSize))) {
        return Fail(Id::AinInflateFailed, name);
    }

    // Chunks may come in any order, so nothing is checked against another table until all have
    // been read. CheckReferences must come before the later steps, which build on numbers it has
    // passed.
    if (!ReadChunks(body.data(), body.size(), name, cost)) return false;
    if (!CheckReferences()) return Fail(Id::AinChunkParseFailed, name);
    if (!BuildStringSwitches(cost)) {
        // The step fails for two reasons: a case naming no string, which has a message of its own,
        // or a spent budget, which is logged as well.
        if (!cost.IsExceeded()) return usernotice::Error(messages::Text(Id::AinSwitchTableFailed));
        LogChunkCostExceeded(name, "SWI0", cost);
        return Fail(Id::AinChunkParseFailed, name);
    }
    // Fails on the budget alone, so there is no second reason to tell apart.
    if (!BuildSignatures(cost)) {
        LogChunkCostExceeded(name, "FUNC", cost);
        return Fail(Id::AinChunkParseFailed, name);
    }
    // Done once here, though StructValuePages can also count on demand.
    CountStructValuePages();
    return BindLibraries(*this);
}

bool CAinFile::ReadChunks(const uint8_t* body, size_t size, const std::string& name, CAinLoadCost& cost) {
    CAinReader reader(body, body + size);
    std::set<std::string> seen;
    while (!reader.IsAtEnd()) {
        std::string tag;
        // One to three bytes left over at the end cannot be a tag and fail the load.
        if (!reader.ReadFixedString(tag, 4)) return Fail(Id::AinChunkParseFailed, name);
        bool known = false;
        for (const char* knownTag : kKnownTags) known = known || tag == knownTag;
        if (!known) {
            const std::string shown(tag.c_str());  // up to a zero byte, if any
            return usernotice::Error(common::Format(messages::Text(Id::AinUnknownChunk), name, shown));
        }
        // A second chunk of a kind would mix two tables and their indexes.
        if (!seen.insert(tag).second) return Fail(Id::AinChunkParseFailed, name);
        // Set by ReadChunk when it has already told the user what is wrong; the general notice
        // would then be a second one for the same fault.
        bool reported = false;
        if (!ReadChunk(tag, name, reader, cost, reported)) {
            // Written even when the user has been told, so the log shows that the budget was the
            // cause.
            if (cost.IsExceeded()) LogChunkCostExceeded(name, tag, cost);
            return reported ? false : Fail(Id::AinChunkParseFailed, name);
        }
    }
    return true;
}

bool CAinFile::ReadChunk(const std::string& tag, const std::string& name, CAinReader& reader, CAinLoadCost& cost,
                         bool& reported) {
    if (tag == "VERS") {
        int32_t version = 0;
        if (!reader.ReadInt(version)) return false;
        if (version == kSupportedVersion) return true;
        reported = true;
        return usernotice::Error(common::Format(messages::Text(Id::AinVersionUnsupported), version));
    }
    if (tag == "CODE") {
        int32_t n = 0;
        // Code is a plain run of bytes: one byte in the file and one in memory for each counted.
        if (!ReadCount(reader, cost, 1, 1, n)) return false;
        // Empty code stays as Clear left it. CheckReferences then refuses any function, since no
        // address lies within zero bytes.
        if (n == 0) return true;
        return code.Resize(static_cast<uint32_t>(n)) && reader.ReadBytes(code.GetData(), static_cast<size_t>(n));
    }
    if (tag == "MSG1") return ReadMessages(reader, cost);
    if (tag == "FUNC") return ReadFunctions(reader, cost);
    if (tag == "DELG") return ReadFunctionTypes(reader, cost);
    if (tag == "STRT") return ReadStructs(reader, cost);
    if (tag == "GLOB") return ReadGlobals(reader, cost);
    if (tag == "HLL0") return ReadLibraries(reader, name, cost, reported);
    if (tag == "SWI0") return ReadSwitchTables(reader, cost);
    if (tag == "STR0") return ReadStrings(reader, cost);
    if (tag == "ENUM") return ReadEnums(reader, cost);
    if (tag == "OBJG") return ReadStringList(reader, cost, objectGroups);
    if (tag == "MAIN") return reader.ReadInt(mainFunction);
    if (tag == "GVER") return reader.ReadInt(gameVersion);
    // Reached by a tag that is listed in kKnownTags but has no branch above.
    return false;
}

bool CAinFile::ReadFunctions(CAinReader& reader, CAinLoadCost& cost) {
    int32_t count = 0;
    if (!ReadCount(reader, cost, kMinFunction, sizeof(SFunction), count)) return false;
    functionsByName.clear();
    functionsByAddress.clear();
    // A name borne by several functions can only be found by signature.
    common::NameSet duplicated;
    const bool ok = ReadRecords(count, functions, [&](SFunction& function, int32_t i) {
        // Its entries in the name index (or the set of names borne twice)
        // and in the address index.
        if (!ReadFunctionRecord(reader, cost, function) || !cost.ChargeNamedEntry(function.name.size()) ||
            !cost.Charge(kTreeEntryCost)) {
            return false;
        }
        function.number = i;
        // Repeated names are collected and removed after the loop. If the second bearer of a name
        // erased it at once, the third would enter it again and pass for its one owner.
        if (!functionsByName.emplace(function.name, i).second) duplicated.insert(function.name);
        // When functions share an address, the last of them is the one found by it.
        functionsByAddress[function.address] = i;
        return true;
    });
    for (const std::string& name : duplicated) functionsByName.erase(name);
    return ok;
}

namespace {

// A name met before keeps its first number and makes no entry.
bool IndexFirstName(common::NameMap<int32_t>& index, const std::string& name, int32_t i,
                    CAinLoadCost& cost) {
    // Looked up before the charge, so a repeated name costs nothing.
    if (index.find(name) != index.end()) return true;
    if (!cost.ChargeNamedEntry(name.size())) return false;
    index.emplace(name, i);
    return true;
}

}  // namespace

bool CAinFile::ReadFunctionTypes(CAinReader& reader, CAinLoadCost& cost) {
    // The first word of the chunk is read past and kept nowhere.
    int32_t unused = 0;
    int32_t count = 0;
    if (!reader.ReadInt(unused) || !ReadCount(reader, cost, kMinFunctionType, sizeof(SFunction), count)) return false;
    functionTypesByName.clear();
    return ReadRecords(count, functionTypes, [&](SFunction& type, int32_t i) {
        // Set before the signature is read; a type is numbered by its place in the table, as in
        // functionTypesByName.
        type.number = i;
        return ReadSignatureAndVariables(reader, cost, type) &&
               ReadVariableList(reader, cost, type.variableCount, type.variables) &&
               IndexFirstName(functionTypesByName, type.name, i, cost);
    });
}

bool CAinFile::ReadEnums(CAinReader& reader, CAinLoadCost& cost) {
    enumsByName.clear();
    if (!ReadStringList(reader, cost, enumNames)) return false;
    // The names must be complete before they are indexed; of equal names the lowest number is
    // found.
    for (size_t i = 0; i < enumNames.size(); ++i)
        if (!IndexFirstName(enumsByName, enumNames[i], static_cast<int32_t>(i), cost)) return false;
    return true;
}

bool CAinFile::ReadStructs(CAinReader& reader, CAinLoadCost& cost) {
    int32_t count = 0;
    if (!ReadCount(reader, cost, kMinStruct, sizeof(SStruct), count)) return false;
    structsByName.clear();
    return ReadRecords(count, structs, [&](SStruct& record, int32_t i) {
        if (!ReadStructRecord(reader, cost, record) || !cost.ChargeNamedEntry(record.name.size())) return false;
        // Of structs with the same name the last one is found, where function types and enums keep
        // the first.
        structsByName[record.name] = i;
        return true;
    });
}

bool CAinFile::ReadGlobals(CAinReader& reader, CAinLoadCost& cost) {
    int32_t count = 0;
    if (!ReadCount(reader, cost, kMinGlobal, sizeof(SVariable), count)) return false;
    globalsByName.clear();
    return ReadRecords(count, globals, [&](SVariable& global, int32_t i) {
        if (!ReadString(reader, cost, global.name) || !ReadString(reader, cost, global.secondName) ||
            !ReadType(reader, cost, global.type) || !reader.ReadInt(global.objectGroup) ||
            !cost.ChargeNamedEntry(global.name.size()))
            return false;
        // A name met again does not replace the number already entered.
        globalsByName.emplace(global.name, i);
        return true;
    });
}

bool CAinFile::ReadLibraries(CAinReader& reader, const std::string& name, CAinLoadCost& cost, bool& reported) {
    int32_t count = 0;
    if (!ReadCount(reader, cost, kMinLibrary, sizeof(SHLLLibrary), count)) return false;
    // The libraries are read in full before their argument counts are judged, so one notice can
    // name several functions.
    if (!ReadRecords(count, libraries,
                     [&](SHLLLibrary& library, int32_t) { return ReadLibraryRecord(reader, cost, library); })) {
        return false;
    }
    std::string report;
    common::CFewLines lines;
    for (const SHLLLibrary& library : libraries) {
        for (const SHLLFunction& function : library.functions) {
            // Tell is asked just for functions over the limit, since each call stands for a line
            // that wants to be told.
            if (function.argumentTypes.size() <= kMaxHLLArguments || !lines.Tell()) continue;
            // Each line repeats the library's name: charged, or a long name
            // over many functions would make the report the square of it.
            if (!cost.Charge(library.name.size() + function.name.size() + 64)) return false;
            report += common::Format("hll [%s] Function [%s] Over NumofParameter [%d]\n", library.name, function.name,
                                     static_cast<int32_t>(function.argumentTypes.size()));
        }
    }
    // An empty report means that no function was over the limit.
    if (report.empty()) return true;
    if (lines.Untold() > 0) report += lines.UntoldLine(name) + "\n";
    // The report is the notice to the user, so ReadChunks must not add its own.
    reported = true;
    return usernotice::Error(report);
}

bool CAinFile::ReadSwitchTables(CAinReader& reader, CAinLoadCost& cost) {
    int32_t count = 0;
    if (!ReadCount(reader, cost, kMinSwitchTable, sizeof(SSwitchTable), count)) return false;
    return ReadRecords(count, switchTables,
                       [&](SSwitchTable& table, int32_t) { return ReadSwitchRecord(reader, cost, table); });
}

bool CAinFile::ReadStrings(CAinReader& reader, CAinLoadCost& cost) {
    int32_t count = 0;
    // This charge covers the offsets, four bytes a string; the pool is charged once its size is
    // known.
    if (!ReadCount(reader, cost, kMinString, sizeof(int32_t), count)) return false;
    stringOffsets.clear();
    stringPool.clear();
    // The pool is measured first and made once at its size.
    const uint8_t* at = reader.GetCurrent();
    size_t left = reader.GetRemaining();
    uint64_t poolSize = 0;
    // This pass moves its own pointer and leaves the reader where it is, so the second pass reads
    // the same strings. For "ab", "" and "c" the pool size is 3 + 1 + 2 = 6.
    for (int32_t i = 0; i < count; ++i) {
        const void* zero = left > 0 ? std::memchr(at, 0, left) : nullptr;
        if (!zero) return false;
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - at);
        poolSize += length + 1;
        at += length + 1;
        left -= length + 1;
    }
    // Offsets are kept as int32_t, so the pool must not outgrow what they can express.
    if (poolSize > size_t(INT32_MAX) || !cost.ChargeBlock(poolSize)) return false;
    stringOffsets.reserve(static_cast<size_t>(count));
    stringPool.reserve(static_cast<size_t>(poolSize));
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        if (!reader.ReadString(text)) return false;
        // The offset is taken before the text is added. For "ab", "" and "c" the offsets are 0, 3
        // and 4.
        stringOffsets.push_back(static_cast<int32_t>(stringPool.size()));
        stringPool.insert(stringPool.end(), text.begin(), text.end());
        // The zero byte lets GetString hand out a pointer into the pool as a C string.
        stringPool.push_back('\0');
    }
    return true;
}

bool CAinFile::ReadMessages(CAinReader& reader, CAinLoadCost& cost) {
    int32_t count = 0;
    int32_t reserved = 0;
    // A second word follows the count and must be zero, or the chunk is refused.
    if (!ReadCount(reader, cost, kMinMessage, sizeof(std::vector<uint8_t>), count) || !reader.ReadInt(reserved) ||
        reserved != 0) {
        return false;
    }
    return ReadRecords(count, messages, [&](std::vector<uint8_t>& bytes, int32_t) {
        int32_t length = 0;
        if (!ReadCount(reader, cost, 1, 1, length)) return false;
        // The bytes are kept as stored; GetMessage turns them into text when asked.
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
        // A function must start inside the code, so -1 is not accepted here as it is for a
        // constructor, a destructor or the main function.
        if (!IsNumberOf(function.address, codeSize)) return false;
    }
    if (!IsNumberOrNone(mainFunction, functionCount)) return false;
    for (const SStruct& record : structs) {
        if (!IsNumberOrNone(record.constructor, functionCount) || !IsNumberOrNone(record.destructor, functionCount))
            return false;
        for (const auto& [structNumber, offset] : record.interfaces) {
            if (!IsNumberOf(structNumber, structs.size())) return false;
        }
        // Every vtable slot must name a real function; there is no value for an empty slot.
        for (int32_t functionNumber : record.vtable) {
            if (!IsNumberOf(functionNumber, functionCount)) return false;
        }
    }
    for (const SVariable& global : globals) {
        if (!IsNumberOrNone(global.objectGroup, objectGroups.size())) return false;
    }
    for (const SSwitchTable& table : switchTables) {
        if (!IsNumberOrNone(table.defaultAddress, codeSize)) return false;
        // Just the offsets are checked here. What a case value means depends on the kind of table,
        // and string numbers are checked in BuildStringSwitches.
        for (const auto& [value, offset] : table.cases) {
            if (!IsNumberOf(offset, codeSize)) return false;
        }
    }
    return true;
}

bool CAinFile::BuildStringSwitches(CAinLoadCost& cost) {
    const size_t stringCount = stringOffsets.size();
    for (SSwitchTable& table : switchTables) {
        if (table.caseKind != kSwitchStringCases) continue;
        for (const auto& [value, offset] : table.cases) {
            // Fails without touching the budget, by which Parse tells a bad string number from a
            // budget that ran out.
            if (!IsNumberOf(value, stringCount)) return false;
            // Every case copies its string into the table's index: one long
            // string under many cases costs each copy.
            const char* text = GetString(value);
            if (!cost.ChargeNamedEntry(std::strlen(text))) return false;
            // Two cases with the same text leave the offset of the later one.
            table.stringCases[text] = offset;
        }
    }
    return true;
}

bool CAinFile::BuildSignatures(CAinLoadCost& cost) {
    functionsBySignature.clear();
    for (SFunction& function : functions) {
        // A signature names the type of every parameter, and a long struct
        // name may stand for many of them: built no further than the budget.
        const uint64_t remaining = cost.GetRemaining();
        // The signature is held twice, in the function and as the key of the index, so one longer
        // than half the budget left could not be paid for. With 1000 bytes left it is built to 500
        // at most.
        const size_t limit = static_cast<size_t>(std::min<uint64_t>(remaining / 2, SIZE_MAX));
        if (!FormatSignatureWithin(function, limit, function.signature) ||
            !cost.Charge(2 * common::StringHeapCost(function.signature.size()) + kHashEntryCost)) {
            // A signature stopped at the limit was not charged at all, so the budget has to be
            // marked as exceeded by hand.
            cost.MarkExceeded();
            return false;
        }
        // Of functions with the same signature the last one is found.
        functionsBySignature[function.signature] = function.number;
    }
    return true;
}

// The pointer leads into the table and holds until the table is cleared or loaded again.
const SFunction* CAinFile::GetFunction(int32_t number) const {
    return IsNumberOf(number, functions.size()) ? &functions[static_cast<size_t>(number)] : nullptr;
}

// Also null for a name that several functions share, as ReadFunctions takes such names out of the
// index; those are found through FindFunctionIndex.
const SFunction* CAinFile::FindFunction(const std::string& name) const {
    const auto found = functionsByName.find(name);
    return found == functionsByName.end() ? nullptr : GetFunction(found->second);
}

// When nothing is found, number is left as it was.
bool CAinFile::FindFunctionIndex(const std::string& signature, int32_t& number) const {
    const auto found = functionsBySignature.find(signature);
    if (found == functionsBySignature.end()) return false;
    number = found->second;
    return true;
}

const SFunction* CAinFile::FindFunctionByAddress(int32_t offset) const {
    // Finds the function that starts at or last before the offset. With functions at 0, 100 and
    // 250, offset 120 gives 250 as the first start beyond it, and one step back is 100. An offset
    // past the last start gives the last function, since no end is recorded.
    auto found = functionsByAddress.upper_bound(offset);
    // The offset lies before the first function, or there are none; stepping back would leave the
    // map.
    if (found == functionsByAddress.begin()) return nullptr;
    --found;
    return GetFunction(found->second);
}

const SStruct* CAinFile::FindStruct(const std::string& name) const {
    const auto found = structsByName.find(name);
    if (found == structsByName.end() || !IsNumberOf(found->second, structs.size())) return nullptr;
    return &structs[static_cast<size_t>(found->second)];
}

int32_t CAinFile::FindGlobal(const std::string& name) const {
    const auto found = globalsByName.find(name);
    return found == globalsByName.end() ? -1 : found->second;
}

namespace {

// -1 when absent; nullopt when the table has no index to ask.
std::optional<int32_t> FindIndexed(const common::NameMap<int32_t>& index, size_t tableSize,
                                   const std::string& name) {
    // An empty index beside a filled table cannot say that a name is absent, so the caller has to
    // search the table itself.
    if (index.empty() && tableSize > 0) return std::nullopt;
    const auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
}

}  // namespace

int32_t CAinFile::FindDelegateType(const std::string& name) const {
    // The test is whether there was an index to ask, not whether the name was found: an answer of
    // -1 is final and is returned without a search.
    if (const auto found = FindIndexed(functionTypesByName, functionTypes.size(), name)) return *found;
    for (size_t i = 0; i < functionTypes.size(); ++i) {
        if (functionTypes[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CAinFile::FindEnumType(const std::string& name) const {
    if (const auto found = FindIndexed(enumsByName, enumNames.size(), name)) return *found;
    for (size_t i = 0; i < enumNames.size(); ++i) {
        if (enumNames[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CAinFile::FindObjectGroup(const std::string& name) const {
    // An empty name means no group, even if the table holds an empty entry.
    if (name.empty()) return -1;
    for (size_t i = 0; i < objectGroups.size(); ++i) {
        if (objectGroups[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

// Compares secondName, not name, and gives the first match.
int32_t CAinFile::FindVariableIndex(const std::vector<SVariable>& variables, const std::string& text) {
    if (text.empty()) return -1;
    for (size_t i = 0; i < variables.size(); ++i) {
        if (variables[i].secondName == text) return static_cast<int32_t>(i);
    }
    return -1;
}

const SHLLFunction* CAinFile::GetHLLFunction(int32_t library, int32_t function) const {
    // The library must be checked first, since the range of function numbers depends on it.
    if (!IsNumberOf(library, libraries.size())) return nullptr;
    const SHLLLibrary& record = libraries[static_cast<size_t>(library)];
    if (!IsNumberOf(function, record.functions.size())) return nullptr;
    return &record.functions[static_cast<size_t>(function)];
}

std::string CAinFile::GetMessage(int32_t number) const {
    if (!IsNumberOf(number, messages.size())) return {};
    const std::vector<uint8_t>& stored = messages[static_cast<size_t>(number)];
    // The shift wraps at 256, as the result is cut to one byte. Stored bytes 161 and 163 give 161
    // - 96 - 0 = 65 and 163 - 96 - 1 = 66, which is "AB".
    std::string text(stored.size(), '\0');
    // Stored bytes are shifted by 96 plus their position.
    for (size_t i = 0; i < stored.size(); ++i) text[i] = static_cast<char>(static_cast<uint8_t>(stored[i] - 96 - i));
    return text;
}

// A number out of range gives an empty string and not null, so the result can be used as it is.
// The pointer leads into the pool and holds until the strings are cleared or loaded again.
const char* CAinFile::GetString(int32_t number) const {
    if (!IsNumberOf(number, stringOffsets.size())) return "";
    return stringPool.data() + stringOffsets[static_cast<size_t>(number)];
}

std::string CAinFile::FormatSignature(const SFunction& function) const {
    std::string text;
    FormatSignatureWithin(function, SIZE_MAX, text);
    return text;
}

bool CAinFile::FormatSignatureWithin(const SFunction& function, size_t limit, std::string& text) const {
    text = function.name + "(";
    // The count is held between zero and the number of variables, so a record that did not pass
    // the loader's checks is not read out of range either.
    const size_t parameterWords = std::min(static_cast<size_t>(std::max(function.parameterCount, 0)),
                                           function.variables.size());
    // Tracks whether a type has been written; the index cannot serve, as void words are skipped.
    // Variables of types A, void and B after the name f give f(A, B).
    bool first = true;
    for (size_t i = 0; i < parameterWords; ++i) {
        // Tested before each type name, so the text passes the limit by little more than one name
        // before it stops. On false it holds an unfinished signature.
        if (text.size() > limit) return false;
        const CObjType& type = function.variables[i].type;
        if (type.code == kTypeVoid) continue;  // the filler words of a multi-word parameter
        if (!first) text += ", ";
        text += type.GetTypeName(this);
        first = false;
    }
    text += ")";
    return text.size() <= limit;
}

std::string CAinFile::FormatSignatureFromCodes(const std::string& name, const std::vector<int32_t>& codes) const {
    // The text must keep the form that FormatSignatureWithin gives it, with the same separators
    // and void skipped, or it would not match the keys of functionsBySignature.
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

const std::vector<int32_t>* CAinFile::ParameterWords(const SFunction& function) const {
    const size_t words = static_cast<size_t>(std::max(function.parameterCount, 0));
    // The function must be the very record in this file's table, which its address proves. A copy
    // or a function type may carry a valid number and would otherwise get the cached answer of
    // another function.
    if (function.variables.size() < words || !IsNumberOf(function.number, functions.size()) ||
        &functions[static_cast<size_t>(function.number)] != &function)
        return nullptr;
    // Made on first use, with one entry for each function.
    if (m_parameterWords.size() != functions.size()) m_parameterWords.assign(functions.size(), SParameterWords());
    SParameterWords& kept = m_parameterWords[static_cast<size_t>(function.number)];
    // The kept answer serves as long as both counts are what they were when it was made.
    if (kept.made && kept.parameterCount == function.parameterCount &&
        kept.variableCount == function.variables.size())
        return &kept.starts;
    kept.starts.clear();
    // Steps from the first word of one parameter to that of the next. For four words, with a
    // one-slot, a two-slot and a one-slot parameter, the starts are 0, 1 and 3. The step is at
    // least 1, as a slot count of zero would loop without end.
    for (size_t i = 0; i < words; i += static_cast<size_t>(std::max(function.variables[i].type.GetSlotCount(), 1)))
        kept.starts.push_back(static_cast<int32_t>(i));
    // Reached when the starts are worked out, not when a kept answer is returned.
    g_parameterVisits.fetch_add(kept.starts.size(), std::memory_order_relaxed);
    kept.made = true;
    kept.parameterCount = function.parameterCount;
    kept.variableCount = function.variables.size();
    return &kept.starts;
}

uint64_t CAinFile::StructValuePages(int32_t number) const {
    // Zero stands for a number that names no struct; a real struct counts at least its own page.
    if (number < 0 || static_cast<size_t>(number) >= structs.size()) return 0;
    if (m_structValuePages.size() != structs.size()) CountStructValuePages();
    return m_structValuePages[static_cast<size_t>(number)];
}

// One walk of the structs held by value, with a stack of its own: a file
// may chain as many structs as it holds. A struct met again while it is
// still being counted holds itself, and so does every struct that holds it.
void CAinFile::CountStructValuePages() const {
    // Far past any limit, and far from overflowing when added again.
    static constexpr uint64_t kSaturated = uint64_t{1} << 62;
    // The mark for a struct that holds itself outlasts any addition. Other sums stop at 2 to the
    // 62nd, so adding two of them gives at most 2 to the 63rd, which still fits.
    const auto add = [](uint64_t a, uint64_t b) {
        if (a == kStructHoldsItself || b == kStructHoldsItself) return kStructHoldsItself;
        return std::min(a + b, kSaturated);
    };
    // New structs have not been reached, counting ones are on the stack, and counted ones have
    // their final number.
    enum : uint8_t { kNew, kCounting, kCounted };
    std::vector<uint8_t> state(structs.size(), kNew);
    std::vector<uint64_t>& pages = m_structValuePages;
    // Each struct starts with the one page it takes itself. A struct with an int, a string and a
    // struct that holds one array comes to 1 + 1 + 2 = 4.
    pages.assign(structs.size(), 1);
    struct SFrame {
        size_t number;
        size_t member;
    };
    std::vector<SFrame> stack;
    for (size_t root = 0; root < structs.size(); ++root) {
        if (state[root] != kNew) continue;
        state[root] = kCounting;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            SFrame& frame = stack.back();
            const std::vector<SVariable>& members = structs[frame.number].members;
            if (frame.member == members.size()) {
                // All members are done, so the number is final and is passed to the struct below
                // on the stack, which was waiting for it.
                state[frame.number] = kCounted;
                const uint64_t done = pages[frame.number];
                stack.pop_back();
                if (!stack.empty()) pages[stack.back().number] = add(pages[stack.back().number], done);
                continue;
            }
            // The position moves on before the member is handled, so that after a held struct is
            // counted its holder goes on with the next member and does not enter the same one
            // again.
            const CObjType& type = members[frame.member++].type;
            if (type.code == kTypeString || type.code == kTypeDelegate || type.code == kTypeArray) {
                pages[frame.number] = add(pages[frame.number], 1);
            } else if (type.code == kTypeStruct) {
                // A member naming no struct fails to be made: its page is never made.
                if (type.index < 0 || static_cast<size_t>(type.index) >= structs.size()) continue;
                const size_t held = static_cast<size_t>(type.index);
                // The held struct is still on the stack, so following it again would never end.
                // The mark set here reaches the holders as each struct is finished.
                if (state[held] == kCounting) {
                    pages[frame.number] = kStructHoldsItself;
                } else if (state[held] == kCounted) {
                    // A struct already counted is not walked again, which keeps the work in line
                    // with the number of members in the file.
                    pages[frame.number] = add(pages[frame.number], pages[held]);
                } else {
                    state[held] = kCounting;
                    stack.push_back({held, 0});  // frame is not used past this
                }
            }
        }
    }
}

}  // namespace vant3vm
