// The debug information a compiler would write beside a code file, as far
// as the code file tells it: one function record per function (its name and
// signature) and one struct record per struct with its members, and no
// source files. Enough for a game folder to start in debug mode.
#pragma once

#include "tools/debuginfo/debug_info_writer.h"

namespace vant3vm {
class CAinFile;
}

namespace debuginfotools {

SDebugInfo DescribeCodeFile(const vant3vm::CAinFile& code);

}  // namespace debuginfotools
