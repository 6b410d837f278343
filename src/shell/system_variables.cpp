/*
 * Keeps two independent tables of named strings, each sorted by name and readable by name or by
 * position. A position has to be reached by walking the entries, so each table remembers the last
 * one it reached and its index as a cursor. Set and Remove keep that index in step with the
 * entries. The public methods only forward to one table or the other.
 */
#include "shell/system_variables.h"

#include <atomic>
#include <cstdlib>
#include <iterator>

namespace mainsystem {

namespace {

// Counts the steps of all tables together. Relaxed order is enough because no other data depends
// on the counter.
std::atomic<uint64_t> g_positionSteps{0};

// A null name or value is treated as the empty string.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

uint64_t SystemVariablePositionSteps() { return g_positionSteps.load(std::memory_order_relaxed); }

bool CSystemVariable::CTable::Has(const char* name) const { return m_entries.find(Text(name)) != m_entries.end(); }

// Overwriting a value moves no entry. With a, b and c stored and the cursor on c at index 2,
// adding aa makes its index 3.
void CSystemVariable::CTable::Set(const char* name, const char* value) {
    const auto [it, added] = m_entries.insert_or_assign(Text(name), Text(value));
    // A name placed before the cursor moves the cursor's entry one on.
    if (added && m_cursorIndex >= 0 && it->first < m_cursor->first) ++m_cursorIndex;
}

// An absent name and a stored empty value both give an empty string; Has tells them apart.
const char* CSystemVariable::CTable::Get(const char* name) const {
    const auto it = m_entries.find(Text(name));
    return it == m_entries.end() ? "" : it->second.c_str();
}

int CSystemVariable::CTable::Count() const { return static_cast<int>(m_entries.size()); }

const char* CSystemVariable::CTable::At(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return "";
    const auto size = static_cast<int>(m_entries.size());
    // From whichever of the first entry, the last and the cursor lies
    // nearest: a loop over the positions either way steps once a position.
    auto it = m_entries.cbegin();
    int at = 0;
    if (size - 1 - index < index) {
        it = std::prev(m_entries.cend());
        at = size - 1;
    }
    // With 100 entries, index 60 is 39 steps from the last entry, but only 2 from a cursor at 58.
    if (m_cursorIndex >= 0 && std::abs(m_cursorIndex - index) < std::abs(at - index)) {
        it = m_cursor;
        at = m_cursorIndex;
    }
    // Counted before the loops, which bring at to index.
    g_positionSteps.fetch_add(static_cast<uint64_t>(std::abs(at - index)), std::memory_order_relaxed);
    for (; at < index; ++at) ++it;
    for (; at > index; --at) --it;
    m_cursor = it;
    m_cursorIndex = index;
    return it->second.c_str();
}

void CSystemVariable::CTable::Remove(const char* name) {
    const auto it = m_entries.find(Text(name));
    if (it == m_entries.end()) return;
    // The cursor is settled before the erase, which invalidates the iterator to the removed entry.
    // An index of -1 means there is no cursor, and the next At starts from an end.
    if (m_cursorIndex >= 0) {
        if (it == m_cursor) {
            m_cursorIndex = -1;
        } else if (it->first < m_cursor->first) {
            --m_cursorIndex;
        }
    }
    m_entries.erase(it);
}

bool CSystemVariable::HasSystemVariable(const char* name) { return m_first.Has(name); }
void CSystemVariable::SetSystemVariable(const char* name, const char* value) { m_first.Set(name, value); }
const char* CSystemVariable::GetSystemVariable(const char* name) { return m_first.Get(name); }
int CSystemVariable::GetSystemVariableCount() { return m_first.Count(); }
const char* CSystemVariable::GetSystemVariableAt(int index) { return m_first.At(index); }
void CSystemVariable::RemoveSystemVariable(const char* name) { m_first.Remove(name); }

bool CSystemVariable::HasSystemVariable2(const char* name) { return m_second.Has(name); }
void CSystemVariable::SetSystemVariable2(const char* name, const char* value) { m_second.Set(name, value); }
const char* CSystemVariable::GetSystemVariable2(const char* name) { return m_second.Get(name); }
int CSystemVariable::GetSystemVariableCount2() { return m_second.Count(); }
const char* CSystemVariable::GetSystemVariableAt2(int index) { return m_second.At(index); }
void CSystemVariable::RemoveSystemVariable2(const char* name) { m_second.Remove(name); }

}  // namespace mainsystem
