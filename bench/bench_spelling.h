// The spellings of a name a saved state may give where the archive folds
// the case of its letters: the k-th of its letters A to Z is a capital in
// spelling i when bit k of i is set.
#pragma once

#include <cstddef>
#include <string>

namespace benchspelling {

inline std::string CaseSpelling(std::string name, int i) {
    for (size_t letter = 0, bit = 0; letter < name.size(); ++letter)
        if (name[letter] >= 'a' && name[letter] <= 'z' && (i >> bit++) & 1) name[letter] = char(name[letter] - 32);
    return name;
}

}  // namespace benchspelling
