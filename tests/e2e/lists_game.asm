; The lists' end-to-end game: a list box (40) of 20 items, a layout box (60)
; that stacks its four buttons in a column and wraps the fourth into a
; second one, and a radio button box (50) over two check boxes (51 checked,
; 52). It runs the frame each frame (the parts' update, the sprite engine's
; frame, the present) and logs the MouseClick, Changed, ChangedFlg and
; Selected messages that the input script's clicks and wheel raise, with
; the frame that heard them; at the end it logs the list's selection and
; top, both check boxes' states, where the layout put its buttons and the
; layout box's size.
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
    ; The list box at (100, 100) in its default size, 200 x 150 with rows of
    ; 16: nine rows of the 20 items show.
    Push 40
    Push 200
    Push 150
    CallHll PartsEngine.SetListBoxSize, 0
    Push 40
    Push 100.0
    Push 100.0
    CallHll PartsEngine.SetComponentPos, 0
items:
    PushLocalPage
    Push 0
    Ref 1
    Push 20
    IntLess
    IfZero itemsDone
    Push 40
    NewString "item %d"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    CallHll PartsEngine.AddListBoxItem, 0
    PushLocalPage
    Push 0
    VariableInc
    Jump items
itemsDone:
    ; The radio button box over two check boxes of 16 x 16 at (500, 100)
    ; and (500, 140), the first checked.
    Push 51
    Push 1
    CallHll PartsEngine.SetCheckBoxChecked, 0
    Push 51
    Push 500.0
    Push 100.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 52
    Push 0
    CallHll PartsEngine.SetCheckBoxChecked, 0
    Push 52
    Push 500.0
    Push 140.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 50
    Push 51
    CallHll PartsEngine.AddRadioButtonBoxMember, 0
    Push 50
    Push 52
    CallHll PartsEngine.AddRadioButtonBoxMember, 0
    ; The layout box at (700, 100): a column from the top-left, 5 pixels of
    ; padding above, wrapping at 70 pixels, so that three buttons of 80 x 20
    ; stack at 5, 25 and 45 and the fourth starts a second column.
    Push 60
    Push 1
    CallHll PartsEngine.SetLayoutBoxType, 0
    Push 60
    Push 1
    Push 70.0
    CallHll PartsEngine.SetLayoutBoxWrap, 0
    Push 60
    Push 5
    Push 0
    Push 0
    Push 0
    CallHll PartsEngine.SetLayoutBoxPadding, 0
    Push 60
    Push 700.0
    Push 100.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 61
    CallFunc button
    Push 62
    CallFunc button
    Push 63
    CallFunc button
    Push 64
    CallFunc button
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
loop:
    PushLocalPage
    Push 0
    Ref 1
    Push 130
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
    NewString "e2e lists: list selected %d top %d"
    Push 40
    CallHll PartsEngine.GetListBoxSelectedIndex, 0
    StringModulus 2
    Push 40
    CallHll PartsEngine.GetListBoxScrollPos, 0
    StringModulus 2
    CallFunc say
    NewString "e2e lists: checked %d %d"
    Push 51
    CallHll PartsEngine.IsCheckBoxChecked, 0
    StringModulus 2
    Push 52
    CallHll PartsEngine.IsCheckBoxChecked, 0
    StringModulus 2
    CallFunc say
    Push 61
    CallFunc place
    Push 62
    CallFunc place
    Push 63
    CallFunc place
    Push 64
    CallFunc place
    NewString "e2e lists: layout size %d %d"
    Push 60
    Push 1
    CallHll PartsEngine.GetComponentWidth, 0
    StringModulus 2
    Push 60
    Push 1
    CallHll PartsEngine.GetComponentHeight, 0
    StringModulus 2
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; A button of 80 x 20 laid out by the layout box.
function void button(int number)
    PushLocalPage
    Push 0
    Ref 1
    Push 80
    Push 20
    CallHll PartsEngine.SetButtonSize, 0
    Push 60
    PushLocalPage
    Push 0
    Ref 1
    CallHll PartsEngine.AddComponentChild, 0
    Return
end

; Where the layout put a button: its position in the box and on the screen
; (rounded: the screen position comes out of a float transform).
function void place(int number)
    NewString "e2e lists: button %d at %d %d screen %d %d"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    CallHll PartsEngine.GetComponentPosX, 0
    FloatToInt
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    CallHll PartsEngine.GetComponentPosY, 0
    FloatToInt
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    CallHll PartsEngine.GetComponentScreenX, 0
    Push 0.5
    F_PLUS
    FloatToInt
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    CallHll PartsEngine.GetComponentScreenY, 0
    Push 0.5
    F_PLUS
    FloatToInt
    StringModulus 2
    CallFunc say
    Return
end

; One frame in the order the engine wants it (the wheel's notches taken by
; the parts' update are cleared, as a game does), then the window's
; messages, then the GUI messages the frame raised: MouseClick (4), Changed
; (22), ChangedFlg (23) and Selected (25) of the components logged with
; their component, their first number and flag and the frame's number (the
; input controller's own clicks, component 0, left out), every one popped.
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
    CallHll PartsEngine.GetGUIMessageComponent, 0
    Push 0
    IntEqual
    IfNotZero popped
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 4
    IntEqual
    IfNotZero logged
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 22
    IntEqual
    IfNotZero logged
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 23
    IntEqual
    IfNotZero logged
    CallHll PartsEngine.GetGUIMessageType, 0
    Push 25
    IntEqual
    IfZero popped
logged:
    NewString "e2e lists: message %d from %d with %d, %d at %d"
    CallHll PartsEngine.GetGUIMessageType, 0
    StringModulus 2
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    Push 0
    CallHll PartsEngine.GetGUIMessageInt, 0
    StringModulus 2
    Push 0
    CallHll PartsEngine.GetGUIMessageBool, 0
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
