// Binding the native libraries a code file names to the runtime's built-in
// libraries and to loaded shared objects.
#pragma once

namespace vant3vm {

class CAinFile;

// Binds every library of the file; on failure the missing libraries and
// functions have been reported. Called at the end of loading.
bool BindLibraries(CAinFile& file);

}  // namespace vant3vm
