// The VarrowEngine functions that ask geometric questions of a scene
// (picking, projecting, the floor's height, moves against its walls and
// routes over it) and those that reach into an instance's particle effect,
// with the timing-curve evaluator of the effect editors.
#include <memory>
#include <string>
#include <vector>

#include "foundation/vm_array_view.h"
#include "foundation/worker_queue.h"
#include "scene3d/draw/camera.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/varrow_engine_call.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle_effect.h"

namespace varrowengine {

namespace {

// A screen point takes two integer arguments in a row, x at n and y at n + 1, so a call with its
// point at 2 has its next argument at 4.
common::CPoint PointArg(const SVarrowCall& call, size_t n) { return common::CPoint(call.Int(n), call.Int(n + 1)); }

bool HasCollisionMap(const CCollisionPolygonSet& collision) {
    bool found = false;
    // The result leaves the callback through the captured flag. A null map and an empty one both
    // count as no map, and the flag starts false, so that is also the answer if the callback is
    // not run.
    collision.ReadMap([&found](const CCollisionMap* map) { found = map != nullptr && !map->IsEmpty(); });
    return found;
}

// The points into the three arrays from argument 1 on, one element each;
// no points empty them.
bool WritePoints(SVarrowCall& call, const std::vector<Vector3>& points) {
    const int32_t count = static_cast<int32_t>(points.size());
    // The points go out as three parallel arrays, x in argument 1, y in 2 and z in 3: the points
    // (1, 2, 3) and (4, 5, 6) give {1, 4}, {2, 5} and {3, 6}.
    for (size_t axis = 0; axis < 3; ++axis) {
        vant3vm::IVMArray* array = call.Array(1 + axis);
        // The array gets its size before any element pointer is asked for. A missing array or a
        // failed resize ends the call with false, and the axes handled before it stay written.
        if (!array || !array->Resize(count)) return false;
        for (int32_t k = 0; k < count; ++k) {
            float* element = array->GetFloatPointer(k);
            if (!element) return false;
            const Vector3& p = points[static_cast<size_t>(k)];
            *element = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        }
    }
    return true;
}

// The frustum is built anew from the scene's stored camera and projection, so the same two end
// points may be searched with other planes once the camera has moved. Only success is returned;
// cases 222 and 223 read the points from the same collision set.
bool FindRoute(const SVarrowCall& call, CPluginScene& scene) {
    CCamera camera;
    camera.position = scene.cameraPosition;
    camera.yaw = scene.cameraYaw;
    camera.pitch = scene.cameraPitch;
    CViewFrustum frustum;
    frustum.Build(camera, scene.GetProjection());
    return scene.GetCollision().FindPath(call.Vector(1), call.Vector(4), frustum.planes);
}

// Most queries that fail return false before they write, which leaves the caller's output
// arguments as they were. The exceptions are case 219, which writes a position either way, and the
// point arrays, which may be partly filled.
void HandleSceneQuery(SVarrowCall& call, CPluginScene& scene) {
    CCollisionPolygonSet& collision = scene.GetCollision();
    switch (call.index) {
    case 217: {  // PickInstance
        Vector3 hit;
        if (!scene.PickInstance(call.Int(1), PointArg(call, 2), hit)) return call.ReturnBool(false);
        call.WriteVector(4, hit);
        return call.ReturnBool(true);
    }
    case 218: {  // GetGroundHeightAt
        float y = 0.0f;
        if (!collision.HeightAt(call.Float(1), call.Float(2), y)) return call.ReturnBool(false);
        call.WriteFloat(3, y);
        return call.ReturnBool(true);
    }
    case 219: {  // MoveWithCollision
        const Vector3 from = call.Vector(1);
        if (!HasCollisionMap(collision)) {
            // With no map the start is handed back as the result, so a caller that uses the
            // position without looking at the flag stays where it was.
            call.WriteVector(8, from);
            return call.ReturnBool(false);
        }
        Vector3 out;
        const bool moved = collision.MoveTo(call.Float(7), from, call.Vector(4), out);
        call.WriteVector(8, out);
        return call.ReturnBool(moved);
    }
    case 220: {  // PickCollision: depth along the camera's view
        Vector3 nearPoint;
        Vector3 farPoint;
        Vector3 hit;
        // The ray must come first: when it fails, the || skips Pick, which would otherwise get end
        // points that were not computed.
        if (!scene.ScreenPointToRay(PointArg(call, 1), nearPoint, farPoint) ||
            !collision.Pick(nearPoint, farPoint, scene.GetViewMatrix(), hit))
            return call.ReturnBool(false);
        call.WriteVector(3, hit);
        return call.ReturnBool(true);
    }
    case 221: return call.ReturnBool(FindRoute(call, scene));
    case 222: return call.ReturnBool(WritePoints(call, collision.GetPath()));
    case 223: return call.ReturnBool(WritePoints(call, collision.GetSmoothedPath()));
    case 224: {  // WorldToScreen
        common::CPoint point;
        if (!scene.WorldToScreen(call.Vector(1), point)) return call.ReturnBool(false);
        call.WriteInt(4, point.x);
        call.WriteInt(5, point.y);
        return call.ReturnBool(true);
    }
    case 237: {  // GetPickRay
        Vector3 nearPoint;
        Vector3 farPoint;
        if (!scene.ScreenPointToRay(PointArg(call, 1), nearPoint, farPoint)) return call.ReturnBool(false);
        call.WriteVector(3, nearPoint);
        call.WriteVector(6, farPoint);
        return call.ReturnBool(true);
    }
    default: return;
    }
}

// The definitions are shared with the views the worker builds: they are
// replaced only once no job is reading them.
bool SetParticleDefinitionText(SVarrowCall& call) {
    CInstance* instance = call.Instance();
    CResourceManager* manager = call.app->GetResourceManager();
    // While the instance's effect is still loading the text is refused, and the caller has to try
    // again later.
    if (!instance || !manager || instance->IsParticleLoading()) return false;
    // This shared pointer keeps the effect alive until the replacement below has finished with it.
    const std::shared_ptr<IParticleEffect> effect = instance->GetParticleEffect();
    if (!effect) return false;
    thread::CWorkerThreadQueue& queue = call.app->GetWorkerQueue();
    if (queue.IsRunning()) queue.WaitIdle();
    return manager->ReplaceParticleDefinition(instance->GetName(), call.String(2), *effect);
}

// Arguments 0 to 2 have already selected the emitter, so each function's own arguments start at 3.
// Every known index ends at the shared true at the bottom.
void HandleEmitter(SVarrowCall& call, SParticleEmitterDef& def) {
    switch (call.index) {
    case 239: {  // GetEmitterPosition, at the instance's motion frame
        CInstance* instance = call.Instance();
        // Without an instance the track is evaluated at frame 0. A disabled or empty position
        // track, or a move type other than 0 and 1, yields the default position value.
        const float frame = instance ? instance->GetMotion().frame : 0.0f;
        call.WriteVector(3, EvaluatePositionTrack(def, frame).Position());
        break;
    }
    case 240: {  // GetEmitterFrameRange
        int32_t first = 0;
        int32_t last = 0;
        def.GetFrameRange(first, last);
        call.WriteInt(3, first);
        call.WriteInt(4, last);
        break;
    }
    case 241: {  // SetEmitterTrackEnabled; another track changes nothing
        const int32_t n = call.Int(3);
        // The range check comes before the cast, and a track number outside it still returns true.
        if (InRange(n, def.trackEnabled.size())) def.trackEnabled[static_cast<size_t>(n)] = call.Bool(4);
        break;
    }
    case 242: def.showGizmo = call.Bool(3); break;
    case 243: def.showParticleOutlines = call.Bool(3); break;
    default: return;
    }
    call.ReturnBool(true);
}

}  // namespace

void HandleQueries(SVarrowCall& call) {
    switch (call.index) {
    case 238: return call.ReturnBool(SetParticleDefinitionText(call));
    case 239:
    case 240:
    case 241:
    case 242:
    case 243:
        // If the three arguments name no emitter, nothing is changed and no result is set here.
        if (SParticleEmitterDef* def = call.app->GetParticleEmitter(call.Int(0), call.Int(1), call.Int(2)))
            HandleEmitter(call, *def);
        return;
    case 244:
        // This one needs neither scene nor emitter: arguments 0 to 3 are the curve and 4 is the x
        // whose y is wanted, found by at most sixteen evaluations.
        return call.ReturnFloat(
            EvaluateBezierCurve(SBezierCurve{call.Float(0), call.Float(1), call.Float(2), call.Float(3)}, call.Float(4)));
    default:
        if (CPluginScene* scene = call.Scene(0)) HandleSceneQuery(call, *scene);
        return;
    }
}

}  // namespace varrowengine
