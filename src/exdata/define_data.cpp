/*
 * Stores typed definition values in masked form and reads them back with conversion or a default.
 * Setters route type changes through one function, which counts the change and informs the owning
 * set when tree status flips. Getters check the type first, so values left over from an earlier
 * type stay hidden. Arrays own their elements and forward indexed reads to them.
 */
#include "exdata/define_data.h"

#include <utility>

#include "exdata/define_factory.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/define_type.h"
#include "exdata/masking.h"
#include "foundation/float_to_int.h"
#include "foundation/strings.h"

namespace exfile {

// Even the initial zeros are masked, because the getters unmask whatever is stored.
CDefineData::CDefineData(std::string_view name, int32_t line)
    : m_name(MaskString(name)), m_intValue(MaskInt(0)), m_floatValue(MaskFloatBits(0.0f)), m_line(line) {}

CDefineData::~CDefineData() {
    CountDefinitionChange();
    m_tree.reset();
    m_array.reset();
    m_table.reset();
}

// The same function masks and unmasks strings, so applying it again restores the text.
std::string CDefineData::GetName() const { return MaskString(m_name); }
std::string CDefineData::GetSourceName() const { return MaskString(m_sourceName); }
void CDefineData::SetSourceName(std::string_view name) { m_sourceName = MaskString(name); }

void CDefineData::ChangeType(int32_t type) {
    CountDefinitionChange();
    const int32_t tree = TypeCode(EDefineType::Tree);
    // True only when crossing the tree boundary: Int to Float leaves the owner alone, Int to Tree
    // notifies it. The new type is stored before that call, so the owner can already see it.
    const bool changed = (m_type == tree) != (type == tree);
    m_type = type;
    if (changed && m_owner) m_owner->KindsChanged();
}

void CDefineData::SetInt(int32_t value) {
    ChangeType(TypeCode(EDefineType::Int));
    m_intValue = MaskInt(value);
}

void CDefineData::SetFloat(float value) {
    ChangeType(TypeCode(EDefineType::Float));
    m_floatValue = MaskFloatBits(value);
}

void CDefineData::SetStringValue(std::string_view text) {
    ChangeType(TypeCode(EDefineType::String));
    m_stringValue = MaskString(text);
}

// Still counts as a change, though GetString returns the text only while the type is String.
void CDefineData::SetString(std::string_view text) {
    CountDefinitionChange();
    m_stringValue = MaskString(text);
}

CDefineDataTable* CDefineData::CreateTable() {
    ChangeType(TypeCode(EDefineType::Table));
    // Frees any earlier table, so pointers to it become invalid; values of other types stay
    // stored.
    m_table = std::make_unique<CDefineDataTable>();
    return m_table.get();
}

CDefineDataArray* CDefineData::CreateArray() {
    ChangeType(TypeCode(EDefineType::Array));
    m_array = std::make_unique<CDefineDataArray>();
    return m_array.get();
}

CDefineDataTree* CDefineData::CreateTree() {
    ChangeType(TypeCode(EDefineType::Tree));
    m_tree = std::make_unique<CDefineDataTree>(GetName());
    return m_tree.get();
}

// GetTree keeps returning null for this tree until the type is set to Tree.
CDefineDataTree* CDefineData::GetOrCreateTree() {
    if (!m_tree) m_tree = std::make_unique<CDefineDataTree>(GetName());
    return m_tree.get();
}

CDefineDataTable* CDefineData::GetOrCreateTable() {
    if (!m_table) m_table = std::make_unique<CDefineDataTable>();
    return m_table.get();
}

CDefineDataArray* CDefineData::GetOrCreateArray() {
    if (!m_array) m_array = std::make_unique<CDefineDataArray>();
    return m_array.get();
}

bool CDefineData::Swap(CDefineData* other) {
    if (!other) return false;
    // Swapping with itself succeeds without counting a change.
    if (other == this) return true;
    // Saved first, since the next line overwrites it. Both types go through ChangeType so that
    // each owner learns of a tree arriving or leaving.
    const int32_t type = m_type;
    ChangeType(other->m_type);
    other->ChangeType(type);
    std::swap(m_partial, other->m_partial);
    // Masked values can be exchanged as they are, because the mask does not depend on the
    // definition.
    std::swap(m_intValue, other->m_intValue);
    std::swap(m_floatValue, other->m_floatValue);
    std::swap(m_stringValue, other->m_stringValue);
    std::swap(m_table, other->m_table);
    std::swap(m_array, other->m_array);
    std::swap(m_tree, other->m_tree);
    return true;
}

int32_t CDefineData::GetInt(int32_t defaultValue) const {
    if (m_type == TypeCode(EDefineType::Int)) return MaskInt(m_intValue);
    if (m_type == TypeCode(EDefineType::Float)) return common::FloatToInt(UnmaskFloatBits(m_floatValue));
    return defaultValue;
}

float CDefineData::GetFloat(float defaultValue) const {
    if (m_type == TypeCode(EDefineType::Float)) return UnmaskFloatBits(m_floatValue);
    // Large integers lose precision here: 16777217 reads as 16777216.
    if (m_type == TypeCode(EDefineType::Int)) return static_cast<float>(MaskInt(m_intValue));
    return defaultValue;
}

std::string CDefineData::GetString(std::string_view defaultValue) const {
    if (m_type == TypeCode(EDefineType::String)) return MaskString(m_stringValue);
    return std::string(defaultValue);
}

void CDefineData::GetString(IString* out, const char* defaultValue) const {
    if (!out) return;
    if (m_type == TypeCode(EDefineType::String)) {
        // The unmasked text is a temporary that ends with this statement, so the receiver has to
        // copy it during the call.
        out->SetString(MaskString(m_stringValue).c_str());
    } else {
        out->SetString(defaultValue);
    }
}

// The type decides, not the pointer: a table kept from before a type change is not returned.
CDefineDataTable* CDefineData::GetTable() const {
    return m_type == TypeCode(EDefineType::Table) ? m_table.get() : nullptr;
}

CDefineDataArray* CDefineData::GetArray() const {
    return m_type == TypeCode(EDefineType::Array) ? m_array.get() : nullptr;
}

CDefineDataTree* CDefineData::GetTree() const {
    return m_type == TypeCode(EDefineType::Tree) ? m_tree.get() : nullptr;
}

// ---- arrays ----

CDefineDataArray::~CDefineDataArray() = default;

CDefineData* CDefineDataArray::AddElement(int32_t line) {
    // Elements are held by pointer, so addresses handed out earlier survive when the vector grows;
    // Clear ends them.
    m_elements.push_back(std::make_unique<CDefineData>(std::string_view(), line));
    return m_elements.back().get();
}

CDefineData* CDefineDataArray::GetElement(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_elements.size()) return nullptr;
    return m_elements[static_cast<size_t>(index)].get();
}

// Gives 0 both for a bad index and for an element whose type was never set; Exists tells them
// apart.
int CDefineDataArray::GetType(int index) {
    const CDefineData* element = GetElement(index);
    return element ? element->GetType() : 0;
}

bool CDefineDataArray::Exists(int index) { return GetElement(index) != nullptr; }

int CDefineDataArray::GetSize() { return static_cast<int>(m_elements.size()); }

// The default covers a missing element as well as one that does not convert, such as a string.
int CDefineDataArray::GetInt(int index, int defaultValue) {
    const CDefineData* element = GetElement(index);
    return element ? element->GetInt(defaultValue) : defaultValue;
}

float CDefineDataArray::GetFloat(int index, float defaultValue) {
    const CDefineData* element = GetElement(index);
    return element ? element->GetFloat(defaultValue) : defaultValue;
}

void CDefineDataArray::GetString(IString* out, int index, const char* defaultValue) {
    if (!out) return;
    const CDefineData* element = GetElement(index);
    if (element) {
        element->GetString(out, defaultValue);
    } else {
        // A bad index still writes the default, so a non-null receiver is set on either path.
        out->SetString(defaultValue);
    }
}

}  // namespace exfile
