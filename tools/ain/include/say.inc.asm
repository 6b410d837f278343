; Writes the text through the error notice, which log mode (switch C) puts
; in the log: the test games report with it whether or not they run in debug
; mode. A game's ordinary lines go through log_line.inc.asm.
function void say(string text)
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    CallHll system.Error, 0
    PageDec
    Return
end
