/*
 * Carries out the script's operations on a delegate, chosen by function index. The first argument
 * is the delegate; the second, where one is used, is a method reference or, for Equals, another
 * delegate. DelegateDispatch settles the index and the delegates before it performs anything, and
 * every path with a result slot leaves a value in it, including the error paths.
 */
#include "vm/delegate_library.h"

#include <cstdint>
#include <string>

#include "foundation/messages.h"
#include "foundation/strings.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"
#include "vm/system_library.h"

namespace vant3vm {

namespace {

IVMDelegate* DelegateArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetDelegateObject() : nullptr;
}

// The initial values are what MethodArg returns when the argument is missing or is no method
// reference.
struct SMethod {
    int32_t object = -1;
    int32_t function = 0;
};

// Anything but a method reference names no method; function 0 makes the
// delegate operations add nothing and find nothing.
SMethod MethodArg(SHLLArg** args, size_t n) {
    SMethod method;
    const SHLLArg* arg = Arg(args, n);
    if (arg && arg->type.code == kTypeMethod) {
        // A method reference carries its object in the page field and its function number in the
        // payload.
        method.object = arg->page;
        method.function = arg->payload;
    }
    return method;
}

// Gives the result the type the function normally returns, so a script that goes on after the
// error finds the kind of value it expects.
void SetNeutral(SVMValue* result, unsigned index) {
    switch (index) {
    case kDelegateCount: result->SetInt(0); return;
    case kDelegateIsEmpty: result->SetBool(true); return;
    case kDelegateEquals:
    case kDelegateExists: result->SetBool(false); return;
    case kDelegateToString: result->SetString(std::string()); return;
    default: result->SetType(kTypeVoid); return;
    }
}

// Every entry of b is in a; the order does not matter and a may hold more.
bool HoldsAllOf(IVMDelegate& a, IVMDelegate& b) {
    const int32_t count = b.GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (!a.Exists(b.GetObject(i), b.GetFunction(i))) return false;
    return true;
}

}  // namespace

void DelegateDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (result == nullptr) return;
    // Tested before the arguments are looked at, so an unknown index raises no script error even
    // when the delegate is missing.
    if (index >= kDelegateFunctionCount) {
        result->SetInvalid();
        return;
    }
    IVMDelegate* delegate = DelegateArg(args, 0);
    // A second delegate that is missing is as fatal as a missing first one:
    // there is nothing sound to compare with.
    IVMDelegate* other = index == kDelegateEquals ? DelegateArg(args, 1) : nullptr;
    if (delegate == nullptr || (index == kDelegateEquals && other == nullptr)) {
        RaiseScriptError(messages::Text(messages::Id::DelegateCalledOnNull));
        SetNeutral(result, index);
        return;
    }
    // Cases that produce a value return at once; those that break share the void result set after
    // the switch.
    switch (index) {
    case kDelegateSet: {
        const SMethod method = MethodArg(args, 1);
        (void)delegate->Set(method.object, method.function);
        break;
    }
    case kDelegateAdd: {
        const SMethod method = MethodArg(args, 1);
        (void)delegate->Add(method.object, method.function);
        break;
    }
    case kDelegateCount: result->SetInt(delegate->GetCount()); return;
    case kDelegateIsEmpty: result->SetBool(delegate->GetCount() == 0); return;
    case kDelegateEquals:
        // With equal counts, one direction of HoldsAllOf is enough as long as no entry occurs
        // twice. Entries A, B against B, A give true, while A, B, C against A, B already fail on
        // the counts 3 and 2.
        result->SetBool(delegate->GetCount() == other->GetCount() && HoldsAllOf(*delegate, *other));
        return;
    case kDelegateExists: {
        const SMethod method = MethodArg(args, 1);
        result->SetBool(delegate->Exists(method.object, method.function));
        return;
    }
    case kDelegateErase: {
        const SMethod method = MethodArg(args, 1);
        (void)delegate->Remove(method.object, method.function);
        break;
    }
    case kDelegateClear: (void)delegate->Clear(); break;
    case kDelegateToString: {
        common::CStringWrapper names;
        delegate->GetNames(&names);
        result->SetCString(names.GetString());
        return;
    }
    default: break;
    }
    result->SetType(kTypeVoid);
}

void RegisterDelegateLibrary() { (void)hllbinder::RegisterDispatcher("Delegate", &DelegateDispatch); }

}  // namespace vant3vm
