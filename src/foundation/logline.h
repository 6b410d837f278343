// The log line: one call puts a text in front of everybody who may be
// watching the runtime: the debugger output, the console (console mode), the
// development environment that started the runtime, and the output-log
// service of the debugger plug-ins. Every leg is best effort; a missing
// watcher is skipped silently. Called from the main thread.
#pragma once

#include <string>

#include "foundation/interface.h"

class IOutputLog;

// Writes the text, unchanged, to every leg.
void WriteLogString(const std::string& text);

// The same legs except the development environment's window: for long
// multi-line reports that would flood it.
void WriteLogStringLocal(const std::string& text);

// WriteLogString of the text followed by a line feed.
void WriteLogLine(const std::string& text);

// The development-environment leg alone.
void SendVMOutputToIDE(const std::string& text);

// True when the output-log service is held; looks it up through the main
// system the first time it is found.
bool AcquireOutputLog();

// Lets the output-log service go; the module teardown calls it.
void ResetOutputLog();

// The output-log service held now, with a reference of the caller's own (so
// that a teardown meanwhile cannot pull it away); empty when none is held.
// The OutputLog library writes through this same binding.
common::CInterfacePtr<IOutputLog> GetOutputLog();
