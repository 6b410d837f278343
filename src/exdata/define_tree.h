// A node of an EX tree. A node with a value is a leaf written name = value; a
// node without one is a sub-tree; a node may have both a value and children.
// Each node answers tree queries relative to itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exdata/ex_interfaces.h"
#include "foundation/keyed_hash.h"

namespace exfile {

class CDefineData;
class CParseLog;

class CDefineDataTree : public IEXTreeReader {
public:
    explicit CDefineDataTree(std::string_view name);
    CDefineDataTree(const CDefineDataTree&) = delete;
    CDefineDataTree& operator=(const CDefineDataTree&) = delete;
    ~CDefineDataTree() override;

    std::string GetName() const;
    CDefineDataTree* GetParent() const { return m_parent; }
    // Null for a sub-tree.
    CDefineData* GetValue() const { return m_value.get(); }
    const std::vector<std::unique_ptr<CDefineDataTree>>& GetChildren() const { return m_children; }

    // A new last child of that name, taken as written. A second child of the
    // same name is listed but not indexed, so lookups find the first.
    CDefineDataTree* AddChild(std::string_view name);
    // Quotes are removed from the name first.
    CDefineDataTree* FindChild(std::string_view name) const;
    bool RemoveChild(std::string_view name);
    // The value, first made with the node's name and that line.
    CDefineData* GetOrCreateValue(int32_t line);
    void Clear();
    // Drops the node's value (its children stay).
    void DiscardValue();
    // Moves the values and nodes of source (a partial piece of the same
    // name) into this node; the source keeps what was not moved. Stops at
    // the first name the piece would redefine, keeping what was merged
    // before it; each complaint is one line of the log.
    bool Merge(CDefineDataTree& source, CParseLog* log);
    // Exchanges value and children; false for a null partner.
    bool Swap(CDefineDataTree* other);
    // Each name looked up among the children of the node reached so far; null
    // when one is missing or there are no names.
    CDefineDataTree* FindPath(const std::vector<std::string>& names) const;
    CDefineData* GetValueByPath(std::string_view path) const;
    std::vector<std::string> GetTreeNames() const;
    std::vector<std::string> GetValueNames() const;

    int GetType(const char* name) override;
    bool Exists(const char* name) override;
    int GetInt(const char* name, int defaultValue) override;
    float GetFloat(const char* name, float defaultValue) override;
    void GetString(IString* out, const char* name, const char* defaultValue) override;
    int GetTreeCount() override;
    int GetValueCount() override;
    bool GetTreeName(IString* out, int n) override;
    bool GetValueName(IString* out, int n) override;
    IEXTreeReader* Find(const char* name) override;
    IEXTableReader* GetTable(const char* name) override;
    IEXArrayReader* GetArray(const char* name) override;

private:
    // The children without and with a value, each in the children's order.
    struct SOrdinalIndex {
        std::vector<CDefineDataTree*> trees;
        std::vector<CDefineDataTree*> values;
    };


    // The n-th child with (or without) a value; null out of range.
    CDefineDataTree* NthChild(int n, bool withValue) const;
    const SOrdinalIndex& Ordinals() const;
    // Every change to the children, or to whether a child holds a value,
    // drops the index of the node whose children they are.
    void ChildrenChanged();
    void ValueChanged();
    CDefineDataTree* FindPathOf(const char* name) const;
    // False for a null out or node; otherwise the node's name into out.
    static bool CopyName(IString* out, const CDefineDataTree* node);
    void Reindex();

    std::string m_name;
    std::unique_ptr<CDefineData> m_value;
    std::vector<std::unique_ptr<CDefineDataTree>> m_children;
    common::NameMap<CDefineDataTree*> m_index;
    CDefineDataTree* m_parent = nullptr;
    // Made on the first question by position after a change: asking for
    // the n-th child walked from the first, so a loop over a million
    // children (which the EX object budget allows) took hours. Readers may
    // share a tree across threads, so the index is published once by a
    // compare-and-swap; changes to a tree are never concurrent with reads.
    mutable std::atomic<SOrdinalIndex*> m_ordinals{nullptr};
};

// Children and top-level definitions visited, by every tree and set of the
// process, to answer questions by position (counts and n-th names): a walk of
// n children by index visits each once, so tests and benchmarks can show the
// walk stays linear.
uint64_t OrdinalVisits();
void CountOrdinalVisits(uint64_t visits);

// Changes to the definitions of every source of the process (a value or
// kind set, a node's children or value changed, a definition or node let go),
// counted: what a reader works out from a tree it found holds for that tree
// while the count stands, for no tree it found can be let go, and no other
// made where it was, without the count moving.
uint64_t DefinitionChanges();
void CountDefinitionChange();

// The index held in `slot`, or `made` published there: readers on several
// threads may build one at once, and the first to publish wins.
template <class T>
const T& PublishOrdinals(std::atomic<T*>& slot, std::unique_ptr<T> made) {
    T* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *made.release();
    return *expected;
}

}  // namespace exfile
