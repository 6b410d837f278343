; The main view's end-to-end game: it draws nothing and presents three frames
; through the SystemService library, then ends; the runtime writes each
; presented frame, which shows the black of an empty picture.
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
    function void PumpUntilInput()
    function void PumpMessages()
    function void Exit(int code)
    function void Restart()
    function bool IsDebugMode()
    function void Unused7()
    function void Unused8()
    function void Unused9()
    function void Unused10()
    function void Unused11()
    function void Unused12()
    function void Unused13()
    function void Unused14()
    function void Unused15()
    function void Unused16()
    function void Unused17()
    function void Unused18()
    function void Unused19()
    function void Unused20()
    function void Unused21()
    function string DebugOutput(string text)
    function void Unused23()
    function string Error(string text)
end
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
