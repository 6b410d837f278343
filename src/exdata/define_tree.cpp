/*
 * Implements a tree of named nodes in which each node owns its children and an optional value.
 * Children are found by masked name through a map, and by position through an index built on
 * demand that sorts them by whether they hold a value. The value queries split a dotted path, walk
 * it one child at a time and fall back to the caller's default when no value is there. A change to
 * a node must call ChildrenChanged or ValueChanged, which drop the index concerned and raise the
 * process-wide change count.
 */
#include "exdata/define_tree.h"

#include <algorithm>
#include <utility>

#include "exdata/define_data.h"
#include "exdata/define_path.h"
#include "exdata/define_table.h"
#include "exdata/define_type.h"
#include "exdata/masking.h"
#include "exdata/parse_log.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/strings.h"

namespace exfile {

namespace {

std::atomic<uint64_t> g_ordinalVisits{0};
std::atomic<uint64_t> g_definitionChanges{0};

}  // namespace

// The code relies on masking undoing itself: GetName applies MaskString to the stored name again
// to get the plain one.
CDefineDataTree::CDefineDataTree(std::string_view name) : m_name(MaskString(name)) {}

CDefineDataTree::~CDefineDataTree() {
    // Each child freed below counts too, so letting go a node with three leaves raises the count
    // by at least four.
    CountDefinitionChange();
    // Straight to the members: the parent, if any, is dropping this node
    // and has already let its own index go.
    m_value.reset();
    m_index.clear();
    m_children.clear();
    delete m_ordinals.exchange(nullptr);
}

uint64_t OrdinalVisits() { return g_ordinalVisits.load(std::memory_order_relaxed); }

void CountOrdinalVisits(uint64_t visits) { g_ordinalVisits.fetch_add(visits, std::memory_order_relaxed); }

uint64_t DefinitionChanges() { return g_definitionChanges.load(std::memory_order_acquire); }

void CountDefinitionChange() { g_definitionChanges.fetch_add(1, std::memory_order_acq_rel); }

void CDefineDataTree::ChildrenChanged() {
    CountDefinitionChange();
    delete m_ordinals.exchange(nullptr, std::memory_order_acq_rel);
}

void CDefineDataTree::ValueChanged() {
    CountDefinitionChange();
    // Whether this node holds a value decides which list it is in, and that list belongs to the
    // parent's index, not to its own.
    if (m_parent) m_parent->ChildrenChanged();
}

const CDefineDataTree::SOrdinalIndex& CDefineDataTree::Ordinals() const {
    if (const SOrdinalIndex* index = m_ordinals.load(std::memory_order_acquire)) return *index;
    auto made = std::make_unique<SOrdinalIndex>();
    // A child with both a value and children goes to values, and so is not counted as a tree.
    for (const auto& child : m_children) (child->m_value ? made->values : made->trees).push_back(child.get());
    CountOrdinalVisits(m_children.size());
    return PublishOrdinals(m_ordinals, std::move(made));
}

std::string CDefineDataTree::GetName() const { return MaskString(m_name); }

CDefineDataTree* CDefineDataTree::AddChild(std::string_view name) {
    auto child = std::make_unique<CDefineDataTree>(name);
    child->m_parent = this;
    CDefineDataTree* raw = child.get();
    m_children.push_back(std::move(child));
    m_index.emplace(raw->m_name, raw);
    ChildrenChanged();
    return raw;
}

CDefineDataTree* CDefineDataTree::FindChild(std::string_view name) const {
    const auto it = m_index.find(MaskString(RemoveQuotes(name)));
    return it == m_index.end() ? nullptr : it->second;
}

bool CDefineDataTree::RemoveChild(std::string_view name) {
    CDefineDataTree* child = FindChild(name);
    if (!child) return false;
    // Must come before the child is erased below: the name used as the key lives in the node that
    // is freed there.
    m_index.erase(child->m_name);
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [child](const std::unique_ptr<CDefineDataTree>& c) { return c.get() == child; });
    m_children.erase(it);
    ChildrenChanged();
    return true;
}

CDefineData* CDefineDataTree::GetOrCreateValue(int32_t line) {
    if (!m_value) {
        // The line matters only when the value is made; an existing one is returned unchanged.
        m_value = std::make_unique<CDefineData>(GetName(), line);
        ValueChanged();
    }
    return m_value.get();
}

void CDefineDataTree::DiscardValue() {
    if (!m_value) return;
    m_value.reset();
    ValueChanged();
}

void CDefineDataTree::Clear() {
    m_index.clear();
    m_children.clear();
    ChildrenChanged();
}

void CDefineDataTree::Reindex() {
    // m_index needs no work here: swapping the owning pointers leaves the nodes at the same
    // addresses, and only their parent is different.
    for (auto& child : m_children) child->m_parent = this;
}

bool CDefineDataTree::Swap(CDefineDataTree* other) {
    if (!other) return false;
    if (other == this) return true;
    std::swap(m_value, other->m_value);
    std::swap(m_children, other->m_children);
    std::swap(m_index, other->m_index);
    Reindex();
    other->Reindex();
    // ChildrenChanged drops each node's own index and ValueChanged that of its parent, for a swap
    // can turn a leaf into a sub-tree. The names and parents of the two nodes stay as they are.
    ChildrenChanged();
    other->ChildrenChanged();
    ValueChanged();
    other->ValueChanged();
    return true;
}

