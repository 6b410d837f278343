/*
 * Rewrites a copy of the name in one walk over its bytes; a lead byte at the very end simply ends
 * the walk.
 */
#include "parts/flat/flat_name.h"

#include "foundation/strings.h"

namespace partsengine {

std::string NormaliseFlatName(const std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        if (common::IsLeadByte(static_cast<unsigned char>(out[i]))) {
            ++i;
            continue;
        }
        if (out[i] == '/') out[i] = '\\';
    }
    return out;
}

}  // namespace partsengine
