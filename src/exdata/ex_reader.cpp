/*
 * Answers queries by name, path or index from one definition set, m_definitions, which m_analyser
 * refills on Reload. Single values, tables and arrays go through Lookup, so a missing name is
 * answered by the definition m_default instead of a separate branch in each query. Lists of names
 * are appended to a script array by AppendNamesToArray.
 */
#include "exdata/ex_reader.h"

#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/define_type.h"
#include "foundation/strings.h"
#include "vm/heap/vm_views.h"

namespace exfile {

CEXReader::CEXReader() : m_default(std::string_view(), -1) {}

CEXReader::~CEXReader() = default;

bool CEXReader::Reload() {
    m_definitions.Clear();
    return m_analyser.Reload(m_definitions);
}

bool AppendNamesToArray(vant3vm::IVMArray* array, const std::vector<std::string>& names) {
    if (!array) return false;
    // Counted in 64 bits so that the sum cannot overflow before it is compared with INT32_MAX.
    // With 3 elements and 2 names the array grows to 5 and the names land at 3 and 4.
    const int64_t first = array->GetCount();
    const int64_t total = first + static_cast<int64_t>(names.size());
    if (total > INT32_MAX || !array->Resize(static_cast<int32_t>(total))) return false;
    for (size_t i = 0; i < names.size(); ++i)
        if (!array->SetString(static_cast<int32_t>(first + static_cast<int64_t>(i)), names[i].c_str())) return false;
    return true;
}

bool CEXReader::AppendNames(vant3vm::IVMArray* array, const char* path, bool trees) {
    if (!array || !path) return false;
    if (*path == '\0')
        return AppendNamesToArray(array, trees ? m_definitions.GetTreeNames() : m_definitions.GetValueNames());
    const CDefineDataTree* node = m_definitions.FindTreeNode(path);
    if (!node) return false;
    return AppendNamesToArray(array, trees ? node->GetTreeNames() : node->GetValueNames());
}

bool CEXReader::GetTreeNames(vant3vm::IVMArray* array, const char* path) { return AppendNames(array, path, true); }

bool CEXReader::GetValueNames(vant3vm::IVMArray* array, const char* path) { return AppendNames(array, path, false); }

bool CEXReader::CopyName(IString* out, const CDefineData* data) {
    // GetTreeName and GetValueName rely on this test when the set has no definition to give for
    // their index.
    if (!out || !data) return false;
    out->SetString(data->GetName().c_str());
    return true;
}

// A null name and an unknown one both end at m_default, so callers can use the result without a
// null test.
const CDefineData& CEXReader::Lookup(const char* name) const {
    const CDefineData* data = name ? m_definitions.Find(name) : nullptr;
    return data ? *data : m_default;
}

// A name without a definition may still be a tree node, which has a type code of its own; only
// when both searches fail is the answer 0.
int CEXReader::GetType(const char* name) {
    if (!name) return 0;
    if (const CDefineData* data = m_definitions.Find(name)) return data->GetType();
    return m_definitions.FindTreeNode(name) ? TypeCode(EDefineType::TreeNode) : 0;
}

bool CEXReader::Exists(const char* name) { return name && m_definitions.Exists(name); }

int CEXReader::GetInt(const char* name, int defaultValue) { return Lookup(name).GetInt(defaultValue); }

float CEXReader::GetFloat(const char* name, float defaultValue) { return Lookup(name).GetFloat(defaultValue); }

void CEXReader::GetString(IString* out, const char* name, const char* defaultValue) {
    Lookup(name).GetString(out, defaultValue);
}

int CEXReader::GetTreeCount() { return m_definitions.GetTreeCount(); }

int CEXReader::GetValueCount() { return m_definitions.GetValueCount(); }

bool CEXReader::GetTreeName(IString* out, int n) { return CopyName(out, m_definitions.GetTree(n)); }

bool CEXReader::GetValueName(IString* out, int n) { return CopyName(out, m_definitions.GetValue(n)); }

IEXTreeReader* CEXReader::Find(const char* name) { return name ? m_definitions.FindTreeNode(name) : nullptr; }

IEXTableReader* CEXReader::GetTable(const char* name) { return Lookup(name).GetTable(); }

IEXArrayReader* CEXReader::GetArray(const char* name) { return Lookup(name).GetArray(); }

}  // namespace exfile
