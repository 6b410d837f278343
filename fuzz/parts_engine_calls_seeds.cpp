// Writes the seed corpus of the PartsEngine calls: a layer pushed and parts
// made, placed and given CGs (and given other CGs on the standing layer),
// text and messages polled, the frame run.
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

// index, then (kind, word) per argument; kinds as the target reads them.
void Call(std::vector<uint8_t>& out, uint16_t index, const std::vector<std::pair<uint8_t, int32_t>>& arguments) {
    out.push_back(uint8_t(index >> 8));
    out.push_back(uint8_t(index));
    out.push_back(uint8_t(arguments.size()));
    for (const auto& [kind, word] : arguments) {
        out.push_back(kind);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(uint32_t(word) >> shift));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    std::vector<uint8_t> layer;
    Call(layer, 3, {{1, 0}});
    Call(layer, 697, {{1, 5}, {3 + 8 * 3, 0}, {1, 0}, {1, 1}});
    Call(layer, 78, {{1, 5}, {2, 0x42c80000}, {2, 0x42480000}});
    Call(layer, 12, {{1, 16}, {1, 16}, {7, 1}, {2, 0x3f800000}, {2, 0x3f800000}});
    Call(layer, 83, {{1, 5}, {4, 0}, {5, 1}});
    Call(layer, 4, {{6, 0}, {1, 0}});
    std::vector<uint8_t> hostile;
    Call(hostile, 703, {{1, 6}, {3 + 8 * 2, 7}, {1, 0}, {1, 3}, {1, 100}, {1, 1}});
    Call(hostile, 697, {{1, 6}, {3 + 8, 50000}, {1, 259}, {1, 9}});
    Call(hostile, 171, {{1, 6}, {1, 6}});
    Call(hostile, 0, {{1, 6}});
    Call(hostile, 868, {});
    Call(hostile, 65, {{0, 0}});
    // Parts drawn from the target's CGs, written again on the standing layer
    // (a text argument of kind 3 + 8 * 3 names picture word % 4: pic,
    // grad, tile, half): each frame compares the pictures drawn.
    std::vector<uint8_t> pictures;
    Call(pictures, 3, {{1, 0}});
    Call(pictures, 697, {{1, 5}, {3 + 8 * 3, 0}, {1, 0}, {1, 1}});
    Call(pictures, 697, {{1, 6}, {3 + 8 * 3, 2}, {1, 0}, {1, 1}});
    Call(pictures, 78, {{1, 6}, {2, 0x42c80000}, {2, 0x42480000}});
    Call(pictures, 697, {{1, 5}, {3 + 8 * 3, 1}, {1, 1}, {1, 1}});
    Call(pictures, 701, {{1, 5}, {1, 2}, {1, 1}, {1, 8}, {1, 6}, {1, 1}});
    Call(pictures, 698, {{1, 6}, {3 + 8 * 3, 3}, {1, 1}});
    Call(pictures, 697, {{1, 7}, {3 + 8 * 3, 0}, {1, 2}, {1, 1}});
    Call(pictures, 697, {{1, 7}, {3 + 8 * 3, 0}, {1, 0}, {1, 1}});
    bool ok = fuzzsupport::WriteSeed(folder, "layer", layer);
    ok &= fuzzsupport::WriteSeed(folder, "pictures", pictures);
    ok &= fuzzsupport::WriteSeed(folder, "hostile", hostile);
    // Every function in turn on part 5, with int arguments, in runs that fit
    // one input's calls: each call's frame checks what it marked. The part
    // starts as a text.
    constexpr uint16_t kFunctions = 870;
    constexpr uint16_t kRun = 60;
    for (uint16_t first = 0; first < kFunctions; first += kRun) {
        std::vector<uint8_t> rows;
        Call(rows, 710, {{1, 5}, {3 + 8 * 3, 0}, {1, 1}});
        for (uint16_t index = first; index < first + kRun && index < kFunctions; ++index)
            Call(rows, index, {{1, 5}, {1, 2 + index % 7}, {1, 3}, {1, 1}, {1, 20}});
        ok &= fuzzsupport::WriteSeed(folder, "rows" + std::to_string(first), rows);
    }
    return ok ? 0 : 1;
}
