; A particle effect end to end: a 3D layer part whose scene holds an
; instance of kind 8 showing the effect fx\glow of the game's 3D archive
; (its definition, its billboard's texture and its sound beside it). Once
; the plug-in no longer loads, the effect is set to its frame 15 and played
; in a loop; every frame logs the frame of the effect, where its emitter
; stands (x in thousandths) and where that shows on the screen. The loop
; runs 0 to 30: the effect wraps back to its start within the run.
.include "../../tools/ain/include/system_library.inc.asm"
.include "../../tools/ain/include/say.inc.asm"
.include "../../tools/ain/include/parts_engine_library.inc.asm"
.include "../../tools/ain/include/varrow_engine_library.inc.asm"
global float x
global float y
global float z
global int sx
global int sy
global int plugin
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
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    Push 20
    Push 1
    CallHll PartsEngine.CreateParts3DLayer, 0
    Pop
    PushGlobalPage
    Push 5
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    Assign 1
    Pop
    ; A 640 x 480 viewport at (320, 120), the camera 10 before the origin
    ; looking along z.
    NewString "e2e particles: scene set %d"
    PushGlobalPage
    Push 5
    Ref 1
    Push 2
    CallHll VarrowEngine.SetDrawMode, 0
    PushGlobalPage
    Push 5
    Ref 1
    Push 320
    Push 120
    Push 640
    Push 480
    CallHll VarrowEngine.SetViewport, 0
    IntBitAnd
    PushGlobalPage
    Push 5
    Ref 1
    Push 640.0
    Push 480.0
    Push 1.0
    Push 100.0
    Push 60.0
    CallHll VarrowEngine.SetProjection, 0
    IntBitAnd
    PushGlobalPage
    Push 5
    Ref 1
    Push 0.0
    Push 0.0
    Push -10.0
    CallHll VarrowEngine.SetCameraPosition, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    NewString "e2e particles: instance %d"
    PushGlobalPage
    Push 5
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    StringModulus 2
    CallFunc say
    NewString "e2e particles: effect loaded %d"
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    Push 8
    CallHll VarrowEngine.SetInstanceKind, 0
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    NewString "fx\\glow"
    CallHll VarrowEngine.LoadInstance, 0
    IntBitAnd
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    Push 1
    CallHll VarrowEngine.SetDrawFlag, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    ; Frames until the plug-in no longer loads, three at least, twenty at
    ; most; the effect stands still meanwhile.
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
warm:
    NewString "e2e particles: warming"
    CallFunc say
    CallFunc frame
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 3
    IntLess
    IfNotZero warm
    PushLocalPage
    Push 0
    Ref 1
    Push 20
    IntLess
    IfZero play
    PushGlobalPage
    Push 5
    Ref 1
    CallHll VarrowEngine.IsPluginLoading, 0
    IfNotZero warm
play:
    NewString "e2e particles: playing from frame 15 %d"
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    Push 15.0
    CallHll VarrowEngine.SetMotionFrame, 0
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    Push 2
    CallHll VarrowEngine.SetMotionMode, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
shows:
    CallFunc show
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 48
    IntLess
    IfNotZero shows
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; Where a point shows on the screen, into sx and sy.
function void screen(float px, float py, float pz)
    PushGlobalPage
    Push 5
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
    Push 3
    PushGlobalPage
    Push 4
    CallHll VarrowEngine.WorldToScreen, 0
    Pop
    Return
end

; A value in thousandths (negative ones a thousandth towards 0).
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

; The emitter at the effect's frame, logged with where it shows; then the
; frame ends.
function void show()
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    Push 0
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    CallHll VarrowEngine.GetEmitterPosition, 0
    Pop
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    CallFunc screen
    NewString "e2e particles: frame %d at %d screen %d %d"
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    CallHll VarrowEngine.GetMotionFrame, 0
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 0
    Ref 1
    CallFunc milli
    StringModulus 2
    PushGlobalPage
    Push 3
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 4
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
