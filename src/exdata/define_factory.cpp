/*
 * Owns a set of definitions and finds them by name, dotted path or position. An ordered vector
 * owns them, a map of masked names points into it, and an index by position, split into trees and
 * the rest, is built on demand. A path is split, its first name must lead to a tree definition,
 * and that tree walks the rest. Any change to the set must drop the index, which holds raw
 * pointers to the definitions.
 */
#include "exdata/define_factory.h"

#include <algorithm>
#include <utility>

#include "exdata/define_data.h"
#include "exdata/define_path.h"
#include "exdata/define_tree.h"
#include "exdata/define_type.h"
#include "exdata/masking.h"

namespace exfile {

namespace {

// A quoted first name that holds a full stop is split again, one level per
// pair of quotes; a script can write any number of them, so the recursion is
// bounded rather than trusted to end before the stack does.
constexpr int kMaxPathDepth = 64;

bool IsTree(const CDefineData* data) { return data && data->GetType() == TypeCode(EDefineType::Tree); }

}  // namespace

CDefineDataFactory::CDefineDataFactory() = default;

// The atomic slot holds a plain pointer that nothing else frees, so the index is deleted by hand.
CDefineDataFactory::~CDefineDataFactory() { delete m_ordinals.exchange(nullptr); }

void CDefineDataFactory::KindsChanged() { delete m_ordinals.exchange(nullptr, std::memory_order_acq_rel); }

const CDefineDataFactory::SOrdinalIndex& CDefineDataFactory::Ordinals() const {
    if (const SOrdinalIndex* index = m_ordinals.load(std::memory_order_acquire)) return *index;
    auto made = std::make_unique<SOrdinalIndex>();
    for (const auto& data : m_order) (IsTree(data.get()) ? made->trees : made->values).push_back(data.get());
    CountOrdinalVisits(m_order.size());
    return PublishOrdinals(m_ordinals, std::move(made));
}

CDefineData* CDefineDataFactory::GetOrCreate(std::string_view name, int32_t line) {
    // An existing definition is returned as it stands, and the line argument is then ignored.
    if (CDefineData* existing = FindExact(name)) return existing;
    m_order.push_back(std::make_unique<CDefineData>(name, line));
    CDefineData* data = m_order.back().get();
    data->m_owner = this;
    m_byName.emplace(data->GetMaskedName(), data);
    KindsChanged();
    return data;
}

CDefineData* CDefineDataFactory::FindExact(std::string_view name) const {
    const auto it = m_byName.find(MaskString(name));
    return it == m_byName.end() ? nullptr : it->second;
}

CDefineData* CDefineDataFactory::Find(std::string_view name) const { return FindInternal(name, 0); }

CDefineData* CDefineDataFactory::FindInternal(std::string_view name, int depth) const {
    if (name.find('.') == std::string_view::npos) return FindExact(RemoveQuotes(name));
    const CDefineDataTree* node = FindTreeNodeInternal(name, depth);
    return node ? node->GetValue() : nullptr;
}

CDefineDataTree* CDefineDataFactory::FindTreeNode(std::string_view path) const {
    return FindTreeNodeInternal(path, 0);
}

CDefineDataTree* CDefineDataFactory::FindTreeNodeInternal(std::string_view path, int depth) const {
    // Each split goes one deeper, so levels 0 to 63 run and the next gives null, as if nothing
    // were found.
    if (depth >= kMaxPathDepth) return nullptr;
    std::vector<std::string> names = SplitDefinePath(path);
    // The split has already taken off one pair of quotes. For "a.b".c the first name is a.b, which
    // still holds a full stop, so it is looked up as a path itself: node b of tree a, whose value
    // must be a tree for c to be found in it.
    const CDefineData* first = FindInternal(names.front(), depth + 1);
    if (!IsTree(first)) return nullptr;
    CDefineDataTree* root = first->GetTree();
    if (names.size() == 1) return root;
    names.erase(names.begin());
    return root->FindPath(names);
}

bool CDefineDataFactory::Exists(std::string_view name) const {
    if (name.find('.') == std::string_view::npos) return Find(name) != nullptr;
    // Asks for the node rather than its value, so a sub-tree exists here although Find gives null
    // for it.
    return FindTreeNode(name) != nullptr;
}

bool CDefineDataFactory::Remove(std::string_view name) {
    const auto it = m_byName.find(MaskString(name));
    if (it == m_byName.end()) return false;
    const CDefineData* data = it->second;
    // Erasing from m_order frees the definition, so the map entry pointing at it goes first.
    m_byName.erase(it);
    m_order.erase(std::find_if(m_order.begin(), m_order.end(),
                               [data](const std::unique_ptr<CDefineData>& d) { return d.get() == data; }));
    KindsChanged();
    return true;
}

void CDefineDataFactory::Clear() {
    m_byName.clear();
    m_order.clear();
    KindsChanged();
}

std::vector<std::string> CDefineDataFactory::GetNames() const {
    std::vector<std::string> names;
    for (const auto& data : m_order) names.push_back(data->GetName());
    return names;
}

std::vector<std::string> CDefineDataFactory::GetTreeNames() const {
    std::vector<std::string> names;
    for (const auto& data : m_order)
        if (IsTree(data.get())) names.push_back(data->GetName());
    return names;
}

std::vector<std::string> CDefineDataFactory::GetValueNames() const {
    std::vector<std::string> names;
    for (const auto& data : m_order)
        if (!IsTree(data.get())) names.push_back(data->GetName());
    return names;
}

int CDefineDataFactory::GetTreeCount() const { return static_cast<int>(Ordinals().trees.size()); }

int CDefineDataFactory::GetValueCount() const { return static_cast<int>(Ordinals().values.size()); }

// Positions count within one kind. With value A, tree T and value B in the set's order, trees is
// {T} and values is {A, B}, so GetValue(1) gives B and GetTree(1) null.
CDefineData* CDefineDataFactory::Nth(int n, bool trees) const {
    const std::vector<CDefineData*>& list = trees ? Ordinals().trees : Ordinals().values;
    return n >= 0 && size_t(n) < list.size() ? list[size_t(n)] : nullptr;
}

CDefineData* CDefineDataFactory::GetTree(int n) const { return Nth(n, true); }

CDefineData* CDefineDataFactory::GetValue(int n) const { return Nth(n, false); }

}  // namespace exfile
