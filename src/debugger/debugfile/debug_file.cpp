/*
 * Turns a debug-information image into tables that answer questions about source positions,
 * functions, structs, variables and constants. Load reads the file and hands its bytes to
 * LoadFromMemory, which checks the header, inflates the payload and lets CPayloadReader fill the
 * CDebugFile's own tables in stored order. The position table is then built over the line tables,
 * even after a failed read, and m_loaded goes on only when everything was read. The queries just
 * look into these tables, so the pointers they return hold only until the next load clears them.
 */
#include "debugger/debugfile/debug_file.h"

#include <string>
#include <utility>

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/logline.h"

namespace debugfile {

namespace {

// The fewest bytes each stored item can take, so that a count is refused
// when its items cannot fit in what is left, before anything is reserved.
constexpr size_t kMinTypeBytes = 4 + 1 + 4;          // code, name, depth or element count
// These are the fields of version 5 on. Records of versions 3 and 4 take more (filler, return
// type, parameter count), so the smaller sum is a valid lower bound for every version. Struct
// members use it too.
constexpr size_t kMinFunctionBytes = 1 + 1 + 1 + 4;  // name, declaration, detail text, number
constexpr size_t kMinStructBytes = 1 + 1 + 4 + 4;      // name, text, number, member count
// These fields lie in three separate sections of the payload, but each source file needs all of
// them, so their sum can bound the file count at the very start.
constexpr size_t kMinSourceFileBytes = 4 + 1 + 4 + 4;  // line count, name, text length, variable count
// This makes 4 + 1 + 20 + 9 + 4 + 4 + 4 + 1 = 47 bytes. The 4 filler bytes of versions 3 and 4 are
// left out, since a minimum has to hold for every version.
constexpr size_t kMinVariableBytes = 4 + 1 + 4 * 5 + kMinTypeBytes + 4 + 4 + 4 + 1;
constexpr size_t kMinStringConstantBytes = 1 + 1;
constexpr size_t kMinValueConstantBytes = 1 + 4;

// A count that is not negative and whose items of the given least size fit.
bool CountFits(int32_t count, size_t minBytes, size_t remaining) {
    // Dividing the space instead of multiplying the count cannot overflow. With 100 bytes left,
    // 100 / 47 = 2, so two variables pass and three are refused; a count of 0 passes.
    return count >= 0 && static_cast<size_t>(count) <= remaining / minBytes;
}

}  // namespace

// Reads the inflated payload into the file's tables, section by section in
// stored order. Every read is checked against the end; every record made is
// charged to the load's budget.
class CDebugFile::CPayloadReader {
public:
    // The reader keeps a reference to the target and reads straight from the payload's memory, so
    // both must outlive it. The limit is kept beside the budget because the budget shrinks while
    // the refusal message needs the original figure.
    CPayloadReader(CDebugFile& target, const std::vector<uint8_t>& payload, int32_t version, int64_t recordBudget)
        : m_target(target),
          m_in(payload.data(), payload.size()),
          m_version(version),
          m_limit(recordBudget),
          m_budget(recordBudget) {}

    // Why the read stopped when it was for what it would make.
    const std::string& Refusal() const { return m_refusal; }

