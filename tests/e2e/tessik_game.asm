; A game that asks the model engine twice whether every 3D model is ready
; (none is registered, so both answers are true) and reports each answer
; through the error notice, which log mode writes to the log.
gameversion 1

.include "../../tools/ain/include/system_library.inc.asm"

library TessikModelEngine
    function bool IsAllModelReady()
end

function void report()
    CallHll TessikModelEngine.IsAllModelReady, 0
    IfZero not_ready
    NewString "tessik e2e: every model is ready"
    CallHll system.Error, 0
    Return
not_ready:
    NewString "tessik e2e: a model is not ready"
    CallHll system.Error, 0
    Return
end

function int main()
    CallFunc report
    CallFunc report
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end
