/*
 * Passes the script's log calls on to the output-log sink. Each function fetches the sink through
 * Sink, which binds it if needed, makes one call on it and lets its own reference go on return, so
 * nothing is held here between calls. ReleaseOutputLog drops the shared binding, and the next call
 * binds anew. OutputLogDispatch reads the arguments and turns the answers into script values.
 */
#include "shell/libraries/output_log_library.h"

#include "foundation/interface.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace outputlog {

namespace {

// The sink with a reference of our own for the length of one call; empty
// when no log viewer offers one.
common::CInterfacePtr<IOutputLog> Sink() {
    // Tried on every call, so a sink that turns up later is found without a restart.
    if (!AcquireOutputLog()) return {};
    return GetOutputLog();
}

using vant3vm::IntArg;
using vant3vm::StringArg;

}  // namespace

bool ReleaseOutputLog() {
    ResetOutputLog();
    return true;
}

// The index returned here is what the other functions expect as their channel; it is the sink's
// own number and is passed back to it unchecked.
int32_t CreateLog(const std::string& name) {
    common::CInterfacePtr<IOutputLog> sink = Sink();
    return sink.IsValid() ? sink->AddChannel(name.c_str()) : -1;
}

void Output(int32_t index, const std::string& text) {
    common::CInterfacePtr<IOutputLog> sink = Sink();
    if (sink.IsValid()) sink->Append(index, text.c_str());
}

void ClearLog(int32_t index) {
    common::CInterfacePtr<IOutputLog> sink = Sink();
    if (sink.IsValid()) sink->Clear(index);
}

// Without a sink the && stops before the call and the answer is 0, the same as for a failed save.
int32_t SaveLog(int32_t index, const std::string& fileName) {
    common::CInterfacePtr<IOutputLog> sink = Sink();
    return sink.IsValid() && sink->SaveToFile(index, fileName.c_str()) ? 1 : 0;
}

// The note is handed over as the channel's file name in the sink; no copy of it is kept here.
bool AddNote(int32_t index, const std::string& text) {
    common::CInterfacePtr<IOutputLog> sink = Sink();
    return sink.IsValid() && sink->SetFileName(index, text.c_str());
}

bool ClearNote(int32_t index) {
    common::CInterfacePtr<IOutputLog> sink = Sink();
    return sink.IsValid() && sink->ClearFileName(index);
}

// Takes no channel: the sink is asked for one backup as a whole, and LoadNotes asks for it back.
void SaveNotes() {
    common::CInterfacePtr<IOutputLog> sink = Sink();
    if (sink.IsValid()) sink->SaveBackup();
}

void LoadNotes() {
    common::CInterfacePtr<IOutputLog> sink = Sink();
    if (sink.IsValid()) sink->LoadBackup();
}

void OutputLogDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    switch (index) {
    case kOutputLogCreateLog: result->SetInt(CreateLog(StringArg(args, 0))); return;
    // The functions without a result set the type to void themselves, with or without a sink, so
    // the script's result is not left unset.
    case kOutputLogOutput:
        Output(IntArg(args, 0), StringArg(args, 1));
        result->SetType(vant3vm::kTypeVoid);
        return;
    case kOutputLogClearLog:
        ClearLog(IntArg(args, 0));
        result->SetType(vant3vm::kTypeVoid);
        return;
    case kOutputLogSaveLog: result->SetInt(SaveLog(IntArg(args, 0), StringArg(args, 1))); return;
    case kOutputLogAddNote: result->SetBool(AddNote(IntArg(args, 0), StringArg(args, 1))); return;
    case kOutputLogClearNote: result->SetBool(ClearNote(IntArg(args, 0))); return;
    case kOutputLogSaveNotes:
        SaveNotes();
        result->SetType(vant3vm::kTypeVoid);
        return;
    case kOutputLogLoadNotes:
        LoadNotes();
        result->SetType(vant3vm::kTypeVoid);
        return;
    default: result->SetInvalid(); return;
    }
}

void RegisterOutputLogLibrary() { static_cast<void>(hllbinder::RegisterDispatcher("OutputLog", &OutputLogDispatch)); }

}  // namespace outputlog
