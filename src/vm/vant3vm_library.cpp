#include "vm/vant3vm_library.h"

#include <algorithm>
#include <limits>

#include "foundation/interface.h"
#include "foundation/strings.h"
#include "vm/ain_file.h"
#include "vm/array_library.h"
#include "vm/delegate_library.h"
#include "vm/hashmap_library.h"
#include "vm/heap/global_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_values.h"
#include "vm/int_float_library.h"
#include "vm/library_binding.h"
#include "vm/math_library.h"
#include "vm/obj_type.h"
#include "vm/qpkfactory_library.h"
#include "vm/string_library.h"
#include "vm/system_library.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

// Made on first use, so that no other static's start-up depends on it.
common::CInterfacePtr<CStrellVM>& RunningVM() {
    static common::CInterfacePtr<CStrellVM> holder;
    return holder;
}

enum EVant3VMFunction : unsigned {
    kGetGlobalFunctionNames = 0,
    kStartProfiling = 1,
    kStopProfiling = 2,
    kCountPages = 3,
    kCountPageBytes = 4,
};

// The variable record of parameter n when it has a default of exactly the
// wanted type.
const SVariable* ParameterDefault(const std::string& functionName, int32_t n, int32_t code) {
    const CStrellVM* vm = GetRunningVM();
    const SVariable* variable = vm ? vm->GetArgumentVariable(functionName, n) : nullptr;
    if (!variable || !variable->hasInitialValue || variable->type.code != code) return nullptr;
    return variable;
}

// The slot or view of the global of that name when its type is exactly the
// code; null otherwise.
void* GlobalOfType(const std::string& name, int32_t code) {
    IVMGlobal* globals = GetGlobalVariables();
    if (!globals) return nullptr;
    const int32_t index = FindGlobalVariable(name);
    if (index < 0 || globals->GetTypeCode(index) != code) return nullptr;
    return globals->Get(index);
}

}  // namespace

// ---- the running machine

void RegisterVMLibraries() {
    (void)hllbinder::RegisterDispatcher("Vant3VM", &Vant3VMDispatch);
    RegisterSystemLibrary();
    RegisterIntFloatLibraries();
    RegisterMathLibrary();
    RegisterDelegateLibrary();
    RegisterHashMapLibrary();
    RegisterArrayLibrary();
    RegisterStringLibrary();
    qpkfactory::RegisterQPKFactoryLibrary();
}

bool CreateVMInstance() {
    common::CInterfacePtr<CStrellVM>& holder = RunningVM();
    // The old machine goes first: two machines never share the heap global.
    holder.Reset();
    // The machine's own libraries are served from before its code file binds.
    RegisterVMLibraries();
    holder.Attach(new CStrellVM());
    return true;
}

CStrellVM* GetRunningVM() { return RunningVM().Get(); }

void SetRunningVM(CStrellVM* vm) {
    if (vm) {
        RunningVM().Assign(vm);
    } else {
        RunningVM().Reset();
    }
}

// ---- the "Vant3VM" library

bool IsMethodName(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (common::IsLeadByte(c)) {
            ++i;
        } else if (c == '@') {
            return true;
        }
    }
    return false;
}

bool GetGlobalFunctionNames(IVMArray* array) {
    CStrellVM* vm = GetRunningVM();
    if (!vm || !array) return false;
    std::vector<const std::string*> names;
    for (const SFunction& function : vm->GetAinFile().functions) {
        if (!function.name.empty() && !IsMethodName(function.name)) names.push_back(&function.name);
    }
    if (names.empty()) return array->Free();
    if (!array->Alloc(static_cast<int32_t>(names.size()))) return false;
    for (size_t j = 0; j < names.size(); ++j) {
        IString* element = array->GetString(static_cast<int32_t>(j));
        if (!element) return false;
        element->SetString(names[j]->c_str());
    }
    return true;
}

