// Lines told once for each name until the name loads. A file a saved state,
// a flat or a script asks for at every frame or lap is refused at every ask,
// and a line at each of them grew the log for as long as the game ran; the
// record keeps no more than the lines it let through once.
#pragma once

#include <string>

#include "foundation/keyed_hash.h"
#include "foundation/thread.h"

namespace common {

class CToldLines {
public:
    // Marks the line told for the name; true when it was not yet.
    bool First(const std::string& name, const std::string& line);
    // The name loaded: what is refused for it later is told again.
    void Forget(const std::string& name);
    void Clear();

private:
    thread::CCriticalSection m_lock;
    NameMap<NameSet> m_told;
};

}  // namespace common
