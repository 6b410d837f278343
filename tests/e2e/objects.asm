; Strings, a struct and its method, an array, a delegate and page
; references. Results go through check(), silent when right.
struct P
    member int v
end

functype int Getter()

global array<int> numbers

function int main()
    var P p
    var int a
    var int b
    ; ---- strings
    NewString "ab"
    NewString "c"
    StringPlus
    NewString "abc"
    StringEqual
    Push 1
    Push 1
    CallFunc check
    NewString "a"
    NewString "b"
    StringNotEqual
    Push 1
    Push 2
    CallFunc check
    NewString "a"
    NewString "b"
    StringLess
    Push 1
    Push 3
    CallFunc check
    NewString "a"
    NewString "b"
    StringGreater
    Push 0
    Push 4
    CallFunc check
    NewString "b"
    NewString "b"
    StringLessEqual
    Push 1
    Push 5
    CallFunc check
    NewString "a"
    NewString "b"
    StringGreaterEqual
    Push 0
    Push 6
    CallFunc check
    Push 42
    ToString int
    CallFunc pick
    Push 2
    Push 7
    CallFunc check
    ; ---- a struct and its method
    NewStruct P, -1
    Duplicate 1
    Push 0
    Push 9
    Assign 1
    Pop
    Duplicate 1
    Push 2
    CallMethod 0
    Push 9
    Push 10
    CallFunc check
    PageDec
    ; ---- an array
    PushGlobalPage
    Push 0
    Push 4
    ArrayAlloc 1
    ArrayNumof
    Push 4
    Push 11
    CallFunc check
    ; ---- references and page counts
    Push 3
    Push 1
    Push 3
    Push 1
    RefEqual
    Push 1
    Push 12
    CallFunc check
    Push -1
    Push 0
    Push -1
    Push 1
    RefNotEqual
    Push 0
    Push 13
    CallFunc check
    NewString "copy"
    Duplicate 1
    PageInc
    Duplicate 1
    PageDec
    PageCopy
    NewString "copy"
    StringEqual
    Push 1
    Push 14
    CallFunc check
    ; ---- a delegate of one method entry
    NewStruct P, -1
    Duplicate 1
    Push 0
    Push 5
    Assign 1
    Pop
    Push 2
    NewDelegateFromMethod
    PrepareCallDelegate Getter
next:
    CallDelegate Getter, done
    Jump next
done:
    Push 5
    Push 15
    CallFunc check
    ; ---- As, StringToMethod, empty delegates, VariableSwap
    NewStruct P, -1
    As P
    Push 0
    Push 16
    CallFunc check
    Push 0
    Push 17
    CallFunc check
    PageDec
    NewString "nothing"
    StringToMethod Getter
    Push 0
    Push 18
    CallFunc check
    NewDelegate
    NewDelegate
    DelegatePlus
    NewDelegate
    DelegateMinus
    PrepareCallDelegate Getter
again:
    CallDelegate Getter, over
    Jump again
over:
    Push 0
    Push 19
    CallFunc check
    PushLocalPage
    Push 1
    Push 1
    Assign 1
    Pop
    PushLocalPage
    Push 2
    Push 2
    Assign 1
    Pop
    PushLocalPage
    Push 1
    PushLocalPage
    Push 2
    VariableSwap int
    PushLocalPage
    Push 1
    Ref 1
    Push 2
    Push 20
    CallFunc check
    Push 0
    Return
end

; Picks a case by the text "42".
function int pick(string text)
    switch texts string
        case "41" other
        case "42" hit
    end
    PushLocalPage
    Push 0
    Ref 1
    PageInc
    PushLocalPage
    Push 0
    Ref 1
    StringSwitch texts
other:
    Push 1
    Return
hit:
    Push 2
    Return
end

function int P@get()
    PushStructPage
    Push 0
    Ref 1
    Return
end

; Silent when got equals want; otherwise the assertion names the line.
function void check(int got, int want, int line)
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntEqual
    NewString "got == want"
    NewString "objects"
    PushLocalPage
    Push 2
    Ref 1
    Assert
    Return
end
