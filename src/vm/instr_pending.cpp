// Instructions whose group is not served yet. Each reports itself as not
// implemented under its own name and halts the script, so that a script
// using one stops at a clear message instead of running on with a wrong
// stack. A group's handlers move out of this file into the group's own file
// as it is written.
#include "vm/opcodes.h"
#include "vm/vm.h"

namespace vant3vm {

}  // namespace vant3vm
