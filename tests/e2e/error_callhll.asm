; A call into a native library that nothing serves in the runner is a fatal
; script error naming the library and the function. Library 0 is the system
; library, whose first functions the machine serves itself.
library system
    function void ResumeSave()
end

library TextFile
    function int Unserved(int value)
end

function int main()
    Push 7
    CallHll TextFile.Unserved, 0
    Pop
    Push 0
    Return
end
