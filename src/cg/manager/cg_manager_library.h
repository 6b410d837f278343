// The script's "CGManager" library: whether a CG exists and the size it is
// shown at, answered by the process-wide CG manager.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace cgmanager {

enum ECGManagerFunction : unsigned {
    kCGManagerIsExist = 0,
    kCGManagerGetSize = 1,
    kCGManagerGetWidth = 2,
    kCGManagerGetHeight = 3,
    kCGManagerFunctionCount = 4,
};

void CGManagerDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterCGManagerLibrary();

}  // namespace cgmanager
