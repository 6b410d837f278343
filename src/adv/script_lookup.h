// What the scenario engine asks of the running script, all by name: types and
// values of globals, and parameter types and defaults of functions. The
// running machine answers by default; tests put their own answers in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace advengine {

// The script's type codes the engine tells apart.
inline constexpr int32_t kTypeCodeInt = 10;
inline constexpr int32_t kTypeCodeFloat = 11;
inline constexpr int32_t kTypeCodeString = 12;
inline constexpr int32_t kTypeCodeBool = 47;

class IScriptLookup {
public:
    // The type code of the global (10 int, 11 float, 12 string, 47 bool);
    // -1 when there is none.
    virtual int32_t GetGlobalType(const std::string& name) = 0;
    // The value of a global of exactly that type; false otherwise.
    virtual bool GetGlobalInt(const std::string& name, int32_t& out) = 0;
    virtual bool GetGlobalFloat(const std::string& name, float& out) = 0;
    virtual bool GetGlobalBool(const std::string& name, bool& out) = 0;
    virtual bool GetGlobalString(const std::string& name, std::string& out) = 0;
    // One type code per parameter, of the last `last` only when there are
    // more; false for an unknown function.
    virtual bool GetParameterTypes(const std::string& function, std::vector<int32_t>& out, size_t last) = 0;
    // The default of parameter n when it has one of exactly that type.
    virtual bool GetDefaultInt(const std::string& function, int32_t n, int32_t& out) = 0;
    virtual bool GetDefaultFloat(const std::string& function, int32_t n, float& out) = 0;
    virtual bool GetDefaultBool(const std::string& function, int32_t n, bool& out) = 0;
    virtual bool GetDefaultString(const std::string& function, int32_t n, std::string& out) = 0;

protected:
    ~IScriptLookup() = default;
};

// The lookup in use: the running machine's unless a test set its own.
IScriptLookup& GetScriptLookup();
// Null puts the running machine's back.
void SetScriptLookupForTest(IScriptLookup* lookup);

}  // namespace advengine
