// The started machine the resume loader's fuzz target and its seed writer
// share: a small code file with nested calls, locals, a struct and an array,
// on the command-line runner's stand-in services.
#pragma once

#include <cstdint>
#include <vector>

namespace vant3vm {
class CStrellVM;
}  // namespace vant3vm

namespace resumefuzz {

// The machine of this process, started on first use (null when it cannot
// start). Its code file is written into a fresh folder under the system's
// temporary folder, removed at exit.
vant3vm::CStrellVM* GetMachine();

// Runs the program once on a machine of its own: its work function saves
// the machine under "<memory>seed" with the key "key". Empty when that fails.
std::vector<uint8_t> RunAndTakeSavedImage();

}  // namespace resumefuzz
