; A function without a Return: running off its end is a fatal script error,
; shown with the call stack; the program never reaches the end of main.
function int main()
    Push 3
    CallFunc falls
    Push 0
    Return
end

function void falls(int depth)
    PushLocalPage
    Push 0
    VariableDec
end
