// The VarrowEngine functions of one model instance: transform, appearance,
// motions, links, bones, debug lines and light-block copies.
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_material.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/debug_shapes.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/varrow_engine_call.h"
#include "scene3d/render/bone.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

// The plain colour comes first, then the colours for the two bones or shapes a script may mark.
// When both marks name the same number, mark A's colour wins, as it is tested first.
constexpr uint32_t kSkeletonColour = 0xC0C0C0;
constexpr uint32_t kSkeletonMarkA = 0x0000C0;
constexpr uint32_t kSkeletonMarkB = 0xFF0000;
constexpr uint32_t kShapeColour = 0xFF40FF;
constexpr uint32_t kShapeMarkA = 0x40FFFF;
constexpr uint32_t kShapeMarkB = 0xFFFF40;

void AddLine(CInstance& target, const Vector3& a, const Vector3& b, uint32_t colour) {
    target.debugLines.push_back(SDebugLine{a, colour, b, colour});
}

// A small double pyramid per bone, from the bone's origin towards its child,
// in the target's debug lines.
bool AddSkeletonDebugLines(CInstance& target, const CInstance& source, int32_t markA, int32_t markB) {
    // Without poly data the call fails before the clear, so the target keeps the lines it had. A
    // model without bones clears them and succeeds.
    const common::CInterfacePtr<CPolyData> polyData = source.GetPolyData();
    if (!polyData.IsValid()) return false;
    target.debugLines.clear();
    const int32_t count = static_cast<int32_t>(polyData->GetBones().size());
    if (count == 0) return true;
    // The number each bone stores is its parent's: a parent's partner is
    // its last child.
    std::vector<int32_t> partner(static_cast<size_t>(count), -1);
    // A later child overwrites an earlier one: when bones 1 and 2 both store 0, partner[0] becomes
    // 1 and then 2. A number outside the list, such as the -1 that m starts with, sets no partner.
    for (int32_t n = 0; n < count; ++n) {
        int32_t m = -1;
        if (polyData->GetBoneParent(n, m) && InRange(m, partner.size())) partner[static_cast<size_t>(m)] = n;
    }
    // Each bone adds twelve lines: four round a small square at m, then four from each of the ends
    // p and c to its corners.
    for (int32_t n = 0; n < count; ++n) {
        const Vector3 p = source.GetBoneWorldPosition(Vector3{}, n);
        const int32_t other = partner[static_cast<size_t>(n)];
        // The length is the world distance to the partner. A bone without a child gets 0.1, so
        // that it still shows.
        const float length = other >= 0 ? Length(Subtract(p, source.GetBoneWorldPosition(Vector3{}, other))) : 0.1f;
        // The tip lies that length along the bone's own X axis, so it need not meet a child that
        // sits off that axis.
        const Vector3 c = source.GetBoneWorldPosition(Vector3{length, 0.0f, 0.0f}, n);
        // The square sits a quarter of the way along: with p at 0 and c at 2, m is at 0.5, which
        // makes the end at p the blunt one.
        const Vector3 m = Add(p, Scale(Subtract(c, p), 0.25f));
        // Subtracting p from a transformed unit point leaves the axis as a direction, and
        // normalising drops its length, so the corners stay 0.01 from m whatever the model's
        // scale.
        const Vector3 a = Normalised(Subtract(source.GetBoneWorldPosition(Vector3{0.0f, 1.0f, 0.0f}, n), p));
        const Vector3 b = Normalised(Subtract(source.GetBoneWorldPosition(Vector3{0.0f, 0.0f, 1.0f}, n), p));
        const Vector3 aPlus = Add(m, Scale(a, 0.01f));
        const Vector3 aMinus = Subtract(m, Scale(a, 0.01f));
        const Vector3 bPlus = Add(m, Scale(b, 0.01f));
        const Vector3 bMinus = Subtract(m, Scale(b, 0.01f));
        const uint32_t colour = n == markA ? kSkeletonMarkA : n == markB ? kSkeletonMarkB : kSkeletonColour;
        AddLine(target, aPlus, bPlus, colour);
        AddLine(target, aPlus, bMinus, colour);
        AddLine(target, aMinus, bPlus, colour);
        AddLine(target, aMinus, bMinus, colour);
        for (const Vector3& from : {p, c}) {
            AddLine(target, from, aPlus, colour);
            AddLine(target, from, aMinus, colour);
            AddLine(target, from, bPlus, colour);
            AddLine(target, from, bMinus, colour);
        }
    }
    return true;
}

