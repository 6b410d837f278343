// The lines a sound's load writes, told once for each name. A flat's sound
// layer, a part's click or a script plays its sound again at every lap or
// frame, and a sound refused (or held to what its file holds) wrote its
// line at every start: the log grew for as long as the game ran.
#pragma once

#include <string>

#include "foundation/told_lines.h"

namespace murrin {

// While a load runs on this thread, the lines the sound module writes for it
// go through `told` under the load's name (told null: written as they come).
// Scopes do not nest: an inner one stands for its load alone.
class CSoundLoadLines {
public:
    CSoundLoadLines(common::CToldLines* told, std::string name);
    ~CSoundLoadLines();
    CSoundLoadLines(const CSoundLoadLines&) = delete;
    CSoundLoadLines& operator=(const CSoundLoadLines&) = delete;

    // The load is over and kept the sound: when it had nothing to tell, the
    // name's lines are forgotten.
    void Loaded();

private:
    friend void WriteSoundLine(const std::string& line);

    common::CToldLines* m_told;
    std::string m_name;
    bool m_anyLine = false;
    CSoundLoadLines* m_outer;
};

// The sound module's log line: once for the name of the load running on this
// thread, at once outside a load.
void WriteSoundLine(const std::string& line);

}  // namespace murrin
