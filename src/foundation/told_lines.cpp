#include "foundation/told_lines.h"

namespace common {

bool CToldLines::First(const std::string& name, const std::string& line) {
    thread::CCriticalLock lock(m_lock);
    if (const NameSet* lines = m_told.Find(name)) {
        if (lines->contains(line)) return false;
        // Lines that differ at each ask (a figure in each) were told at each
        // ask anyway: they start over rather than pile up.
        if (lines->size() >= kMostLinesAName) m_told.Forget(name);
    }
    m_told.Keep(name, line.size() + CKeptNames<NameSet>::kRecordBytes).insert(line);
    return true;
}

void CToldLines::Forget(const std::string& name) {
    thread::CCriticalLock lock(m_lock);
    m_told.Forget(name);
}

void CToldLines::Clear() {
    thread::CCriticalLock lock(m_lock);
    m_told.Clear();
}

size_t CToldLines::Names() {
    thread::CCriticalLock lock(m_lock);
    return m_told.Names();
}

size_t CToldLines::Bytes() {
    thread::CCriticalLock lock(m_lock);
    return m_told.Bytes();
}

}  // namespace common
