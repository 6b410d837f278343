/*
 * Counts loads, existence tests and prefix searches under one mutex, then forwards each call to
 * the real archive. The counting blocks end before the forwarding, so the lock is never held while
 * the real archive works.
 */
#include "tools/qpk/counting_archive.h"

namespace qpktools {

IMemory* CCountingArchive::LoadEx(const char* name, uint32_t limit) {
    {
        std::lock_guard lock(m_lock);
        ++m_loads[name];
    }
    return m_real->LoadEx(name, limit);
}

// Shares its count with LoadEx, and goes to the real archive's Load rather than this class's
// LoadEx, so one request counts once.
IMemory* CCountingArchive::Load(const char* name) {
    {
        std::lock_guard lock(m_lock);
        ++m_loads[name];
    }
    return m_real->Load(name);
}

bool CCountingArchive::Exists(const char* name) {
    {
        std::lock_guard lock(m_lock);
        ++m_tests[name];
    }
    return m_real->Exists(name);
}

int CCountingArchive::SearchPrefix(const char* pattern) {
    {
        std::lock_guard lock(m_lock);
        ++m_prefixSearches;
    }
    return m_real->SearchPrefix(pattern);
}

std::vector<std::string> CCountingArchive::ListPrefix(const char* pattern) {
    {
        std::lock_guard lock(m_lock);
        ++m_prefixSearches;
    }
    return m_real->ListPrefix(pattern);
}

int CCountingArchive::PrefixSearches() {
    std::lock_guard lock(m_lock);
    return m_prefixSearches;
}

// Asking for a name never loaded adds it with a count of 0, which leaves AllLoads unchanged.
int CCountingArchive::Loads(const std::string& name) {
    std::lock_guard lock(m_lock);
    return m_loads[name];
}

int CCountingArchive::AllLoads() {
    std::lock_guard lock(m_lock);
    int loads = 0;
    for (const auto& [name, count] : m_loads) loads += count;
    return loads;
}

int CCountingArchive::Tests(const std::string& name) {
    std::lock_guard lock(m_lock);
    return m_tests[name];
}

}  // namespace qpktools
