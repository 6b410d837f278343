/*
 * Log lines go through the innermost load scope of the calling thread, kept in a thread-local
 * pointer.
 */
#include "sound/sound_told_lines.h"

#include <utility>

#include "foundation/logline.h"

namespace murrin {

namespace {

thread_local CSoundLoadLines* t_load = nullptr;

}  // namespace

CSoundLoadLines::CSoundLoadLines(common::CToldLines* told, std::string name)
    : m_told(told), m_name(std::move(name)), m_outer(std::exchange(t_load, this)) {}

// Scopes must end on their own thread, last made first, or t_load dangles.
CSoundLoadLines::~CSoundLoadLines() { t_load = m_outer; }

void CSoundLoadLines::Loaded() {
    if (m_told && !m_anyLine) m_told->Forget(m_name);
}

void WriteSoundLine(const std::string& line) {
    CSoundLoadLines* load = t_load;
    if (!load) {
        WriteLogLine(line);
        return;
    }
    // Set even for a line First holds back, so Loaded does not forget it and let it repeat.
    load->m_anyLine = true;
    if (!load->m_told || load->m_told->First(load->m_name, line)) WriteLogLine(line);
}

}  // namespace murrin
