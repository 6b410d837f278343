; The sprite kinds end to end through the PartsEngine library: a horizontal
; and a vertical gauge whose rate the game raises each frame, numerals of the
; three display types counting up (glyph CGs, one CG cut into cells, text), a
; flat animation, a picture built from construction steps handed over as
; script arrays, and a movie, over thirty frames. Then the GUI state is saved
; compressed into an int array, the parts are deleted and the state loaded
; again before one more frame; last, an asynchronous CG, flat and
; construction request each keep IsAnyLoading true until they arrive.
.include "../../tools/ain/include/system_library.inc.asm"
.include "../../tools/ain/include/say.inc.asm"
.include "../../tools/ain/include/parts_engine_library.inc.asm"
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

; The frame counter, a construction step's four arrays and the saved state.
global int n
global array<int> ints
global array<float> floats
global array<string> texts
global array<int> points
global array<int> saved

function int main()
    PushGlobalPage
    Push 2
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 3
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 4
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 5
    Push 1
    ArrayAlloc 1
    Pop
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    ; A horizontal gauge 200 x 20 at (40, 40), a vertical one 20 x 100 at (300, 40).
    Push 20
    NewString "hbar"
    Push 1
    CallHll PartsEngine.SetPartsHGaugeCG, 0
    Pop
    Push 20
    Push 40.0
    Push 40.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 21
    NewString "vbar"
    Push 1
    CallHll PartsEngine.SetPartsVGaugeCG, 0
    Pop
    Push 21
    Push 300.0
    Push 40.0
    CallHll PartsEngine.SetComponentPos, 0
    ; Three digits of glyph CGs num0 ... num9 at (40, 160).
    Push 22
    NewString "num%d"
    Push 1
    CallHll PartsEngine.SetPartsNumeralCG, 0
    Pop
    Push 22
    Push 3
    Push 1
    CallHll PartsEngine.SetPartsNumeralDigitCount, 0
    Pop
    Push 22
    Push 40.0
    Push 160.0
    CallHll PartsEngine.SetComponentPos, 0
    ; Four digits cut from the strip, ten pixels a glyph, at (40, 200).
    Push 23
    NewString "strip"
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 10
    Push 1
    CallHll PartsEngine.SetPartsNumeralCGWidthList, 0
    Pop
    Push 23
    Push 4
    Push 1
    CallHll PartsEngine.SetPartsNumeralDigitCount, 0
    Pop
    Push 23
    Push 40.0
    Push 200.0
    CallHll PartsEngine.SetComponentPos, 0
    ; Four digits of white text 32 high at (40, 240).
    Push 24
    Push 0
    Push 32
    Push 255
    Push 255
    Push 255
    Push 0.0
    Push 0
    Push 0
    Push 0
    Push 0.0
    Push 1
    CallHll PartsEngine.SetPartsNumeralTextProperty, 0
    Push 24
    Push 4
    Push 1
    CallHll PartsEngine.SetPartsNumeralDigitCount, 0
    Pop
    Push 24
    Push 40.0
    Push 240.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The flat at (600, 40).
    NewString "e2e sprites: flat %d"
    Push 25
    NewString "anim"
    Push 1
    CallHll PartsEngine.SetPartsFlat, 0
    StringModulus 2
    CallFunc say
    Push 25
    Push 600.0
    Push 40.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The constructed picture at (40, 320), built now.
    Push 26
    CallFunc picture
    NewString "e2e sprites: built %d"
    Push 26
    Push 1
    CallHll PartsEngine.BuildPartsConstruction, 0
    StringModulus 2
    CallFunc say
    Push 26
    Push 40.0
    Push 320.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The movie at (900, 40), over a dark background colour.
    NewString "e2e sprites: movie %d"
    Push 27
    NewString "movie.riri"
    Push 5
    Push 0
    Push 10
    Push 20
    Push 30
    Push 1
    CallHll PartsEngine.SetPartsMovie, 0
    StringModulus 2
    CallFunc say
    Push 27
    Push 0
    Push 1
    CallHll PartsEngine.PlayPartsMovie, 0
    Pop
    Push 27
    Push 900.0
    Push 40.0
    CallHll PartsEngine.SetComponentPos, 0
    ; Thirty frames: n of 40 for both gauges, n, 7n and 13n for the numerals.
