; The 3D picture end to end: a 3D layer part whose scene is lit, with
; shadows, holding a floor the script makes with CreatePolyData and a
; textured figure skinned to two bones, loaded on the 3D worker from the
; game's 3D archive with its motion. The script waits with the model
; engine's question until the plug-in no longer loads, plays the motion,
; then stops it at its first and at its last frame; the log says at which
; frames the two poses show. At the end the parts are saved with the scene,
; the layer let go and the parts loaded back; the save is kept in a file,
; and the next start loads the parts from it and shows them.
.include "../../tools/ain/include/system_library.inc.asm"
.include "../../tools/ain/include/say.inc.asm"
.include "../../tools/ain/include/parts_engine_library.inc.asm"
.include "../../tools/ain/include/varrow_engine_library.inc.asm"
global array<float> xs
global array<float> ys
global array<float> zs
global array<int> rs
global array<int> gs
global array<int> bs
global int plugin
global int floor
global int figure
global int frames
global int sx
global int sy
global array<int> saved
global int count
global int word
library SystemService
    function int GetGameVersion()
    function string GetGameName()
    function bool IsFullScreen()
    function bool ChangeToWindow()
    function bool ChangeToFullScreen()
    function bool ResetWindowPlacement()
    function bool Present()
end
library DalvetSpriteEngine
    function int UpdateFrame()
end
library VSFile
    function bool Create(string name)
    function bool Open(string name)
    function bool Close()
    function bool WriteByte(int value)
    function bool WriteInt(int value)
    function bool WriteFloat(float value)
    function bool WriteString(string value)
    function bool ReadByte(ref int value)
    function bool ReadInt(ref int value)
end
library TessikModelEngine
    function bool IsAllModelReady()
end

function int main()
    var int k = 0
    ; The floor's six corners, two triangles facing up, light grey.
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
arrays:
    PushGlobalPage
    PushLocalPage
    Push 0
    Ref 1
    Push 6
    ArrayAlloc 1
    Pop
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 6
    IntLess
    IfNotZero arrays
    Push 0
    Push -5.0
    Push -5.0
    CallFunc corner
    Push 1
    Push 5.0
    Push 5.0
    CallFunc corner
    Push 2
    Push -5.0
    Push 5.0
    CallFunc corner
    Push 3
    Push -5.0
    Push -5.0
    CallFunc corner
    Push 4
    Push 5.0
    Push -5.0
    CallFunc corner
    Push 5
    Push 5.0
    Push 5.0
    CallFunc corner
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    ; A start after the first finds the parts it saved.
    NewString "figure.vsf"
    CallHll VSFile.Open, 0
    IfNotZero restart
    Push 20
    Push 1
    CallHll PartsEngine.CreateParts3DLayer, 0
    Pop
    PushGlobalPage
    Push 6
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    Assign 1
    Pop
    ; A 640 x 480 viewport at (320, 120), the camera before the figure and
    ; above it; the light from the upper left front, shadows on.
    NewString "e2e figure: scene set %d"
    PushGlobalPage
    Push 6
    Ref 1
    Push 2
    CallHll VarrowEngine.SetDrawMode, 0
    PushGlobalPage
    Push 6
    Ref 1
    Push 320
    Push 120
    Push 640
    Push 480
    CallHll VarrowEngine.SetViewport, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    Push 640.0
    Push 480.0
    Push 1.0
    Push 100.0
    Push 60.0
    CallHll VarrowEngine.SetProjection, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    Push 0.0
    Push 5.0
    Push -8.0
    CallHll VarrowEngine.SetCameraPosition, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    Push -25.0
    CallHll VarrowEngine.SetCameraPitch, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    Push 1
    CallHll VarrowEngine.SetShadowMode, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    Push 0.6
    Push -1.0
    Push 0.3
    CallHll VarrowEngine.SetShadowLightDirection, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    Push 3
    CallHll VarrowEngine.SetShadowMapCount, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    Push 1.0
    CallHll VarrowEngine.SetShadowFactorA, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    Push 8
    Push 0.507
    CallFunc light
    Push 9
    Push -0.845
    CallFunc light
    Push 10
    Push 0.254
    CallFunc light
    PushLocalPage
    Push 0
    Push 11
    Assign 1
    Pop
