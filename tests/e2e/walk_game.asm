; The walk end to end: a 3D layer part whose scene holds a floor with a
; hole, two walls and a character, all models of the game's 3D archive.
; Each frame the script moves the character with MoveWithCollision towards
; the next point of a straight line that runs into the wall at x = 10 and
; on into the one at z = 10, sets it on the floor's height and ends the
; frame; then it asks for a route round the hole to (2, 0, 3) and walks its
; smoothed points, a leg a frame. Every step logs where the character
; stands (in thousandths) and where its middle projects on the screen; the
; frames before the walk, until the views are built, log that they warm up.
; Before the floor loads and after the walk, the queries' edge cases log
; their answers; last, so are the answers on bones, shapes, the texture
; memory of a shared picture and an effect's bounds, of models not drawn.
.include "../../tools/ain/include/system_library.inc.asm"
.include "../../tools/ain/include/say.inc.asm"
.include "../../tools/ain/include/parts_engine_library.inc.asm"
.include "../../tools/ain/include/varrow_engine_library.inc.asm"
global float x
global float y
global float z
global float tx
global float tz
global int sx
global int sy
global array<float> xs
global array<float> ys
global array<float> zs
global int plugin
global float lx
global float ly
global float lz
global float hx
global float hy
global float hz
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
library TessikModelEngine
    function bool IsAllModelReady()
end

