; Writes the text as the script's debug output, the way a game prints its
; ordinary lines: it reaches the log when the game runs in debug mode, and
; nowhere otherwise; in log mode the terminal shows it as a line of its own.
; Errors go through the error notice instead (say.inc.asm).
function void log_line(string text)
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    CallHll system.DebugOutput, 0
    PageDec
    Return
end
