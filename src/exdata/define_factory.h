// The definition set of one EX source: its top-level definitions, each name
// once. Names are kept in the order they were first defined, which is the
// order the name lists report.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/keyed_hash.h"

class IString;

namespace exfile {

class CDefineData;
class CDefineDataTree;

class CDefineDataFactory {
public:
    CDefineDataFactory();
    CDefineDataFactory(const CDefineDataFactory&) = delete;
    CDefineDataFactory& operator=(const CDefineDataFactory&) = delete;
    virtual ~CDefineDataFactory();

    // The definition of that name (taken as written), made with that line
    // when absent.
    CDefineData* GetOrCreate(std::string_view name, int32_t line);
    // The definition of exactly that name (taken as written), or null.
    CDefineData* FindExact(std::string_view name) const;
    // A plain name (quotes removed) or, with a full stop anywhere, the value
    // of the tree node at that path (null for a sub-tree node).
    CDefineData* Find(std::string_view name) const;
    // The node at a dotted path whose first name is a tree definition; a
    // plain tree name gives its root.
    CDefineDataTree* FindTreeNode(std::string_view path) const;
    bool Exists(std::string_view name) const;
    // By the name as written.
    bool Remove(std::string_view name);
    void Clear();

    // The set as EX text into out; false (out untouched) for a null out or
    // a set that cannot be written as text that reads back.
    bool WriteText(IString* out) const;

    int GetCount() const { return static_cast<int>(m_order.size()); }
    std::vector<std::string> GetNames() const;
    std::vector<std::string> GetTreeNames() const;
    std::vector<std::string> GetValueNames() const;
    int GetTreeCount() const;
    int GetValueCount() const;
    // The n-th tree (value) definition; null out of range.
    CDefineData* GetTree(int n) const;
    CDefineData* GetValue(int n) const;

private:
    friend class CDefineData;
    // The trees and the other definitions, each in the set's order.
    struct SOrdinalIndex {
        std::vector<CDefineData*> trees;
        std::vector<CDefineData*> values;
    };
    const SOrdinalIndex& Ordinals() const;
    // A definition added, removed or turned into a tree or out of one.
    void KindsChanged();

    CDefineData* FindInternal(std::string_view name, int depth) const;
    CDefineDataTree* FindTreeNodeInternal(std::string_view path, int depth) const;
    CDefineData* Nth(int n, bool trees) const;

    std::vector<std::unique_ptr<CDefineData>> m_order;
    common::NameMap<CDefineData*> m_byName;  // masked name
    // Made on the first question by position after a change, as a tree's
    // index of its children is, and published the same way for readers on
    // other threads.
    mutable std::atomic<SOrdinalIndex*> m_ordinals{nullptr};
};

}  // namespace exfile
