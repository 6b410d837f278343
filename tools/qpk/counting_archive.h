// An archive that counts what is asked of it, for tests that show an entry
// is read once however often and however it is named.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/qpk/qpk_interfaces.h"

namespace qpktools {

// Counts the loads and existence tests asked of it by name (as asked, not
// in the listed form) and passes them on to the real archive.
class CCountingArchive final : public common::SuicideRefCounter<IQPKFile> {
public:
    explicit CCountingArchive(IQPKFile* real) : m_real(real, common::kAddRef) {}

    IMemory* LoadEx(const char* name, uint32_t limit) override;
    IMemory* Load(const char* name) override;
    bool Exists(const char* name) override;
    std::string GetEntryFile(const char* name) override { return m_real->GetEntryFile(name); }
    int GetEntryCount() override { return m_real->GetEntryCount(); }
    void GetEntryName(IString* out, int n) override { m_real->GetEntryName(out, n); }
    int Search(const char* pattern) override { return m_real->Search(pattern); }
    int SearchPrefix(const char* pattern) override;
    int SearchSuffix(const char* pattern) override { return m_real->SearchSuffix(pattern); }
    std::vector<std::string> ListPrefix(const char* pattern) override;
    int GetResultCount() override { return m_real->GetResultCount(); }
    void GetResultName(IString* out, int n) override { m_real->GetResultName(out, n); }
    void CopyResultsToArray(vant3vm::IVMArray* array) override { m_real->CopyResultsToArray(array); }
    uint64_t GetChangeCount() override { return m_real->GetChangeCount(); }

    int Loads(const std::string& name);
    // Of every name.
    int AllLoads();
    int Tests(const std::string& name);
    // Searches and listings by prefix of every pattern.
    int PrefixSearches();

private:
    common::CInterfacePtr<IQPKFile> m_real;
    std::mutex m_lock;
    std::map<std::string, int> m_loads;
    std::map<std::string, int> m_tests;
    int m_prefixSearches = 0;
};

}  // namespace qpktools
