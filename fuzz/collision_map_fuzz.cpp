// Drives a scene's floor with arbitrary triangles and query points: the
// input's first byte gives the number of triangles, then every four bytes
// are one float (NaN, infinities, degenerate and huge triangles included)
// for the corners, then for the points of height, move, pick and route
// queries. No query may crash or run without end, and a route search keeps
// its promise: found, both paths run from start to goal; not found, both are
// empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "scene3d/scene/collision_map.h"

namespace {

class CFloatReader {
public:
    CFloatReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Done() const { return m_offset + 4 > m_size; }
    // 0 past the end.
    float Next() {
        if (Done()) return 0.0f;
        float value = 0.0f;
        std::memcpy(&value, m_data + m_offset, sizeof value);
        m_offset += 4;
        return value;
    }
    Vector3 NextPoint() {
        const float x = Next();
        const float y = Next();
        const float z = Next();
        return Vector3{x, y, z};
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

bool SamePoint(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size == 0) return 0;
    const size_t triangles = data[0] % 64;
    CFloatReader reader(data + 1, size - 1);
    // Only upward faces join a floor, as the collision set keeps them.
    auto list = std::make_shared<varrowengine::CDetectPolygonList>();
    for (size_t t = 0; t < triangles && !reader.Done(); ++t) {
        const Vector3 p = reader.NextPoint();
        const Vector3 q = reader.NextPoint();
        const Vector3 r = reader.NextPoint();
        const varrowengine::SDetectPolygon polygon = varrowengine::MakeDetectPolygon(p, q, r);
        if (polygon.normal.y > 0.0f) list->push_back(polygon);
    }
    varrowengine::CCollisionMap map;
    const std::shared_ptr<const varrowengine::CDetectPolygonList> lists[] = {list};
    map.Build(lists);
    varrowengine::FrustumPlanes everything{};
    for (auto& plane : everything) plane = {0.0f, 0.0f, 0.0f, 1.0f};
    Matrix4 identity;
    identity.SetIdentity();
    for (int round = 0; round < 4 && !reader.Done(); ++round) {
        const Vector3 a = reader.NextPoint();
        const Vector3 b = reader.NextPoint();
        const float radius = reader.Next();
        float y = 0.0f;
        static_cast<void>(map.HeightAt(a.x, a.z, y));
        Vector3 out;
        static_cast<void>(map.MoveTo(radius, a, b, out));
        static_cast<void>(map.Pick(a, b, identity, out));
        const bool found = map.FindPath(a, b, everything);
        const std::vector<Vector3>& path = map.GetPath();
        const std::vector<Vector3>& smoothed = map.GetSmoothedPath();
        if (!found) {
            if (!path.empty() || !smoothed.empty()) std::abort();
            continue;
        }
        for (const std::vector<Vector3>* points : {&path, &smoothed})
            if (points->size() < 2 || !SamePoint(points->front(), a) || !SamePoint(points->back(), b)) std::abort();
    }
    return 0;
}
