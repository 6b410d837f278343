; A game for the debugger's end-to-end session: main sets its local v to 5,
; reports v, and ends. The session stops it on the report's line, reads v,
; changes it to 42 and lets the game end with the changed value in its log.
gameversion 1

.include "../../tools/ain/include/system_library.inc.asm"

function int main()
    var int v
    ; source line 0: v = 5
    PushLocalPage
    Push 0
    Push 5
    Assign 1
    Pop
    ; source line 1: report v
    NewString "debugger e2e: v = "
    PushLocalPage
    Push 0
    Ref 1
    ToString int
    StringPlus
    CallHll system.Error, 0
    ; source line 2: the end
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end
