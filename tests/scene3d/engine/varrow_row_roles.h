// Which VarrowEngine rows name a plug-in and an instance in their first
// arguments: the tests that call every row with a missing one (the library
// test in the machine, the end-to-end game's script written from the table)
// take the same answer from here.
#pragma once

#include "scene3d/engine/varrow_engine_library.h"

namespace varrowrows {

// Rows whose first argument is a plug-in number.
inline bool TakesPlugin(const varrowengine::SVarrowFunctionRow& row) {
    switch (row.index) {
    case 0:  // the slot count, the engine's tests and its time scale
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 245:
    case 246: return false;
    default: return row.kinds[0] == 'I';
    }
}

// Rows that name an instance of the plug-in in their second argument.
inline bool TakesInstance(const varrowengine::SVarrowFunctionRow& row) {
    using varrowengine::EVarrowGroup;
    if (row.group == EVarrowGroup::Instance || row.group == EVarrowGroup::Bones) return true;
    if (row.group == EVarrowGroup::Queries) return row.index == 217 || (row.index >= 238 && row.index <= 243);
    return row.group == EVarrowGroup::Engine && ((row.index >= 10 && row.index <= 16) || row.index == 247);
}

}  // namespace varrowrows
