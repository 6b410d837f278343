; The game of the shell's end-to-end cases. What it does depends on the flag
; file the case leaves in the save folder beforehand:
; - none: it reports that it runs, leaves probe.sav in the save folder (so a
;   case can tell where that folder is), and asks to quit with code 7, which
;   the window's quit does not carry;
; - wait.flag: it holds the single-instance lock until the case lets it go:
;   it leaves started.sav once it runs, then pumps until go.sav appears
;   (giving up after about ten seconds);
; - restart.flag: it asks for a restart of the game once: the first start
;   leaves restarted.sav and requests the reload, the second finds the file
;   and ends. Nothing after the request may run.
global int marks key "marks" group mark

.include "../../tools/ain/include/system_library.inc.asm"

function int main()
    var int i
    NewString "wait.flag"
    CallHll system.FileExists, 0
    IfNotZero wait
    NewString "restart.flag"
    CallHll system.FileExists, 0
    IfNotZero restart

    NewString "e2e probe: the script runs"
    CallFunc say
    NewString "probe.sav"
    CallFunc mark
    IfZero probe_failed
    NewString "e2e probe: probe.sav written"
    CallFunc say
    Jump quit
probe_failed:
    NewString "e2e probe: probe.sav could not be written"
    CallFunc say
    Jump quit

wait:
    NewString "started.sav"
    CallFunc mark
    Pop
    NewString "e2e wait: holding the lock"
    CallFunc say
wait_next:
    NewString "go.sav"
    CallHll system.FileExists, 0
    IfNotZero released
    PushLocalPage
    Push 0
    Ref 1
    Push 60000
    IntLess
    IfZero timed_out
    Push 2
    CallHll system.Sleep, 0
    CallHll system.PumpMessages, 0
    PushLocalPage
    Push 0
    VariableInc
    Jump wait_next
released:
    NewString "e2e wait: released"
    CallFunc say
    Jump quit
timed_out:
    NewString "e2e wait: timed out"
    CallFunc say
    Jump quit

restart:
    NewString "restarted.sav"
    CallHll system.FileExists, 0
    IfNotZero second_start
    NewString "restarted.sav"
    CallFunc mark
    Pop
    NewString "e2e restart: first start"
    CallFunc say
    CallHll system.Restart, 0
    NewString "e2e restart: went on after the restart request"
    CallFunc say
    Jump quit
second_start:
    NewString "e2e restart: second start"
    CallFunc say

quit:
    Push 7
    CallHll system.Exit, 0
    Push 0
    Return
end

.include "../../tools/ain/include/say.inc.asm"

; Leaves a small file of that name in the save folder (the object group
; "mark" saved); false when it cannot.
function bool mark(string name)
    var int count
    NewString "e2e"
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    NewString "mark"
    PushLocalPage
    Push 1
    CallHll system.SerializeSave, 0
    Return
end
