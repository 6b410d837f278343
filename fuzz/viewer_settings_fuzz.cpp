// Feeds arbitrary bytes to the log viewer's settings file reader, from
// memory and from a file in a settings folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "adv/lorrow/log_viewer_setting.h"
#include "fuzz_support.h"
#include "support/temp_dir.h"

namespace {

const testsupport::CTempDir& Folder() {
    static const testsupport::CTempDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    lorrow::SWindowPos pos;
    const bool parsed = lorrow::ParseWindowPosImage(data, size, pos);
    Folder().WriteFile(lorrow::kWindowPosFileName, std::string(reinterpret_cast<const char*>(data), size));
    lorrow::SWindowPos fromFile;
    const bool read = lorrow::ReadWindowPos(Folder().InternalPath(), fromFile);
    // The file and the bytes must read alike.
    if (parsed != read || (parsed && (pos.left != fromFile.left || pos.height != fromFile.height))) return 1;
    return 0;
}
