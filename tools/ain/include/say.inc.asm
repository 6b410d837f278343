; Writes the text to the log: log mode puts error notices there.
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