light_colours:
    PushLocalPage
    Push 0
    Ref 1
    Push 0.7
    CallFunc light
    PushLocalPage
    Push 0
    Ref 1
    Push 3
    IntPlus
    Push 0.3
    CallFunc light
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 14
    IntLess
    IfNotZero light_colours
    ; The floor.
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 6
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    Assign 1
    Pop
    NewString "e2e figure: floor made %d"
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 7
    Ref 1
    Push 1
    CallHll VarrowEngine.SetInstanceKind, 0
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 7
    Ref 1
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    PushGlobalPage
    Push 3
    Ref 1
    PushGlobalPage
    Push 4
    Ref 1
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    CallHll VarrowEngine.CreatePolyData, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 7
    Ref 1
    Push 1
    CallHll VarrowEngine.SetDrawFlag, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    ; The figure and its motion, on the 3D worker; it casts a shadow.
    PushGlobalPage
    Push 6
    Ref 1
    Push 1
    CallHll VarrowEngine.SetThreadLoading, 0
    Pop
    PushGlobalPage
    Push 8
    PushGlobalPage
    Push 6
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    Assign 1
    Pop
    NewString "e2e figure: figure asked %d"
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    Push 2
    CallHll VarrowEngine.SetInstanceKind, 0
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    NewString "chara\\fig"
    CallHll VarrowEngine.LoadInstance, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    NewString "wave"
    CallHll VarrowEngine.LoadMotion, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    Push 2
    CallHll VarrowEngine.SetMotionMode, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    Push 1
    CallHll VarrowEngine.SetDrawFlag, 0
    IntBitAnd
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    Push 1
    CallHll VarrowEngine.SetSphereShadow, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    ; Frames until the plug-in no longer loads, sixty at most.
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
wait:
    CallFunc frame
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 60
    IntLess
    IfZero waited
    PushGlobalPage
    Push 6
    Ref 1
    CallHll VarrowEngine.IsPluginLoading, 0
    IfNotZero wait
waited:
    NewString "e2e figure: loading %d after %d frames"
    PushGlobalPage
    Push 6
    Ref 1
    CallHll VarrowEngine.IsPluginLoading, 0
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
    NewString "e2e figure: radius added %d"
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    Push 2.0
    CallHll VarrowEngine.SetSphereRadiusAdd, 0
    StringModulus 2
    CallFunc say
    ; The motion plays for five frames.
    CallFunc frame
    CallFunc frame
    CallFunc frame
    CallFunc frame
    CallFunc frame
    NewString "e2e figure: motion mode %d"
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    CallHll VarrowEngine.GetMotionMode, 0
    StringModulus 2
    CallFunc say
    ; Where the checks look: the floor in the body's shadow and beside it,
    ; the middles of the body's top and front, the arm's middle at the
    ; first pose (held out) and at the last (turned up 72 degrees about the
    ; shoulder).
    NewString "shadow"
    Push 1.0
    Push 0.0
    Push 0.3
    CallFunc point
    NewString "beside"
    Push -1.5
    Push 0.0
    Push 0.3
    CallFunc point
    NewString "top"
    Push 0.0
    Push 1.6
    Push 0.0
    CallFunc point
    NewString "front"
    Push 0.0
    Push 0.8
    Push -0.3
    CallFunc point
    NewString "arm-low"
    Push 1.05
    Push 1.25
    Push -0.15
    CallFunc point
    NewString "arm-high"
    Push 0.67
    Push 1.77
    Push -0.15
    CallFunc point
    ; Stopped at the first frame, then at the last.
    Push 0.0
    CallFunc pose
    Push 9.0
    CallFunc pose
    ; The parts saved with the scene, the layer let go for a frame, the
    ; parts loaded back: the same picture, the motion at the same frame.
    PushGlobalPage
    Push 12
    Push 0
    ArrayAlloc 1
    Pop
    NewString "e2e figure: saved %d"
    PushGlobalPage
    Push 12
    Ref 1
    Push 0
    CallHll PartsEngine.SaveGUIStateToArray, 0
    StringModulus 2
    CallFunc say
    NewString "e2e figure: released %d"
    Push 20
    Push 1
    CallHll PartsEngine.ReleaseParts3DLayer, 0
    StringModulus 2
    CallFunc say
    CallFunc frame
    NewString "e2e figure: loaded %d"
    PushGlobalPage
    Push 12
    Ref 1
    CallHll PartsEngine.LoadGUIStateFromArray, 0
    StringModulus 2
    CallFunc say
    PushGlobalPage
    Push 6
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    Assign 1
    Pop
    CallFunc remake_floor
    CallFunc frame
    CallFunc frame
    NewString "e2e figure: reloaded pose %d, mode %d at frame %d"
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    CallHll VarrowEngine.GetMotionFrame, 0
    FloatToInt
    StringModulus 2
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    CallHll VarrowEngine.GetMotionMode, 0
    StringModulus 2
    PushGlobalPage
    Push 9
    Ref 1
    StringModulus 2
    CallFunc say
    ; The save kept for the next start: its length, then its words.
    NewString "figure.vsf"
    CallHll VSFile.Create, 0
    Pop
    PushGlobalPage
    Push 12
    Ref 1
    ArrayNumof
    CallHll VSFile.WriteInt, 0
    Pop
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
write:
    PushLocalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 12
    Ref 1
    ArrayNumof
    IntLess
    IfZero written
    PushGlobalPage
    Push 12
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Ref 1
    CallHll VSFile.WriteInt, 0
    Pop
    PushLocalPage
    Push 0
    VariableInc
    Jump write
