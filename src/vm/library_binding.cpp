#include "vm/library_binding.h"

#include "vm/ain_file.h"

namespace vant3vm {

// No library is served yet: every dispatcher and function address stays null,
// so a call into any library fails as an unbound one does.
bool BindLibraries(CAinFile& file) {
    static_cast<void>(file);
    return true;
}

}  // namespace vant3vm
