// The main EX file and the EX files a script loads. One module state per
// process: the main reader list that every module reads its settings from,
// readers bound to integer ids for the script, and the files the script laid
// in front of the main file. The state lives from CreateMainEXFile (the first
// module the boot creates) to DestroyMainEXFile; nothing of it survives a
// restart except through the image SaveState writes into save data.
//
// Main thread only. Every operation is harmless without a state: it fails or
// answers empty.
#pragma once

#include <cstdint>
#include <string>

#include "exdata/ex_interfaces.h"

class IMainSystem;

namespace vant3vm {
class IVMArray;
}

namespace mainexfile {

// Frees any earlier state, starts an empty one and serves the script library
// "MainEXFile". Always true.
bool CreateMainEXFile();
// Frees the state; the library then answers every call with its default.
void DestroyMainEXFile();

// A holder of its own on the main list; empty without a state.
common::CInterfacePtr<IEXReaderList> GetMainEXFile();

// Module initialisation: loads "<code name without extension>EX.ex" of the
// game folder (a missing file is an empty source, not a failure) and, in
// debug mode, the text sources of DebugData\01_First\EX in front of it and
// DebugData\02_Last\EX behind it, then binds the list to id 0. False without
// the start-up ini service or when a source exists but does not load (its
// parse log has gone to the log line; the caller reports the failure).
bool LoadMainEXFile(IMainSystem* mainSystem);
// The main file's name in the game folder for that code name.
std::string MainEXFileName(const std::string& codeName);

// Replaces whatever is bound to the id (and its remembered paths); an empty
// holder only removes.
void SetEXReader(int32_t id, const common::CInterfacePtr<IEXReader>& reader);
void RemoveEXReader(int32_t id);
// The reader bound to the id (id 0: the main list), or null. No reference is
// added: it stays valid until the binding changes.
IEXReader* FindEXReader(int32_t id);
// A fresh id of the allocator the loaded files take theirs from, bound to
// nothing yet (ids bound meanwhile are skipped); -1 without a state or when
// every id is taken.
int32_t CreateEXReaderId();

// Paths from scripts and save data: every one of them must lie in the game
// folder or the save folder, else the call fails with a notice.
//
// A new id (2, 3, ...) bound to the file, which is sniffed as binary or text;
// -1 when it cannot be read or loaded.
int32_t LoadEXFile(const std::string& path);
// Loads the binary file of the path with its extension changed to ".ex" and
// puts it in front of the main list, replacing an earlier add of the same
// path. False when that file is missing or does not load.
bool AddMainBinaryFile(const std::string& path);
// The same for a text source (a file whose extension is not txt or txtex
// adds an empty source).
bool AddMainTextFile(const std::string& path);

// The added files and bindings a state image names together at most (a
// game names a handful).
constexpr int64_t kMaxStateNames = 16384;

// The files added and bound, packed into an int array (re-created). False
// for a missing array or one that does not hold ints, and, with a log line
// and the array as it was, for more than kMaxStateNames names.
bool SaveState(vant3vm::IVMArray* array);
// Adds and binds the files of an image SaveState wrote, keeping what the
// state holds already (same paths and ids are replaced). Added files that no
// longer exist are skipped. False on a damaged image or a file that fails;
// what was restored before the failure stays. An image stating more than
// kMaxStateNames names is refused whole before any is restored, with a log
// line.
bool LoadState(vant3vm::IVMArray* array);

}  // namespace mainexfile
