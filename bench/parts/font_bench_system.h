// The main system a benchmark sets up so that the text service can load the
// installed font pack: it answers only the start-up settings, for a game
// whose code file is "bench.ain".
#pragma once

#include "tools/settings_main_system.h"

namespace benchparts {

class CFontBenchSystem final : public toolsupport::CSettingsMainSystem {
public:
    CFontBenchSystem() : CSettingsMainSystem({1, "bench", "bench.ain", 1024, 768, 1024, 768}) {}
};

}  // namespace benchparts
