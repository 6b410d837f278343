// The script's "system" library: the message pump, stopping and restarting,
// debug mode, resume-save comments, serialize files, named files of the save
// folder or of memory, sleeping, error boxes, the log, the save folder's
// path, the game name, the clock and a few code-file queries. Every call
// goes to the running script machine, on the main thread.
#pragma once

#include <string>

namespace vant3vm {

struct SHLLArg;
struct SVMValue;

// The library's functions by index.
enum ESystemFunction : unsigned {
    kSystemResumeSave = 0,
    kSystemResumeLoad = 1,
    kSystemPumpUntilInput = 2,
    kSystemPumpMessages = 3,
    kSystemExit = 4,
    kSystemRestart = 5,
    kSystemIsDebugMode = 6,
    kSystemResumeWriteComment = 7,
    kSystemResumeReadComment = 8,
    kSystemSerializeSave = 9,
    kSystemSerializeLoad = 10,
    kSystemSerializeWriteRecord = 11,
    kSystemSerializeReadRecord = 12,
    kSystemSerializeSaveStructArray = 13,
    kSystemSerializeLoadStructArray = 14,
    kSystemSerializeWriteStructRecord = 15,
    kSystemSerializeReadStructRecord = 16,
    kSystemFileExists = 17,
    kSystemFileDelete = 18,
    kSystemFileCopy = 19,
    kSystemFileBackup = 20,
    kSystemSleep = 21,
    kSystemDebugOutput = 22,
    kSystemDebugOutputLine = 23,
    kSystemError = 24,
    kSystemErrorOkCancel = 25,
    kSystemReportError = 26,
    kSystemOpenWeb = 27,
    kSystemGetSaveFolder = 28,
    kSystemGetGameName = 29,
    kSystemGetTime = 30,
    kSystemGetCallStackFunctionName = 31,
    kSystemExistsFunction = 32,
    kSystemFunctionCount = 33,
};

// The library's dispatcher (see hll_values.h for the convention). Any index
// past the last function, and any call without a running machine, gives the
// invalid value.
void SystemDispatch(SVMValue* result, unsigned index, SHLLArg** args);

// Serves "system" with SystemDispatch from now on.
void RegisterSystemLibrary();

// Raises the text as a fatal script error of the running machine (nothing
// without one) and hands the text back; the value libraries' answer to a
// call on a null object.
std::string RaiseScriptError(const std::string& text);

}  // namespace vant3vm
