// The test modules (shared objects the tests load or copy into game folders)
// are built beside the test programs. Their paths are found at run time, so
// that the compiled tests do not depend on where the build folder lies and a
// build in another clone can reuse these objects from the compiler cache.
#pragma once

#include <string>

namespace testsupport {

// The full path of a module file built beside the running test program.
std::string BuiltModule(const char* fileName);

}  // namespace testsupport
