; The log viewer's game for the real window: it opens the viewer under its
; own title, writes a few lines to it, keeps the window up for a while with
; the message pump running, then closes it and ends.
global int i

.include "../../tools/ain/include/system_library.inc.asm"
library LorrowLogViewer
    function bool Open()
    function bool Close()
    function bool IsOpen()
    function void SetTitle(string title)
    function bool AddText(string text)
    function bool Clear()
    function void SetSettingFolder(string folder)
end

function int main()
    NewString "Scenario log"
    CallHll LorrowLogViewer.SetTitle, 0
    NewString "viewer open "
    CallHll LorrowLogViewer.Open, 0
    ToString int
    StringPlus
    CallFunc say
    NewString "The rain had not stopped since morning.\nThe lamps along the canal were lit.\n"
    CallHll LorrowLogViewer.AddText, 0
    Pop
    NewString "漢字のログ行です。\nLast line"
    CallHll LorrowLogViewer.AddText, 0
    Pop
    PushGlobalPage
    Push 0
    Push 0
    Assign 1
    Pop
wait:
    PushGlobalPage
    Push 0
    Ref 1
    Push 250
    IntLess
    IfZero done
    CallHll system.PumpMessages, 0
    Push 20
    CallHll system.Sleep, 0
    PushGlobalPage
    Push 0
    VariableInc
    Jump wait
done:
    NewString "viewer closed "
    CallHll LorrowLogViewer.Close, 0
    ToString int
    StringPlus
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

.include "../../tools/ain/include/say.inc.asm"