    // Returns false at the first item that does not fit, leaving in the target what was stored
    // until then. Sections carry no offsets, so each must be consumed exactly for the next one to
    // start at the right byte.
    bool Read() {
        int32_t fileCount = 0;
        if (!m_in.ReadInt32(fileCount) || !CountFits(fileCount, kMinSourceFileBytes, m_in.GetRemaining()) ||
            !Charge(fileCount)) {
            return false;
        }
        // All entries are made at once because line tables, names with texts, and variable lists
        // come in three separate passes that must meet in the same element.
        m_target.m_files.resize(static_cast<size_t>(fileCount));
        for (SSourceFile& file : m_target.m_files) {
            if (!ReadLineTable(file.lines)) return false;
        }
        // The repeated count holds nothing new, but a different value means the read has lost its
        // place, so it ends here.
        if (HasOldRecordLayout(m_version) && !ExpectInt(fileCount)) return false;
        for (SSourceFile& file : m_target.m_files) {
            if (!ReadFileEntry(file)) return false;
        }
        if (!ReadFunctions() || !ReadStructs()) return false;
        if (HasConstantLists(m_version) && !ReadConstants()) return false;
        if (HasOldRecordLayout(m_version)) {
            // The filler is as long as the version number, 3 or 4 bytes. LoadFromMemory has
            // already refused versions below 3, so the cast never sees a negative number.
            if (!ExpectTag(kVariableBlockTag) || !m_in.Skip(static_cast<size_t>(m_version)) || !ExpectInt(fileCount))
                return false;
        }
        for (SSourceFile& file : m_target.m_files) {
            if (!ReadVariables(file.variables)) return false;
        }
        return true;
    }

private:
    // Takes records from what is left of the budget, before they are built. With a limit of 10 and
    // 7 spent, a charge of 4 fails and 3 passes. This is the one place that sets m_refusal, so a
    // file that is merely cut short or malformed fails with an empty refusal.
    bool Charge(int64_t records) {
        if (records < 0 || records > m_budget) {
            m_refusal = "its records make more than " + std::to_string(m_limit) + " records allow";
            return false;
        }
        m_budget -= records;
        return true;
    }

    bool ExpectInt(int32_t expected) {
        int32_t value = 0;
        return m_in.ReadInt32(value) && value == expected;
    }

    bool ExpectTag(const char* expected) {
        std::string tag;
        return m_in.ReadFixedString(tag, kTagSize) && tag == expected;
    }

    bool ReadLineTable(CLineTable& table) {
        int32_t count = 0;
        if (!m_in.ReadInt32(count)) return false;
        // A negative count is taken as an empty table here, as in the constant lists, while record
        // counts refuse it. Line entries are not charged as records; the bytes left in the payload
        // bound them.
        if (count <= 0) return true;
        if (!CountFits(count, sizeof(int32_t), m_in.GetRemaining())) return false;
        std::vector<int32_t> entries(static_cast<size_t>(count));
        if (!m_in.ReadInt32Array(entries)) return false;
        table = CLineTable(std::move(entries));
        return true;
    }

    bool ReadFileEntry(SSourceFile& file) {
        int32_t length = 0;
        if (!m_in.ReadString(file.name) || !m_in.ReadInt32(length) || length < 0) return false;
        // A file stored without text is valid and simply leaves its text pointer unset.
        if (length == 0) return true;
        if (static_cast<size_t>(length) > m_in.GetRemaining()) return false;
        // The length is at most what is left of a payload of up to 64 MB, so adding 1 cannot
        // overflow. The buffer is handed to the file only after its bytes were read, so a failed
        // read leaves no half-filled text.
        common::CInterfacePtr<IMemory> text(new common::CIMemory());
        if (!text->Allocate(length + 1) || !m_in.ReadBytes(text->GetBuffer(), static_cast<size_t>(length)))
            return false;
        file.text = std::move(text);
        return true;
    }

    // Types nest through their element lists; nesting is bounded so that
    // neither reading nor destroying a type can exhaust the stack.
    bool ReadType(CObjectType& out, int32_t nesting) {
        // Each type costs one record, nested ones included. The outermost type has nesting 0 and
        // the deepest allowed one has 32; going deeper fails without a refusal text, as the budget
        // is not what stopped it.
        if (nesting > kMaxTypeNesting || !Charge(1)) return false;
        int32_t code = 0;
        int32_t depth = 0;
        std::string name;
        if (!m_in.ReadInt32(code)) return false;
        // The depth sits between code and name, whereas the element count of later versions
        // follows the name, so the order of these reads depends on the version.
        if (HasTypeDepth(m_version) && !m_in.ReadInt32(depth)) return false;
        if (!m_in.ReadString(name)) return false;

        std::vector<CObjectType> elements;
        if (!HasTypeDepth(m_version)) {
            uint32_t count = 0;
            if (!m_in.ReadUInt32(count) || count > m_in.GetRemaining() / kMinTypeBytes) return false;
            elements.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                CObjectType element;
                if (!ReadType(element, nesting + 1)) return false;
                elements.push_back(std::move(element));
            }
        } else if (IsDepthArrayCode(code) && depth > 0) {
            // Old files give an array's dimensions only: each level is an
            // element of the same code and name holding the levels below.
            if (depth > kMaxTypeNesting - nesting || !Charge(depth) ||
                !Charge(int64_t{depth} * NameCopyRecords(name.size())))
                return false;
            // Builds from the inside out. With depth 2 the first pass makes an element without
            // elements, the second wraps it, and the type made below wraps that, giving three
            // levels that GetTypeText shows as array<array<name>> for code 78. Each level copies
            // the name: at depth 3 a 100-byte name costs 2 records per copy, so 3 + 6 records are
            // charged besides the type's own.
            for (int32_t level = 0; level < depth; ++level) {
                CObjectType element(code, name, std::move(elements));
                // The vector was just moved from; clearing it puts it in a known empty state
                // before it takes the new level.
                elements.clear();
                elements.push_back(std::move(element));
            }
        }
        // For other codes a stored depth is read but has no effect, and the type ends up without
        // elements.
        out = CObjectType(code, std::move(name), std::move(elements));
        return true;
    }

