// Shared pieces of the EX text tests: expected parse-log lines, script
// constants without a debug-information file, and parsing text in memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "exdata/define_factory.h"
#include "foundation/debug_info.h"

namespace extest {

// One parse-log line naming a token: "　%4d行目: 【%s】%s" and a line feed,
// the message given in UTF-8.
std::string LogLine(int line, const std::string& source, const std::string& messageUtf8);
// A line without a token.
std::string PlainLine(const std::string& messageUtf8);

// Answers only the constant lookups.
class CFakeConstants final : public IDebugFile {
public:
    std::map<std::string, int32_t> ints;
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> strings;

    void GetSourcePosition(int32_t, int32_t* file, int32_t* line) const override;
    bool GetCodeAddress(int32_t, int32_t, int32_t*) const override { return false; }
    int32_t GetStructCount() const override { return 0; }
    const IDebugFileStruct* GetStruct(int32_t) const override { return nullptr; }
    int32_t GetFunctionCount() const override { return 0; }
    const IDebugFileFunction* FindFunction(const char*) const override { return nullptr; }
    const IDebugFileFunction* GetFunction(int32_t) const override { return nullptr; }
    int32_t GetFileCount() const override { return 0; }
    const char* GetFileName(int32_t) const override { return nullptr; }
    IMemory* GetFileText(int32_t) const override { return nullptr; }
    int32_t GetVarSourceCount(int32_t) const override { return 0; }
    const IDebugFileVarSource* GetVarSource(int32_t, int32_t) const override { return nullptr; }
    bool HasIntConstant(const char* name) const override { return ints.count(name) != 0; }
    int32_t GetIntConstant(const char* name) const override;
    bool HasFloatConstant(const char* name) const override { return floats.count(name) != 0; }
    float GetFloatConstant(const char* name) const override;
    bool HasStringConstant(const char* name) const override { return strings.count(name) != 0; }
    const char* GetStringConstant(const char* name) const override;
    bool HasBoolConstant(const char* name) const override { return bools.count(name) != 0; }
    bool GetBoolConstant(const char* name) const override;
};

// Text parsed in memory into a fresh set.
struct SParsed {
    bool ok = false;
    std::string log;
    exfile::CDefineDataFactory set;
};
void ParseInto(const std::string& text, SParsed& out, IDebugFile* constants = nullptr);

// The whole set written plainly, every value with its type, for comparing
// two sets in one assertion: "name:type=value" lines, trees indented.
std::string Describe(const exfile::CDefineDataFactory& set);
// The same with the top-level definitions in name order, for sets whose
// definitions were written in another order.
std::string DescribeSorted(const exfile::CDefineDataFactory& set);

}  // namespace extest