void Vant3VMDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (!result) return;
    CStrellVM* vm = GetRunningVM();
    if (!vm) {
        result->SetInvalid();
        return;
    }
    switch (index) {
    case kGetGlobalFunctionNames: {
        IVMArray* array = args && args[0] ? args[0]->GetArrayObject() : nullptr;
        result->SetBool(GetGlobalFunctionNames(array));
        return;
    }
    case kStartProfiling: result->SetBool(vm->StartProfiling(false)); return;
    case kStopProfiling: result->SetBool(vm->StopProfiling()); return;
    case kCountPages: result->SetInt(vm->GetPageTable().CountPages()); return;
    case kCountPageBytes: {
        // The script's int cannot hold more; a larger heap reads as the
        // greatest int rather than as a wrapped, negative count.
        const int64_t bytes = vm->GetPageTable().CountPageBytes();
        result->SetInt(static_cast<int32_t>(std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max())));
        return;
    }
    default: result->SetInvalid(); return;
    }
}

// ---- look-ups

IVMGlobal* GetGlobalVariables() {
    CStrellVM* vm = GetRunningVM();
    return vm ? static_cast<IVMGlobal*>(vm->QueryInterface(kIID_IVMGlobal)) : nullptr;
}

int32_t FindGlobalVariable(const std::string& name) {
    IVMGlobal* globals = GetGlobalVariables();
    if (!globals) return -1;
    const int32_t count = globals->GetCount();
    // The page names its globals after the code file's table: the file's
    // index gives the first that bears the name. A page of more slots than
    // variables names the rest nothing, each with a notice, and a table made
    // without the loader has no index: those are still scanned.
    CPageTable& table = GetRunningVM()->GetPageTable();
    const CGlobalPage* page = table.GetGlobalPage(table.GetGlobalPageNumber());
    const CAinFile* file = CAinFile::GetCurrent();
    if (file && page && count <= page->GetVariableCount() &&
        (!file->globalsByName.empty() || file->globals.empty())) {
        const int32_t i = file->FindGlobal(name);
        return i < count ? i : -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        const char* candidate = globals->GetName(i);
        if (candidate && name == candidate) return i;
    }
    return -1;
}

int32_t GetGlobalVariableType(const std::string& name) {
    IVMGlobal* globals = GetGlobalVariables();
    const int32_t index = globals ? FindGlobalVariable(name) : -1;
    return index < 0 ? -1 : globals->GetTypeCode(index);
}

bool GetGlobalIntByName(const std::string& name, int32_t& out) {
    const auto* slot = static_cast<const int32_t*>(GlobalOfType(name, kTypeInt));
    if (!slot) return false;
    out = *slot;
    return true;
}

bool GetGlobalFloatByName(const std::string& name, float& out) {
    const auto* slot = static_cast<const float*>(GlobalOfType(name, kTypeFloat));
    if (!slot) return false;
    out = *slot;
    return true;
}

bool GetGlobalBoolByName(const std::string& name, bool& out) {
    const auto* slot = static_cast<const int32_t*>(GlobalOfType(name, kTypeBool));
    if (!slot) return false;
    out = (*slot & 0xFF) != 0;
    return true;
}

bool GetGlobalStringByName(const std::string& name, IString* out) {
    auto* text = static_cast<IString*>(GlobalOfType(name, kTypeString));
    if (!text || !out) return false;
    out->SetString(text->GetString());
    return true;
}

bool GetFunctionParameterTypes(std::vector<int32_t>& out, const std::string& functionName, size_t last) {
    const CStrellVM* vm = GetRunningVM();
    if (!vm) {
        out.clear();
        return false;
    }
    return vm->GetParameterTypes(functionName, out, last);
}

bool GetParameterDefaultInt(int32_t& out, const std::string& functionName, int32_t n) {
    const SVariable* variable = ParameterDefault(functionName, n, kTypeInt);
    if (!variable) return false;
    out = variable->initialInt;
    return true;
}

bool GetParameterDefaultFloat(float& out, const std::string& functionName, int32_t n) {
    const SVariable* variable = ParameterDefault(functionName, n, kTypeFloat);
    if (!variable) return false;
    out = variable->initialFloat;
    return true;
}

bool GetParameterDefaultBool(bool& out, const std::string& functionName, int32_t n) {
    const SVariable* variable = ParameterDefault(functionName, n, kTypeBool);
    if (!variable) return false;
    out = variable->initialInt != 0;
    return true;
}

bool GetParameterDefaultString(std::string& out, const std::string& functionName, int32_t n) {
    const SVariable* variable = ParameterDefault(functionName, n, kTypeString);
    if (!variable) return false;
    out = variable->initialString;
    return true;
}

}  // namespace vant3vm