    // Old files give the return and parameter types instead of the
    // declaration text; the text is written out from them.
    bool ReadOldDeclaration(const std::string& name, std::string& declaration) {
        CObjectType returnType;
        int32_t parameterCount = 0;
        // The return type has to be read to get past it, though the text built below does not show
        // it. A parameter count of 0 or less gives an empty parameter list.
        if (!ReadType(returnType, 0) || !m_in.ReadInt32(parameterCount)) return false;
        declaration = name + "(";
        for (int32_t i = 0; i < parameterCount; ++i) {
            CObjectType type;
            std::string parameterName;
            int32_t flag = 0;
            if (!ReadType(type, 0) || !m_in.ReadString(parameterName) || !m_in.ReadInt32(flag)) return false;
            // A flag of 1 means that two 4-byte fields and three strings follow. Nothing keeps
            // them, but they must be stepped over or the next parameter would be read from the
            // wrong place.
            if (flag == 1) {
                std::string dropped;
                if (!m_in.Skip(4) || !m_in.Skip(4)) return false;
                for (int k = 0; k < 3; ++k) {
                    if (!m_in.ReadString(dropped)) return false;
                }
            }
            if (i > 0) declaration += ", ";
            // A function Add with an int a and a float b becomes "Add(int a, float b)".
            declaration += type.GetTypeText() + " " + parameterName;
        }
        declaration += ")";
        return true;
    }

    // Reads one record and appends it to the given list, which is either the file's functions or
    // one struct's members. The record is appended only when complete.
    bool ReadFunction(std::vector<CFunction>& into) {
        std::string name;
        std::string declaration;
        std::string detailText;
        int32_t detailNumber = 0;
        if (HasOldRecordLayout(m_version) && !m_in.Skip(4)) return false;
        if (!m_in.ReadString(name)) return false;
        // The name must still be intact here, because the old form starts the declaration with it;
        // it is moved away only afterwards.
        if (HasDeclarationText(m_version) ? !m_in.ReadString(declaration) : !ReadOldDeclaration(name, declaration))
            return false;
        if (!m_in.ReadString(detailText) || !m_in.ReadInt32(detailNumber)) return false;
        into.emplace_back(std::move(name), std::move(declaration), std::move(detailText), detailNumber);
        return true;
    }

    // A count of records of at least minBytes each, charged to the budget.
    bool ReadRecordCount(int32_t& count, size_t minBytes) {
        // The fit is tested before the charge, so a count that the remaining bytes cannot hold
        // fails as malformed and does not spend the budget or set a refusal.
        return m_in.ReadInt32(count) && CountFits(count, minBytes, m_in.GetRemaining()) && Charge(count);
    }