// The bone collision shapes of the source as spheres and capsules in the
// target's debug lines.
bool AddShapeDebugLines(CInstance& target, CInstance& source, int32_t markA, int32_t markB) {
    // A load on the worker is writing the source's bones.
    if (source.IsPolyLoading()) return false;
    // Cleared only after the load check, so a refused call leaves the target's old lines. The new
    // ones gather in a local list first, because the drawing helpers fill a LineList and not the
    // instance's debug lines.
    target.debugLines.clear();
    LineList lines;
    const std::vector<CCollisionShape>& shapes = std::as_const(source.GetBones()).GetColliders();
    const int32_t boneCount = source.GetBoneCount();
    for (size_t k = 0; k < shapes.size(); ++k) {
        const CCollisionShape& shape = shapes[k];
        const int32_t bone = shape.boneIndex;
        // A shape bound to no existing bone has no transform to be drawn with. It is skipped but
        // still counted, because the marks are places in the collider list, not bone numbers: with
        // shape 0 skipped, mark 1 still means shape 1.
        if (!InRange(bone, static_cast<size_t>(boneCount))) continue;
        const int32_t n = static_cast<int32_t>(k);
        const uint32_t colour = n == markA ? kShapeMarkA : n == markB ? kShapeMarkB : kShapeColour;
        if (shape.type == 0) {
            AddSphere(lines, shape.radius * target.GetScale(0), source.GetBoneWorldPosition(shape.offset, bone), colour);
        } else if (shape.type == 1) {
            // A capsule is a sphere at either end joined by four lines. These are offset by the
            // radius along the bone's Y and Z before the transform, so they turn with the bone.
            // Types other than 0 and 1 draw nothing.
            const float r = shape.radius;
            AddSphere(lines, r, source.GetBoneWorldPosition(shape.offset, bone), colour);
            AddSphere(lines, r, source.GetBoneWorldPosition(shape.secondVector, bone), colour);
            for (const Vector3& offset : {Vector3{0.0f, r, 0.0f}, Vector3{0.0f, -r, 0.0f}, Vector3{0.0f, 0.0f, r},
                                          Vector3{0.0f, 0.0f, -r}})
                AddDebugLine(lines, source.GetBoneWorldPosition(Add(shape.offset, offset), bone), colour,
                             source.GetBoneWorldPosition(Add(shape.secondVector, offset), bone), colour);
        }
    }
    for (const SLineRecord& line : lines) target.debugLines.push_back(SDebugLine{line.a, line.colourA, line.b, line.colourB});
    return true;
}

// Serves the setters of the current and the next motion alike; the caller picks the state and
// turns its row into a step. Row 55 gives 55 - 53 = 2 and sets start and end; row 61 gives 61 - 58
// = 3 and sets the loop's bounds. The values are stored as given, with no check that a start lies
// before its end.
void HandleMotionState(SVarrowCall& call, SMotionState& state, int32_t step) {
    switch (step) {
    case 0: state.mode = call.Int(2); break;
    case 1: state.frame = call.Float(2); break;
    case 2:
        state.start = call.Float(2);
        state.end = call.Float(3);
        break;
    default:
        state.loopStart = call.Float(2);
        state.loopEnd = call.Float(3);
        break;
    }
    call.ReturnBool(true);
}

