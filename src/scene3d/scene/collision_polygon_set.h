// A scene's collision polygons: the floor triangles each instance brings
// with its model's "collision" parts, and the map merged from all of them
// that every floor query reads. Instances register from the worker (a
// poly-data load) and from the main thread (a move), while the main thread
// queries; the lists and the map have their own locks, never held together,
// so a rebuild merges without blocking queries.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/thread.h"
#include "scene3d/scene/collision_map.h"

namespace varrowengine {

class CInstance;
struct SDebugLine;

class CCollisionPolygonSet {
public:
    CCollisionPolygonSet();
    ~CCollisionPolygonSet();
    CCollisionPolygonSet(const CCollisionPolygonSet&) = delete;
    CCollisionPolygonSet& operator=(const CCollisionPolygonSet&) = delete;

    // (Re)makes the instance's floor from its poly data at its position and
    // rebuilds the map; true without poly data (nothing to add), false when
    // a face names no vertex.
    bool AddInstance(const CInstance* instance);
    // The instance moved: its floor is made again. False when it is not
    // listed or the add fails.
    bool UpdateInstance(const CInstance* instance);
    // The map keeps the instance's floor until the next rebuild, which the
    // caller makes when this answers true; within a batch it answers false
    // and EndBatch rebuilds.
    bool RemoveInstance(const CInstance* instance);
    // False when the floor is refused for its size (the map is then empty;
    // the figure that passed and its limit are written where asked).
    bool Rebuild(int64_t* refusedFigure = nullptr, int64_t* refusedLimit = nullptr);
    void Clear();
    // A scene state's load adds every instance at once, and a rebuild for
    // each made its work grow with the square of the instances (1,024 floors
    // side by side, a 211 KB state, took 22 s to load). Between BeginBatch
    // and EndBatch an add keeps the instance's floor without rebuilding the
    // map, and EndBatch builds it once; past the floor's limits the
    // instances added last are left out of it, found in a few builds, with
    // one notice naming the first one's model. A remove within the batch
    // leaves the rebuild to EndBatch too: the instances a state's records
    // replace, and those of a scene let go, each rebuilt the floor of those
    // left (256 small floors inside 128 stacked in one place, a 140 KB
    // state, took 59 s to let go).
    void BeginBatch();
    void EndBatch();
    // The maps built so far (a refused floor's empty one included).
    uint64_t GetBuildCount() const;
    // What the builds may charge at most (see CCollisionMap::ChargeOf): a
    // saved GUI state's load gives a scene's floor what the load has left.
    void SetMostBytes(int64_t mostBytes);
    // What the map in place charges; 0 without one.
    int64_t GetCharge() const;

    // The map's queries, each under the map's lock; without a map MoveTo
    // copies to into out and every query answers false.
    bool HeightAt(float x, float z, float& y) const;
    bool MoveTo(float radius, const Vector3& from, const Vector3& to, Vector3& out) const;
    bool Pick(const Vector3& from, const Vector3& to, const Matrix4& viewProjection, Vector3& out) const;
    bool FindPath(const Vector3& start, const Vector3& goal, const FrustumPlanes& frustum);
    // The last FindPath's route, whatever map has been put in place since.
    std::vector<Vector3> GetPath() const;
    std::vector<Vector3> GetSmoothedPath() const;
    // Every edge of the floor as a line: dark red where it joins a
    // neighbour, cyan for a wall. True also without a map.
    bool AppendDebugLines(std::vector<SDebugLine>& lines) const;
    // Hands the map (null without one) to the reader under the map's lock.
    void ReadMap(const std::function<void(const CCollisionMap*)>& reader) const;

    bool Contains(const CInstance* instance) const;
    int32_t GetUpdateCount() const;

private:
    // The instance's floor at its position, and its model's file; true with
    // no list without poly data, false when a face names no vertex.
    bool MakeList(const CInstance* instance, std::shared_ptr<const CDetectPolygonList>& made, std::string& file) const;
    // Lists the floor for the instance and rebuilds the map (within a batch,
    // leaves the rebuild to EndBatch); refused, takes it out again with a
    // notice naming the file.
    bool Keep(const CInstance* instance, std::shared_ptr<const CDetectPolygonList> list, const std::string& file);

    // Lists, keyed by instance, and the generation the next rebuild takes.
    mutable thread::CCriticalSection m_listLock;
    std::map<const CInstance*, std::shared_ptr<const CDetectPolygonList>> m_lists;
    uint64_t m_generation = 0;
    int32_t m_updates = 0;
    // The instances added since BeginBatch, in order, with their models'
    // files.
    struct SBatched {
        const CInstance* instance = nullptr;
        std::string file;
    };
    bool m_batching = false;
    bool m_batchRemoved = false;
    std::vector<SBatched> m_batch;
    uint64_t m_builds = 0;
    int64_t m_mostBytes = INT64_MAX;

    // Rebuilds may finish out of order (worker and main thread): only a map
    // newer than the one in place is swapped in.
    mutable thread::CCriticalSection m_mapLock;
    std::unique_ptr<CCollisionMap> m_map;
    uint64_t m_mapGeneration = 0;
    // The last FindPath's route, raw and smoothed, under the map's lock.
    std::vector<Vector3> m_path;
    std::vector<Vector3> m_smoothedPath;
};

}  // namespace varrowengine
