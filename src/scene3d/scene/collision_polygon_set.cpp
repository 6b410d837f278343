/*
 * Keeps one list of floor triangles per instance and a single collision map built from all of
 * them, and drops and reports a floor that would take the map past its limits. Adding or updating
 * an instance makes its list, stores it under m_listLock, then rebuilds the map or, for a lone
 * moved floor, shifts it in place. Building runs under neither lock; m_mapLock guards the finished
 * map and the last route, which the queries read. No method here takes one lock while holding the
 * other. Generations drawn under m_listLock keep a slow build from replacing a map made from later
 * lists.
 */
#include "scene3d/scene/collision_polygon_set.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "foundation/format.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_mesh.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/error_report.h"
#include "scene3d/scene/instance.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

CCollisionPolygonSet::CCollisionPolygonSet() = default;
CCollisionPolygonSet::~CCollisionPolygonSet() = default;

bool CCollisionPolygonSet::MakeList(const CInstance* instance, std::shared_ptr<const CDetectPolygonList>& made,
                                    std::string& file) const {
    const common::CInterfacePtr<CPolyData> polyData = instance->GetPolyData();
    // No poly data counts as success with made left null, which the callers take as nothing to
    // store. Poly data without upward triangles gives an empty list instead, and that is stored.
    if (!polyData.IsValid()) return true;
    std::vector<CHeightGrid::STriangle> triangles;
    {
        std::shared_lock<std::shared_mutex> reading(polyData->GetLock());
        if (!polyData->CollectTriangles([](const CPolyMesh& mesh) { return mesh.collision; }, triangles))
            return false;
    }
    // Only the position moves the floor: a turned or scaled model walks on
    // its unturned collision parts.
    const Vector3 position = instance->GetPosition();
    auto list = std::make_shared<CDetectPolygonList>();
    for (const CHeightGrid::STriangle& t : triangles) {
        SDetectPolygon polygon = MakeDetectPolygon(Add(t.a, position), Add(t.b, position), Add(t.c, position));
        // Corner order decides the side: (0,0,0), (0,0,1), (1,0,0) has normal y 1 and is kept, the
        // reverse order has -1 and is dropped. Vertical and zero-area triangles have y 0 and are
        // dropped too.
        if (polygon.normal.y > 0.0f) list->push_back(polygon);
    }
    made = std::move(list);
    file = polyData->GetFilePath();
    return true;
}

bool CCollisionPolygonSet::AddInstance(const CInstance* instance) {
    std::shared_ptr<const CDetectPolygonList> list;
    std::string file;
    if (!MakeList(instance, list, file)) return false;
    return !list || Keep(instance, std::move(list), file);
}

bool CCollisionPolygonSet::Keep(const CInstance* instance, std::shared_ptr<const CDetectPolygonList> list,
                                const std::string& file) {
    {
        thread::CCriticalLock lock(m_listLock);
        m_lists[instance] = std::move(list);
        if (m_batching) {
            // True is provisional here: the limits are first tested in EndBatch, which may still
            // take this floor out.
            m_batch.push_back({instance, file});
            return true;
        }
    }
    int64_t figure = 0, limit = 0;
    if (Rebuild(&figure, &limit)) return true;
    // The floor it would make is refused: the others keep theirs.
    {
        thread::CCriticalLock lock(m_listLock);
        m_lists.erase(instance);
    }
    ReportError(common::Format(ResourceText(EResourceText::CollisionFloorTooLarge), file.c_str(),
                               static_cast<unsigned long long>(figure), static_cast<unsigned long long>(limit)));
    // A refused build still swaps in its empty map, so the remaining lists must be built again to
    // bring the other floors back.
    Rebuild();
    return false;
}

bool CCollisionPolygonSet::UpdateInstance(const CInstance* instance) {
    {
        thread::CCriticalLock lock(m_listLock);
        ++m_updates;
        if (m_lists.find(instance) == m_lists.end()) return false;
    }
    std::shared_ptr<const CDetectPolygonList> list;
    std::string file;
    if (!MakeList(instance, list, file)) return false;
    if (!list) return true;
    // The floor's only instance moved: the map in place moves with it, its
    // cells and links kept, in place of a build that walks every cell entry
    // and pair again (a model of 128 triangles spanning the grid took 89 ms
    // a move).
    std::shared_ptr<const CDetectPolygonList> was;
    uint64_t generation = 0;
    {
        thread::CCriticalLock lock(m_listLock);
        const auto found = m_lists.find(instance);
        // Looked up again because the lock was released while the list was made, and a remove may
        // have come in between.
        if (found == m_lists.end()) return false;
        if (!m_batching && m_lists.size() == 1) {
            was = found->second;
            // Stored before the map is touched, so a rebuild starting from here on already sees
            // the new position. If the move below fails, Keep stores the same list again and
            // rebuilds.
            found->second = list;
            generation = ++m_generation;
        }
    }
    if (was) {
        thread::CCriticalLock lock(m_mapLock);
        // A rebuild that drew a later number may have landed first: with 8 drawn here and 9 in
        // place, the map no longer matches was, and the update goes through Keep.
        if (m_map && generation > m_mapGeneration && m_map->Move(was, list)) {
            m_mapGeneration = generation;
            return true;
        }
    }
    return Keep(instance, std::move(list), file);
}

