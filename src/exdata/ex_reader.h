// One loaded EX source: its definition set, the analyser that loaded it and
// can load it again, and both reading faces. A missing name reads as a
// definition of type 0, so every query gives the caller's default.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exdata/define_data.h"
#include "exdata/define_factory.h"
#include "exdata/ex_analyser.h"
#include "exdata/ex_interfaces.h"

namespace exfile {

class CEXReader : public common::SuicideRefCounter<IEXReader> {
public:
    // Count 1, empty.
    CEXReader();

    CDefineDataFactory& GetDefinitions() { return m_definitions; }
    CEXAnalyser& GetAnalyser() { return m_analyser; }

    // Empties the set first; when the reload fails what was read before the
    // failure stays.
    bool Reload() override;
    bool GetTreeNames(vant3vm::IVMArray* array, const char* path) override;
    bool GetValueNames(vant3vm::IVMArray* array, const char* path) override;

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
    ~CEXReader() override;

private:
    // The definition of the name, or the default definition.
    const CDefineData& Lookup(const char* name) const;
    bool AppendNames(vant3vm::IVMArray* array, const char* path, bool trees);
    // False for a null out or definition; otherwise its name into out.
    static bool CopyName(IString* out, const CDefineData* data);

    CDefineDataFactory m_definitions;
    CEXAnalyser m_analyser;
    const CDefineData m_default;
};

// Appends the names to a script array, keeping its elements: name i lands at
// the old count + i. False for a null array, a failed resize or the first
// store that fails.
bool AppendNamesToArray(vant3vm::IVMArray* array, const std::vector<std::string>& names);

}  // namespace exfile
