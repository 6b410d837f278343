; A counter that greets the player three times.
gameversion 100

struct Counter
    constructor Counter@0
    member int count = 0
end

global Counter counter group save

; A library's functions are numbered in the order they are declared, so
; those before Exit must be declared too, even when unused.
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
    function void PumpUntilInput()
    function void PumpMessages()
    function void Exit(int code)
end

function void Counter@0()
    Return
end

function int main()
    var int i = 0
loop:
    PushLocalPage
    Push 0
    Ref 1
    Push 3
    IntLess
    IfZero done
    Message "Hello!"
    PushLocalPage
    Push 0
    VariableInc
    Jump loop
done:
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end