    bool ReadFunctions() {
        int32_t count = 0;
        if (!ReadRecordCount(count, kMinFunctionBytes)) return false;
        m_target.m_functions.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            if (!ReadFunction(m_target.m_functions)) return false;
            // Records of the same name all stay in m_functions and keep their indices; only the
            // name lookup moves on. If "Run" is stored at 2 and at 5, FindFunction gives 5 while
            // GetFunction(2) still works.
            m_target.m_functionsByName.insert_or_assign(m_target.m_functions.back().GetName(), i);
        }
        return true;
    }

    bool ReadStructs() {
        int32_t count = 0;
        if (!ReadRecordCount(count, kMinStructBytes)) return false;
        m_target.m_structs.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            std::string name;
            std::string text;
            int32_t number = 0;
            int32_t memberCount = 0;
            if (!m_in.ReadString(name) || !m_in.ReadString(text) || !m_in.ReadInt32(number) ||
                !ReadRecordCount(memberCount, kMinFunctionBytes)) {
                return false;
            }
            // Members are gathered in a local list first, so a struct whose members cannot all be
            // read is not added, while the structs before it stay.
            std::vector<CFunction> members;
            members.reserve(static_cast<size_t>(memberCount));
            for (int32_t k = 0; k < memberCount; ++k) {
                if (!ReadFunction(members)) return false;
            }
            m_target.m_structs.emplace_back(std::move(name), std::move(text), number, std::move(members));
        }
        return true;
    }

    // One list of named constants; the first entry of a name stands.
    template <class T, class ReadValue>
    bool ReadConstantList(NameMap<T>& map, size_t minEntryBytes, ReadValue readValue) {
        // Duplicates are read and charged like other entries, since their bytes must be consumed,
        // but try_emplace then leaves the earlier value alone. This is the opposite of the
        // function names, where the later record wins.
        int32_t count = 0;
        if (!m_in.ReadInt32(count)) return false;
        if (count <= 0) return true;
        if (!CountFits(count, minEntryBytes, m_in.GetRemaining()) || !Charge(count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            std::string name;
            T value{};
            if (!m_in.ReadString(name) || !readValue(value)) return false;
            map.try_emplace(std::move(name), std::move(value));
        }
        return true;
    }

    bool ReadConstants() {
        // The four lists are stored in just this order, and && keeps to it and stops at the first
        // list that fails.
        return ReadConstantList(m_target.m_intConstants, kMinValueConstantBytes,
                                [this](int32_t& value) { return m_in.ReadInt32(value); }) &&
               ReadConstantList(m_target.m_floatConstants, kMinValueConstantBytes,
                                [this](float& value) { return m_in.ReadFloat(value); }) &&
               ReadConstantList(m_target.m_stringConstants, kMinStringConstantBytes,
                                [this](std::string& value) { return m_in.ReadString(value); }) &&
               ReadConstantList(m_target.m_boolConstants, kMinValueConstantBytes, [this](bool& value) {
                   // A bool is stored as a full int32 and any value but 0 counts as true, which is
                   // why its least entry size is that of the numbers.
                   int32_t stored = 0;
                   if (!m_in.ReadInt32(stored)) return false;
                   value = stored != 0;
                   return true;
               });
    }

    bool ReadVariables(std::vector<CVarSource>& into) {
        int32_t count = 0;
        // The count is charged here and ReadType charges again for each variable's type, so every
        // variable costs at least two records.
        if (!ReadRecordCount(count, kMinVariableBytes)) return false;
        into.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            SVarSourceFields fields;
            if (!m_in.ReadInt32(fields.kind) || !m_in.ReadString(fields.name) || !m_in.ReadInt32(fields.rangeA) ||
                !m_in.ReadInt32(fields.rangeB) || !m_in.ReadInt32(fields.rangeC) || !m_in.ReadInt32(fields.rangeD) ||
                !m_in.ReadInt32(fields.index) || !ReadType(fields.type, 0) || !m_in.ReadInt32(fields.function)) {
                return false;
            }
            // The filler lies between the function number and the integer value, so it can only be
            // skipped at this point.
            if (HasOldRecordLayout(m_version) && !m_in.Skip(4)) return false;
            if (!m_in.ReadInt32(fields.intValue) || !m_in.ReadFloat(fields.floatValue) ||
                !m_in.ReadString(fields.stringValue)) {
                return false;
            }
            into.emplace_back(std::move(fields));
        }
        return true;
    }

    CDebugFile& m_target;
    fileimage::CFileImageAnalyser m_in;
    const int32_t m_version;
    const int64_t m_limit;
    int64_t m_budget;
    std::string m_refusal;
};

// ---- loading

CDebugFile::CDebugFile() = default;

CDebugFile::~CDebugFile() = default;