loop:
    PushGlobalPage
    Push 0
    VariableInc
    Push 20
    PushGlobalPage
    Push 0
    Ref 1
    IntToFloat
    Push 40.0
    Push 1
    CallHll PartsEngine.SetPartsHGaugeRate, 0
    Pop
    Push 21
    PushGlobalPage
    Push 0
    Ref 1
    IntToFloat
    Push 40.0
    Push 1
    CallHll PartsEngine.SetPartsVGaugeRate, 0
    Pop
    Push 22
    PushGlobalPage
    Push 0
    Ref 1
    Push 1
    CallHll PartsEngine.SetPartsNumeralValue, 0
    Pop
    Push 23
    PushGlobalPage
    Push 0
    Ref 1
    Push 7
    IntMultiplies
    Push 1
    CallHll PartsEngine.SetPartsNumeralValue, 0
    Pop
    Push 24
    PushGlobalPage
    Push 0
    Ref 1
    Push 13
    IntMultiplies
    Push 1
    CallHll PartsEngine.SetPartsNumeralValue, 0
    Pop
    CallFunc frame
    PushGlobalPage
    Push 0
    Ref 1
    Push 30
    IntLess
    IfNotZero loop
    ; The state saved compressed, every part deleted, the state loaded, a frame.
    NewString "e2e sprites: saved %d"
    PushGlobalPage
    Push 5
    Ref 1
    Push 1
    CallHll PartsEngine.SaveGUIStateToArray, 0
    StringModulus 2
    CallFunc say
    Push 20
    CallFunc deleteFrom
    NewString "e2e sprites: deleted %d"
    Push 26
    CallHll PartsEngine.IsComponentExist, 0
    StringModulus 2
    CallFunc say
    NewString "e2e sprites: loaded %d"
    PushGlobalPage
    Push 5
    Ref 1
    CallHll PartsEngine.LoadGUIStateFromArray, 0
    StringModulus 2
    CallFunc say
    CallFunc frame
    ; Asynchronous requests, one at a time, off the screen.
    Push 30
    NewString "big"
    Push 1
    CallHll PartsEngine.SetPartsCGAsync, 0
    Pop
    Push 1
    CallFunc waitLoaded
    Push 31
    NewString "anim2"
    Push 1
    CallHll PartsEngine.SetPartsFlatAsync, 0
    Pop
    Push 2
    CallFunc waitLoaded
    Push 32
    CallFunc picture
    Push 32
    Push 1
    CallHll PartsEngine.BuildPartsConstructionAsync, 0
    Pop
    Push 3
    CallFunc waitLoaded
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; Parts first ... first + 7 deleted.
function void deleteFrom(int first)
    var int i = 0
next:
    PushLocalPage
    Push 1
    Ref 1
    Push 8
    IntLess
    IfZero done
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntPlus
    CallHll PartsEngine.DeleteComponent, 0
    PushLocalPage
    Push 1
    VariableInc
    Jump next
done:
    Return
end

; Logs a request, waits for it on the frame's update (the workers run while
; the game sleeps), and logs that nothing loads any more. Whether the worker
; is still busy right after the request is a race with the worker, which a
; fast load on an idle core wins.
function void waitLoaded(int request)
    var int i = 0
    NewString "e2e sprites: request %d sent"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
wait:
    CallHll PartsEngine.IsAnyLoading, 0
    IfZero arrived
    PushLocalPage
    Push 1
    Ref 1
    Push 5000
    IntLess
    IfZero arrived
    Push 16
    Push 16
    Push 1
    Push 1.0
    Push 1.0
    CallHll PartsEngine.UpdateComponents, 0
    Push 2
    CallHll system.Sleep, 0
    PushLocalPage
    Push 1
    VariableInc
    Jump wait
arrived:
    NewString "e2e sprites: request %d arrived, loading %d"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    CallHll PartsEngine.IsAnyLoading, 0
    StringModulus 2
    CallFunc say
    Return
end

; The picture's steps, each passed as four arrays: a 120 x 80 surface, a blue
; fill, a yellow blended fill at (30, 20) 40 x 30, a red rectangle's outline
; two wide at (80, 10) 30 x 60.
function void picture(int number)
    Push 0
    CallFunc newStep
    Push 10
    Push 120
    CallFunc setInt
    Push 11
    Push 80
    CallFunc setInt
    PushLocalPage
    Push 0
    Ref 1
    CallFunc addStep
    Push 3
    CallFunc newStep
    Push 10
    Push 120
    CallFunc setInt
    Push 11
    Push 80
    CallFunc setInt
    Push 40
    Push 60
    Push 160
    CallFunc colour
    PushLocalPage
    Push 0
    Ref 1
    CallFunc addStep
    Push 4
    CallFunc newStep
    Push 6
    Push 30
    CallFunc setInt
    Push 7
    Push 20
    CallFunc setInt
    Push 10
    Push 40
    CallFunc setInt
    Push 11
    Push 30
    CallFunc setInt
    Push 250
    Push 220
    Push 0
    CallFunc colour
    PushLocalPage
    Push 0
    Ref 1
    CallFunc addStep
    Push 10
    CallFunc newStep
    Push 6
    Push 80
    CallFunc setInt
    Push 7
    Push 10
    CallFunc setInt
    Push 10
    Push 30
    CallFunc setInt
    Push 11
    Push 60
    CallFunc setInt
    Push 34
    Push 2
    CallFunc setInt
    Push 230
    Push 20
    Push 20
    CallFunc colour
    PushLocalPage
    Push 0
    Ref 1
    CallFunc addStep
    Return
end

; A new step of the command: forty ints, all 0 but the command.
function void newStep(int command)
    PushGlobalPage
    Push 1
    Push 40
    ArrayAlloc 1
    Pop
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    CallFunc setInt
    Return
end

function void setInt(int at, int value)
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Assign 1
    Pop
    Return
end

; The step's first colour, opaque.
function void colour(int r, int g, int b)
    Push 12
    PushLocalPage
    Push 0
    Ref 1
    CallFunc setInt
    Push 13
    PushLocalPage
    Push 1
    Ref 1
    CallFunc setInt
    Push 14
    PushLocalPage
    Push 2
    Ref 1
    CallFunc setInt
    Push 15
    Push 255
    CallFunc setInt
    Return
end

function void addStep(int number)
    PushLocalPage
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
    Push 1
    CallHll PartsEngine.AddPartsConstructionProcess, 0
    Return
end

; One frame in the order the engine wants it.
function void frame()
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
