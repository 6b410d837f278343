; The text box in a real window: a single-line box (30) at (100, 100) that
; the test focuses with a click and types into through the window system.
; The game runs its frames until the box holds "tovar", then sixty more
; (so that the screen can be read while it shows), and ends with status 0.
.include "../../tools/ain/include/system_library.inc.asm"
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
    var int left
    PushLocalPage
    Push 0
    Push 60
    Assign 1
    Pop
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    CallHll PartsEngine.BeginInputGuard, 0
    Push 30
    Push 400
    Push 30
    CallHll PartsEngine.SetTextBoxSize, 0
    Push 30
    Push 100.0
    Push 100.0
    CallHll PartsEngine.SetComponentPos, 0
loop:
    PushLocalPage
    Push 0
    Ref 1
    IfZero done
    CallFunc frame
    Push 30
    CallHll PartsEngine.GetTextBoxText, 0
    NewString "tovar"
    StringEqual
    IfZero loop
    PushLocalPage
    Push 0
    VariableDec
    Jump loop
done:
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; One frame: the parts' update, the sprite engine's frame, the present, the
; window's messages; the GUI messages are dropped.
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
    CallHll PartsEngine.PopGUIMessage, 0
    Jump next
empty:
    Return
end
