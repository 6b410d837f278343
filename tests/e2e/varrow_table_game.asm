; The VarrowEngine library's table in the runtime: a 3D layer part gives
; the script its plug-in; every row that takes a plug-in is called with a
; missing plug-in and, where it names one, a missing instance, and answers
; its missing value by result type without writing a reference; then the
; edge cases of the engine, instance and scene functions on the real
; plug-in, each answer logged. Last comes a call past the table's end,
; which the machine refuses, naming the function.
.include "../../tools/ain/include/system_library.inc.asm"
.include "../../tools/ain/include/say.inc.asm"
.include "../../tools/ain/include/parts_engine_library.inc.asm"
.include "varrow_table_rows.inc.asm"
global int plugin
global array<float> ys
global array<float> zs
global array<int> rs
global array<int> gs
global array<int> bs
global array<int> saved
global int effect
global int ballast
library DalvetSpriteEngine
    function int UpdateFrame()
end

function int main()
    var int k = 0
    var int kept = 0
    var int tries = 0
    ; The arrays the missing rows pass, empty.
    PushGlobalPage
    Push 17
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 18
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 19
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
    Push 20
    Push 20
    Push 1
    CallHll PartsEngine.GetParts3DLayerPluginID, 0
    Assign 1
    Pop
    NewString "plug-in of the 3D layer"
    PushGlobalPage
    Push 20
    Ref 1
    CallFunc answer_int
    ; References the missing rows must leave as they are.
set_sentinels:
    PushGlobalPage
    PushLocalPage
    Push 0
    Ref 1
    Push 777
    Assign 1
    Pop
    PushGlobalPage
    PushLocalPage
    Push 0
    Ref 1
    Push 8
    IntPlus
    Push 7.5
    Assign 1
    Pop
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 8
    IntLess
    IfNotZero set_sentinels
    PushGlobalPage
    Push 16
    NewString "<unset>"
    Assign 1
    Pop
    CallFunc missing_rows
    ; Count the references still at their sentinels.
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
count_sentinels:
    PushLocalPage
    Push 1
    PushLocalPage
    Push 1
    Ref 1
    PushGlobalPage
    PushLocalPage
    Push 0
    Ref 1
    Ref 1
    Push 777
    IntEqual
    IntPlus
    PushGlobalPage
    PushLocalPage
    Push 0
    Ref 1
    Push 8
    IntPlus
    Ref 1
    Push 7.5
    F_EQUAL
    IntPlus
    Assign 1
    Pop
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 8
    IntLess
    IfNotZero count_sentinels
    NewString "references at their sentinels"
    PushLocalPage
    Push 1
    Ref 1
    CallFunc answer_int
    NewString "string reference"
    PushGlobalPage
    Push 16
    Ref 1
    Duplicate 1
    PageInc
    CallFunc answer_string
    NewString "histogram counts after the missing plug-ins"
    PushGlobalPage
    Push 17
    Ref 1
    ArrayNumof
    CallFunc answer_int

    ; The histogram: without a renderer (draw mode 0) false, the counts
    ; sized all the same; with one, a 2 x 2 view of nothing (black) adds
    ; four pixels' three colour bytes to counts[0].
    NewString "GetDrawMode at first"
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.GetDrawMode, 0
    CallFunc answer_int
    NewString "GetViewHistogram without a renderer"
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    CallHll VarrowEngine.GetViewHistogram, 0
    CallFunc answer_bool
    NewString "counts after it"
    PushGlobalPage
    Push 17
    Ref 1
    ArrayNumof
    CallFunc answer_int
    NewString "SetDrawMode 2"
    PushGlobalPage
    Push 20
    Ref 1
    Push 2
    CallHll VarrowEngine.SetDrawMode, 0
    CallFunc answer_bool
    NewString "SetViewport 0 0 2 2"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 0
    Push 2
    Push 2
    CallHll VarrowEngine.SetViewport, 0
    CallFunc answer_bool
    PushGlobalPage
    Push 17
    Ref 1
    Push 0
    Push 5
    Assign 1
    Pop
    NewString "GetViewHistogram of the black 2 x 2 view"
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    CallHll VarrowEngine.GetViewHistogram, 0
    CallFunc answer_bool
    NewString "counts[0] from 5"
    PushGlobalPage
    Push 17
    Ref 1
    Push 0
    Ref 1
    CallFunc answer_int
    NewString "all counts"
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Push 0
    Assign 1
    Pop
