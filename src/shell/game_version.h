// The game version (set by the script machine from the code file) and the
// version text the window title and the script show.
#pragma once

#include <string>

#include "foundation/main_system.h"

namespace mainsystem {

class CGameVersion final : public IGameVersion {
public:
    void SetVersion(int version) override { m_version = version; }
    int GetVersion() override { return m_version; }

private:
    int m_version = 100;
};

// The text of "Version.txt" in the game folder up to its first 0 byte, line
// breaks and all; without that file (or when it is empty) the version as
// "%d.%02d" of version / 100 and version % 100, so 100 reads "1.00".
std::string MakeVersionText(int version);

}  // namespace mainsystem
