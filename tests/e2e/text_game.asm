; The text boxes' end-to-end game: a single-line box (30) and a multi-line
; box (31) that the input script focuses by clicks and types into through
; the main window's input method. It runs the frame each frame (the parts'
; update, the sprite engine's frame, the present) and logs the Changed and
; Fixed messages with the frame that heard them; at the end it reads both
; texts back and says whether they hold the expected code-page bytes.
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
library PombleInputEngine
    function bool GetCursorPos(ref int x, ref int y)
    function bool SetCursorPos(int x, int y)
    function bool SetHideCursorByGame(bool hide)
    function bool IsHideCursorByGame()
    function void HideCursorByKey()
    function void ResetWheel()
end

function int main()
    var int i = 0
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    CallHll PartsEngine.BeginInputGuard, 0
    ; The single-line box: 400 x 30 at (100, 100).
    Push 30
    Push 400
    Push 30
    CallHll PartsEngine.SetTextBoxSize, 0
    Push 30
    Push 100.0
    Push 100.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The multi-line box: 300 x 120 at (100, 200), black text of size 16, in
    ; the compact display mode (one line until focused, then as high as its
    ; text up to 120, its vertical bar shown once the text overflows).
    Push 31
    Push 300
    Push 120
    CallHll PartsEngine.SetMultiTextBoxSize, 0
    Push 31
    Push 0
    Push 16
    Push 0
    Push 0
    Push 0
    Push 0.0
    Push 0
    Push 0
    Push 0
    Push 0.0
    CallHll PartsEngine.SetMultiTextBoxTextProperty, 0
    Push 31
    Push 100.0
    Push 200.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 31
    Push 1
    CallHll PartsEngine.SetMultiTextBoxDisplayMode, 0
loop:
    PushLocalPage
    Push 0
    Ref 1
    Push 290
    IntLess
    IfZero done
    PushLocalPage
    Push 0
    Ref 1
    CallFunc frame
    PushLocalPage
    Push 0
    VariableInc
    Jump loop
done:
    NewString "e2e text: single %s"
    Push 30
    CallHll PartsEngine.GetTextBoxText, 0
    StringModulus 4
    CallFunc say
    NewString "e2e text: single as expected %d"
    Push 30
    CallHll PartsEngine.GetTextBoxText, 0
    NewString "Hello\xC4\xE3\xBA\xC3o\xC4\xE3!"
    StringEqual
    StringModulus 2
    CallFunc say
    NewString "e2e text: multi as expected %d"
    Push 31
    CallHll PartsEngine.GetMultiTextBoxText, 0
    NewString "line 1\n\xD6\xD0\xCE\xC4 2\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\nline 9\nline 10\nline 11 abc^def\n\xC4\xA9 12 xyo\xC4\xE3"
    StringEqual
    StringModulus 2
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; One frame in the order the engine wants it (the wheel's notches taken by
; the parts' update are cleared, as a game does), then the window's
; messages, then the GUI messages the frame raised: Changed and Fixed logged
; with the frame's number, every one popped.
function void frame(int number)
    Push 16
    Push 16
    Push 1
    Push 1.0
    Push 1.0
    CallHll PartsEngine.UpdateComponents, 0
    CallHll PombleInputEngine.ResetWheel, 0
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
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 22
    IntEqual
    IfZero notChanged
    NewString "e2e text: changed %d at %d"
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
notChanged:
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 26
    IntEqual
    IfZero popped
    NewString "e2e text: fixed %d at %d"
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
popped:
    CallHll PartsEngine.PopGUIMessage, 0
    Jump next
empty:
    Return
end
