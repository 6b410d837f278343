// Images that reach the reader's limits, for the memory tests and the
// benchmarks: millions of cells, elements, nodes or definitions. Their bodies
// are written directly, since a writer value per object would cost far more
// than what the reader builds from it.
#pragma once

#include <cstdint>
#include <string>

#include "tools/ex/ex_binary_writer.h"

namespace extools {

// Parts of an unpacked body, to be joined in order.
// A record `name` holding an array of `count` ints (all 7).
std::string IntArrayRecord(const std::string& name, int32_t count);
// A record `name` holding a table without columns: `rows` rows of `cells`
// int cells each (all 7).
std::string IntTableRecord(const std::string& name, int32_t rows, int32_t cells);
// A record `name` holding a table of `columns` int columns "c0", "c1"... (as
// many digits each as the last has), without defaults, a key or rows.
std::string ColumnTableRecord(const std::string& name, int32_t columns);
// A record `name` holding a table of one int key column "k" and `rows` rows
// whose keys are all 7.
std::string KeyedTableRecord(const std::string& name, int32_t rows);
// A record `name` holding a tree whose root has `count` children, each
// without a name, a value or children of its own.
std::string BareTreeRecord(const std::string& name, int32_t count);
// A record `name` holding a tree whose root has `count` children, each
// without a name or children, holding the int 7.
std::string ValueTreeRecord(const std::string& name, int32_t count);
// `count` records "<prefix>0", "<prefix>1"... (as many digits each as the
// last has) holding one int each.
std::string IntRecords(const std::string& prefix, int32_t count);

// A writer of a body holding `records` records, packing fast.
CEXBinaryWriter WriterOfBody(std::string body, int32_t records);

}  // namespace extools
