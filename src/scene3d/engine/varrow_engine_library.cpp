/*
 * Turns a numbered script call into a handler call by way of one constant table. The row at the
 * call's index names a group, the group picks a handler, and the handler reads its arguments and
 * writes its result through an SVarrowCall. Afterwards the dispatcher fills in the row's missing
 * value if no result was written. The same table yields the declarations text, so signatures and
 * dispatch cannot drift apart.
 */
#include "scene3d/engine/varrow_engine_library.h"

#include <array>
#include <string>

#include "scene3d/engine/app.h"
#include "scene3d/engine/varrow_engine_call.h"
#include "vm/library_binding.h"

namespace varrowengine {

namespace {

// The name is given bare in the row list and made a string here; the missing value becomes a float
// even for int rows.
#define VARROW_ROW(index, name, kinds, result, missing, group) \
    {index, #name, kinds, EVarrowResult::result, float(missing), EVarrowGroup::group},
constexpr SVarrowFunctionRow kRows[] = {
#include "scene3d/engine/varrow_engine_rows.inc"
};
#undef VARROW_ROW
static_assert(std::size(kRows) == kVarrowFunctionCount);

// The dispatcher uses the index as a position in kRows, and the handlers switch on that same
// number, so a row out of place would run under another's kinds and group. The check stops the
// build instead.
constexpr bool RowsInOrder() {
    for (uint32_t i = 0; i < kVarrowFunctionCount; ++i)
        if (kRows[i].index != i) return false;
    return true;
}
static_assert(RowsInOrder(), "the rows must be listed in index order, one per index");

using Handler = void (*)(SVarrowCall&);

// A group without a handler answers the invalid value.
constexpr std::array<Handler, size_t(EVarrowGroup::Count)> MakeHandlers() {
    // The braces set each entry to null first, so a group not assigned below counts as not served.
    std::array<Handler, size_t(EVarrowGroup::Count)> handlers{};
    handlers[size_t(EVarrowGroup::Engine)] = &HandleEngine;
    handlers[size_t(EVarrowGroup::Instance)] = &HandleInstance;
    handlers[size_t(EVarrowGroup::Scene)] = &HandleScene;
    handlers[size_t(EVarrowGroup::Bones)] = &HandleBones;
    handlers[size_t(EVarrowGroup::Queries)] = &HandleQueries;
    return handlers;
}
constexpr std::array<Handler, size_t(EVarrowGroup::Count)> kHandlers = MakeHandlers();

void WriteMissing(SVarrowCall& call) {
    switch (call.row->result) {
    case EVarrowResult::None: call.ReturnNone(); return;
    // The missing value is stored as a float, so -1.0 comes back as the int -1. Bool, string and
    // array rows ignore it and answer false or empty.
    case EVarrowResult::Int: call.ReturnInt(static_cast<int32_t>(call.row->missing)); return;
    case EVarrowResult::Float: call.ReturnFloat(call.row->missing); return;
    case EVarrowResult::Bool: call.ReturnBool(false); return;
    case EVarrowResult::String: call.ReturnString(std::string()); return;
    case EVarrowResult::StringArray: call.ReturnStrings({}); return;
    }
}

const char* TypeOfKind(char kind) {
    switch (kind) {
    case 'I': return "int";
    case 'F': return "float";
    case 'B': return "bool";
    case 'S': return "string";
    case 'i': return "ref int";
    case 'f': return "ref float";
    case 'b': return "ref bool";
    case 's': return "ref string";
    case 'A': return "ref array<int>";
    case 'R': return "ref array<float>";
    // The letter T ends up here, and so would an unknown one.
    default: return "ref array<string>";
    }
}

const char* TypeOfResult(EVarrowResult result) {
    switch (result) {
    case EVarrowResult::None: return "void";
    case EVarrowResult::Int: return "int";
    case EVarrowResult::Float: return "float";
    case EVarrowResult::Bool: return "bool";
    case EVarrowResult::String: return "string";
    case EVarrowResult::StringArray: return "array<string>";
    }
    return "void";
}

}  // namespace

const SVarrowFunctionRow* GetVarrowFunctionRow(uint32_t index) {
    return index < kVarrowFunctionCount ? &kRows[index] : nullptr;
}

bool IsVarrowGroupServed(EVarrowGroup group) {
    // The bound also turns away Count, which is no group and has no entry.
    return size_t(group) < kHandlers.size() && kHandlers[size_t(group)] != nullptr;
}

CPluginScene* SVarrowCall::Scene(size_t n) const {
    if (!app) return nullptr;
    CPlugin* plugin = app->GetPlugin(Int(n));
    return plugin ? &plugin->GetScene() : nullptr;
}

CInstance* SVarrowCall::Instance() const { return app ? app->GetInstance(Int(0), Int(1)) : nullptr; }

void VarrowEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    // Unsigned: a negative index lies past the table too.
    if (index >= kVarrowFunctionCount) {
        result->SetInvalid();
        return;
    }
    const SVarrowFunctionRow& row = kRows[index];
    const Handler handler = kHandlers[size_t(row.group)];
    if (handler == nullptr) {
        result->SetInvalid();
        return;
    }
    SVarrowCall call;
    call.result = result;
    call.args = args;
    call.row = &row;
    call.app = GetApp();
    call.index = index;
    // Without the engine object every function answers its missing value.
    if (call.app) handler(call);
    // The written flag, not the handler's way out, decides this, so a handler may return at any
    // point.
    if (!call.written) WriteMissing(call);
}

void RegisterVarrowEngineLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("VarrowEngine", &VarrowEngineDispatch));
}

const char* VarrowEngineDeclarations() {
    // Built on the first call and kept, so the returned pointer stays valid for later callers.
    static const std::string text = [] {
        std::string out = "library VarrowEngine\n";
        for (const SVarrowFunctionRow& row : kRows) {
            out += "    function ";
            out += TypeOfResult(row.result);
            out += ' ';
            out += row.name;
            out += '(';
            int n = 0;
            // Arguments are named by position: kinds "IIf" gives "int a0, int a1, ref float a2".
            for (const char* kind = row.kinds; *kind; ++kind, ++n) {
                if (n > 0) out += ", ";
                out += TypeOfKind(*kind);
                out += " a";
                out += std::to_string(n);
            }
            out += ")\n";
        }
        out += "end\n";
        return out;
    }();
    return text.c_str();
}

}  // namespace varrowengine
