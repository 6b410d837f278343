// Stand-ins for what the scenario engine asks of the script and of the debug
// information: globals, parameter types and defaults, named constants.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "adv/script_lookup.h"
#include "foundation/debug_info.h"

namespace advtest {

// Tests fill the public maps directly and the engine reads them through the interface. A getter
// returns true and writes out when the name is there; otherwise it returns false and leaves out as
// the caller had it.
class CFakeScriptLookup final : public advengine::IScriptLookup {
public:
    virtual ~CFakeScriptLookup() = default;

    std::map<std::string, int32_t> ints;
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> strings;
    // One list per function, in parameter order; GetParameterTypes cuts from its front.
    std::map<std::string, std::vector<int32_t>> parameterTypes;
    // Defaults by (function, parameter).
    std::map<std::pair<std::string, int32_t>, int32_t> defaultInts;
    std::map<std::pair<std::string, int32_t>, float> defaultFloats;
    std::map<std::pair<std::string, int32_t>, bool> defaultBools;
    std::map<std::pair<std::string, int32_t>, std::string> defaultStrings;

    int32_t GetGlobalType(const std::string& name) override;
    bool GetGlobalInt(const std::string& name, int32_t& out) override { return Find(ints, name, out); }
    bool GetGlobalFloat(const std::string& name, float& out) override { return Find(floats, name, out); }
    bool GetGlobalBool(const std::string& name, bool& out) override { return Find(bools, name, out); }
    bool GetGlobalString(const std::string& name, std::string& out) override { return Find(strings, name, out); }
    bool GetParameterTypes(const std::string& function, std::vector<int32_t>& out, size_t last) override {
        if (!Find(parameterTypes, function, out)) return false;
        // Keeps just the last types of the list. With three types and last = 2 the first is
        // erased; with last = 5 the min makes it 3, so nothing is erased and the iterator stays
        // inside the vector. With last = 0 the list comes back empty, still with true.
        out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(std::min(last, out.size())));
        return true;
    }
    // The number is part of the key as it stands, so a test has to enter a default under the same
    // number the engine asks for.
    bool GetDefaultInt(const std::string& function, int32_t n, int32_t& out) override {
        return Find(defaultInts, std::make_pair(function, n), out);
    }
    bool GetDefaultFloat(const std::string& function, int32_t n, float& out) override {
        return Find(defaultFloats, std::make_pair(function, n), out);
    }
    bool GetDefaultBool(const std::string& function, int32_t n, bool& out) override {
        return Find(defaultBools, std::make_pair(function, n), out);
    }
    bool GetDefaultString(const std::string& function, int32_t n, std::string& out) override {
        return Find(defaultStrings, std::make_pair(function, n), out);
    }

private:
    // Shared by the getters of this class. The key type is left open because globals are found by
    // name and defaults by a pair of function and number.
    template <class Map, class Key, class Value>
    static bool Find(const Map& map, const Key& key, Value& out) {
        const auto it = map.find(key);
        if (it == map.end()) return false;
        out = it->second;
        return true;
    }
};

// Puts the fake in place for the life of the object.
class CScopedScriptLookup {
public:
    // Stores just the address, so the lookup has to outlive this object.
    explicit CScopedScriptLookup(advengine::IScriptLookup& lookup) { advengine::SetScriptLookupForTest(&lookup); }
    // Sets null and not the lookup that was there before, so a nested scope would leave the outer
    // one without its fake.
    ~CScopedScriptLookup() { advengine::SetScriptLookupForTest(nullptr); }
    // A copy would take the lookup away at its own end, while the first object still counts on it.
    CScopedScriptLookup(const CScopedScriptLookup&) = delete;
    CScopedScriptLookup& operator=(const CScopedScriptLookup&) = delete;
};

// The named constants of a debug-information file; nothing else.
class CFakeConstants final : public IDebugFile {
public:
    virtual ~CFakeConstants() = default;

    std::map<std::string, int32_t> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> bools;

    void GetSourcePosition(int32_t, int32_t* file, int32_t* line) const override;
    // From here to the file calls the fake describes a file without code: counts are 0 and lookups
    // give null or false, which agree with each other.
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
    // The map has std::string keys, so the name is turned into one and must not be null.
    bool HasIntConstant(const char* name) const override { return ints.contains(name); }
    // A missing name gives 0, the same as a constant that is 0; HasIntConstant tells the two
    // apart.
    int32_t GetIntConstant(const char* name) const override;
    bool HasFloatConstant(const char* name) const override { return floats.contains(name); }
    float GetFloatConstant(const char* name) const override;
    bool HasStringConstant(const char* name) const override { return strings.contains(name); }
    const char* GetStringConstant(const char* name) const override;
    bool HasBoolConstant(const char* name) const override { return bools.contains(name); }
    // False may also mean that the name is missing, so ask HasBoolConstant first.
    bool GetBoolConstant(const char* name) const override;
};

}  // namespace advtest
