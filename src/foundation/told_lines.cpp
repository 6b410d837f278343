#include "foundation/told_lines.h"

namespace common {

bool CToldLines::First(const std::string& name, const std::string& line) {
    thread::CCriticalLock lock(m_lock);
    return m_told[name].insert(line).second;
}

void CToldLines::Forget(const std::string& name) {
    thread::CCriticalLock lock(m_lock);
    m_told.erase(name);
}

void CToldLines::Clear() {
    thread::CCriticalLock lock(m_lock);
    m_told.clear();
}

}  // namespace common