bool CCollisionPolygonSet::RemoveInstance(const CInstance* instance) {
    thread::CCriticalLock lock(m_listLock);
    // Only the list goes; the map keeps its polygons until the next rebuild. False means a batch
    // is open and EndBatch will do that rebuild, true that none is scheduled here.
    m_lists.erase(instance);
    if (!m_batching) return true;
    m_batchRemoved = true;
    return false;
}

bool CCollisionPolygonSet::Rebuild(int64_t* refusedFigure, int64_t* refusedLimit) {
    std::vector<std::shared_ptr<const CDetectPolygonList>> lists;
    uint64_t generation = 0;
    int64_t mostBytes = INT64_MAX;
    {
        thread::CCriticalLock lock(m_listLock);
        // Number and lists are taken under one lock, so a higher number always means a later state
        // of the lists. The copied pointers keep the triangles alive if an instance is removed
        // during the build.
        generation = ++m_generation;
        ++m_builds;
        mostBytes = m_mostBytes;
        lists.reserve(m_lists.size());
        for (const auto& [instance, list] : m_lists) lists.push_back(list);
    }
    auto map = std::make_unique<CCollisionMap>();
    const bool built = map->Build(lists, mostBytes);
    if (!built) {
        if (refusedFigure) *refusedFigure = map->GetRefused().first;
        if (refusedLimit) *refusedLimit = map->GetRefused().second;
    }
    {
        thread::CCriticalLock lock(m_mapLock);
        // The result returned is that of this build's own lists, even when a later build has won
        // and this map is discarded.
        if (generation > m_mapGeneration) {
            m_map.swap(map);
            m_mapGeneration = generation;
        }
    }
    // The map swapped out (or the stale one built here) is freed unlocked.
    return built;
}

void CCollisionPolygonSet::SetMostBytes(int64_t mostBytes) {
    thread::CCriticalLock lock(m_listLock);
    // Takes effect at the next rebuild; the map in place is not measured again.
    m_mostBytes = mostBytes;
}

int64_t CCollisionPolygonSet::GetCharge() const {
    thread::CCriticalLock lock(m_mapLock);
    return m_map ? m_map->GetCharge() : 0;
}

void CCollisionPolygonSet::BeginBatch() {
    thread::CCriticalLock lock(m_listLock);
    m_batching = true;
}

void CCollisionPolygonSet::EndBatch() {
    std::vector<SBatched> batch;
    bool removed = false;
    {
        thread::CCriticalLock lock(m_listLock);
        m_batching = false;
        batch.swap(m_batch);
        std::swap(removed, m_batchRemoved);
    }
    if (batch.empty()) {
        // Only removes: a refused floor is left empty, as a remove's rebuild
        // left it.
        if (removed) Rebuild();
        return;
    }
    int64_t figure = 0, limit = 0;
    if (Rebuild(&figure, &limit)) return;
    // The batch's floors taken out, then the longest first part of the batch
    // whose floor builds found by halving: a refused floor is counted from
    // its triangles' bounds before any cell is made, so the halving costs at
    // most a few builds within the limits.
    std::vector<std::shared_ptr<const CDetectPolygonList>> lists(batch.size());
    {
        thread::CCriticalLock lock(m_listLock);
        for (size_t i = 0; i < batch.size(); ++i) {
            const auto found = m_lists.find(batch[i].instance);
            if (found == m_lists.end()) continue;
            // An entry stays null when its instance was removed before the batch ended, or was
            // batched twice and already taken by the earlier entry.
            lists[i] = found->second;
            m_lists.erase(found);
        }
    }
    // Both restores and erases, so a trial can grow or shrink the kept part without undoing the
    // one before.
    const auto keepFirst = [&](size_t count) {
        thread::CCriticalLock lock(m_listLock);
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i < count && lists[i])
                m_lists[batch[i].instance] = lists[i];
            else if (i >= count)
                m_lists.erase(batch[i].instance);
        }
    };
    // The first refused entries are known to fail, the first builds entries are taken to fit. With
    // 8 entries where the sixth tips the limit, the trials are 4 (fits), 6 (refused), 5 (fits),
    // ending at builds 5, refused 6.
    size_t builds = 0, refused = batch.size();
    while (refused - builds > 1) {
        const size_t middle = builds + (refused - builds) / 2;
        keepFirst(middle);
        int64_t middleFigure = 0, middleLimit = 0;
        if (Rebuild(&middleFigure, &middleLimit)) {
            builds = middle;
        } else {
            refused = middle;
            figure = middleFigure;
            limit = middleLimit;
        }
    }
    keepFirst(builds);
    // The last trial may have been a refused one, which left an empty map. batch[builds] is the
    // floor that tipped the limit and the one named; those after it are dropped as well.
    Rebuild();
    ReportError(common::Format(ResourceText(EResourceText::CollisionFloorTooLarge), batch[builds].file.c_str(),
                               static_cast<unsigned long long>(figure), static_cast<unsigned long long>(limit)));
}