sum_counts:
    PushLocalPage
    Push 1
    PushLocalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Ref 1
    IntPlus
    Assign 1
    Pop
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 256
    IntLess
    IfNotZero sum_counts
    PushLocalPage
    Push 1
    Ref 1
    CallFunc answer_int

    ; Instance slots: a deleted slot is the next new instance; deleting
    ; one out of range answers true.
    NewString "CreateInstance, the first"
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    CallFunc answer_int
    NewString "CreateInstance, the second"
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    CallFunc answer_int
    NewString "CreateInstance, the third"
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    CallFunc answer_int
    NewString "DeleteInstance 1"
    PushGlobalPage
    Push 20
    Ref 1
    Push 1
    CallHll VarrowEngine.DeleteInstance, 0
    CallFunc answer_bool
    NewString "CreateInstance after it"
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    CallFunc answer_int
    NewString "DeleteInstance 99"
    PushGlobalPage
    Push 20
    Ref 1
    Push 99
    CallHll VarrowEngine.DeleteInstance, 0
    CallFunc answer_bool
    NewString "GetInstanceSlotCount"
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.GetInstanceSlotCount, 0
    CallFunc answer_int

    ; Light parameters: 41 is past the block.
    NewString "SetLightParam 41"
    PushGlobalPage
    Push 20
    Ref 1
    Push 41
    Push 1.0
    CallHll VarrowEngine.SetLightParam, 0
    CallFunc answer_bool
    NewString "SetLightParam 40"
    PushGlobalPage
    Push 20
    Ref 1
    Push 40
    Push 2.5
    CallHll VarrowEngine.SetLightParam, 0
    CallFunc answer_bool
    NewString "GetLightParam 40"
    PushGlobalPage
    Push 20
    Ref 1
    Push 40
    CallHll VarrowEngine.GetLightParam, 0
    CallFunc answer_float
    NewString "GetLightParam -1"
    PushGlobalPage
    Push 20
    Ref 1
    Push -1
    CallHll VarrowEngine.GetLightParam, 0
    CallFunc answer_float

    ; A triangle whose ys is one short: its third corner stands at y 0,
    ; so the model's box runs from 0 to 5.
    PushGlobalPage
    Push 18
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 21
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 22
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 23
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 24
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 25
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 18
    Ref 1
    Push 1
    Push 10.0
    Assign 1
    Pop
    PushGlobalPage
    Push 21
    Ref 1
    Push 0
    Push 5.0
    Assign 1
    Pop
    PushGlobalPage
    Push 21
    Ref 1
    Push 1
    Push 5.0
    Assign 1
    Pop
    PushGlobalPage
    Push 22
    Ref 1
    Push 2
    Push 10.0
    Assign 1
    Pop
    NewString "CreatePolyData with ys one short"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 21
    Ref 1
    PushGlobalPage
    Push 22
    Ref 1
    PushGlobalPage
    Push 23
    Ref 1
    PushGlobalPage
    Push 24
    Ref 1
    PushGlobalPage
    Push 25
    Ref 1
    Push 0
    CallHll VarrowEngine.CreatePolyData, 0
    CallFunc answer_bool
    NewString "GetBounds of it"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    PushGlobalPage
    Push 8
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBounds, 0
    CallFunc answer_bool
    NewString "lowest y"
    PushGlobalPage
    Push 9
    Ref 1
    CallFunc answer_float
    NewString "highest y"
    PushGlobalPage
    Push 12
    Ref 1
    CallFunc answer_float

    ; Instance properties: link 16 is past the links (true, nothing kept);
    ; draw switch 3 is past the switches.
    NewString "SetLink 16"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 16
    Push 5
    CallHll VarrowEngine.SetLink, 0
    CallFunc answer_bool
    NewString "GetLink 16"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 16
    CallHll VarrowEngine.GetLink, 0
    CallFunc answer_int
    NewString "SetLink 15"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 15
    Push 5
    CallHll VarrowEngine.SetLink, 0
    CallFunc answer_bool
    NewString "GetLink 15"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 15
    CallHll VarrowEngine.GetLink, 0
    CallFunc answer_int
    NewString "SetDrawSwitch 3"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 3
    Push 1
    CallHll VarrowEngine.SetDrawSwitch, 0
    CallFunc answer_bool
    NewString "GetDrawSwitch 3"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 3
    PushGlobalPage
    Push 0
    CallHll VarrowEngine.GetDrawSwitch, 0
    CallFunc answer_bool
    NewString "SetDrawSwitch 2"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 2
    Push 1
    CallHll VarrowEngine.SetDrawSwitch, 0
    CallFunc answer_bool
    NewString "GetDrawSwitch 2"
    PushGlobalPage
    Push 20
    Ref 1
    Push 0
    Push 2
    PushGlobalPage
    Push 1
    CallHll VarrowEngine.GetDrawSwitch, 0
    CallFunc answer_bool
    NewString "draw switch 2 read"
    PushGlobalPage
    Push 1
    Ref 1
    CallFunc answer_int

    ; The camera's angles come into [0, 360).
    NewString "SetCameraYaw -30"
    PushGlobalPage
    Push 20
    Ref 1
    Push -30.0
    CallHll VarrowEngine.SetCameraYaw, 0
    CallFunc answer_bool
    NewString "GetCameraYaw after -30"
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 8
    CallHll VarrowEngine.GetCameraYaw, 0
    CallFunc answer_bool
    NewString "yaw after -30"
    PushGlobalPage
    Push 8
    Ref 1
    CallFunc answer_float
    NewString "SetCameraYaw 720"
    PushGlobalPage
    Push 20
    Ref 1
    Push 720.0
    CallHll VarrowEngine.SetCameraYaw, 0
    CallFunc answer_bool
    NewString "GetCameraYaw after 720"
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 8
    CallHll VarrowEngine.GetCameraYaw, 0
    CallFunc answer_bool
    NewString "yaw after 720"
    PushGlobalPage
    Push 8
    Ref 1
    CallFunc answer_float

    ; The order block: key 3 is not one of its keys.
    NewString "SetOrderValue 3"
    PushGlobalPage
    Push 20
    Ref 1
    Push 3
    Push 1
    CallHll VarrowEngine.SetOrderValue, 0
    CallFunc answer_bool
    NewString "GetOrderValue 3"
    PushGlobalPage
    Push 20
    Ref 1
    Push 3
    CallHll VarrowEngine.GetOrderValue, 0
    CallFunc answer_int
    NewString "SetOrderValue 2"
    PushGlobalPage
    Push 20
    Ref 1
    Push 2
    Push 7
    CallHll VarrowEngine.SetOrderValue, 0
    CallFunc answer_bool
    NewString "GetOrderValue 2"
    PushGlobalPage
    Push 20
    Ref 1
    Push 2
    CallHll VarrowEngine.GetOrderValue, 0
    CallFunc answer_int

    ; The projection's sizes are kept as whole numbers: the parts' save
    ; holds them as 1279 and 719.
    NewString "SetProjection 1279.9 x 719.5"
    PushGlobalPage
    Push 20
    Ref 1
    Push 1279.9
    Push 719.5
    Push 10.0
    Push 70.0
    Push 45.0
    CallHll VarrowEngine.SetProjection, 0
    CallFunc answer_bool
    PushGlobalPage
    Push 26
    Push 0
    ArrayAlloc 1
    Pop
    NewString "SaveGUIStateToArray"
    PushGlobalPage
    Push 26
    Ref 1
    Push 0
    CallHll PartsEngine.SaveGUIStateToArray, 0
    CallFunc answer_bool
    NewString "projection 1279 x 719 in the save"
    CallFunc saved_projection
    CallFunc answer_int

    ; A play mode set while the particle effect loads is held until it has
    ; loaded. Only a try whose effect still loads after the mode was read
    ; shows that: a try the worker finished first is made again. Each try
    ; puts a model with its picture, read anew with the caches emptied,
    ; before the effect on the 3D worker, which keeps the effect loading
    ; while the script asks.
    PushGlobalPage
    Push 28
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    Assign 1
    Pop
    NewString "SetInstanceKind 1 of the model before the effect"
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 28
    Ref 1
    Push 1
    CallHll VarrowEngine.SetInstanceKind, 0
    CallFunc answer_bool
    PushGlobalPage
    Push 27
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.CreateInstance, 0
    Assign 1
    Pop
    NewString "SetInstanceKind 8"
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 27
    Ref 1
    Push 8
    CallHll VarrowEngine.SetInstanceKind, 0
    CallFunc answer_bool