function int main()
    var int k = 0
    var int n = 0
    ; The route arrays' own pages.
    PushGlobalPage
    Push 7
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 8
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 9
    Push 0
    ArrayAlloc 1
    Pop
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    Push 20
    Push 1
    CallHll PartsEngine.CreateParts3DLayer, 0
    Pop
    PushGlobalPage
    Push 10
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    Assign 1
    Pop
    ; A 640 x 480 viewport at (320, 120), looking down on the floor from
    ; before its near edge, lit from above.
    NewString "e2e walk: scene set %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 2
    CallHll VarrowEngine.SetDrawMode, 0
    PushGlobalPage
    Push 10
    Ref 1
    Push 320
    Push 120
    Push 640
    Push 480
    CallHll VarrowEngine.SetViewport, 0
    IntBitAnd
    PushGlobalPage
    Push 10
    Ref 1
    Push 640.0
    Push 480.0
    Push 1.0
    Push 100.0
    Push 60.0
    CallHll VarrowEngine.SetProjection, 0
    IntBitAnd
    PushGlobalPage
    Push 10
    Ref 1
    Push 5.0
    Push 14.0
    Push -5.0
    CallHll VarrowEngine.SetCameraPosition, 0
    IntBitAnd
    PushGlobalPage
    Push 10
    Ref 1
    Push -50.0
    CallHll VarrowEngine.SetCameraPitch, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    Push 8
    Push 0.28
    CallFunc light
    Push 9
    Push -0.92
    CallFunc light
    Push 10
    Push 0.37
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
    ; Before any floor: no height, a move that stays at its start, no
    ; route; the route points before any search empty the arrays.
    PushGlobalPage
    Push 7
    Push 2
    ArrayAlloc 1
    Pop
    NewString "e2e walk: no floor: height %d, move %d, route %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 1.0
    Push 1.0
    PushGlobalPage
    Push 0
    CallHll VarrowEngine.GetGroundHeightAt, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 1.0
    Push 2.0
    Push 3.0
    Push 4.0
    Push 5.0
    Push 6.0
    Push 0.5
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    CallHll VarrowEngine.MoveWithCollision, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 1.0
    Push 0.0
    Push 1.0
    Push 2.0
    Push 0.0
    Push 2.0
    CallHll VarrowEngine.FindRoute, 0
    StringModulus 2
    CallFunc say
    NewString "e2e walk: the move stayed at %d %d %d"
    PushGlobalPage
    Push 0
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 1
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 2
    Ref 1
    CallFunc milli
    StringModulus 2
    CallFunc say
    NewString "e2e walk: points before a search %d, %d left"
    PushGlobalPage
    Push 10
    Ref 1
    PushGlobalPage
    Push 7
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    PushGlobalPage
    Push 9
    Ref 1
    CallHll VarrowEngine.GetRoutePoints, 0
    StringModulus 2
    PushGlobalPage
    Push 7
    Ref 1
    ArrayNumof
    StringModulus 2
    CallFunc say
    NewString "e2e walk: timing curve %d"
    Push 0.0
    Push 0.0
    Push 0.0
    Push 0.0
    Push 0.3
    CallHll VarrowEngine.EvaluateTimingCurve, 0
    CallFunc milli
    StringModulus 2
    CallFunc say
    ; Instances 0, 1 and 2, loaded at once.
    NewString "map\\floor"
    CallFunc model
    NewString "map\\walls"
    CallFunc model
    NewString "chara\\block"
    CallFunc model
    ; Where the hole's middle, a wall's middle and a floor tile's middle
    ; show.
    Push 2.5
    Push 0.0
    Push 7.5
    CallFunc screen
    NewString "e2e walk: hole %d %d"
    PushGlobalPage
    Push 5
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 6
    Ref 1
    StringModulus 2
    CallFunc say
    Push 10.0
    Push 0.5
    Push 5.0
    CallFunc screen
    NewString "e2e walk: wall %d %d"
    PushGlobalPage
    Push 5
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 6
    Ref 1
    StringModulus 2
    CallFunc say
    Push 7.5
    Push 0.0
    Push 2.5
    CallFunc screen
    NewString "e2e walk: floor %d %d"
    PushGlobalPage
    Push 5
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 6
    Ref 1
    StringModulus 2
    CallFunc say
    ; The start at (7, 0, 2).
    PushGlobalPage
    Push 0
    Push 7.0
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push 0.0
    Assign 1
    Pop
    PushGlobalPage
    Push 2
    Push 2.0
    Assign 1
    Pop
    PushGlobalPage
    Push 10
    Ref 1
    Push 2
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    CallHll VarrowEngine.SetPosition, 0
    Pop
    ; Frames until the views are built, two at least, twenty at most.
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
warm:
    NewString "e2e walk: warming"
    CallFunc say
    CallFunc frame
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 2
    IntLess
    IfNotZero warm
    PushLocalPage
    Push 0
    Ref 1
    Push 20
    IntLess
    IfZero walk_start
    PushGlobalPage
    Push 10
    Ref 1
    CallHll VarrowEngine.IsPluginLoading, 0
    IfNotZero warm
walk_start:
    ; Fifty steps towards (7 + 0.4 k, 2 + 0.3 k).
    PushLocalPage
    Push 0
    Push 1
    Assign 1
    Pop
walk:
    PushGlobalPage
    Push 3
    PushLocalPage
    Push 0
    Ref 1
    IntToFloat
    Push 0.4
    F_MUL
    Push 7.0
    F_PLUS
    Assign 1
    Pop
    PushGlobalPage
    Push 4
    PushLocalPage
    Push 0
    Ref 1
    IntToFloat
    Push 0.3
    F_MUL
    Push 2.0
    F_PLUS
    Assign 1
    Pop
    CallFunc step
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 51
    IntLess
    IfNotZero walk
    ; The route from the corner round the hole.
    NewString "e2e walk: route %d"
    PushGlobalPage
    Push 10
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
    Push 2.0
    Push 0.0
    Push 3.0
    CallHll VarrowEngine.FindRoute, 0
    StringModulus 2
    CallFunc say
    PushGlobalPage
    Push 10
    Ref 1
    PushGlobalPage
    Push 7
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    PushGlobalPage
    Push 9
    Ref 1
    CallHll VarrowEngine.GetSmoothedRoutePoints, 0
    Pop
    PushLocalPage
    Push 1
    PushGlobalPage
    Push 7
    Ref 1
    ArrayNumof
    Assign 1
    Pop
    NewString "e2e walk: points %d"
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 2
    CallFunc say
    ; A leg a frame, from the second point on.
    PushLocalPage
    Push 0
    Push 1
    Assign 1
    Pop
