// The type codes of EX values. The numbers are shared by the binary image and
// by the script functions that report a value's type, so they never change.
#pragma once

#include <cstdint>

namespace exfile {

enum class EDefineType : int32_t {
    None = 0,
    Int = 1,
    Float = 2,
    String = 3,
    Table = 4,
    Array = 5,
    Tree = 6,
    // Never stored: the answer for a path that names a tree node holding no
    // value of its own.
    TreeNode = 7,
};

constexpr int32_t TypeCode(EDefineType type) { return static_cast<int32_t>(type); }

}  // namespace exfile