try_effect:
    PushLocalPage
    Push 2
    VariableInc
    PushGlobalPage
    Push 20
    Ref 1
    CallHll VarrowEngine.ClearResourceCaches, 0
    Pop
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 27
    Ref 1
    Push 0
    CallHll VarrowEngine.SetMotionMode, 0
    Pop
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 28
    Ref 1
    NewString "map\\heavy"
    CallHll VarrowEngine.LoadInstance, 0
    Pop
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 27
    Ref 1
    NewString "fx\\smoke"
    CallHll VarrowEngine.LoadInstance, 0
    Pop
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 27
    Ref 1
    Push 1
    CallHll VarrowEngine.SetMotionMode, 0
    Pop
    ; k: the mode read while loading.
    PushLocalPage
    Push 0
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 27
    Ref 1
    CallHll VarrowEngine.GetMotionMode, 0
    Assign 1
    Pop
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 27
    Ref 1
    CallHll VarrowEngine.IsInstanceLoading, 0
    IfNotZero effect_loading
    CallFunc wait_for_effect
    PushLocalPage
    Push 2
    Ref 1
    Push 50
    IntLess
    IfNotZero try_effect
    NewString "e2e varrow: the effect loaded before every try"
    CallFunc say
    Jump tried
effect_loading:
    NewString "SetMotionMode 1 while the effect loads: mode read"
    PushLocalPage
    Push 0
    Ref 1
    CallFunc answer_int
    CallFunc wait_for_effect
    NewString "mode once the effect loaded"
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 27
    Ref 1
    CallHll VarrowEngine.GetMotionMode, 0
    CallFunc answer_int
