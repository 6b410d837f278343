// The game timer: milliseconds since the latest start of the game.
#pragma once

#include <cstdint>

#include "foundation/main_system.h"

namespace mainsystem {

class CTimer final : public ITimer {
public:
    // The main system restarts the count at every start of the game.
    void Start();
    // Unsigned, so it wraps after about 49.7 days and differences stay right.
    uint32_t GetTime() override;

private:
    uint32_t m_start = 0;
};

}  // namespace mainsystem
