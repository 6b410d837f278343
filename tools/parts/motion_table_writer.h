// The parts motion tree of a main EX file written as EX text: one table a
// motion, one row a key, with the columns a test names (so that the
// reader's defaults show where a column is missing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parts/core/draw_transform.h"

namespace partstools {

struct SMotionRow {
    // Written in the "Frame" column when the table has one.
    int32_t frame = 0;
    partsengine::SMotionFrame key;
};

struct SMotionTable {
    std::string name;
    // Column names in the order written; "Frame" among them or not. Empty:
    // "Frame" and all 25 key columns.
    std::vector<std::string> columns;
    std::vector<SMotionRow> rows;
    // Written as a plain int value instead of a table (no rows can be
    // written as a table in text).
    bool notATable = false;
};

// The 25 key column names in the key's field order.
const std::vector<std::string>& MotionKeyColumns();

// The tree under the game's motion tree name, as a whole EX text.
std::string WriteMotionTreeEXText(const std::vector<SMotionTable>& motions);

}  // namespace partstools
