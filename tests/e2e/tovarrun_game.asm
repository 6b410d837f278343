; A game for the runtime's end-to-end tests: it reports through the error
; notice (the log in log mode) that it runs, writes a debug output line (seen
; in debug mode only), then asks the window to quit.
gameversion 123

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

function int main()
    NewString "tovarrun e2e: the script runs"
    CallHll system.Error, 0
    ; Written to the log in debug mode only.
    NewString "tovarrun e2e: debug output"
    CallHll system.DebugOutput, 0
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end
