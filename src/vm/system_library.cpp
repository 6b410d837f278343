/*
 * Each call of the script's "system" library is carried out here on the machine that is running at
 * that moment. The index picks a case, which reads its arguments through the argument helpers,
 * hands the work to the machine, its memory storage, the serialize and resume functions or a
 * foundation service, and writes the outcome into the result slot. Small helpers hold what several
 * cases share: the check of file names, and the write-back of a count or a text through the
 * script's references. Exit and Restart only change the machine's state and file a request, so
 * control still returns to the caller in the ordinary way.
 */
#include "vm/system_library.h"

#include <cstdint>
#include <vector>

#include "foundation/clock.h"
#include "foundation/interface.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "platform/window/dialog.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/memory_storage.h"
#include "vm/resume.h"
#include "vm/serialize.h"
#include "vm/store_names.h"
#include "vm/vant3vm_library.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

// A missing argument and one that yields no page both come out as -1, and the struct array cases
// pass that number on without a check of their own.
int32_t PageArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    int32_t page = -1;
    if (!arg || !arg->GetPageNumber(page)) return -1;
    return page;
}

// Names of the in-memory store never reach the disk; every other name is a
// file of the save folder and must stay inside it.
bool IsUsableFileName(const std::string& name) {
    // The memory test comes first, so a memory name is accepted without having to pass the folder
    // rule.
    return CMemoryStorage::IsMemoryName(name) || IsConfinedStoreName(name);
}

// Serialize functions 9 and 10: the count goes to the ref int whatever the
// outcome, as the script reads it after a failure too.
template <class Function>
bool WithCount(SHLLArg** args, size_t countArg, Function&& run) {
    // Starts at 0, so a run that fails before it sets a count leaves 0 in the script's variable
    // rather than an old value.
    int32_t count = 0;
    const bool ok = run(count);
    if (int32_t* out = IntRefArg(args, countArg)) *out = count;
    return ok;
}

// Serialize functions 12 and 16: the string keeps its text unless a record
// is read.
template <class Function>
bool ReadIntoString(IString* out, Function&& run) {
    // The run starts from the script's current text, not from an empty one. Without a string
    // object the record is still read and the outcome still reported; only the text is dropped.
    std::string text;
    if (out) {
        const char* current = out->GetString();
        text = current ? current : "";
    }
    if (!run(text)) return false;
    if (out) out->SetString(text.c_str());
    return true;
}

// Without a shutdown service the machine is stopped all the same. The run state changes only from
// kRun, so a machine already in another state keeps it.
void Exit(CStrellVM& vm) {
    if (IShutdown* shutdown = mainsystem::QueryService<IShutdown>(kIID_IShutdown)) shutdown->Shutdown();
    // Nothing more runs; the paused loop pumps until the shutdown ends it.
    vm.SetRunning(false);
    if (vm.GetRunState() == CStrellVM::kRun) vm.SetRunState(CStrellVM::kDebugLoop);
}

// Without a main system this leaves the machine untouched, so the script simply goes on. The
// machine is held back before the reload is requested.
void Restart(CStrellVM& vm) {
    IMainSystem* system = mainsystem::GetMainSystem();
    if (!system) return;
    // The next instruction waits for the pump, which sees the request and
    // stops the machine.
    vm.SetGoFlag(false);
    // Outside debug mode the run state stays as it is, and clearing the go flag alone does the
    // holding.
    if (vm.IsDebugMode() && vm.GetRunState() == CStrellVM::kRun) vm.SetRunState(CStrellVM::kDebugLoop);
    system->RequestReload();
}

// The text comes back whether or not it was logged, so a script gets the same value in and out of
// debug mode.
std::string DebugOutput(CStrellVM& vm, const std::string& text) {
    if (vm.IsDebugMode()) WriteLogString(text);
    return text;
}

// The web service is asked of the main window, not of the main system; when either is absent the
// call does nothing.
void OpenWeb(const std::string& text) {
    auto* window = mainsystem::QueryService<IMainWindow>(kIID_IMainWindow);
    auto* web = window ? static_cast<IOpenWeb*>(window->QueryService(kIID_IOpenWeb)) : nullptr;
    if (web) web->OpenWeb(text.c_str());
}

