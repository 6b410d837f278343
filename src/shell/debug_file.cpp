#include "shell/debug_file.h"

#include "foundation/filesystem.h"

namespace debugfile {

bool CDebugFile::Load(const std::string& fileName) {
    m_loaded = false;
    if (!filesystem::FileExists(fileName)) return true;
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(filesystem::MakeFullPath(fileName), bytes)) return false;
    // The decoder of the debug information comes with the debugger; until
    // then a present file cannot be decoded, and debug mode cannot be
    // entered with information the runtime does not understand.
    return false;
}

}  // namespace debugfile
