; A game for the runtime's end-to-end tests: it reports through the error
; notice (the log in log mode) that it runs, writes a debug output line (seen
; in debug mode only), then asks the window to quit.
gameversion 123

.include "../../tools/ain/include/system_library.inc.asm"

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
