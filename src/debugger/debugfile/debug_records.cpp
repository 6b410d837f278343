/*
 * Holds the records that the debug-file reader builds and the queries hand out: types, functions,
 * structs, variables and the line table of one source file. They are filled through their
 * constructors and then only read. Types form a tree that GetTypeText walks to write a type as
 * script text. A line table maps lines to code addresses and back, using the range and block index
 * that its constructor works out once.
 */
#include "debugger/debugfile/debug_records.h"

#include <algorithm>
#include <utility>

namespace debugfile {

// ---- CObjectType

CObjectType::CObjectType(int32_t code, std::string name, std::vector<CObjectType> elements)
    : m_code(code), m_name(std::move(name)), m_elements(std::move(elements)) {}

CObjectType::~CObjectType() = default;

const CObjectType* CObjectType::GetSubType(int32_t i) const {
    // A negative index becomes a huge unsigned number (-1 becomes 4294967295), so one comparison
    // refuses both ends.
    if (static_cast<uint32_t>(i) >= m_elements.size()) return nullptr;
    return &m_elements[static_cast<size_t>(i)];
}

std::string CObjectType::GetTypeText() const {
    // Old files give an array as nested levels of the array's own code, the
    // innermost without an element: that level stands for the element and
    // shows its name, which every level carries, or "?" when it has none.
    const bool isArray = m_code == 78 || m_code == 79 || m_code == 80;
    // This return also guarantees that front() further down has an element to work on for codes
    // 78, 79 and 80.
    if (isArray && m_elements.empty()) return m_name.empty() ? std::string("?") : m_name;
    switch (m_code) {
    case 0: return "void";
    case 2:
    case 10: return "int";
    case 3:
    case 11: return "float";
    case 4:
    case 12: return "string";
    case 47:
    case 48: return "bool";
    // For these codes the type's own name is the text.
    case 5:
    case 13:
    case 63:
    case 64: return m_name;
    case 18: return "ref int";
    case 19: return "ref float";
    case 20: return "ref string";
    case 51: return "ref bool";
    case 21:
    case 67:
    case 89: return "ref " + m_name;
    case 78:
    case 79: return "array<" + m_elements.front().GetTypeText() + ">";
    // Only the first element is shown. Code 80 around code 78 around code 2 gives "ref
    // array<array<int>>".
    case 80: return "ref array<" + m_elements.front().GetTypeText() + ">";
    // The reader accepts any code, so an unlisted one must still give some text.
    default: return "???";
    }
}

// ---- CFunction and CStruct

CFunction::CFunction(std::string name, std::string declaration, std::string detailText, int32_t detailNumber)
    : m_name(std::move(name)),
      m_declaration(std::move(declaration)),
      m_detailText(std::move(detailText)),
      m_detailNumber(detailNumber) {}

CFunction::~CFunction() = default;

CStruct::CStruct(std::string name, std::string text, int32_t number, std::vector<CFunction> members)
    : m_name(std::move(name)), m_text(std::move(text)), m_number(number), m_members(std::move(members)) {}

CStruct::~CStruct() = default;

const CFunction* CStruct::GetMember(int32_t index) const {
    if (index < 0 || index >= GetMemberCount()) return nullptr;
    return &m_members[static_cast<size_t>(index)];
}

// ---- CVarSource

CVarSource::CVarSource(SVarSourceFields fields) : m_fields(std::move(fields)) {}

CVarSource::~CVarSource() = default;

// Stored counting from 1; a stored 0 or INT32_MIN wraps rather than overflows.
int32_t CVarSource::GetPosition2() const { return static_cast<int32_t>(static_cast<uint32_t>(m_fields.rangeB) - 1u); }

// Wraps in the same way: a stored 5 gives 4, and a stored 0 gives -1.
int32_t CVarSource::GetPosition4() const { return static_cast<int32_t>(static_cast<uint32_t>(m_fields.rangeD) - 1u); }

// ---- CLineTable

CLineTable::CLineTable(std::vector<int32_t> entries) : m_entries(std::move(entries)) {
    // An entry's index is its line, counted from 0, and its value is an address or kNoCode. An
    // empty table keeps no block index, and both lookups refuse it before using one.
    if (m_entries.empty()) return;
    // Addresses are compared as unsigned, as in FindLine. Entries without code take part too; they
    // can only widen the range, so the quick rejection there never loses a real match.
    const auto [lowest, highest] = std::minmax_element(
        m_entries.begin(), m_entries.end(),
        [](int32_t a, int32_t b) { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); });
    m_lowest = static_cast<uint32_t>(*lowest);
    m_highest = static_cast<uint32_t>(*highest);
    m_codeBeforeBlock.reserve(m_entries.size() / kBlockLines + 1);
    int32_t last = -1;
    for (size_t line = 0; line < m_entries.size(); ++line) {
        if (line % kBlockLines == 0) m_codeBeforeBlock.push_back(last);
        if (m_entries[line] != kNoCode) last = static_cast<int32_t>(line);
    }
}

int32_t CLineTable::FindLine(int32_t address) const {
    const auto target = static_cast<uint32_t>(address);
    if (m_entries.empty() || target < m_lowest || target > m_highest) return -1;
    // Each line with code is paired with the next line with code; the first
    // pair whose range holds the address answers.
    int32_t previous = -1;
    for (int32_t line = 0; line < GetLineCount(); ++line) {
        const int32_t entry = m_entries[static_cast<size_t>(line)];
        if (entry == kNoCode) continue;
        if (previous >= 0) {
            const auto start = static_cast<uint32_t>(m_entries[static_cast<size_t>(previous)]);
            if (start <= target && target < static_cast<uint32_t>(entry)) return previous;
        }
        previous = line;
    }
    return -1;
}

bool CLineTable::FindAddress(int32_t line, int32_t& address) const {
    if (line < 0 || line >= GetLineCount()) return false;
    const int32_t block = line / kBlockLines;
    for (int32_t i = line; i >= block * kBlockLines; --i) {
        const int32_t entry = m_entries[static_cast<size_t>(i)];
        if (entry == kNoCode) continue;
        address = entry;
        return true;
    }
    const int32_t before = m_codeBeforeBlock[static_cast<size_t>(block)];
    // Neither this line nor an earlier one has code; address is left untouched.
    if (before < 0) return false;
    address = m_entries[static_cast<size_t>(before)];
    return true;
}

}  // namespace debugfile
