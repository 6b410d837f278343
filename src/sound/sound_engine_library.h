// The script's "MurrinSoundEngine" library: 39 functions over the
// process-wide sound engine, its player and its volume settings.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace murrin {

inline constexpr unsigned kMurrinSoundEngineFunctionCount = 39;

void MurrinSoundEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterMurrinSoundEngineLibrary();

}  // namespace murrin
