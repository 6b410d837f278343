/*
 * Changes the int list behind the fake's view: Alloc zeroes every element, Resize keeps those that
 * still fit, and both take a negative count as zero.
 */
#include "support/fake_int_array.h"

#include "vm/obj_type.h"

namespace testsupport {

int32_t CFakeIntArray::GetElementTypeCode() { return vant3vm::kTypeInt; }

bool CFakeIntArray::SetInt(int32_t i, int32_t value) {
    if (!InRange(i)) return false;
    items[size_t(i)] = value;
    return true;
}

bool CFakeIntArray::Alloc(int32_t n) {
    items.assign(size_t(n < 0 ? 0 : n), 0);
    return true;
}

bool CFakeIntArray::Resize(int32_t n) {
    items.resize(size_t(n < 0 ? 0 : n));
    return true;
}

bool CFakeIntArray::Free() {
    items.clear();
    return true;
}

}  // namespace testsupport