// A bare return here leaves the result unwritten, so the dispatcher answers the row's missing
// value, and no reference argument has been touched by then.
void HandlePolyQuery(SVarrowCall& call, CInstance& instance) {
    const common::CInterfacePtr<CPolyData> polyData = instance.GetPolyData();
    if (!polyData.IsValid() || instance.IsPolyLoading()) return;
    // A shared lock lets several readers in at once and keeps a writer out. It is held to the end
    // of the function, because the material pointer found below is still read after the lookup.
    std::shared_lock lock(polyData->GetLock());
    switch (call.index) {
    case 67: return call.ReturnInt(static_cast<int32_t>(polyData->GetMaterials().size()));
    case 68: {  // GetMaterialName, in the order of material numbers
        const int32_t n = call.Int(2);
        const CPolyMaterial* material = nullptr;
        // The sign is tested before the cast, since -1 as a size_t would be a huge number. An
        // entry that exists without a material gives an empty name and still succeeds.
        if (n < 0 || !polyData->MaterialInKeyOrder(static_cast<size_t>(n), material)) return;
        call.WriteString(3, material ? material->GetName() : std::string());
        return call.ReturnBool(true);
    }
    case 76: return call.ReturnInt(static_cast<int32_t>(polyData->GetBones().size()));
    case 77: {  // GetBoneName
        std::string name;
        if (!polyData->GetBoneName(call.Int(2), name)) return;
        call.WriteString(3, name);
        return call.ReturnBool(true);
    }
    case 78: {  // GetBoneID
        int32_t id = -1;
        // The number handed back is the one the bone stores, the same that AddSkeletonDebugLines
        // takes as the parent's.
        if (!polyData->GetBoneParent(call.Int(2), id)) return;
        call.WriteInt(3, id);
        return call.ReturnBool(true);
    }
    default: return;
    }
}

}  // namespace