written:
    NewString "e2e figure: kept %d words"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
    CallHll VSFile.Close, 0
    Pop
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
restart:
    ; The words read back into the array, the parts loaded from it.
    PushGlobalPage
    Push 13
    CallHll VSFile.ReadInt, 0
    Pop
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    Ref 1
    ArrayAlloc 1
    Pop
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
read:
    PushLocalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 13
    Ref 1
    IntLess
    IfZero read_all
    PushGlobalPage
    Push 14
    CallHll VSFile.ReadInt, 0
    Pop
    PushGlobalPage
    Push 12
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 14
    Ref 1
    Assign 1
    Pop
    PushLocalPage
    Push 0
    VariableInc
    Jump read
read_all:
    CallHll VSFile.Close, 0
    Pop
    NewString "e2e figure: restarted, %d words loaded %d"
    PushGlobalPage
    Push 13
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 12
    Ref 1
    CallHll PartsEngine.LoadGUIStateFromArray, 0
    StringModulus 2
    CallFunc say
    ; The plug-in the layer made; the floor instance 0, the figure 1.
    PushGlobalPage
    Push 6
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    Assign 1
    Pop
    PushGlobalPage
    Push 7
    Push 0
    Assign 1
    Pop
    PushGlobalPage
    Push 8
    Push 1
    Assign 1
    Pop
    CallFunc remake_floor
    CallFunc frame
    CallFunc frame
    NewString "e2e figure: restarted pose %d, mode %d at frame %d"
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    CallHll VarrowEngine.GetMotionFrame, 0
    FloatToInt
    StringModulus 2
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    CallHll VarrowEngine.GetMotionMode, 0
    StringModulus 2
    PushGlobalPage
    Push 9
    Ref 1
    StringModulus 2
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; A model the script made has no file to load again from: after a load the
; script makes the floor anew in its instance.
function void remake_floor()
    NewString "e2e figure: floor made again %d"
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 7
    Ref 1
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    PushGlobalPage
    Push 3
    Ref 1
    PushGlobalPage
    Push 4
    Ref 1
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    CallHll VarrowEngine.CreatePolyData, 0
    StringModulus 2
    CallFunc say
    Return
end

; The floor's corner i at (x, 0, z).
function void corner(int i, float x, float z)
    PushGlobalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 0.0
    Assign 1
    Pop
    PushGlobalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 220
    Assign 1
    Pop
    PushGlobalPage
    Push 4
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 220
    Assign 1
    Pop
    PushGlobalPage
    Push 5
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 220
    Assign 1
    Pop
    Return
end

; One light parameter of the scene.
function void light(int index, float value)
    PushGlobalPage
    Push 6
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    CallHll VarrowEngine.SetLightParam, 0
    Pop
    Return
end

; The motion stopped at a frame, shown for two frames; the log names the
; second.
function void pose(float at)
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    Push 0
    CallHll VarrowEngine.SetMotionMode, 0
    Pop
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    CallHll VarrowEngine.SetMotionFrame, 0
    Pop
    CallFunc frame
    CallFunc frame
    NewString "e2e figure: pose %d at frame %d"
    PushGlobalPage
    Push 6
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    CallHll VarrowEngine.GetMotionFrame, 0
    FloatToInt
    StringModulus 2
    PushGlobalPage
    Push 9
    Ref 1
    StringModulus 2
    CallFunc say
    Return
end

; Logs where a point shows in the viewport, under a name.
function void point(string name, float px, float py, float pz)
    PushGlobalPage
    Push 6
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 3
    Ref 1
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.WorldToScreen, 0
    Pop
    NewString "e2e figure: point %s %d %d"
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    PushGlobalPage
    Push 10
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 11
    Ref 1
    StringModulus 2
    CallFunc say
    Return
end

; One frame in the engine's order, counted.
function void frame()
    CallHll TessikModelEngine.IsAllModelReady, 0
    Pop
    Push 16
    Push 16
    Push 1
    Push 1.0
    Push 1.0
    CallHll PartsEngine.UpdateComponents, 0
    CallHll DalvetSpriteEngine.UpdateFrame, 0
    Pop
    CallHll SystemService.Present, 0
    Pop
    CallHll system.PumpMessages, 0
    PushGlobalPage
    Push 9
    VariableInc
    Return
end
