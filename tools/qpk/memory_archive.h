// Archives held in memory for benchmarks and fuzz targets, which have no
// folder to write a real archive to (or must not spend their time on one).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/interface.h"

namespace qpktools {

// Lists and finds nothing: a stand-in only answers the names asked for.
class CArchiveStandIn : public common::SuicideRefCounter<IQPKFile> {
public:
    std::string GetEntryFile(const char*) override { return {}; }
    int GetEntryCount() override { return 0; }
    void GetEntryName(IString*, int) override {}
    int Search(const char*) override { return 0; }
    int SearchPrefix(const char*) override { return 0; }
    int SearchSuffix(const char*) override { return 0; }
    std::vector<std::string> ListPrefix(const char*) override { return {}; }
    int GetResultCount() override { return 0; }
    void GetResultName(IString*, int) override {}
    void CopyResultsToArray(vant3vm::IVMArray*) override {}
    uint64_t GetChangeCount() override { return m_changes; }

protected:
    uint64_t m_changes = 0;
};

// Members by exact name; a load with a limit gives at most that many bytes.
class CMemoryArchive final : public CArchiveStandIn {
public:
    void Add(const std::string& name, std::vector<uint8_t> bytes) {
        m_members[name] = std::move(bytes);
        ++m_changes;
    }

    IMemory* LoadEx(const char* name, uint32_t limit) override;
    IMemory* Load(const char* name) override { return LoadEx(name, 0); }
    bool Exists(const char* name) override { return m_members.count(name) != 0; }

private:
    std::map<std::string, std::vector<uint8_t>> m_members;
};

}  // namespace qpktools
