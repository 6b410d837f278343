// The debug-information file that lies beside the code file. Its presence
// turns debug mode on; the debugger reads the rest of it. The main system
// offers both views of this object whether or not a file was loaded, since
// the script machine asks for them at every start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/main_system.h"

namespace debugfile {

class CDebugFile final : public IDebugFile, public IDebugMode {
public:
    CDebugFile() = default;
    CDebugFile(const CDebugFile&) = delete;
    CDebugFile& operator=(const CDebugFile&) = delete;
    virtual ~CDebugFile() = default;

    // True, loading nothing, when the file (relative to the game folder) is
    // missing. A file that is present but cannot be read or decoded gives
    // false, silently: the start then fails.
    bool Load(const std::string& fileName);

    // ---- IDebugFile: zero counts until a file was loaded
    int GetFunctionCount() override { return 0; }

    // ---- IDebugMode
    bool IsDebugMode() override { return m_loaded; }

private:
    bool m_loaded = false;
};

}  // namespace debugfile
