// A chain of components for the tests of views hung deep: first, first + 1,
// ... first + depth - 1, each the child of the one before, linked from the
// deepest end up so that no link walks the chain already made.
#pragma once

#include <cstdint>

namespace controlstest {

// component(number) gives the component of that number, made when missing.
template <class Component>
bool LinkChain(Component component, int32_t first, int32_t depth) {
    for (int32_t i = depth - 1; i > 0; --i)
        if (!component(first + i - 1)->InsertChild(1 << 30, first + i)) return false;
    return true;
}

}  // namespace controlstest