legs:
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntLess
    IfZero done
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 7
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 9
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Ref 1
    Assign 1
    Pop
    CallFunc step
    PushLocalPage
    Push 0
    VariableInc
    Jump legs
done:
    ; From above the hole no route, and the lists empty; a pick ray through
    ; a pixel past the viewport writes nothing.
    NewString "e2e walk: route from the hole %d, %d points"
    PushGlobalPage
    Push 10
    Ref 1
    Push 2.5
    Push 0.0
    Push 7.5
    Push 2.0
    Push 0.0
    Push 3.0
    CallHll VarrowEngine.FindRoute, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    PushGlobalPage
    Push 7
    Ref 1
    PushGlobalPage
    Push 8
    Ref 1
    PushGlobalPage
    Push 9
    Ref 1
    CallHll VarrowEngine.GetSmoothedRoutePoints, 0
    Pop
    PushGlobalPage
    Push 7
    Ref 1
    ArrayNumof
    StringModulus 2
    CallFunc say
    NewString "e2e walk: pick ray past the viewport %d, x still %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 640
    Push 10
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 0
    CallHll VarrowEngine.GetPickRay, 0
    StringModulus 2
    PushGlobalPage
    Push 0
    Ref 1
    CallFunc milli
    StringModulus 2
    CallFunc say
    ; Once the walk is over, what the library answers of models no frame
    ; shows: a figure of three bones (instance 3), a model whose two
    ; materials share one picture (4) and an effect (5), loaded at once.
    PushGlobalPage
    Push 10
    Ref 1
    Push 0
    CallHll VarrowEngine.SetThreadLoading, 0
    Pop
    NewString "chara\\bones"
    Push 11
    CallFunc hidden
    NewString "map\\tiled"
    Push 10
    CallFunc hidden
    NewString "fx\\smoke"
    Push 8
    CallFunc hidden
    ; A bone number equal to the bone count is no bone.
    NewString "e2e walk: bones %d, angle min of bone 2 %d, of bone 3 %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    CallHll VarrowEngine.GetBoneCount, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 2
    Push 1.0
    Push 1.0
    Push 1.0
    CallHll VarrowEngine.SetBoneAngleMin, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 3
    Push 1.0
    Push 1.0
    Push 1.0
    CallHll VarrowEngine.SetBoneAngleMin, 0
    StringModulus 2
    CallFunc say
    ; A new shape belongs to no bone and has no size.
    NewString "e2e walk: shape added %d, bone %d, radius %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    CallHll VarrowEngine.AddShape, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 0
    CallHll VarrowEngine.GetShapeBone, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 0
    CallHll VarrowEngine.GetShapeRadius, 0
    CallFunc milli
    StringModulus 2
    CallFunc say
    ; Three shapes told apart by their radii; the third on bone 99 (any
    ; number is kept). Taking out the middle one moves the third to 1.
    NewString "e2e walk: three shapes set %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    CallHll VarrowEngine.AddShape, 0
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    CallHll VarrowEngine.AddShape, 0
    IntBitAnd
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 0
    Push 1.0
    CallHll VarrowEngine.SetShapeRadius, 0
    IntBitAnd
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 1
    Push 2.0
    CallHll VarrowEngine.SetShapeRadius, 0
    IntBitAnd
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 2
    Push 3.0
    CallHll VarrowEngine.SetShapeRadius, 0
    IntBitAnd
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 2
    Push 99
    CallHll VarrowEngine.SetShapeBone, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    NewString "e2e walk: middle shape removed %d, %d left, radii %d %d, bone %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 1
    CallHll VarrowEngine.RemoveShape, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    CallHll VarrowEngine.GetShapeCount, 0
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 0
    CallHll VarrowEngine.GetShapeRadius, 0
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 1
    CallHll VarrowEngine.GetShapeRadius, 0
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    Push 3
    Push 1
    CallHll VarrowEngine.GetShapeBone, 0
    StringModulus 2
    CallFunc say
    ; The picture both materials show is counted once.
    NewString "e2e walk: texture memory %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 4
    CallHll VarrowEngine.GetTextureMemory, 0
    StringModulus 2
    CallFunc say
    ; The effect's box: its keys widened by the spawn range.
    NewString "e2e walk: effect bounds %d, %d %d %d to %d %d %d"
    PushGlobalPage
    Push 10
    Ref 1
    Push 5
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    PushGlobalPage
    Push 16
    CallHll VarrowEngine.GetBounds, 0
    StringModulus 2
    PushGlobalPage
    Push 11
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 12
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 13
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 14
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 15
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 16
    Ref 1
    CallFunc milli
    StringModulus 2
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; A model of the archive in the next instance, shown.
function void model(string name)
    var int instance = 0
    PushLocalPage
    Push 1
    PushGlobalPage
    Push 10
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    Assign 1
    Pop
    NewString "e2e walk: instance %d loaded %d"
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Push 1
    CallHll VarrowEngine.SetInstanceKind, 0
    PushGlobalPage
    Push 10
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    CallHll VarrowEngine.LoadInstance, 0
    IntBitAnd
    PushGlobalPage
    Push 10
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Push 1
    CallHll VarrowEngine.SetDrawFlag, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    Return
