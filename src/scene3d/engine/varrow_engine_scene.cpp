// The VarrowEngine functions of one scene's settings: the camera, the
// depth-of-field block, the shadow settings, the renderer's settings, the
// viewport, the projection, the draw mode, the order block, the build
// options and the float parameters. The library stores them; the renderer
// gives them their use.
#include <cmath>
#include <vector>

#include "scene3d/draw/camera.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/varrow_engine_call.h"

namespace varrowengine {

namespace {

// Into [0, 360). A value that is not finite is refused: no number of turns
// brings it there.
bool NormaliseDegrees(float degrees, float& out) {
    // On refusal out is not touched, and the caller keeps the scene's old angle.
    if (!std::isfinite(degrees)) return false;
    // fmod keeps the sign of its first operand, so a negative angle needs one more turn added:
    // -450 gives -90 and then 270, while 725 gives 5 at once.
    float value = std::fmod(degrees, 360.0f);
    if (value < 0.0f) value += 360.0f;
    // -1e-6 + 360 rounds to 360.
    if (value >= 360.0f) value -= 360.0f;
    out = value;
    return true;
}

// Argument 0 selects the scene, so the value is argument 1. It is stored as given, with no range
// check, and the call returns true.
void StoreFloat(SVarrowCall& call, float& field) {
    field = call.Float(1);
    call.ReturnBool(true);
}

// The integer twin of StoreFloat. It also serves settings used as switches, which therefore read
// back as the exact number that was set.
void StoreInt(SVarrowCall& call, int32_t& field) {
    field = call.Int(1);
    call.ReturnBool(true);
}

void SetListEntry(SVarrowCall& call, std::vector<float>& list) {
    const int32_t n = call.Int(1);
    // The list keeps its size: an index outside it is refused with false, and no entry is added.
    if (!InRange(n, list.size())) return call.ReturnBool(false);
    list[static_cast<size_t>(n)] = call.Float(2);
    call.ReturnBool(true);
}

void GetListEntry(SVarrowCall& call, const std::vector<float>& list) {
    const int32_t n = call.Int(1);
    // An index outside the list reads as 0, which the caller cannot tell from a stored 0.
    call.ReturnFloat(InRange(n, list.size()) ? list[static_cast<size_t>(n)] : 0.0f);
}

// The orientation's row `row`: the camera's axis in the world.
void WriteCameraAxis(SVarrowCall& call, const CPluginScene& scene, int32_t row) {
    // The scene keeps only position, yaw and pitch, so a temporary camera is filled to work out
    // the orientation. The axes therefore follow the latest angles without any cached matrix to
    // refresh.
    CCamera camera;
    camera.position = scene.cameraPosition;
    camera.yaw = scene.cameraYaw;
    camera.pitch = scene.cameraPitch;
    const Matrix4 orientation = camera.GetOrientation();
    // The first three columns of the row go to arguments 1 to 3.
    call.WriteFloats(1, orientation.m[row][0], orientation.m[row][1], orientation.m[row][2]);
    call.ReturnBool(true);
}

// Setters and getters share this reference, so both reach the same slot. The index is not checked
// here: the callers below pass 0, 1, 2 and, by subtraction, 3 to 7.
int32_t& OrderInt(CPluginScene& scene, size_t n) { return scene.renderSettings.values[n]; }

}  // namespace

void HandleScene(SVarrowCall& call) {
    CPluginScene* found = call.Scene(0);
    // Every function here needs a scene. Without one the call ends before any case runs, and no
    // result is set here.
    if (!found) return;
    CPluginScene& scene = *found;
    CShadowSettings& shadow = scene.shadow;
    switch (call.index) {
    case 135:
        scene.cameraPosition = call.Vector(1);
        return call.ReturnBool(true);
    case 136:
    case 137: {
        float value = 0.0f;
        // Yaw and pitch take the same path, so a pitch also wraps: -10 is stored as 350, and case
        // 140 gives back 350. A value that is not finite returns false and changes neither angle.
        if (!NormaliseDegrees(call.Float(1), value)) return call.ReturnBool(false);
        (call.index == 136 ? scene.cameraYaw : scene.cameraPitch) = value;
        return call.ReturnBool(true);
    }
    case 138:
        call.WriteVector(1, scene.cameraPosition);
        return call.ReturnBool(true);
    case 139:
        call.WriteFloat(1, scene.cameraYaw);
        return call.ReturnBool(true);
    case 140:
        call.WriteFloat(1, scene.cameraPitch);
        return call.ReturnBool(true);
    case 141:
    case 142:
    // The index gives the row: 141 writes row 0, 142 row 1 and 143 row 2.
    case 143: return WriteCameraAxis(call, scene, static_cast<int32_t>(call.index - 141));
    // The depth-of-field block: a switch and three values.
    case 144:
        scene.dof.enabled = call.Bool(1);
        return call.ReturnBool(true);
    case 145: return StoreFloat(call, scene.dof.focus1);
    case 146: return StoreFloat(call, scene.dof.focus2);
    case 147: return StoreFloat(call, scene.dof.focus3);
    case 148:
        call.WriteBool(1, scene.dof.enabled);
        return call.ReturnBool(true);
    case 149:
        call.WriteFloat(1, scene.dof.focus1);
        return call.ReturnBool(true);
    case 150:
        call.WriteFloat(1, scene.dof.focus2);
        return call.ReturnBool(true);
    case 151:
        call.WriteFloat(1, scene.dof.focus3);
        return call.ReturnBool(true);
    case 152:
    // Two indices set the same light direction, which case 153 reads back; a change to one must
    // keep the other working.
    case 160:
        shadow.lightDirection = call.Vector(1);
        return call.ReturnBool(true);
    case 153:
        call.WriteVector(1, shadow.lightDirection);
        return call.ReturnBool(true);
    case 154: return StoreFloat(call, shadow.factor);
    case 155: return call.ReturnFloat(shadow.factor);
    case 156: return GetListEntry(call, shadow.margins);
    case 157: return call.ReturnInt(shadow.sizeLevel);
    case 158: return GetListEntry(call, shadow.splits);
    case 159: return StoreInt(call, shadow.fitMode);
    case 161: return StoreFloat(call, shadow.bias);
    case 162: return SetListEntry(call, shadow.margins);
    // Kept as given; the map size clamps the level where it is used.
    case 163: return StoreInt(call, shadow.sizeLevel);
    case 164: return SetListEntry(call, shadow.splits);
    case 165: return StoreFloat(call, shadow.minRadius);
    case 166: return call.ReturnFloat(shadow.minRadius);
    case 167: return StoreInt(call, scene.settingMode);
    case 168: return StoreFloat(call, scene.settingA);
    case 169: return StoreFloat(call, scene.settingB);
    case 170:
        scene.settingColour = call.Vector(1, 1.0f);
        return call.ReturnBool(true);
    case 171: return call.ReturnInt(scene.settingMode);
    case 172: return call.ReturnFloat(scene.settingA);
    case 173: return call.ReturnFloat(scene.settingB);
    case 174:
        call.WriteVector(1, scene.settingColour);
        // Unlike the vector getters around it, this one returns no value after writing the colour.
        return call.ReturnNone();
    case 175: return StoreFloat(call, scene.settingC);
    case 176: return call.ReturnFloat(scene.settingC);
    case 177: return StoreFloat(call, scene.settingD);
    case 178: return call.ReturnFloat(scene.settingD);
    case 179: return StoreFloat(call, scene.settingE);
    case 180: return call.ReturnFloat(scene.settingE);
    case 181:
        scene.settingVector = call.Vector(1, 0.0f);
        return call.ReturnBool(true);
    case 182:
        call.WriteVector(1, scene.settingVector);
        return call.ReturnBool(true);
    case 183:
        scene.viewport = common::CRect{call.Int(1), call.Int(2), call.Int(3), call.Int(4)};
        return call.ReturnBool(true);
    case 184:
        // Sizes are whole pixels, truncated towards zero.
        scene.SetProjection(static_cast<int32_t>(call.Float(1)), static_cast<int32_t>(call.Float(2)), call.Float(3),
                            call.Float(4), call.Float(5));
        return call.ReturnBool(true);
    // The mode is set through the app, which gets the scene's number rather than the scene found
    // above, and its answer is the result. Case 186 reads the mode from the scene itself.
    case 185: return call.ReturnBool(call.app->SetDrawMode(call.Int(0), call.Int(1)));
    case 186: return call.ReturnInt(scene.GetDrawMode());
    case 187: {
        const int32_t key = call.Int(1);
        // Only the keys 0, 1 and 2 are accepted, so the order block never holds more than three
        // entries set from here.
        if (key < 0 || key > 2) return call.ReturnBool(false);
        scene.renderSettings.order[key] = call.Int(2);
        return call.ReturnBool(true);
    }
    case 188: {
        // The lookup uses find, so that reading a key which was never set adds no entry; it
        // returns 0 instead. The comparison with end has to stay ahead of the tests that read the
        // entry.
        const auto entry = scene.renderSettings.order.find(call.Int(1));
        const bool known = entry != scene.renderSettings.order.end() && entry->first >= 0 && entry->first <= 2;
        return call.ReturnInt(known ? entry->second : 0);
    }
    case 189: return StoreInt(call, shadow.enabled);
    case 190: return StoreInt(call, OrderInt(scene, 0));
    case 191:
    case 192:
    case 193:
    case 194:
    // Setters 191 to 195 reach slots 3 to 7. Slots 0, 1 and 2 have their own setters at 190, 212
    // and 214.
    case 195: return StoreInt(call, OrderInt(scene, call.index - 188));
    case 196: return StoreInt(call, scene.settingF);
    case 197: return call.ReturnInt(shadow.enabled);
    case 198: return call.ReturnInt(OrderInt(scene, 0));
    case 199:
    case 200:
    case 201:
    case 202:
    // The offset differs from the setters' by 8 because each getter's index is 8 above its
    // setter's: 191 and 199 both reach slot 3, 195 and 203 both slot 7.
    case 203: return call.ReturnInt(OrderInt(scene, call.index - 196));
    case 204: return call.ReturnInt(scene.settingF);
    case 205: {
        const int32_t n = call.Int(1);
        // The options are a fixed set of kBuildOptionCount entries. An index outside it makes the
        // setter return false, while the getter below returns 0.
        if (!InRange(n, CPluginScene::kBuildOptionCount)) return call.ReturnBool(false);
        scene.buildOptions[n] = call.Int(2);
        return call.ReturnBool(true);
    }
    case 206: {
        const int32_t n = call.Int(1);
        return call.ReturnInt(InRange(n, CPluginScene::kBuildOptionCount) ? scene.buildOptions[n] : 0);
    }
    case 207: return call.ReturnInt(scene.settingG);
    case 208: return call.ReturnInt(scene.settingH);
    case 209: return StoreInt(call, scene.settingG);
    case 210: return StoreInt(call, scene.settingH);
    case 211: return call.ReturnInt(OrderInt(scene, 1));
    case 212: return StoreInt(call, OrderInt(scene, 1));
    case 213: return call.ReturnInt(OrderInt(scene, 2));
    case 214: return StoreInt(call, OrderInt(scene, 2));
    case 215: return GetListEntry(call, scene.floatParams);
    case 216: {
        // True whenever the plug-in is valid, also for an entry out of range.
        const int32_t n = call.Int(1);
        // An index outside the list is skipped, so the list does not grow, and case 215 goes on
        // reading 0 for it.
        if (InRange(n, scene.floatParams.size())) scene.floatParams[static_cast<size_t>(n)] = call.Float(2);
        return call.ReturnBool(true);
    }
    default: return;
    }
}

}  // namespace varrowengine