bool CDefineDataTree::Merge(CDefineDataTree& source, CParseLog* log) {
    if (m_name != source.m_name) {
        if (log) log->AppendLogMessage(messages::Text(messages::Id::ExMergeNameMismatch));
        return false;
    }
    if (source.m_value) {
        // Replaces a value already held here, which can happen only on the node the outermost call
        // was made on: the loop below recurses only into nodes without one.
        m_value = std::move(source.m_value);
        ValueChanged();
        source.ValueChanged();
    }
    // The source's nodes stay where they are and only values move over; a new name gets a fresh
    // node here. If a holds x = 1 here, a piece whose a holds y = 2 recurses into a and adds y,
    // while one whose a holds x = 3 is refused at x, and the false passes up through each level.
    for (const auto& child : source.m_children) {
        const std::string name = child->GetName();
        CDefineDataTree* existing = FindChild(name);
        // A piece may add to a sub-tree but never redefine a name, nor give
        // children to a node that holds a value.
        if (existing && (child->m_value || existing->m_value || m_value)) {
            if (log) log->AppendLogMessage(common::Format(messages::Text(messages::Id::ExMergeSameName), name));
            return false;
        }
        CDefineDataTree* target = existing ? existing : AddChild(name);
        if (!target->Merge(*child, log)) return false;
    }
    return true;
}

CDefineDataTree* CDefineDataTree::FindPath(const std::vector<std::string>& names) const {
    if (names.empty()) return nullptr;
    const CDefineDataTree* node = this;
    for (const std::string& name : names) {
        node = node->FindChild(name);
        if (!node) return nullptr;
    }
    return const_cast<CDefineDataTree*>(node);
}

CDefineData* CDefineDataTree::GetValueByPath(std::string_view path) const {
    // An empty path splits into one empty name, so it asks for a child of that name and not for
    // this node.
    const CDefineDataTree* node = FindPath(SplitDefinePath(path));
    return node ? node->m_value.get() : nullptr;
}

std::vector<std::string> CDefineDataTree::GetTreeNames() const {
    std::vector<std::string> names;
    for (const auto& child : m_children)
        if (!child->m_value) names.push_back(child->GetName());
    return names;
}

std::vector<std::string> CDefineDataTree::GetValueNames() const {
    std::vector<std::string> names;
    for (const auto& child : m_children)
        if (child->m_value) names.push_back(child->GetName());
    return names;
}

CDefineDataTree* CDefineDataTree::NthChild(int n, bool withValue) const {
    const std::vector<CDefineDataTree*>& list = withValue ? Ordinals().values : Ordinals().trees;
    return n >= 0 && size_t(n) < list.size() ? list[size_t(n)] : nullptr;
}

bool CDefineDataTree::CopyName(IString* out, const CDefineDataTree* node) {
    if (!out || !node) return false;
    out->SetString(node->GetName().c_str());
    return true;
}

// A null name finds no node, so the queries below answer it like a missing path.
CDefineDataTree* CDefineDataTree::FindPathOf(const char* name) const {
    return name ? FindPath(SplitDefinePath(name)) : nullptr;
}

// ---- IEXTreeReader, relative to this node ----

int CDefineDataTree::GetType(const char* name) {
    const CDefineDataTree* node = FindPathOf(name);
    if (!node) return 0;
    return node->m_value ? node->m_value->GetType() : TypeCode(EDefineType::TreeNode);
}

bool CDefineDataTree::Exists(const char* name) { return FindPathOf(name) != nullptr; }

int CDefineDataTree::GetInt(const char* name, int defaultValue) {
    const CDefineDataTree* node = FindPathOf(name);
    // A sub-tree gets the default just as a missing path does.
    return node && node->m_value ? node->m_value->GetInt(defaultValue) : defaultValue;
}

float CDefineDataTree::GetFloat(const char* name, float defaultValue) {
    const CDefineDataTree* node = FindPathOf(name);
    return node && node->m_value ? node->m_value->GetFloat(defaultValue) : defaultValue;
}

void CDefineDataTree::GetString(IString* out, const char* name, const char* defaultValue) {
    if (!out) return;
    const CDefineDataTree* node = FindPathOf(name);
    if (node && node->m_value) {
        node->m_value->GetString(out, defaultValue);
    } else {
        out->SetString(defaultValue);
    }
}

int CDefineDataTree::GetTreeCount() { return static_cast<int>(Ordinals().trees.size()); }

int CDefineDataTree::GetValueCount() { return static_cast<int>(Ordinals().values.size()); }

bool CDefineDataTree::GetTreeName(IString* out, int n) { return CopyName(out, NthChild(n, false)); }

bool CDefineDataTree::GetValueName(IString* out, int n) { return CopyName(out, NthChild(n, true)); }

// Takes the name of a direct child, not a path: a.b is looked up as one name, whereas GetInt would
// walk to b inside a. GetTable and GetArray do the same.
IEXTreeReader* CDefineDataTree::Find(const char* name) { return name ? FindChild(name) : nullptr; }

IEXTableReader* CDefineDataTree::GetTable(const char* name) {
    const CDefineDataTree* child = name ? FindChild(name) : nullptr;
    return child && child->m_value ? child->m_value->GetTable() : nullptr;
}

IEXArrayReader* CDefineDataTree::GetArray(const char* name) {
    const CDefineDataTree* child = name ? FindChild(name) : nullptr;
    return child && child->m_value ? child->m_value->GetArray() : nullptr;
}

}  // namespace exfile