tried:
    NewString "tries"
    PushLocalPage
    Push 2
    Ref 1
    CallFunc answer_int

    ; Past the table's end: the machine refuses the call, which ends the
    ; run.
    NewString "e2e varrow: past the table"
    CallFunc say
    CallHll VarrowEngine.PastTheTable, 0
    Pop
    NewString "e2e varrow: after the refused call"
    CallFunc say
    Push 0
    Return
end

; Frames until the particle instance no longer loads (the 3D worker reads
; its effect). On the virtual clock a sleep does not wait, so no count of
; frames bounds the worker's real time: the test's time limit does.
function void wait_for_effect()
wait:
    PushGlobalPage
    Push 20
    Ref 1
    PushGlobalPage
    Push 27
    Ref 1
    CallHll VarrowEngine.IsInstanceLoading, 0
    IfZero loaded
    CallHll DalvetSpriteEngine.UpdateFrame, 0
    Pop
    CallHll system.PumpMessages, 0
    Push 5
    CallHll system.Sleep, 0
    Jump wait
loaded:
    Return
end

; 1 when the saved parts hold the bytes of 1279 then 719 (little-endian
; 32-bit numbers) one after the other, else 0.
function int saved_projection()
    var int i = 0
    var int found = 0
scan:
    PushLocalPage
    Push 0
    Ref 1
    Push 8
    IntPlus
    PushGlobalPage
    Push 26
    Ref 1
    ArrayNumof
    Push 1
    IntMinus
    Push 4
    IntMultiplies
    IntLess
    IfZero scanned
    PushLocalPage
    Push 0
    Ref 1
    Push 255
    CallFunc byte_at
    PushLocalPage
    Push 0
    Ref 1
    Push 1
    IntPlus
    Push 4
    CallFunc byte_at
    IntBitAnd
    PushLocalPage
    Push 0
    Ref 1
    Push 2
    IntPlus
    Push 0
    CallFunc byte_at
    IntBitAnd
    PushLocalPage
    Push 0
    Ref 1
    Push 3
    IntPlus
    Push 0
    CallFunc byte_at
    IntBitAnd
    PushLocalPage
    Push 0
    Ref 1
    Push 4
    IntPlus
    Push 207
    CallFunc byte_at
    IntBitAnd
    PushLocalPage
    Push 0
    Ref 1
    Push 5
    IntPlus
    Push 2
    CallFunc byte_at
    IntBitAnd
    PushLocalPage
    Push 0
    Ref 1
    Push 6
    IntPlus
    Push 0
    CallFunc byte_at
    IntBitAnd
    PushLocalPage
    Push 0
    Ref 1
    Push 7
    IntPlus
    Push 0
    CallFunc byte_at
    IntBitAnd
    IfZero next
    PushLocalPage
    Push 1
    Push 1
    Assign 1
    Pop
next:
    PushLocalPage
    Push 0
    VariableInc
    Jump scan
scanned:
    PushLocalPage
    Push 1
    Ref 1
    Return
end

; 1 when byte `index` of the saved parts (after the array's first
; element, four bytes to an element, lowest first) is `value`.
function int byte_at(int index, int value)
    PushGlobalPage
    Push 26
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 4
    IntDivides
    Push 1
    IntPlus
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 4
    IntModulus
    Push 8
    IntMultiplies
    IntRightShift
    Push 255
    IntBitAnd
    PushLocalPage
    Push 1
    Ref 1
    IntEqual
    Return
end
