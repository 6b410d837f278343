// What the script heap needs of the running script machine: struct
// constructors and destructors are script methods, and a closure added to a
// delegate captures the local page of the function that is running. The heap
// reaches the machine only through this interface, so that the heap can live
// (and be tested) without an interpreter; the machine installs itself when it
// creates its page table.
#pragma once

#include <cstdint>

namespace vant3vm {

class IScriptHook {
public:
    // Runs script function number `function` as a method on struct page
    // `thisPage`, without arguments, in a nested run on the main thread.
    // False when the call failed; the machine has reported why by then.
    virtual bool RunMethod(int32_t function, int32_t thisPage) = 0;

    // The local page of the script function now running, -1 outside any call.
    virtual int32_t GetCurrentLocalPage() = 0;

protected:
    ~IScriptHook() = default;
};

}  // namespace vant3vm