void CCollisionPolygonSet::Clear() {
    // Declared before the lock, so it is destroyed after it and the old map is freed with
    // m_mapLock released.
    std::unique_ptr<CCollisionMap> old;
    {
        thread::CCriticalLock lock(m_listLock);
        m_lists.clear();
        m_batch.clear();
        ++m_generation;
    }
    thread::CCriticalLock lock(m_mapLock);
    old.swap(m_map);
    m_path.clear();
    m_smoothedPath.clear();
}

bool CCollisionPolygonSet::HeightAt(float x, float z, float& y) const {
    thread::CCriticalLock lock(m_mapLock);
    return m_map && m_map->HeightAt(x, z, y);
}

bool CCollisionPolygonSet::MoveTo(float radius, const Vector3& from, const Vector3& to, Vector3& out) const {
    thread::CCriticalLock lock(m_mapLock);
    if (!m_map) {
        // Without a map the end point is still written, so out is usable although the result is
        // false.
        out = to;
        return false;
    }
    return m_map->MoveTo(radius, from, to, out);
}

bool CCollisionPolygonSet::Pick(const Vector3& from, const Vector3& to, const Matrix4& viewProjection, Vector3& out) const {
    thread::CCriticalLock lock(m_mapLock);
    return m_map && m_map->Pick(from, to, viewProjection, out);
}

bool CCollisionPolygonSet::FindPath(const Vector3& start, const Vector3& goal, const FrustumPlanes& frustum) {
    thread::CCriticalLock lock(m_mapLock);
    const bool found = m_map && m_map->FindPath(start, goal, frustum);
    // The route is kept here, not only in the map: a rebuild that a floor
    // loaded on the worker finishes may put a new map in place before the
    // script reads the route it just found.
    m_path = m_map ? m_map->GetPath() : std::vector<Vector3>{};
    m_smoothedPath = m_map ? m_map->GetSmoothedPath() : std::vector<Vector3>{};
    return found;
}

std::vector<Vector3> CCollisionPolygonSet::GetPath() const {
    thread::CCriticalLock lock(m_mapLock);
    return m_path;
}

std::vector<Vector3> CCollisionPolygonSet::GetSmoothedPath() const {
    thread::CCriticalLock lock(m_mapLock);
    return m_smoothedPath;
}

bool CCollisionPolygonSet::AppendDebugLines(std::vector<SDebugLine>& lines) const {
    constexpr uint32_t kJoinedEdge = 0xFF800000u, kWall = 0xFF00FFFFu;
    thread::CCriticalLock lock(m_mapLock);
    if (!m_map) return true;
    for (const SDetectPolygon& polygon : m_map->GetPolygons())
        for (int i = 0; i < 3; ++i) {
            const uint32_t colour = polygon.neighbour[i] ? kJoinedEdge : kWall;
            // A shared edge is added twice, once from each of its triangles.
            lines.push_back(SDebugLine{polygon.corner[i], colour, polygon.corner[(i + 1) % 3], colour});
        }
    return true;
}

void CCollisionPolygonSet::ReadMap(const std::function<void(const CCollisionMap*)>& reader) const {
    thread::CCriticalLock lock(m_mapLock);
    // The pointer is null before the first build and after Clear, and is good only during the
    // call, as a later rebuild may free the map. Queries and map swaps wait while reader runs.
    reader(m_map.get());
}

bool CCollisionPolygonSet::Contains(const CInstance* instance) const {
    thread::CCriticalLock lock(m_listLock);
    // Answers from the lists, so an instance in an open batch counts before the map holds its
    // floor.
    return m_lists.find(instance) != m_lists.end();
}

uint64_t CCollisionPolygonSet::GetBuildCount() const {
    thread::CCriticalLock lock(m_listLock);
    // Counts refused and discarded builds too, but not moves made in place.
    return m_builds;
}

int32_t CCollisionPolygonSet::GetUpdateCount() const {
    thread::CCriticalLock lock(m_listLock);
    return m_updates;
}

}  // namespace varrowengine
