/*
 * Answers questions about a script's global variables and function parameters by passing them on
 * to the vant3vm library. Callers reach it through GetScriptLookup, which gives the lookup set by
 * SetScriptLookupForTest while there is one, and the library-backed one otherwise.
 */
#include "adv/script_lookup.h"

#include "foundation/strings.h"
#include "vm/vant3vm_library.h"

namespace advengine {

namespace {

class CRunningScriptLookup final : public IScriptLookup {
public:
    virtual ~CRunningScriptLookup() = default;

    int32_t GetGlobalType(const std::string& name) override { return vant3vm::GetGlobalVariableType(name); }
    bool GetGlobalInt(const std::string& name, int32_t& out) override {
        return vant3vm::GetGlobalIntByName(name, out);
    }
    bool GetGlobalFloat(const std::string& name, float& out) override {
        return vant3vm::GetGlobalFloatByName(name, out);
    }
    bool GetGlobalBool(const std::string& name, bool& out) override {
        return vant3vm::GetGlobalBoolByName(name, out);
    }
    bool GetGlobalString(const std::string& name, std::string& out) override {
        // The library fills its own string type, so the text is copied out. `out` stays untouched
        // on failure, and a null string becomes an empty one.
        common::CStringWrapper text;
        if (!vant3vm::GetGlobalStringByName(name, &text)) return false;
        out = text.GetString() ? text.GetString() : "";
        return true;
    }
    bool GetParameterTypes(const std::string& function, std::vector<int32_t>& out, size_t last) override {
        return vant3vm::GetFunctionParameterTypes(out, function, last);
    }
    bool GetDefaultInt(const std::string& function, int32_t n, int32_t& out) override {
        return vant3vm::GetParameterDefaultInt(out, function, n);
    }
    bool GetDefaultFloat(const std::string& function, int32_t n, float& out) override {
        return vant3vm::GetParameterDefaultFloat(out, function, n);
    }
    bool GetDefaultBool(const std::string& function, int32_t n, bool& out) override {
        return vant3vm::GetParameterDefaultBool(out, function, n);
    }
    bool GetDefaultString(const std::string& function, int32_t n, std::string& out) override {
        return vant3vm::GetParameterDefaultString(out, function, n);
    }
};

// Returns the pointer by reference, so the getter and the setter share one slot, made null on
// first use.
IScriptLookup*& TestLookup() {
    static IScriptLookup* lookup = nullptr;
    return lookup;
}

}  // namespace

IScriptLookup& GetScriptLookup() {
    static CRunningScriptLookup running;
    IScriptLookup* test = TestLookup();
    return test ? *test : running;
}

// The lookup is not owned and must outlive its use here; null brings the library-backed one back.
void SetScriptLookupForTest(IScriptLookup* lookup) { TestLookup() = lookup; }

}  // namespace advengine