end

; A model of the archive in the next instance, of the given kind, loaded
; and not drawn.
function void hidden(string name, int kind)
    var int instance = 0
    PushLocalPage
    Push 2
    PushGlobalPage
    Push 10
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    Assign 1
    Pop
    NewString "e2e walk: instance %d of kind %d loaded %d"
    PushLocalPage
    Push 2
    Ref 1
    StringModulus 2
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 10
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    CallHll VarrowEngine.SetInstanceKind, 0
    PushGlobalPage
    Push 10
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    CallHll VarrowEngine.LoadInstance, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    Return
end

; One light parameter of the scene.
function void light(int index, float value)
    PushGlobalPage
    Push 10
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

; Where a point shows on the screen, into sx and sy.
function void screen(float px, float py, float pz)
    PushGlobalPage
    Push 10
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    CallHll VarrowEngine.WorldToScreen, 0
    Pop
    Return
end

; A value in thousandths, rounded (the walk's values are not negative).
function int milli(float value)
    PushLocalPage
    Push 0
    Ref 1
    Push 1000.0
    F_MUL
    Push 0.5
    F_PLUS
    FloatToInt
    Return
end

; One step: a move from where the last one ended towards (tx, 0, tz), the
; floor's height there, the character put there and logged, the frame
; ended.
function void step()
    PushGlobalPage
    Push 10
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
    Push 0.0
    PushGlobalPage
    Push 4
    Ref 1
    Push 0.5
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    CallHll VarrowEngine.MoveWithCollision, 0
    Pop
    PushGlobalPage
    Push 10
    Ref 1
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    PushGlobalPage
    Push 1
    CallHll VarrowEngine.GetGroundHeightAt, 0
    Pop
    PushGlobalPage
    Push 10
    Ref 1
    Push 2
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    CallHll VarrowEngine.SetPosition, 0
    Pop
    ; Where the character stands and where its middle shows.
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    Push 0.4
    F_PLUS
    PushGlobalPage
    Push 2
    Ref 1
    CallFunc screen
    NewString "e2e walk: at %d %d %d screen %d %d"
    PushGlobalPage
    Push 0
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 1
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 2
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 5
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 6
    Ref 1
    StringModulus 2
    CallFunc say
    CallFunc frame
    Return
end

; One frame in the engine's order.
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
    Return
end
