// Builds the collision grid from arbitrary triangles (the input read as
// little-endian floats, nine a triangle: NaN, infinities, huge, tiny and
// equal coordinates all come up) and runs both queries at every corner, at
// points between them, on segments joining them and on one segment taken from
// the input's tail, under two cameras. Nothing may crash, read outside the
// grid or convert a float out of range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "scene3d/draw/camera.h"
#include "scene3d/scene/height_grid.h"

namespace {

// Every triangle may cover the whole grid, and every segment cross all of
// it: bounds keep a run within the fuzzer's memory and time.
constexpr size_t kHeightGridFuzzTriangles = 64;
constexpr size_t kHeightGridFuzzQueries = 96;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    std::vector<float> values(size / 4);
    if (!values.empty()) std::memcpy(values.data(), data, values.size() * 4);

    std::vector<varrowengine::CHeightGrid::STriangle> triangles;
    for (size_t i = 0; i + 9 <= values.size() && triangles.size() < kHeightGridFuzzTriangles; i += 9) {
        const float* v = &values[i];
        triangles.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}});
    }
    varrowengine::CHeightGrid grid;
    grid.Build(triangles);

    Matrix4 views[2];
    views[0].SetIdentity();
    varrowengine::CCamera camera;
    if (values.size() >= 5) {
        camera.position = Vector3{values[values.size() - 5], values[values.size() - 4], values[values.size() - 3]};
        camera.yaw = values[values.size() - 2];
        camera.pitch = values[values.size() - 1];
    }
    views[1] = camera.GetViewMatrix();

    volatile float sink = 0.0f;
    std::vector<Vector3> points;
    for (const auto& t : triangles) {
        points.push_back(t.a);
        points.push_back(t.b);
        points.push_back(t.c);
        points.push_back(Vector3{(t.a.x + t.b.x + t.c.x) / 3.0f, t.a.y, (t.a.z + t.b.z + t.c.z) / 3.0f});
    }
    if (values.size() >= 6) {
        const float* v = &values[values.size() - 6];
        points.insert(points.begin(), {Vector3{v[0], v[1], v[2]}, Vector3{v[3], v[4], v[5]}});
    }
    for (size_t i = 0; i < points.size() && i < kHeightGridFuzzQueries; ++i) {
        float y = 0.0f;
        if (grid.HeightAt(points[i].x, points[i].z, y)) sink = sink + y;
        const Vector3& next = points[(i + 1) % points.size()];
        const Vector3 above{points[i].x, points[i].y + 100.0f, points[i].z};
        const Vector3 below{next.x, next.y - 100.0f, next.z};
        for (const Matrix4& view : views) {
            Vector3 hit;
            if (grid.IntersectSegment(above, below, view, hit)) sink = sink + hit.x;
            if (grid.IntersectSegment(points[i], next, view, hit)) sink = sink + hit.y;
        }
    }
    return 0;
}
