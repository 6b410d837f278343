// Feeds arbitrary text to the command line cutter and the switch reader. A
// line the cutter refuses must leave no pairs behind and ask for nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    mainsystem::CCmdLineCutter cutter;
    const bool cut = cutter.Cut(line);
    if (!cut && !cutter.GetPairs().empty()) std::abort();
    for (const auto& [name, value] : cutter.GetPairs())
        if (name.size() > 1 || value.size() > line.size()) std::abort();

    const mainsystem::SCommandLineSwitches switches = mainsystem::ReadCommandLineSwitches(line);
    if (!cut && (!switches.extraDllFolder.empty() || switches.hasIdeWindow || switches.ideWindowUnreadable ||
                 switches.hasWaitProcess || switches.analysisTool || switches.noDebugInfo || switches.logMode))
        std::abort();
    return 0;
}
