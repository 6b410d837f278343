// The lines one reading of a file writes for its elements. A file of a
// million bad rows or entries wrote a line for each, tens of MB of log from a
// file of 1 MB; the first few still say what was wrong and where, the rest
// are counted and told in one line at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace common {

class CFewLines {
public:
    static constexpr size_t kTold = 8;

    // True while the line about to be written is one of the first few.
    bool Tell() { return m_seen++ < kTold; }
    uint64_t Untold() const { return m_seen > kTold ? uint64_t(m_seen - kTold) : 0; }
    // The closing line naming the file (no line feed); empty when every line
    // was told.
    std::string UntoldLine(const std::string& name) const;

private:
    size_t m_seen = 0;
};

}  // namespace common
