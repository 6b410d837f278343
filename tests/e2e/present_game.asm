; The main view's end-to-end game: it draws nothing and presents three frames
; through the SystemService library, then ends; the runtime writes each
; presented frame, which shows the black of an empty picture.
.include "../../tools/ain/include/system_library.inc.asm"
library SystemService
    function int GetGameVersion()
    function string GetGameName()
    function bool IsFullScreen()
    function bool ChangeToWindow()
    function bool ChangeToFullScreen()
    function bool ResetWindowPlacement()
    function bool Present()
end

function int main()
    CallHll SystemService.Present, 0
    Pop
    CallHll SystemService.Present, 0
    Pop
    CallHll SystemService.Present, 0
    Pop
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end