// Empties the tables but leaves m_loaded and m_refusal to the callers. The position table was
// built from the line tables inside m_files, so it is cleared before they are destroyed.
void CDebugFile::Clear() {
    m_positions.Clear();
    m_files.clear();
    m_functions.clear();
    m_functionsByName.clear();
    m_structs.clear();
    m_intConstants.clear();
    m_floatConstants.clear();
    m_stringConstants.clear();
    m_boolConstants.clear();
}

bool CDebugFile::Load(const std::string& fileName) {
    // Debug mode goes off before anything can return, so it is off for a missing file too,
    // although that counts as success.
    m_loaded = false;
    if (!filesystem::FileExists(fileName)) return true;
    Clear();
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(filesystem::MakeFullPath(fileName), bytes) || bytes.empty()) return false;
    const bool loaded = LoadFromMemory(bytes.data(), bytes.size());
    // LoadFromMemory resets the refusal at its start, so a text found here belongs to this load.
    // Other failures write nothing here and show only in the result.
    if (!m_refusal.empty()) WriteLogLine("debug information: " + fileName + ": refused: " + m_refusal);
    return loaded;
}

bool CDebugFile::LoadFromMemory(const void* data, size_t size, const SDebugFileLimits& limits) {
    m_loaded = false;
    m_refusal.clear();
    Clear();
    if (!data) return false;
    fileimage::CFileImageAnalyser in(data, size);
    std::string tag;
    int32_t version = 0;
    if (!in.ReadFixedString(tag, kTagSize) || tag != kFileTag) return false;
    // There is no upper bound: a version above 7 is read with the layout of version 7.
    if (!in.ReadInt32(version) || version < kOldestVersion) return false;
    if (HasKeyBlock(version)) {
        std::string keyTag;
        if (!in.ReadFixedString(keyTag, kTagSize) || keyTag != kKeyTag || !in.Skip(4)) return false;
    }
    // For 100 packed bytes, at most 100 * 1032 + 64 = 103264 unpacked bytes are accepted, so a
    // short file cannot claim a large buffer just by its header.
    int32_t packedSize = 0;
    int32_t unpackedSize = 0;
    if (!in.ReadInt32(packedSize) || !in.ReadInt32(unpackedSize)) return false;
    // The payload is made before it is inflated: its size must be one the
    // present stream could produce and within the limit.
    if (!IsPlausiblePayloadSize(packedSize, unpackedSize) || unpackedSize > limits.maxPayloadSize ||
        static_cast<size_t>(packedSize) > in.GetRemaining()) {
        return false;
    }
    // What has been consumed gives the start of the stream: 16 bytes into the image from version 5
    // on, and 24 with the key block. Bytes after the packed size are ignored.
    const uint8_t* body = static_cast<const uint8_t*>(data) + (size - in.GetRemaining());
    std::vector<uint8_t> payload(static_cast<size_t>(unpackedSize));
    const auto decompressor = quibb::CreateZlibDecompressor();
    if (!decompressor.IsValid() || !decompressor->Decompress(payload.data(), unpackedSize, body, packedSize))
        return false;

    CPayloadReader reader(*this, payload, version, limits.maxRecordCount);
    const bool read = reader.Read();
    // Taken over before the result is looked at, so that Load can report it after a failed read.
    m_refusal = reader.Refusal();
    // Also over what a failed load read: the queries answer from that.
    std::vector<const CLineTable*> tables;
    tables.reserve(m_files.size());
    // The order of the pointers is the file order, so a table's place equals its file index.
    // m_files must not grow or shrink between here and Build, or the pointers would dangle.
    for (const SSourceFile& source : m_files) tables.push_back(&source.lines);
    m_positions.Build(tables);
    if (!read) return false;
    m_loaded = true;
    return true;
}

// ---- queries

const SSourceFile* CDebugFile::FindFile(int32_t file) const {
    // The per-file queries go through this range check, so a bad index gives them null, 0 or false
    // rather than a read outside the list.
    if (file < 0 || file >= GetFileCount()) return nullptr;
    return &m_files[static_cast<size_t>(file)];
}

