// Writer of light-parameter blocks ("LITP") for tests and fuzz seeds, kept
// apart from the runtime's own writer so that a fault there cannot hide in a
// round trip; its knobs make the blocks the reader must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scene3dtools {

struct SLitpBlock {
    // Written byte for byte, whatever its length.
    std::string tag = "LITP";
    int32_t version = 0;
    // In index order, as many as given (a full block has 41).
    std::vector<float> values = DefaultLightValues();
    // Cuts the block after this many bytes.
    std::optional<size_t> truncateTo;

    // The 41 values of a new light block.
    static std::vector<float> DefaultLightValues();
};

std::vector<uint8_t> WriteLitpBlock(const SLitpBlock& block);

}  // namespace scene3dtools
