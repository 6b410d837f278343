; The 3D end-to-end game: a 3D layer part made through the PartsEngine
; library between a green picture (under it) and a red one (over it); its
; plug-in given a camera, a projection, a viewport and a light through the
; VarrowEngine library; a box model of the game's 3D archive loaded on the
; 3D worker; then frames in the engine's order (the model engine's question,
; the parts' update, the sprite engine's frame, the present), the box turned
; a little each frame; at the end the parts are saved, the layer let go and
; the parts loaded back. The log holds the answers.
.include "../../tools/ain/include/system_library.inc.asm"
.include "../../tools/ain/include/say.inc.asm"
.include "../../tools/ain/include/parts_engine_library.inc.asm"
.include "../../tools/ain/include/varrow_engine_library.inc.asm"
global array<int> saved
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
    var int plugin = -1
    var int box = -1
    ; The array's own page, filled by the parts' save.
    PushGlobalPage
    Push 0
    Push 0
    ArrayAlloc 1
    Pop
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    ; The green under the layer, its top left at (240, 80).
    Push 11
    NewString "green"
    Push 0
    Push 1
    CallHll PartsEngine.SetPartsCG, 0
    Pop
    Push 11
    Push 240.0
    Push 80.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 11
    Push 1
    CallHll PartsEngine.SetComponentZ, 0
    ; The red over it, its top left at (600, 500).
    Push 12
    NewString "red"
    Push 0
    Push 1
    CallHll PartsEngine.SetPartsCG, 0
    Pop
    Push 12
    Push 600.0
    Push 500.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 12
    Push 3
    CallHll PartsEngine.SetComponentZ, 0
    ; The 3D layer between them.
    NewString "e2e 3d: layer made %d"
    Push 20
    Push 1
    CallHll PartsEngine.CreateParts3DLayer, 0
    StringModulus 2
    CallFunc say
    Push 20
    Push 2
    CallHll PartsEngine.SetComponentZ, 0
    PushLocalPage
    Push 1
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    Assign 1
    Pop
    NewString "e2e 3d: plug-in %d"
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 2
    CallFunc say
    ; The scene: drawn, seen through a 640 x 480 viewport at (320, 120),
    ; from before and above the box, lit from the upper left front.
    NewString "e2e 3d: scene set %d"
    PushLocalPage
    Push 1
    Ref 1
    Push 2
    CallHll VarrowEngine.SetDrawMode, 0
    PushLocalPage
    Push 1
    Ref 1
    Push 320
    Push 120
    Push 640
    Push 480
    CallHll VarrowEngine.SetViewport, 0
    IntBitAnd
    PushLocalPage
    Push 1
    Ref 1
    Push 640.0
    Push 480.0
    Push 0.5
    Push 100.0
    Push 45.0
    CallHll VarrowEngine.SetProjection, 0
    IntBitAnd
    PushLocalPage
    Push 1
    Ref 1
    Push 0.0
    Push 4.0
    Push -7.0
    CallHll VarrowEngine.SetCameraPosition, 0
    IntBitAnd
    PushLocalPage
    Push 1
    Ref 1
    Push -20.0
    CallHll VarrowEngine.SetCameraPitch, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    PushLocalPage
    Push 1
    Ref 1
    Push 8
    Push 0.5
    CallFunc light
    PushLocalPage
    Push 1
    Ref 1
    Push 9
    Push -0.7
    CallFunc light
    PushLocalPage
    Push 1
    Ref 1
    Push 10
    Push 0.5
    CallFunc light
    PushLocalPage
    Push 0
    Push 11
    Assign 1
    Pop
light_colours:
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 0.7
    CallFunc light
    PushLocalPage
    Push 1
    Ref 1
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
    ; The box, loaded on the 3D worker.
    NewString "e2e 3d: thread loading %d"
    PushLocalPage
    Push 1
    Ref 1
    Push 1
    CallHll VarrowEngine.SetThreadLoading, 0
    StringModulus 2
    CallFunc say
    PushLocalPage
    Push 2
    PushLocalPage
    Push 1
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    Assign 1
    Pop
    NewString "e2e 3d: instance %d"
    PushLocalPage
    Push 2
    Ref 1
    StringModulus 2
    CallFunc say
    NewString "e2e 3d: load asked %d"
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    Push 1
    CallHll VarrowEngine.SetInstanceKind, 0
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    NewString "box\\box"
    CallHll VarrowEngine.LoadInstance, 0
    IntBitAnd
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    Push 1
    CallHll VarrowEngine.SetDrawFlag, 0
    IntBitAnd
    StringModulus 2
    CallFunc say
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
frames:
    ; A turn of 4 degrees a frame.
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    IntToFloat
    Push 4.0
    F_MUL
    CallHll VarrowEngine.SetRotationY, 0
    Pop
    CallFunc frame
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 30
    IntLess
    IfNotZero frames
    ; The parts saved with the layer's scene, the layer let go (its plug-in
    ; goes back to the 3D engine) for two frames, then the parts loaded
    ; back: the layer makes a new plug-in and the scene comes back into it.
    NewString "e2e 3d: saved %d"
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    CallHll PartsEngine.SaveGUIStateToArray, 0
    StringModulus 2
    CallFunc say
    NewString "e2e 3d: layer released %d"
    Push 20
    Push 1
    CallHll PartsEngine.ReleaseParts3DLayer, 0
    StringModulus 2
    CallFunc say
    NewString "e2e 3d: plug-in after release %d"
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    StringModulus 2
    CallFunc say
    CallFunc frame
    CallFunc frame
    NewString "e2e 3d: loaded %d"
    PushGlobalPage
    Push 0
    Ref 1
    CallHll PartsEngine.LoadGUIStateFromArray, 0
    StringModulus 2
    CallFunc say
    NewString "e2e 3d: plug-in after load %d"
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    StringModulus 2
    CallFunc say
    CallFunc frame
    CallFunc frame
    CallFunc frame
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; One light parameter of the plug-in's scene: (plug-in, index, value).
function void light(int plugin, int index, float value)
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    CallHll VarrowEngine.SetLightParam, 0
    Pop
    Return
end

; One frame in the engine's order; the model engine's answer and whether
; the plug-in still loads are logged.
function void frame()
    NewString "e2e 3d: ready %d, loading %d"
    CallHll TessikModelEngine.IsAllModelReady, 0
    StringModulus 2
    Push 0
    CallHll VarrowEngine.IsPluginLoading, 0
    StringModulus 2
    CallFunc say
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
