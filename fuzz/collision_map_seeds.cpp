// Writes the seed corpus of the floor's fuzz target into the folder named by
// its argument: a square floor of two joined triangles with route, move and
// height queries inside and across its walls, the same with points that are
// not numbers or infinite, huge and degenerate triangles, and no floor.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

class CSeed {
public:
    explicit CSeed(uint8_t triangles) { m_bytes.push_back(triangles); }
    CSeed& Floats(std::initializer_list<float> values) {
        for (const float value : values) {
            uint8_t bytes[4];
            std::memcpy(bytes, &value, sizeof value);
            m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
        }
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// (0, 0) to (10, 10) at y 0, both triangles facing up, joined along the
// diagonal.
CSeed SquareFloor() {
    CSeed seed(2);
    seed.Floats({0, 0, 0, 10, 0, 10, 10, 0, 0});
    seed.Floats({0, 0, 0, 0, 0, 10, 10, 0, 10});
    return seed;
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    bool ok = true;
    // Rounds: a point, b point, radius.
    ok &= fuzzsupport::WriteSeed(folder, "square",
                                 SquareFloor()
                                     .Floats({1, 0, 8, 8, 0, 1, 0.5f})
                                     .Floats({5, 0, 5, 15, 0, 5, 0.5f})
                                     .Floats({5, 0, 5, 15, 0, 8, 0.5f})
                                     .Floats({-5, 0, 8, 8, 0, 1, 0.5f})
                                     .Bytes());
    ok &= fuzzsupport::WriteSeed(folder, "not_numbers",
                                 SquareFloor()
                                     .Floats({nan, 0, 5, 5, 0, nan, 0.5f})
                                     .Floats({inf, 0, 5, 5, 0, -inf, inf})
                                     .Floats({5, 0, 5, 6, 0, 6, nan})
                                     .Bytes());
    ok &= fuzzsupport::WriteSeed(folder, "huge_and_degenerate",
                                 CSeed(3)
                                     .Floats({0, 0, 0, 1e30f, 0, 1e30f, 1e30f, 0, 0})
                                     .Floats({1, 1, 1, 1, 1, 1, 1, 1, 1})
                                     .Floats({0, nan, 0, 10, 0, 10, 10, 0, 0})
                                     .Floats({1, 0, 1, 1e29f, 0, 1, 1e20f})
                                     .Bytes());
    ok &= fuzzsupport::WriteSeed(folder, "no_floor", CSeed(0).Floats({1, 0, 1, 2, 0, 2, 0.5f}).Bytes());
    return ok ? 0 : 1;
}
