; The controls' end-to-end game: a button, a check box, a vertical and a
; horizontal scroll bar and a message window, none with pictures of its own,
; so that every face is drawn by the controls themselves; and two buttons
; with pictures, one with the state CGs of the game's CG archive and a
; caption, one with the state flats of its flat archive. It runs the frame
; each frame (the parts' update, the sprite engine's frame, the present) and
; logs the Scroll and ChangedFlg messages that the input script's presses,
; drags and clicks raise, the pictured buttons' MouseEnter, MouseOnCursor,
; MouseLeave and MouseClick messages, and every Created message. The
; message window reveals its first text at its character speed times the
; game's rate and shows its key-wait mark from frame 100; a second text,
; read before under a name of the read-message store, is finished at once
; and shows in the read colour. Near the end a third text is saved in the
; GUI state half revealed and loaded back over a fourth: it shows whole.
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
library MsgSkip
    function void SetRead(int message)
    function int IsRead(int message)
    function void SetReadByName(string name, int id, int mark)
    function int IsReadByName(string name, int id, int mark)
end

; The message window asks the game how fast its text goes, and in which
; colour read text shows.
global array<int> saved

function float message::detail::GetMessageSpeedRate()
    Push 2.0
    Return
end

function void message::detail::GetReadMessageTextColor(ref int red, ref int green, ref int blue)
    PushLocalPage
    Push 0
    Ref 2
    Push 200
    Assign 1
    Pop
    PushLocalPage
    Push 2
    Ref 2
    Push 0
    Assign 1
    Pop
    PushLocalPage
    Push 4
    Ref 2
    Push 0
    Assign 1
    Pop
    Return
end

function int main()
    var int i = 0
    ; The GUI state's array, empty until the state is saved into it.
    PushGlobalPage
    Push 0
    Push 0
    ArrayAlloc 1
    Pop
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    CallHll PartsEngine.BeginInputGuard, 0
    ; The button: 120 x 40 at (100, 100), colour 200.
    Push 20
    Push 120
    Push 40
    CallHll PartsEngine.SetButtonSize, 0
    Push 20
    Push 100.0
    Push 100.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The check box: 16 x 16 at (300, 100).
    Push 21
    Push 0
    CallHll PartsEngine.SetCheckBoxChecked, 0
    Push 21
    Push 300.0
    Push 100.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The vertical scroll bar: 24 x 256 at (500, 100), 10 of 100 shown,
    ; 5 a click.
    Push 22
    Push 100
    CallHll PartsEngine.SetVScrollbarTotal, 0
    Push 22
    Push 10
    CallHll PartsEngine.SetVScrollbarDisplay, 0
    Push 22
    Push 5
    CallHll PartsEngine.SetVScrollbarClickMove, 0
    Push 22
    Push 500.0
    Push 100.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The horizontal scroll bar: 256 x 24 at (600, 400), all of 10 shown.
    Push 23
    Push 10
    CallHll PartsEngine.SetHScrollbarTotal, 0
    Push 23
    Push 10
    CallHll PartsEngine.SetHScrollbarDisplay, 0
    Push 23
    Push 600.0
    Push 400.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The message window at (100, 440), black text 26 high.
    Push 24
    Push 100.0
    Push 440.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 24
    Push 0
    Push 26
    Push 0
    Push 0
    Push 0
    Push 0.0
    Push 0
    Push 0
    Push 0
    Push 0.0
    CallHll PartsEngine.SetMessageWindowTextProperty, 0
    Push 24
    NewString "MMMMMMMMMMMMMMMMMMMM"
    Push 0
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine.SetMessageWindowText, 0
    ; Its key-wait mark, hidden until frame 100, near its bottom right.
    Push 24
    Push 980
    Push 200
    Push 0
    CallHll PartsEngine.SetMessageWindowKeyWaitMarkPos, 0
    ; The CG-look button at (700, 150): the archive's "cgbtn" pictures
    ; with the caption "OK".
    Push 25
    NewString "cgbtn"
    CallHll PartsEngine.SetButtonCGName, 0
    Push 25
    NewString "OK"
    CallHll PartsEngine.SetButtonText, 0
    Push 25
    Push 700.0
    Push 150.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The flat-look button at (900, 150): the archive's "flatbtn" flats.
    Push 26
    NewString "flatbtn"
    CallHll PartsEngine.SetButtonFlatName, 0
    Push 26
    Push 900.0
    Push 150.0
    CallHll PartsEngine.SetComponentPos, 0
