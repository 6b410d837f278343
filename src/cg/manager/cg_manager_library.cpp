/*
 * Routes each script call by its index to the process-wide manager, with the CG's name in argument
 * 0, and writes the answer into the call's result, or for the size call through two integer
 * references instead.
 */
#include "cg/manager/cg_manager_library.h"

#include "cg/manager/cg_manager.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace cgmanager {

void CGManagerDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    CCGManager* manager = GetCGManager();
    switch (index) {
    case kCGManagerIsExist: result->SetBool(manager && manager->IsExist(vant3vm::StringArg(args, 0))); return;
    case kCGManagerGetSize: {
        const vant3vm::SHLLArg* widthArg = vant3vm::Arg(args, 1);
        const vant3vm::SHLLArg* heightArg = vant3vm::Arg(args, 2);
        int32_t* width = widthArg ? widthArg->GetIntRef() : nullptr;
        int32_t* height = heightArg ? heightArg->GetIntRef() : nullptr;
        // Both references are needed, or neither is written. Without a record the script's
        // variables keep what they held, and as the result is void either way, the script cannot
        // tell a miss from the result.
        if (manager && width && height) {
            int32_t w = 0, h = 0;
            if (manager->GetCGSize(vant3vm::StringArg(args, 0), w, h)) {
                *width = w;
                *height = h;
            }
        }
        result->SetType(vant3vm::kTypeVoid);
        return;
    }
    case kCGManagerGetWidth: result->SetInt(GetCGWidth(vant3vm::StringArg(args, 0))); return;
    case kCGManagerGetHeight: result->SetInt(GetCGHeight(vant3vm::StringArg(args, 0))); return;
    default: result->SetInvalid(); return;
    }
}

void RegisterCGManagerLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("CGManager", &CGManagerDispatch));
}

}  // namespace cgmanager
