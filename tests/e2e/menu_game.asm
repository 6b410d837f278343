; The whole menu end to end: a panel (10) behind everything; a layout box
; (20) stacking three buttons without art, "Start", "Options" and "Quit"
; (21-23, user ids 1-3); a radio button box (30) over two check boxes (31
; checked, 32); a list box (40) of 20 items; a single-line text box (50); a
; spin box (60) from 0 to 10 with two decimals; a vertical slider (70); a
; form (81) with a title inside a form group (80); a user component holding
; a key and a value, its number taken from the number pool. It runs the
; frame each frame (the parts' update, the sprite engine's frame, the
; present) and logs the messages the input script's pointer, clicks, wheel,
; typing and drag raise, with the frame that heard them. Then it takes the
; focus off the text box, saves the GUI state compressed, deletes what it
; built, loads the state and logs what it reads back before the save and
; after the first frame that follows the load (screen positions come from a
; frame's update). Its code file is assembled with one more PartsEngine
; function declared after the library's table, which it calls last.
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

; The presented frames so far, whether the form showed after the last
; frame, the saved state and the user component's number.
global int n
global int shown
global array<int> saved
global int user

function int main()
    var int i = 0
    PushGlobalPage
    Push 2
    Push 1
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 1
    Push 1
    Assign 1
    Pop
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    CallHll PartsEngine.BeginInputGuard, 0
    ; The panel over the whole screen, made first so that it lies under
    ; every other control.
    Push 10
    Push 1280
    Push 720
    CallHll PartsEngine.SetPanelSize, 0
    Push 10
    Push 40
    Push 70
    Push 100
    Push 255
    CallHll PartsEngine.SetPanelColor, 0
    ; The layout box at (40, 40): a column with 5 pixels above, so that the
    ; buttons of 120 x 30 stand at 45, 75 and 105.
    Push 20
    Push 1
    CallHll PartsEngine.SetLayoutBoxType, 0
    Push 20
    Push 5
    Push 0
    Push 0
    Push 0
    CallHll PartsEngine.SetLayoutBoxPadding, 0
    Push 20
    Push 40.0
    Push 40.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 21
    NewString "Start"
    CallHll PartsEngine.SetButtonText, 0
    Push 21
    Push 1
    CallFunc button
    Push 22
    NewString "Options"
    CallHll PartsEngine.SetButtonText, 0
    Push 22
    Push 2
    CallFunc button
    Push 23
    NewString "Quit"
    CallHll PartsEngine.SetButtonText, 0
    Push 23
    Push 3
    CallFunc button
    ; The radio button box over two check boxes at (40, 200) and (40, 240),
    ; the first checked.
    Push 31
    Push 1
    CallHll PartsEngine.SetCheckBoxChecked, 0
    Push 31
    Push 40.0
    Push 200.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 32
    Push 0
    CallHll PartsEngine.SetCheckBoxChecked, 0
    Push 32
    Push 40.0
    Push 240.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 30
    Push 31
    CallHll PartsEngine.AddRadioButtonBoxMember, 0
    Push 30
    Push 32
    CallHll PartsEngine.AddRadioButtonBoxMember, 0
    ; The list box at (300, 40), 200 x 150 with rows of 16.
    Push 40
    Push 200
    Push 150
    CallHll PartsEngine.SetListBoxSize, 0
    Push 40
    Push 300.0
    Push 40.0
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
    ; The single-line text box at (300, 250), 300 x 30.
    Push 50
    Push 300
    Push 30
    CallHll PartsEngine.SetTextBoxSize, 0
    Push 50
    Push 300.0
    Push 250.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The spin box at (300, 320), 200 x 30: 0 to 10 by 0.25, two decimals,
    ; showing 1.50.
    Push 60
    Push 200
    Push 30
    CallHll PartsEngine.SetSpinBoxSize, 0
    Push 60
    Push 0.0
    CallHll PartsEngine.SetSpinBoxMinValue, 0
    Push 60
    Push 10.0
    CallHll PartsEngine.SetSpinBoxMaxValue, 0
    Push 60
    Push 2
    CallHll PartsEngine.SetSpinBoxDecimalDigits, 0
    Push 60
    Push 0.25
    CallHll PartsEngine.SetSpinBoxIncrement, 0
    Push 60
    Push 1.5
    CallHll PartsEngine.SetSpinBoxValue, 0
    Push 60
    Push 300.0
    Push 320.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The vertical slider at (700, 40), 24 x 256, over 100 with 1 shown: its
    ; bar of 16 travels 240 pixels; a quarter of the way down.
    Push 70
    Push 24
    Push 256
    CallHll PartsEngine.SetVSliderBarSize, 0
    Push 70
    Push 100
    CallHll PartsEngine.SetVSliderBarTotal, 0
    Push 70
    Push 1
    CallHll PartsEngine.SetVSliderBarDisplay, 0
    Push 70
    Push 0.25
    CallHll PartsEngine.SetVSliderBarRate, 0
    Push 70
    Push 700.0
    Push 40.0
    CallHll PartsEngine.SetComponentPos, 0
    ; The form at (800, 300), 300 x 200, titled, its client area green, in
    ; the form group.
    Push 80
    CallHll PartsEngine.GetFormGroupTableCount, 0
    Pop
    Push 81
    Push 300
    Push 200
    CallHll PartsEngine.SetFormSize, 0
    Push 81
    NewString "Settings"
    CallHll PartsEngine.SetFormTitle, 0
    Push 81
    Push 0
    Push 120
    Push 0
    CallHll PartsEngine.SetFormClientColor, 0
    Push 81
    Push 800.0
    Push 300.0
    CallHll PartsEngine.SetComponentPos, 0
    Push 80
    Push 81
    CallHll PartsEngine.AddComponentChild, 0
    ; The user component under a number from the pool.
    PushGlobalPage
    Push 3
    CallHll PartsEngine.AllocateNumber, 0
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Ref 1
    NewString "menu"
    CallHll PartsEngine.SetUserComponentName, 0
    PushGlobalPage
    Push 3
    Ref 1
    NewString "volume"
    NewString "7"
    CallHll PartsEngine.SetUserComponentData, 0
    ; The input script plays over these frames; the group takes its form
    ; into a table of its own at its first update.
    Push 10
    CallFunc frames
    NewString "e2e menu: form group tables %d, form %d"
    Push 80
    CallHll PartsEngine.GetFormGroupTableCount, 0
    StringModulus 2
    Push 80
    Push 0
    Push 0
    Push 0
    CallHll PartsEngine.GetFormGroupForm, 0
    StringModulus 2
    CallFunc say
    Push 190
    CallFunc frames
    ; The focus off the text box; the pointer is off the controls already.
    Push 10
    CallHll PartsEngine.SetComponentFocus, 0
    Push 10
    CallFunc frames
    NewString "e2e menu: text box focused %d, panel focused %d"
    Push 50
    CallHll PartsEngine.IsComponentFocused, 0
    StringModulus 2
    Push 10
    CallHll PartsEngine.IsComponentFocused, 0
    StringModulus 2
    CallFunc say
    ; A state of 7 is refused and makes nothing.
    NewString "e2e menu: state 7 set %d exists %d"
    Push 95
    NewString "none"
    Push 0
    Push 7
    CallHll PartsEngine.SetPartsCG, 0
    StringModulus 2
    Push 95
    CallHll PartsEngine.IsComponentExist, 0
    StringModulus 2
    CallFunc say
    Push 0
    CallFunc state
    NewString "e2e menu: saved %d after frame %d"
    PushGlobalPage
    Push 2
    Ref 1
    Push 1
    CallHll PartsEngine.SaveGUIStateToArray, 0
    StringModulus 2
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
    CallFunc deleteAll
    NewString "e2e menu: deleted, next number %d, exist %d %d %d"
    CallHll PartsEngine.AllocateNumber, 0
    Duplicate 1
    CallHll PartsEngine.ReleaseNumber, 0
    StringModulus 2
    Push 22
    CallHll PartsEngine.IsComponentExist, 0
    StringModulus 2
    Push 81
    CallHll PartsEngine.IsComponentExist, 0
    StringModulus 2
    PushGlobalPage
    Push 3
    Ref 1
    CallHll PartsEngine.IsComponentExist, 0
    StringModulus 2
    CallFunc say
    NewString "e2e menu: loaded %d"
    PushGlobalPage
    Push 2
    Ref 1
    CallHll PartsEngine.LoadGUIStateFromArray, 0
    StringModulus 2
    CallFunc say
    Push 1
    CallFunc frames
    Push 1
    CallFunc state
    Push 2
    CallFunc frames
    ; The function past the library's table answers the invalid value: the
    ; call fails and the machine stops here (the input script then closes
    ; the window), so the line below is never logged.
    NewString "e2e menu: past the table %d"
    CallHll PartsEngine.PastTheTable, 0
    StringModulus 2
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; A button of 120 x 30 with its user id, laid out by the layout box.
function void button(int number, int id)
    PushLocalPage
    Push 0
    Ref 1
    Push 120
    Push 30
    CallHll PartsEngine.SetButtonSize, 0
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Push 0
    CallHll PartsEngine.SetComponentUserId, 0
    Push 20
    PushLocalPage
    Push 0
    Ref 1
    CallHll PartsEngine.AddComponentChild, 0
    Return
end

; Everything the game built, deleted, and the user component's number given
; back to the pool.
function void deleteAll()
    Push 10
    CallHll PartsEngine.DeleteComponent, 0
    Push 20
    CallHll PartsEngine.DeleteComponent, 0
    Push 21
    CallHll PartsEngine.DeleteComponent, 0
    Push 22
    CallHll PartsEngine.DeleteComponent, 0
    Push 23
    CallHll PartsEngine.DeleteComponent, 0
    Push 30
    CallHll PartsEngine.DeleteComponent, 0
    Push 31
    CallHll PartsEngine.DeleteComponent, 0
    Push 32
    CallHll PartsEngine.DeleteComponent, 0
    Push 40
    CallHll PartsEngine.DeleteComponent, 0
    Push 50
    CallHll PartsEngine.DeleteComponent, 0
    Push 60
    CallHll PartsEngine.DeleteComponent, 0
    Push 70
    CallHll PartsEngine.DeleteComponent, 0
    Push 81
    CallHll PartsEngine.DeleteComponent, 0
    Push 80
    CallHll PartsEngine.DeleteComponent, 0
    PushGlobalPage
    Push 3
    Ref 1
    CallHll PartsEngine.DeleteComponent, 0
    PushGlobalPage
    Push 3
    Ref 1
    CallHll PartsEngine.ReleaseNumber, 0
    Return
end

; What the controls hold, read back through the library (which 0 before
; the save, 1 after the load): texts, the list's selection and top, the
; check states, positions, the slider, the spin box, the form, the user
; component and the number the pool would give next (given back at once).
function void state(int which)
    var int next = 0
    NewString "e2e menu: state %d texts %s|%s|%s|%s|%s|%s"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    Push 21
    CallHll PartsEngine.GetButtonText, 0
    StringModulus 4
    Push 22
    CallHll PartsEngine.GetButtonText, 0
    StringModulus 4
    Push 23
    CallHll PartsEngine.GetButtonText, 0
    StringModulus 4
    Push 50
    CallHll PartsEngine.GetTextBoxText, 0
    StringModulus 4
    Push 81
    CallHll PartsEngine.GetFormTitle, 0
    StringModulus 4
    Push 40
    Push 19
    CallHll PartsEngine.GetListBoxItemText, 0
    StringModulus 4
    CallFunc say
    NewString "e2e menu: state %d list selected %d top %d count %d, checked %d %d"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    Push 40
    CallHll PartsEngine.GetListBoxSelectedIndex, 0
    StringModulus 2
    Push 40
    CallHll PartsEngine.GetListBoxScrollPos, 0
    StringModulus 2
    Push 40
    CallHll PartsEngine.GetListBoxItemCount, 0
    StringModulus 2
    Push 31
    CallHll PartsEngine.IsCheckBoxChecked, 0
    StringModulus 2
    Push 32
    CallHll PartsEngine.IsCheckBoxChecked, 0
    StringModulus 2
    CallFunc say
    Push 40
    PushLocalPage
    Push 0
    Ref 1
    CallFunc place
    Push 21
    PushLocalPage
    Push 0
    Ref 1
    CallFunc place
    Push 22
    PushLocalPage
    Push 0
    Ref 1
    CallFunc place
    Push 23
    PushLocalPage
    Push 0
    Ref 1
    CallFunc place
    Push 81
    PushLocalPage
    Push 0
    Ref 1
    CallFunc place
    NewString "e2e menu: state %d slider rate %.4f position %d, spin value %.4f digits %d"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    Push 70
    CallHll PartsEngine.GetVSliderBarRate, 0
    StringModulus 3
    Push 70
    CallHll PartsEngine.GetVSliderBarPos, 0
    StringModulus 2
    Push 60
    CallHll PartsEngine.GetSpinBoxValue, 0
    StringModulus 3
    Push 60
    CallHll PartsEngine.GetSpinBoxDecimalDigits, 0
    StringModulus 2
    CallFunc say
    NewString "e2e menu: state %d form shown %d tables %d, user %s %s"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    Push 81
    CallHll PartsEngine.IsComponentShow, 0
    StringModulus 2
    Push 80
    CallHll PartsEngine.GetFormGroupTableCount, 0
    StringModulus 2
    PushGlobalPage
    Push 3
    Ref 1
    CallHll PartsEngine.GetUserComponentName, 0
    StringModulus 4
    PushGlobalPage
    Push 3
    Ref 1
    NewString "volume"
    CallHll PartsEngine.GetUserComponentData, 0
    StringModulus 4
    CallFunc say
    PushLocalPage
    Push 1
    CallHll PartsEngine.AllocateNumber, 0
    Assign 1
    Pop
    NewString "e2e menu: state %d user number %d, next number %d"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 3
    Ref 1
    StringModulus 2
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 2
    CallFunc say
    PushLocalPage
    Push 1
    Ref 1
    CallHll PartsEngine.ReleaseNumber, 0
    Return
end

; Where a control stands in its parent and on the screen (rounded: the
; screen position comes out of a float transform).
function void place(int number, int which)
    NewString "e2e menu: state %d component %d at %d %d screen %d %d"
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 2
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

; count frames.
function void frames(int count)
    var int i = 0
next:
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    IntLess
    IfZero done
    CallFunc frame
    PushLocalPage
    Push 1
    VariableInc
    Jump next
done:
    Return
end

; One frame in the order the engine wants it (the wheel's notches taken by
; the parts' update are cleared, as a game does), then the window's
; messages, then the GUI messages the frame raised, every one popped and
; counted. Logged with their component, user id, first number and flag and
; the frame's number: MouseClick (4), Scroll (21), Changed (22), ChangedFlg
; (23), Selected (25), Fixed (26) and Closing (30) of the components (the
; input controller's own, component 0, left out); of MouseEnter (0) only
; the one of "Options", as the place it had among the frame's messages.
; Whether the form shows is logged whenever it changes.
function void frame()
    var int k = 0
    var int enter
    var int type = 0
    PushLocalPage
    Push 1
    Push -1
    Assign 1
    Pop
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
    PushGlobalPage
    Push 0
    VariableInc
next:
    PushLocalPage
    Push 2
    CallHll PartsEngine.GetGUIMessageType, 0
    Assign 1
    Pop
    PushLocalPage
    Push 2
    Ref 1
    Push -1
    IntEqual
    IfNotZero empty
    CallHll PartsEngine.GetGUIMessageComponent, 0
    Push 0
    IntEqual
    IfNotZero popped
    PushLocalPage
    Push 2
    Ref 1
    IfNotZero other
    CallHll PartsEngine.GetGUIMessageComponent, 0
    Push 22
    IntEqual
    IfZero popped
    PushLocalPage
    Push 1
    PushLocalPage
    Push 0
    Ref 1
    Assign 1
    Pop
    Jump popped
other:
    PushLocalPage
    Push 2
    Ref 1
    Push 4
    IntEqual
    IfNotZero logged
    PushLocalPage
    Push 2
    Ref 1
    Push 21
    IntLess
    IfNotZero popped
    PushLocalPage
    Push 2
    Ref 1
    Push 24
    IntLess
    IfNotZero logged
    PushLocalPage
    Push 2
    Ref 1
    Push 25
    IntEqual
    IfNotZero logged
    PushLocalPage
    Push 2
    Ref 1
    Push 26
    IntEqual
    IfNotZero logged
    PushLocalPage
    Push 2
    Ref 1
    Push 30
    IntEqual
    IfZero popped
logged:
    NewString "e2e menu: message %d from %d id %d with %d, %d at %d"
    PushLocalPage
    Push 2
    Ref 1
    StringModulus 2
    CallHll PartsEngine.GetGUIMessageComponent, 0
    StringModulus 2
    CallHll PartsEngine.GetGUIMessageUserId, 0
    StringModulus 2
    Push 0
    CallHll PartsEngine.GetGUIMessageInt, 0
    StringModulus 2
    Push 0
    CallHll PartsEngine.GetGUIMessageBool, 0
    StringModulus 2
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
popped:
    CallHll PartsEngine.PopGUIMessage, 0
    PushLocalPage
    Push 0
    VariableInc
    Jump next
empty:
    PushLocalPage
    Push 1
    Ref 1
    Push 0
    IntLess
    IfNotZero entered
    NewString "e2e menu: MouseEnter from 22 as message %d of %d at %d"
    PushLocalPage
    Push 1
    Ref 1
    Push 1
    IntPlus
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
entered:
    Push 81
    CallHll PartsEngine.IsComponentShow, 0
    PushGlobalPage
    Push 1
    Ref 1
    IntEqual
    IfNotZero same
    PushGlobalPage
    Push 1
    Push 81
    CallHll PartsEngine.IsComponentShow, 0
    Assign 1
    Pop
    NewString "e2e menu: form shown %d at %d"
    PushGlobalPage
    Push 1
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say
same:
    Return
end