loop:
    PushLocalPage
    Push 0
    Ref 1
    Push 300
    IntLess
    IfZero done
    PushLocalPage
    Push 0
    Ref 1
    Push 100
    IntEqual
    IfZero marked
    Push 24
    Push 1
    CallHll PartsEngine.SetMessageWindowKeyWaitMarkShow, 0
marked:
    ; From frame 230 the CG-look button is disabled.
    PushLocalPage
    Push 0
    Ref 1
    Push 230
    IntEqual
    IfZero enabled
    Push 25
    Push 0
    CallHll PartsEngine.SetButtonEnabled, 0
enabled:
    ; Frame 280 starts a third text; frame 282 saves the GUI state with it
    ; half revealed; frame 283 starts a fourth; frame 284 loads the state.
    PushLocalPage
    Push 0
    Ref 1
    Push 280
    IntEqual
    IfZero third
    Push 24
    NewString "MMMMMMMMMMMMMMMMMMMM"
    Push 3
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine.SetMessageWindowText, 0
third:
    PushLocalPage
    Push 0
    Ref 1
    Push 282
    IntEqual
    IfZero kept
    NewString "e2e controls: saved %d"
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    CallHll PartsEngine.SaveGUIStateToArray, 0
    StringModulus 2
    CallFunc say
kept:
    PushLocalPage
    Push 0
    Ref 1
    Push 283
    IntEqual
    IfZero fourth
    Push 24
    NewString "WWWWWWWWWWWWWWWWWWWW"
    Push 4
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine.SetMessageWindowText, 0
fourth:
    PushLocalPage
    Push 0
    Ref 1
    Push 284
    IntEqual
    IfZero loaded
    NewString "e2e controls: loaded %d"
    PushGlobalPage
    Push 0
    Ref 1
    CallHll PartsEngine.LoadGUIStateFromArray, 0
    StringModulus 2
    CallFunc say
loaded:
    ; Frame 140 shows a new text, read up to mark 12 of the scene's key 7,
    ; finished at once.
    PushLocalPage
    Push 0
    Ref 1
    Push 140
    IntEqual
    IfZero shown
    NewString "scene"
    Push 7
    Push 12
    CallHll MsgSkip.SetReadByName, 0
    Push 24
    NewString "WWWWWWWWWWWWWWWWWWWW"
    Push 0
    NewString "scene"
    Push 7
    Push 10
    CallHll PartsEngine.SetMessageWindowText, 0
    Push 24
    CallHll PartsEngine.FinishMessageWindowText, 0
    NewString "e2e controls: finished %d"
    Push 24
    CallHll PartsEngine.IsMessageWindowTextFinished, 0
    StringModulus 2
    CallFunc say
shown:
    CallFunc frame
    PushLocalPage
    Push 0
    VariableInc
    Jump loop
done:
    NewString "e2e controls: check box %d"
    Push 21
    CallHll PartsEngine.IsCheckBoxChecked, 0
    StringModulus 2
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; One frame in the order the engine wants it, then the window's messages,
; then the GUI messages the frame raised: Scroll and ChangedFlg logged,
; every one popped.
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
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 21
    IntEqual
    IfZero notScroll
    NewString "e2e controls: scroll %d, position %d of %d"
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    Push 0
    CallHll PartsEngine.GetGUIMessageInt, 0
    StringModulus 2
    Push 1
    CallHll PartsEngine.GetGUIMessageInt, 0
    StringModulus 2
    CallFunc say
notScroll:
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 24
    IntEqual
    IfZero notCreated
    NewString "e2e controls: created %d"
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    CallFunc say
notCreated:
    ; The pictured buttons' MouseEnter (0), MouseLeave (2), MouseClick (4)
    ; and MouseOnCursor (6).
    CallHll PartsEngine.GetGUIMessageComponent, 0
    Push 25
    IntLess
    IfNotZero notPictured
    CallHll PartsEngine.GetGUIMessageComponent, 0
    Push 27
    IntLess
    IfZero notPictured
    CallHll PartsEngine.GetGUIMessageType, 0
    IfZero pictured
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 2
    IntEqual
    IfNotZero pictured
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 4
    IntEqual
    IfNotZero pictured
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 6
    IntEqual
    IfZero notPictured
pictured:
    NewString "e2e controls: button %d, event %d"
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    CallHll PartsEngine.GetGUIMessageType, 0
    StringModulus 2
    CallFunc say
notPictured:
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 23
    IntEqual
    IfZero popped
    NewString "e2e controls: changed %d, flag %d"
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    Push 0
    CallHll PartsEngine.GetGUIMessageBool, 0
    StringModulus 2
    CallFunc say
popped:
    CallHll PartsEngine.PopGUIMessage, 0
    Jump next
empty:
    Return
end
