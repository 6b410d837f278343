; The parts engine's end-to-end game: through the PartsEngine library it
; pushes a layer, shows CGs of the game's archive as parts (placed with
; different origin modes, Z and alpha), runs the frame each frame (the parts'
; update, the sprite engine's frame, the present), moves the picture after
; three frames, and logs the GUI messages that the input script's pointer
; and click raise. At the end it writes a screen image.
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

function int main()
    var int i = 0
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    ; The layers take input from here on.
    CallHll PartsEngine.BeginInputGuard, 0
    ; The picture: its top left at (100, 80), above the green.
    Push 10
    NewString "pic"
    Push 0
    Push 1
    CallHll PartsEngine.SetPartsCG, 0
    Pop
    Push 10
    Push 100.0
    Push 80.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 10
    Push 2
    CallHll PartsEngine.SetComponentZ, 0
    Push 10
    Push 1
    CallHll PartsEngine.SetComponentClickEnabled, 0
    Push 10
    Push 77
    Push 5
    CallHll PartsEngine.SetComponentUserId, 0
    ; The green, centred on (140, 90): 100 to 180 across, 60 to 120 down.
    Push 11
    NewString "back"
    Push 0
    Push 1
    CallHll PartsEngine.SetPartsCG, 0
    Pop
    Push 11
    Push 140.0
    Push 90.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 11
    Push 5
    CallHll PartsEngine.SetComponentOriginMode, 0
    Push 11
    Push 1
    CallHll PartsEngine.SetComponentZ, 0
    ; The green again, at half alpha, its bottom right at (680, 460).
    Push 12
    NewString "back"
    Push 0
    Push 1
    CallHll PartsEngine.SetPartsCG, 0
    Pop
    Push 12
    Push 680.0
    Push 460.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 12
    Push 9
    CallHll PartsEngine.SetComponentOriginMode, 0
    Push 12
    Push 128
    CallHll PartsEngine.SetComponentAlpha, 0
    ; A text, white, 32 high, its top left at (300, 500), shown whole at once.
    Push 13
    NewString "Tovar"
    Push 1
    CallHll PartsEngine.SetPartsText, 0
    Pop
    Push 13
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
    CallHll PartsEngine.SetPartsTextSurfaceProperty, 0
    Pop
    Push 13
    Push 0
    Push 1
    CallHll PartsEngine.SetPartsTextCharTime, 0
    Push 13
    Push 300.0
    Push 500.0
    CallHll PartsEngine.SetComponentPos, 0
    CallFunc frame
    CallFunc frame
    CallFunc frame
    Push 10
    Push 400.0
    Push 300.0
    CallHll PartsEngine.SetComponentPos, 0
loop:
    PushLocalPage
    Push 0
    Ref 1
    Push 27
    IntLess
    IfZero done
    CallFunc frame
    PushLocalPage
    Push 0
    VariableInc
    Jump loop
done:
    NewString "e2e parts: screen image %d"
    NewString "shot.qnt"
    Push 320
    CallHll PartsEngine.SaveScreenImage, 0
    StringModulus 2
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; One frame in the order the engine wants it, then the window's messages,
; then every GUI message the frame raised, logged and popped.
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
next:
    CallHll PartsEngine.GetGUIMessageType, 0
    Push -1
    IntEqual
    IfNotZero empty
    ; A click's third variable is its button.
    NewString "e2e parts: message %d, component %d, user %d, key %d"
    CallHll PartsEngine.GetGUIMessageType, 0
    StringModulus 2
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    CallHll PartsEngine.GetGUIMessageUserId, 0
    StringModulus 2
    Push 2
    CallHll PartsEngine.GetGUIMessageInt, 0
    StringModulus 2
    CallFunc say
    CallHll PartsEngine.PopGUIMessage, 0
    Jump next
empty:
    Return
end