int32_t GetTime() {
    // A reading of 2147483648 reaches the script as -2147483648, so scripts should compare times
    // by difference, not by size. Without a timer the answer is 0.
    auto* timer = mainsystem::QueryService<ITimer>(kIID_ITimer);
    // The script's int takes the clock's bits: it wraps as the clock does.
    return timer ? static_cast<int32_t>(timer->GetTime()) : 0;
}

void Sleep(int32_t milliseconds) {
    // The test must precede the cast: -1 would turn into 4294967295 milliseconds, a wait of more
    // than 49 days.
    if (milliseconds > 0) thread::Sleep(static_cast<uint32_t>(milliseconds));
}

}  // namespace

void SystemDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    // Without a result slot the call is dropped before any side effect, even for functions that
    // return nothing.
    if (!result) return;
    CStrellVM* running = GetRunningVM();
    if (!running || index >= kSystemFunctionCount) {
        result->SetInvalid();
        return;
    }
    CStrellVM& vm = *running;
    switch (index) {
    case kSystemResumeSave:
        // Only reached when the library is bound at another number than 0:
        // the call instruction carries out library 0's saves itself.
        (void)StringArg(args, 0);
        (void)StringArg(args, 1);
        (void)IntRefArg(args, 2);
        result->SetBool(false);
        return;
    case kSystemResumeLoad:
        (void)StringArg(args, 0);
        (void)StringArg(args, 1);
        result->SetType(kTypeVoid);
        return;
    case kSystemPumpUntilInput:
        vm.Yield(true);
        result->SetType(kTypeVoid);
        return;
    case kSystemPumpMessages:
        vm.Yield(false);
        result->SetType(kTypeVoid);
        return;
    case kSystemExit:
        (void)IntArg(args, 0);
        Exit(vm);
        result->SetType(kTypeVoid);
        return;
    case kSystemRestart:
        Restart(vm);
        result->SetType(kTypeVoid);
        return;
    case kSystemIsDebugMode: result->SetBool(vm.IsDebugMode()); return;
    case kSystemResumeWriteComment:
        result->SetBool(ResumeWriteComments(vm, StringArg(args, 0), StringArg(args, 1), ArrayArg(args, 2)));
        return;
    case kSystemResumeReadComment:
        result->SetBool(ResumeReadComments(vm, StringArg(args, 0), StringArg(args, 1), ArrayArg(args, 2)));
        return;
    case kSystemSerializeSave:
    case kSystemSerializeLoad: {
        const std::string key = StringArg(args, 0);
        const std::string file = StringArg(args, 1);
        const std::string group = StringArg(args, 2);
        // Both functions take the same four arguments, so one body serves them and only this flag
        // tells them apart. The count is stored in the script's variable before the result is set.
        const bool save = index == kSystemSerializeSave;
        result->SetBool(WithCount(args, 3, [&](int32_t& count) {
            return save ? SerializeSave(vm, key, file, group, count) : SerializeLoad(vm, key, file, group, count);
        }));
        return;
    }
    case kSystemSerializeWriteRecord:
        result->SetBool(SerializeWriteRecord(vm, StringArg(args, 0), StringArg(args, 1), StringArg(args, 2)));
        return;
    case kSystemSerializeReadRecord: {
        const std::string key = StringArg(args, 0);
        const std::string file = StringArg(args, 1);
        result->SetBool(ReadIntoString(StringObjectArg(args, 2), [&](std::string& text) {
            return SerializeReadRecord(vm, key, file, text);
        }));
        return;
    }
    case kSystemSerializeSaveStructArray:
        result->SetBool(SerializeSaveStructArray(vm, StringArg(args, 0), PageArg(args, 1), BoolArg(args, 2)));
        return;
    case kSystemSerializeLoadStructArray:
        result->SetBool(SerializeLoadStructArray(vm, StringArg(args, 0), PageArg(args, 1), BoolArg(args, 2)));
        return;
    case kSystemSerializeWriteStructRecord:
        result->SetBool(SerializeWriteStructRecord(vm, StringArg(args, 0), StringArg(args, 1), BoolArg(args, 2)));
        return;
    case kSystemSerializeReadStructRecord: {
        const std::string file = StringArg(args, 0);
        // The flag is the third argument; the second is the string that receives the record.
        const bool useSaveStore = BoolArg(args, 2);
        result->SetBool(ReadIntoString(StringObjectArg(args, 1), [&](std::string& text) {
            return SerializeReadStructRecord(vm, file, text, useSaveStore);
        }));
        return;
    }
    case kSystemFileExists: {
        const std::string name = StringArg(args, 0);
        // The name is checked first, so the storage is never asked about a refused one, and the
        // script sees the same false as for an absent file. Deleting and copying follow the same
        // order.
        result->SetBool(IsUsableFileName(name) && vm.GetMemoryStorage().Exists(name));
        return;
    }
    case kSystemFileDelete: {
        const std::string name = StringArg(args, 0);
        result->SetBool(IsUsableFileName(name) && vm.GetMemoryStorage().Delete(name));
        return;
    }
    case kSystemFileCopy: {
        // The destination comes first in the script's argument list, and both names must pass
        // before anything is copied.
        const std::string destination = StringArg(args, 0);
        const std::string source = StringArg(args, 1);
        result->SetBool(IsUsableFileName(destination) && IsUsableFileName(source) &&
                        vm.GetMemoryStorage().Copy(destination, source));
        return;
    }
    case kSystemFileBackup: {
        const std::string folder = StringArg(args, 0);
        const std::string name = StringArg(args, 1);
        // Both land on disk: the folder below the backup folder, the name in
        // the save folder.
        result->SetBool(IsConfinedStoreName(folder) && IsConfinedStoreName(name) &&
                        vm.GetMemoryStorage().Backup(folder, name));
        return;
    }
    case kSystemSleep:
        Sleep(IntArg(args, 0));
        result->SetType(kTypeVoid);
        return;
    case kSystemDebugOutput: result->SetString(DebugOutput(vm, StringArg(args, 0))); return;
    // The line break is part of the returned text too: "ab" comes back as "ab\n".
    case kSystemDebugOutputLine: result->SetString(DebugOutput(vm, StringArg(args, 0) + "\n")); return;
    case kSystemError: {
        const std::string text = StringArg(args, 0);
        (void)usernotice::Error(text);
        result->SetString(text);
        return;
    }
    case kSystemErrorOkCancel:
        // Only the OK button gives 1; every other answer of the box gives 0.
        result->SetInt(usernotice::ErrorOkCancel(StringArg(args, 0)) == platform::IDOK ? 1 : 0);
        return;
    case kSystemReportError: {
        const std::string text = StringArg(args, 0);
        (void)vm.ReportError(text);
        result->SetString(text);
        return;
    }
    case kSystemOpenWeb:
        OpenWeb(StringArg(args, 0));
        result->SetType(kTypeVoid);
        return;
    case kSystemGetSaveFolder: result->SetString(vm.GetSaveFolderPath()); return;
    case kSystemGetGameName: result->SetString(vm.GetGameName()); return;
    case kSystemGetTime: result->SetInt(GetTime()); return;
    case kSystemGetCallStackFunctionName: result->SetString(vm.GetCallStackFunctionName(IntArg(args, 0))); return;
    case kSystemExistsFunction:
        // The name index holds only names borne by one function.
        result->SetBool(vm.GetAinFile().FindFunction(StringArg(args, 0)) != nullptr);
        return;
    // Every index below kSystemFunctionCount has its case above, so this is reached only if a
    // function is added to the enum without one.
    default: result->SetInvalid(); return;
    }
}

void RegisterSystemLibrary() { (void)hllbinder::RegisterDispatcher("system", &SystemDispatch); }

std::string RaiseScriptError(const std::string& text) {
    // The text is returned with or without a machine, so a caller can use it directly as its own
    // string result.
    if (CStrellVM* vm = GetRunningVM()) (void)vm->RaiseError(text);
    return text;
}

}  // namespace vant3vm
