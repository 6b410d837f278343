// Writes the seed corpus of the collision grid's fuzz target into the folder
// named by its argument: a floor of quads, stacked and downward floors, and
// triangles with infinite, NaN, huge and equal coordinates, each as the
// little-endian floats the target reads (nine a triangle, a camera at the end).
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

std::vector<uint8_t> GridSeedBytes(const std::vector<float>& values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

void GridSeedQuad(std::vector<float>& out, float x0, float z0, float x1, float z1, float y, bool down = false) {
    const float a[3] = {x0, y, z0}, b[3] = {x0, y, z1}, c[3] = {x1, y, z0}, d[3] = {x1, y, z1};
    const float* order[6] = {a, b, c, c, b, d};
    if (down) {
        std::swap(order[1], order[2]);
        std::swap(order[4], order[5]);
    }
    for (const float* p : order) out.insert(out.end(), p, p + 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> camera = {5.0f, 40.0f, 5.0f, 30.0f, -60.0f};

    std::vector<float> floor;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) GridSeedQuad(floor, float(i) * 3, float(j) * 2, float(i + 1) * 3, float(j + 1) * 2, float((i * j) % 4));
    floor.insert(floor.end(), camera.begin(), camera.end());

    std::vector<float> stacked;
    GridSeedQuad(stacked, 0, 0, 10, 10, 0);
    GridSeedQuad(stacked, 2, 2, 8, 8, 3);
    GridSeedQuad(stacked, 4, 4, 6, 6, 5, true);
    stacked.insert(stacked.end(), camera.begin(), camera.end());

    std::vector<float> odd = {0, 0, 0, 0, 0, inf, 1, 0, 0,          // a corner at infinity
                              nan, 0, 0, 0, 0, 1, 1, 0, 0,          // NaN
                              // kept, and so far apart that their span overflows
                              -3e38f, 0, 0, -3e38f, 0, 1e-20f, -1e38f, 0, 0,
                              1e38f, 0, 0, 1e38f, 0, 1e-20f, 3e38f, 0, 0,
                              1e30f, 5, 1e30f, 1e30f, 5, 2e30f, 2e30f, 5, 1e30f,
                              2, 1, 2, 2, 1, 2, 2, 1, 2,            // one point
                              0, 0, 0, 0, 0, 1, 1, 0, 0};
    odd.insert(odd.end(), camera.begin(), camera.end());

    const bool ok = fuzzsupport::WriteSeed(folder, "floor", GridSeedBytes(floor)) &&
                    fuzzsupport::WriteSeed(folder, "stacked", GridSeedBytes(stacked)) &&
                    fuzzsupport::WriteSeed(folder, "odd", GridSeedBytes(odd));
    return ok ? 0 : 1;
}
