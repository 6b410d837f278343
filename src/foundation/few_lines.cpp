/*
 * Words the closing line that tells how many lines of a file were left out.
 */
#include "foundation/few_lines.h"

#include "foundation/format.h"
#include "foundation/messages.h"

namespace common {

// After 12 calls of Tell, 8 were told and the line reports 4.
std::string CFewLines::UntoldLine(const std::string& name) const {
    const uint64_t untold = Untold();
    if (untold == 0) return {};
    return Format(messages::Text(messages::Id::LinesLeftUntold), name, untold);
}

}  // namespace common
