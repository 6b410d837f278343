// The one running script machine of the process, the factory that makes it,
// the script's "Vant3VM" library (function names, profiling, heap counts)
// and the look-ups other modules use to read script globals and function
// parameters by name.
//
// The machine pointer is held with its own reader/writer lock: the factory
// replaces it under the exclusive lock, every reader copies it under the
// shared lock and uses the machine after the lock is released. The machine
// itself runs on the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IString;

namespace vant3vm {

class CStrellVM;
class IVMArray;
class IVMGlobal;
struct SHLLArg;
struct SVMValue;

// ---- the running machine

// Serves every library the machine itself provides (Vant3VM, system, Int,
// Float, Math, Delegate, HashMap, Array, String, QPKFactory) from now on.
// Called before a code file binds its libraries; calling it again changes
// nothing.
void RegisterVMLibraries();
// Releases the machine held so far (its destructor runs before the new one
// is built), registers the machine's libraries, then makes a new machine the
// running one. Always true.
bool CreateVMInstance();
// The running machine, without an added reference; null when there is none.
CStrellVM* GetRunningVM();
// Makes `vm` the running machine with a reference of its own; null releases
// the running machine. For the main system's teardown and for hosts that
// build their machine themselves.
void SetRunningVM(CStrellVM* vm);

// ---- the "Vant3VM" library

// 0 GetGlobalFunctionNames(array of string) → bool, 1 StartProfiling → bool,
// 2 StopProfiling → bool, 3 CountPages → int, 4 CountPageBytes → int; any
// other index, and any call without a running machine, gives the invalid
// value.
void Vant3VMDispatch(SVMValue* result, unsigned index, SHLLArg** args);

// Whether a compiled function name is a method's: an "@" outside two-byte
// characters.
bool IsMethodName(const std::string& name);
// Fills the array with the name of every function of the running machine's
// code file that has a name and is not a method, in table order.
bool GetGlobalFunctionNames(IVMArray* array);

// ---- look-ups on the running machine (all false, null or -1 without one)

IVMGlobal* GetGlobalVariables();
// The first global whose name equals the text byte for byte; -1 when none.
int32_t FindGlobalVariable(const std::string& name);
int32_t GetGlobalVariableType(const std::string& name);
// The value of the global of that name when its type is exactly int (10),
// float (11), bool (47: the slot's low byte) or string (12); otherwise false
// and `out` is left as it was.
bool GetGlobalIntByName(const std::string& name, int32_t& out);
bool GetGlobalFloatByName(const std::string& name, float& out);
bool GetGlobalBoolByName(const std::string& name, bool& out);
bool GetGlobalStringByName(const std::string& name, IString* out);
// One type code per parameter of the named function, of its last `last`
// parameters only when it has more; false for an unknown name.
bool GetFunctionParameterTypes(std::vector<int32_t>& out, const std::string& functionName, size_t last = SIZE_MAX);
// The default of parameter n (counted by parameters, not slots) of the
// named function, when it has one and is exactly of the getter's type.
bool GetParameterDefaultInt(int32_t& out, const std::string& functionName, int32_t n);
bool GetParameterDefaultFloat(float& out, const std::string& functionName, int32_t n);
bool GetParameterDefaultBool(bool& out, const std::string& functionName, int32_t n);
bool GetParameterDefaultString(std::string& out, const std::string& functionName, int32_t n);

}  // namespace vant3vm
