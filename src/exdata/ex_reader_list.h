// An ordered list of EX sources answering as one: front first, the first
// source that has a name answers for it, counts and name lists run across
// all of them. The main EX file and its layers live in one of these.
#pragma once

#include <vector>

#include "exdata/ex_interfaces.h"

namespace exfile {

class CEXReaderList : public common::SuicideRefCounter<IEXReaderList> {
public:
    CEXReaderList() = default;

    // Reloads every source; each one that fails gets an error notice and the
    // rest are still reloaded. Always true.
    bool Reload() override;
    bool GetTreeNames(vant3vm::IVMArray* array, const char* path) override;
    bool GetValueNames(vant3vm::IVMArray* array, const char* path) override;
    bool AddFront(IEXReader* reader) override;
    bool AddBack(IEXReader* reader) override;
    void Remove(IEXReader* reader) override;
    std::vector<common::CInterfacePtr<IEXReader>> GetEntries() override;
    void SetEntries(std::vector<common::CInterfacePtr<IEXReader>> readers) override;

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

protected:
    ~CEXReaderList() override;

private:
    // A reload goes out on a copy of the list: what a reloaded source or an
    // error notice sets off may change the list meanwhile.
    std::vector<common::CInterfacePtr<IEXReader>> Snapshot() const;
    // The first source that has the name, or null.
    IEXReader* FirstHaving(const char* name) const;
    void EntriesChanged();
    bool AppendNames(vant3vm::IVMArray* array, const char* path, bool trees);
    bool NthName(IString* out, int n, bool trees);

    // Each entry holds one reference of its own.
    std::vector<common::CInterfacePtr<IEXReader>> m_readers;
    // The distinct sources in the order of their first entries, which the
    // lookups of a name ask in turn: an entry whose source an earlier one
    // holds answers as that one did, and a state's restore may list one
    // source thousands of times (each lookup asked each entry).
    std::vector<IEXReader*> m_askOrder;
};

// The sources the lookups of names have asked, all lists together.
uint64_t ReaderListSourcesAsked();

}  // namespace exfile
