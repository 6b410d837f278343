// Lines told once for each name until the name loads. A file a saved state,
// a flat or a script asks for at every frame or lap is refused at every ask,
// and a line at each of them grew the log for as long as the game ran; the
// record keeps no more than the lines it let through once, and no more than
// the latest names: past them the oldest name is told again at its next ask.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/keyed_hash.h"
#include "foundation/kept_names.h"
#include "foundation/thread.h"

namespace common {

class CToldLines {
public:
    static constexpr size_t kMostNames = 4096;
    static constexpr size_t kMostBytes = size_t(1) << 20;
    static constexpr size_t kMostLinesAName = 64;

    explicit CToldLines(size_t mostNames = kMostNames, size_t mostBytes = kMostBytes) : m_told(mostNames, mostBytes) {}

    // Marks the line told for the name; true when it was not yet.
    bool First(const std::string& name, const std::string& line);
    // The name loaded: what is refused for it later is told again.
    void Forget(const std::string& name);
    void Clear();
    size_t Names();
    size_t Bytes();

private:
    thread::CCriticalSection m_lock;
    CKeptNames<NameSet> m_told;
};

}  // namespace common
