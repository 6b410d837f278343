// What the runtime keeps for each name a file, a save or a script named: a
// line told, a failure not to try again. Such names outlive what named them,
// and a save naming a million distinct missing pictures kept a million
// records, the next save loaded a million more, until the game ended. Here
// the names are kept in the order they came, and past a count of names or a
// count of bytes the oldest are forgotten: a forgotten name is told or tried
// once more, which costs what it cost the first time. The name just kept is
// never the one forgotten, so a single record larger than the bound stays
// until the next name. Holds no lock: its owner's serves.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/keyed_hash.h"

namespace common {

template <class Value>
class CKeptNames {
public:
    // What a record costs beside its bytes: the table's node and the order's.
    static constexpr size_t kRecordBytes = 64;

    CKeptNames(size_t mostNames, size_t mostBytes) : m_mostNames(mostNames), m_mostBytes(mostBytes) {}

    Value* Find(std::string_view name) {
        const auto found = m_kept.find(name);
        return found == m_kept.end() ? nullptr : &found->second.value;
    }
    // The name's value, made when the name is new; `addedBytes` is what the
    // caller is about to add to it.
    Value& Keep(const std::string& name, size_t addedBytes) {
        auto found = m_kept.find(name);
        if (found == m_kept.end()) {
            found = m_kept.emplace(name, SKept{}).first;
            found->second.order = m_order.insert(m_order.end(), &found->first);
            found->second.bytes = name.size() + kRecordBytes;
            m_bytes += found->second.bytes;
        }
        found->second.bytes += addedBytes;
        m_bytes += addedBytes;
        SKept& kept = found->second;
        while ((m_kept.size() > m_mostNames || m_bytes > m_mostBytes) && m_order.front() != &found->first)
            Erase(m_kept.find(*m_order.front()));
        return kept.value;
    }
    void Forget(std::string_view name) {
        if (const auto found = m_kept.find(name); found != m_kept.end()) Erase(found);
    }
    void Clear() {
        m_kept.clear();
        m_order.clear();
        m_bytes = 0;
    }
    size_t Names() const { return m_kept.size(); }
    size_t Bytes() const { return m_bytes; }

private:
    struct SKept {
        Value value{};
        size_t bytes = 0;
        std::list<const std::string*>::iterator order;
    };
    using Table = NameMap<SKept>;

    void Erase(typename Table::iterator found) {
        m_bytes -= found->second.bytes;
        m_order.erase(found->second.order);
        m_kept.erase(found);
    }

    size_t m_mostNames;
    size_t m_mostBytes;
    size_t m_bytes = 0;
    Table m_kept;
    // The keys of the table, oldest first: a node's key stays where it is
    // while the table grows.
    std::list<const std::string*> m_order;
};

}  // namespace common