// Finds the instance from arguments 0 and 1, then switches on the row number; arguments from 2 on
// are the row's own. A case that returns without writing a result hands the script the row's
// missing value.
void HandleInstance(SVarrowCall& call) {
    CPluginScene* scene = call.Scene(0);
    // The shared pointer keeps the instance alive until the row is done, even if its slot is
    // emptied meanwhile.
    const std::shared_ptr<CInstance> held = scene ? scene->GetInstances().GetAt(call.Int(1)) : nullptr;
    // The rows of fixed answers read their arguments and nothing more; the
    // skeleton and shape lines name their instances otherwise.
    if (call.index >= 69 && call.index <= 71) return;
    if (call.index == 132 || call.index == 133) {
        // Both instances belong to the same plug-in: argument 1 is the target that receives the
        // lines, argument 2 the source whose bones are read, and 3 and 4 are the marks.
        const std::shared_ptr<CInstance> source = scene ? scene->GetInstances().GetAt(call.Int(2)) : nullptr;
        if (!held || !source) return;
        if (call.index == 132) return call.ReturnBool(AddSkeletonDebugLines(*held, *source, call.Int(3), call.Int(4)));
        return call.ReturnBool(AddShapeDebugLines(*held, *source, call.Int(3), call.Int(4)));
    }
    // Past this line scene is not null either, because held can only have come from it. The motion
    // and light rows below rely on that and use scene without a test of their own.
    if (!held) return;
    CInstance& instance = *held;
    switch (call.index) {
    case 17:
        instance.SetPosition(call.Vector(2));
        return call.ReturnBool(true);
    case 18: {
        const Vector3 position = instance.GetPosition();
        call.WriteVector(2, position);
        return call.ReturnBool(true);
    }
    // Rotation entry 0 turns about Y, 1 about X, 2 about Z: the rows go Y, X, Z.
    case 19:
    case 20:
    case 21:
        // The distance from the first row is the entry: row 20 gives 20 - 19 = 1, the turn about
        // X. The rotation getters and the scale rows up to 30 subtract their own first row in the
        // same way.
        instance.SetRotation(static_cast<int32_t>(call.index - 19), call.Float(2));
        return call.ReturnBool(true);
    case 22:
    case 23:
    case 24:
        call.WriteFloat(2, instance.GetRotation(static_cast<int32_t>(call.index - 22)));
        return call.ReturnBool(true);
    case 25:
    case 26:
    case 27: return call.ReturnFloat(instance.GetScale(static_cast<int32_t>(call.index - 25)));
    case 28:
    case 29:
    case 30:
        instance.SetScale(static_cast<int32_t>(call.index - 28), call.Float(2));
        return call.ReturnBool(true);
    case 31: {
        const int32_t n = call.Int(2);
        if (!InRange(n, instance.corners.size())) return call.ReturnBool(false);
        instance.corners[static_cast<size_t>(n)] = call.Vector(3);
        return call.ReturnBool(true);
    }
    case 32: {
        const int32_t n = call.Int(2);
        if (!InRange(n, instance.cornerUVs.size())) return call.ReturnBool(false);
        instance.cornerUVs[static_cast<size_t>(n)] = {call.Float(3), call.Float(4)};
        return call.ReturnBool(true);
    }
    case 33:
        // The script gives three components. The fourth is fixed at 1 here and at 0 for addColour,
        // and neither getter hands it back; alpha is a field of its own, set by row 37.
        instance.colour = call.Vector(2, 1.0f);
        return call.ReturnBool(true);
    case 34:
        call.WriteVector(2, instance.colour);
        return call.ReturnBool(true);
    case 35:
        instance.addColour = call.Vector(2, 0.0f);
        return call.ReturnBool(true);
    case 36:
        call.WriteVector(2, instance.addColour);
        return call.ReturnBool(true);
    case 37:
        instance.alpha = call.Float(2);
        return call.ReturnBool(true);
    case 38:
        call.WriteFloat(2, instance.alpha);
        return call.ReturnBool(true);
    case 39:
        instance.drawValue = call.Float(2);
        return call.ReturnBool(true);
    case 40:
        call.WriteFloat(2, instance.drawValue);
        return call.ReturnBool(true);
    case 41:
        instance.visible = call.Bool(2);
        return call.ReturnBool(true);
    case 42:
        instance.drawFlag = call.Bool(2);
        return call.ReturnBool(true);
    case 43:
        instance.sphereShadow = call.Bool(2);
        return call.ReturnBool(true);
    case 44: return call.ReturnBool(instance.visible);
    case 45: return call.ReturnBool(instance.drawFlag);
    case 46: return call.ReturnBool(instance.sphereShadow);
    case 47: {
        const int32_t n = call.Int(2);
        if (!InRange(n, instance.drawSwitches.size())) return call.ReturnBool(false);
        instance.drawSwitches[static_cast<size_t>(n)] = call.Int(3);
        return call.ReturnBool(true);
    }
    case 48: {
        const int32_t n = call.Int(2);
        if (!InRange(n, instance.drawSwitches.size())) return call.ReturnBool(false);
        call.WriteInt(3, instance.drawSwitches[static_cast<size_t>(n)]);
        return call.ReturnBool(true);
    }
    // Loading goes through the scene by instance number, not through the instance held here.
    case 49: return call.ReturnBool(scene->LoadMotion(call.Int(1), call.String(2)));
    case 50: return call.ReturnBool(scene->MotionExists(call.Int(1), call.String(2)));
    case 51: return call.ReturnInt(instance.GetMotion().mode);
    case 52: return call.ReturnFloat(instance.GetMotion().frame);
    case 53:
        // The current motion's mode goes through SetPlayMode, so step 0 of HandleMotionState is
        // reached only for the next motion, from row 58.
        instance.SetPlayMode(call.Int(2));
        return call.ReturnBool(true);
    case 54:
    case 55:
    case 56: return HandleMotionState(call, instance.GetMotion(), static_cast<int32_t>(call.index - 53));
    case 57: return call.ReturnBool(scene->LoadNextMotion(call.Int(1), call.String(2)));
    case 58:
    case 59:
    case 60:
    case 61: return HandleMotionState(call, instance.GetNextMotion(), static_cast<int32_t>(call.index - 58));
    case 62:
        instance.blendWeight = call.Float(2);
        return call.ReturnBool(true);
    case 63:
        instance.blendMotions = call.Bool(2);
        return call.ReturnBool(true);
    case 64: return call.ReturnBool(instance.blendMotions);
    case 65:
        instance.SwapMotions();
        return call.ReturnBool(true);
    case 66:
        instance.ClearNextMotion();
        return call.ReturnBool(true);
    case 67:
    case 68:
    case 76:
    case 77:
    case 78: return HandlePolyQuery(call, instance);
    case 72: {
        // An entry out of range changes nothing, yet the instance was found.
        const int32_t n = call.Int(2);
        if (InRange(n, instance.links.size())) instance.links[static_cast<size_t>(n)] = call.Int(3);
        return call.ReturnBool(true);
    }
    case 73: {
        const int32_t n = call.Int(2);
        // Unlike row 72, a number out of range shows in the answer: nothing is written, so the
        // script gets the row's missing value.
        if (InRange(n, instance.links.size())) call.ReturnInt(instance.links[static_cast<size_t>(n)]);
        return;
    }
    case 74: return call.ReturnFloat(instance.framesPerSecond);
    case 75:
        instance.framesPerSecond = call.Float(2);
        return call.ReturnBool(true);
    case 79: return call.ReturnInt(instance.FindMotionTrack(call.String(2)));
    case 80: {
        // Argument 2 is the bone, 3 to 5 the point in that bone's space, and 6 to 8 the references
        // that receive the world position.
        const Vector3 point = instance.GetBoneWorldPosition(call.Vector(3), call.Int(2));
        call.WriteVector(6, point);
        return call.ReturnBool(true);
    }
    case 81: {
        CResourceManager* manager = call.app->GetResourceManager();
        return call.ReturnBool(manager && instance.GetBones().Save(*manager));
    }
    case 121: {
        // In the model's own coordinates, without the instance's transform.
        const common::CInterfacePtr<CPolyData> polyData = instance.GetPolyData();
        if (!polyData.IsValid() || instance.IsPolyLoading()) return;
        float y = 0.0f;
        {
            // The block releases the lock once the height is in y, before the script's variable is
            // written. Where the grid gives no height, argument 4 stays untouched.
            std::shared_lock lock(polyData->GetLock());
            if (!polyData->GetHeightGrid().HeightAt(call.Float(2), call.Float(3), y)) return;
        }
        call.WriteFloat(4, y);
        return call.ReturnBool(true);
    }
    case 122:
        instance.debugLines.clear();
        return call.ReturnBool(true);
    case 123:
        // Arguments 2 to 4 are the first point and 5 its colour, 6 to 8 the second point and 9 its
        // colour. A negative colour keeps its bits in the cast.
        instance.debugLines.push_back(SDebugLine{call.Vector(2), static_cast<uint32_t>(call.Int(5)), call.Vector(6),
                                                 static_cast<uint32_t>(call.Int(9))});
        return call.ReturnBool(true);
    case 124: return call.ReturnFloat(instance.GetSphereRadiusAdd());
    case 125:
        instance.SetSphereRadiusAdd(call.Float(2));
        return call.ReturnBool(true);
    case 126:
        if (!scene->lightParams) return;
        // Copies from the scene to the instance; row 127 goes the other way and overwrites the
        // scene's parameters with the instance's.
        instance.CopySceneLightParams(*scene->lightParams);
        return call.ReturnBool(true);
    case 127: {
        const CLightParamList* own = instance.GetLightParams();
        // Refused while the instance is loading or when either side has no parameters; the scene's
        // values then stay as they were.
        if (!own || instance.IsLoading() || !scene->lightParams) return call.ReturnBool(false);
        *scene->lightParams = *own;
        return call.ReturnBool(true);
    }
    case 128:
        instance.followTimeScale = call.Bool(2);
        return call.ReturnBool(true);
    case 129: return call.ReturnBool(instance.followTimeScale);
    case 130: return call.ReturnBool(instance.extraFlag);
    case 131:
        instance.extraFlag = call.Bool(2);
        return call.ReturnBool(true);
    case 134: {
        const std::shared_ptr<IParticleEffect> effect = instance.GetParticleEffect();
        if (!effect || instance.IsParticleLoading()) return;
        float first = 0.0f;
        float last = 0.0f;
        effect->GetFrameRange(first, last);
        // The casts drop the fraction towards zero: a range of 0.5 to 29.9 reaches the script as 0
        // and 29.
        call.WriteInt(2, static_cast<int32_t>(first));
        call.WriteInt(3, static_cast<int32_t>(last));
        return call.ReturnBool(true);
    }
    default: return;
    }
}

}  // namespace varrowengine
