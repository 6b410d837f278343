// The script's "DalvetSpriteEngine" library: the frame function, the frame
// rate, view transitions, the drawing origin, the snapshot switch, pacing and
// the frame-skipping switches of the process-wide sprite engine.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace dalvet {

enum EDalvetSpriteEngineFunction : unsigned {
    kDalvetUpdateFrame = 0,
    kDalvetGetFPS = 1,
    kDalvetBeginTransition = 2,
    kDalvetUpdateTransition = 3,
    kDalvetEndTransition = 4,
    kDalvetSetOrigin = 5,
    kDalvetSetKeepSnapshot = 6,
    kDalvetGetKeepSnapshot = 7,
    kDalvetSetPacing = 8,
    kDalvetGetPacing = 9,
    kDalvetSetSleepWhenInactive = 10,
    kDalvetGetSleepWhenInactive = 11,
    kDalvetSetSkipEnabled = 12,
    kDalvetGetSkipEnabled = 13,
    kDalvetSetSkipRequested = 14,
    kDalvetGetSkipRequested = 15,
    kDalvetSetSkipSuppressed = 16,
    kDalvetGetSkipSuppressed = 17,
    kDalvetReserved = 18,
    kDalvetFunctionCount = 19,
};

void DalvetSpriteEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterDalvetSpriteEngineLibrary();

}  // namespace dalvet