void CDebugFile::GetSourcePosition(int32_t address, int32_t* file, int32_t* line) const {
    // Either output pointer may be null when the caller wants only the other value. Both locals
    // start at -1, the value for no position.
    int32_t foundFile = -1;
    int32_t foundLine = -1;
    m_positions.Find(address, foundFile, foundLine);
    if (file) *file = foundFile;
    if (line) *line = foundLine;
}

bool CDebugFile::GetCodeAddress(int32_t file, int32_t line, int32_t* address) const {
    const SSourceFile* source = FindFile(file);
    int32_t found = 0;
    // A line without code of its own gets the address of the nearest earlier line that has some.
    // The output is written only on success, and a null address pointer turns the call into a
    // plain test.
    if (!source || !source->lines.FindAddress(line, found)) return false;
    if (address) *address = found;
    return true;
}

const CStruct* CDebugFile::GetStruct(int32_t index) const {
    if (index < 0 || index >= GetStructCount()) return nullptr;
    return &m_structs[static_cast<size_t>(index)];
}

const CFunction* CDebugFile::FindFunction(const char* name) const {
    // A string_view must not be made from a null pointer, so null is answered before the lookup.
    if (!name) return nullptr;
    const auto found = m_functionsByName.find(std::string_view(name));
    return found == m_functionsByName.end() ? nullptr : GetFunction(found->second);
}

const CFunction* CDebugFile::GetFunction(int32_t index) const {
    if (index < 0 || index >= GetFunctionCount()) return nullptr;
    return &m_functions[static_cast<size_t>(index)];
}

const char* CDebugFile::GetFileName(int32_t file) const {
    const SSourceFile* source = FindFile(file);
    return source ? source->name.c_str() : nullptr;
}

IMemory* CDebugFile::GetFileText(int32_t file) const {
    const SSourceFile* source = FindFile(file);
    return source ? source->text.Get() : nullptr;
}

// An unknown file counts as having no variables, so a loop over the count needs no check of its
// own.
int32_t CDebugFile::GetVarSourceCount(int32_t file) const {
    const SSourceFile* source = FindFile(file);
    return source ? static_cast<int32_t>(source->variables.size()) : 0;
}

const CVarSource* CDebugFile::GetVarSource(int32_t file, int32_t index) const {
    const SSourceFile* source = FindFile(file);
    if (!source || index < 0 || static_cast<size_t>(index) >= source->variables.size()) return nullptr;
    return &source->variables[static_cast<size_t>(index)];
}

// Gives a pointer to the value inside the map, or null, so that callers can tell a missing
// constant from one whose value is 0, false or empty.
template <class T>
const T* CDebugFile::FindConstant(const NameMap<T>& map, const char* name) {
    if (!name) return nullptr;
    const auto found = map.find(std::string_view(name));
    return found == map.end() ? nullptr : &found->second;
}

bool CDebugFile::HasIntConstant(const char* name) const { return FindConstant(m_intConstants, name) != nullptr; }

// A missing name gives 0, the same as a stored 0; HasIntConstant tells the two apart. The float
// and bool getters work alike with 0.0 and false.
int32_t CDebugFile::GetIntConstant(const char* name) const {
    const int32_t* value = FindConstant(m_intConstants, name);
    return value ? *value : 0;
}

bool CDebugFile::HasFloatConstant(const char* name) const { return FindConstant(m_floatConstants, name) != nullptr; }

float CDebugFile::GetFloatConstant(const char* name) const {
    const float* value = FindConstant(m_floatConstants, name);
    return value ? *value : 0.0f;
}

bool CDebugFile::HasStringConstant(const char* name) const {
    return FindConstant(m_stringConstants, name) != nullptr;
}

// Null means the name is missing, while an empty constant gives a pointer to an empty string. The
// text belongs to the map and goes away with the next load.
const char* CDebugFile::GetStringConstant(const char* name) const {
    const std::string* value = FindConstant(m_stringConstants, name);
    return value ? value->c_str() : nullptr;
}

bool CDebugFile::HasBoolConstant(const char* name) const { return FindConstant(m_boolConstants, name) != nullptr; }

bool CDebugFile::GetBoolConstant(const char* name) const {
    const bool* value = FindConstant(m_boolConstants, name);
    return value && *value;
}

}  // namespace debugfile
