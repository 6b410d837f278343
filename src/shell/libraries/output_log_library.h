// The script's "OutputLog" library: named log channels written to the
// output-log sink that the log-viewer plug-in offers. The binding is the one
// the log line uses; without a sink every function does nothing and gives its
// neutral result.
#pragma once

#include <cstdint>
#include <string>

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace outputlog {

enum EOutputLogFunction : unsigned {
    kOutputLogCreateLog = 0,
    kOutputLogOutput = 1,
    kOutputLogClearLog = 2,
    kOutputLogSaveLog = 3,
    kOutputLogAddNote = 4,
    kOutputLogClearNote = 5,
    kOutputLogSaveNotes = 6,
    kOutputLogLoadNotes = 7,
    kOutputLogFunctionCount = 8,
};

// Lets the sink go so that the next call binds again; always true. The main
// system calls it as the library's step of every generation of modules.
bool ReleaseOutputLog();

// The channel's index; -1 without a sink.
int32_t CreateLog(const std::string& name);
void Output(int32_t index, const std::string& text);
void ClearLog(int32_t index);
// 1 when the sink saved the channel's text, else 0.
int32_t SaveLog(int32_t index, const std::string& fileName);
bool AddNote(int32_t index, const std::string& text);
bool ClearNote(int32_t index);
void SaveNotes();
void LoadNotes();

// The dispatcher (see vm/hll_values.h for the convention).
void OutputLogDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);

// Serves "OutputLog" with the dispatcher from now on.
void RegisterOutputLogLibrary();

}  // namespace outputlog
