// Script constants for the EX text reader without a debug-information file:
// the tests and the text parser's fuzz target fill the maps they need.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/debug_info.h"

namespace extest {

// Answers only the constant lookups.
class CFakeConstants final : public IDebugFile {
public:
    // Filled directly by the user of the class. Each kind has its own map, so one name may exist
    // as several kinds at once.
    std::map<std::string, int32_t> ints;
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> strings;

    // Reports -1 for both, meaning no position; either pointer may be null.
    void GetSourcePosition(int32_t, int32_t* file, int32_t* line) const override {
        if (file) *file = -1;
        if (line) *line = -1;
    }
    bool GetCodeAddress(int32_t, int32_t, int32_t*) const override { return false; }
    // The zero counts agree with the null getters, so a caller that loops up to a count asks for
    // no element.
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
    // Needed beside the getter, which returns 0 both for an absent name and for a constant that is
    // 0. The name becomes a std::string key, so it must not be null.
    bool HasIntConstant(const char* name) const override { return ints.count(name) != 0; }
    int32_t GetIntConstant(const char* name) const override { return Lookup(ints, name, 0); }
    bool HasFloatConstant(const char* name) const override { return floats.count(name) != 0; }
    float GetFloatConstant(const char* name) const override { return Lookup(floats, name, 0.0f); }
    bool HasStringConstant(const char* name) const override { return strings.count(name) != 0; }
    // The pointer refers to the string inside the map and holds until that entry is changed or
    // erased; an absent name gives null.
    const char* GetStringConstant(const char* name) const override {
        const auto it = strings.find(name);
        return it == strings.end() ? nullptr : it->second.c_str();
    }
    bool HasBoolConstant(const char* name) const override { return bools.count(name) != 0; }
    bool GetBoolConstant(const char* name) const override { return Lookup(bools, name, false); }

private:
    // T is deduced from the map and from the fallback, so both must agree exactly: a float map
    // needs 0.0f, not 0.0. Using find keeps a lookup from adding an entry.
    template <class T>
    static T Lookup(const std::map<std::string, T>& map, const char* name, T fallback) {
        const auto it = map.find(name);
        return it == map.end() ? fallback : it->second;
    }
};

}  // namespace extest
