/*
 * Edits the string list behind the fake's view; a call that a knob makes fail returns before it
 * changes any item.
 */
#include "support/fake_string_array.h"

namespace testsupport {

bool CFakeStringArray::SetString(int32_t i, const char* text) {
    // With failFrom at 2, indices 0 and 1 can still be set.
    if (i < 0 || static_cast<size_t>(i) >= items.size() || (failFrom >= 0 && i >= failFrom)) return false;
    items[static_cast<size_t>(i)] = text;
    return true;
}

bool CFakeStringArray::Alloc(int32_t n) {
    ++allocCalls;
    items.assign(static_cast<size_t>(n < 0 ? 0 : n), std::string());
    return true;
}

bool CFakeStringArray::Resize(int32_t n) {
    if (failResize) return false;
    items.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return true;
}

bool CFakeStringArray::Free() {
    items.clear();
    return true;
}

}  // namespace testsupport
