; Assignments into variables that own their page (strings, a struct, a
; delegate, arrays), characters, formatting, optional values and the parent
; page of a closure. Results go through check(), silent when right.
struct P
    member int v
end

functype int Getter()

; Page-holding globals start without a page (-1): main gives them theirs.
global string s
global P sp
global Getter d
global array<int> xs
global array<int> ys
global int counter
global int o0
global int o1
global int q0
global int q1

function int main()
    ; ---- the variables' own pages
    PushGlobalPage
    Push 0
    NewString ""
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    NewStruct P, -1
    Assign 1
    Pop
    PushGlobalPage
    Push 2
    NewDelegate
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Push 0
    ArrayAlloc 1
    Pop
    ; ---- strings: assignment copies the text into the variable's page
    PushGlobalPage
    Push 0
    NewString "hello"
    StringAssign
    PageDec
    PushGlobalPage
    Push 0
    Ref 1
    PageCopy
    NewString "hello"
    StringEqual
    Push 1
    Push 1
    CallFunc check
    PushGlobalPage
    Push 0
    NewString " world"
    StringPlusAssign
    NewString "hello world"
    StringEqual
    Push 1
    Push 2
    CallFunc check
    PushGlobalPage
    Push 0
    Ref 1
    PageCopy
    NewString "hello world"
    StringEqual
    Push 1
    Push 3
    CallFunc check
    ; ---- characters
    PushGlobalPage
    Push 0
    Ref 1
    Push 1
    CharRef
    Push 101
    Push 4
    CallFunc check
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    Push 72
    CharAssign
    Push 72
    Push 5
    CallFunc check
    PushGlobalPage
    Push 0
    Ref 1
    Push 99
    Push 33
    CharAssign
    Pop
    PushGlobalPage
    Push 0
    Ref 1
    PageCopy
    NewString "Hello world"
    StringEqual
    Push 1
    Push 6
    CallFunc check
    ; ---- formatting
    NewString "%d apples"
    Push 3
    StringModulus 2
    NewString "3 apples"
    StringEqual
    Push 1
    Push 7
    CallFunc check
    NewString "<%s>"
    NewString "x"
    StringModulus 4
    NewString "<x>"
    StringEqual
    Push 1
    Push 8
    CallFunc check
    ; ---- a struct: the copy is the variable's own
    PushGlobalPage
    Push 1
    NewStruct P, -1
    Duplicate 1
    Push 0
    Push 9
    Assign 1
    Pop
    StructAssign
    Duplicate 1
    Push 0
    Push 7
    Assign 1
    Pop
    PageDec
    PushGlobalPage
    Push 1
    Ref 1
    Push 0
    Ref 1
    Push 9
    Push 9
    CallFunc check
    ; ---- arrays: xs takes a copy of ys
    PushGlobalPage
    Push 4
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 4
    Ref 1
    Push 1
    Push 42
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    Ref 1
    ArrayAssign
    Pop
    PushGlobalPage
    Push 4
    Ref 1
    Push 1
    Push 5
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Ref 1
    ArrayNumof
    Push 3
    Push 10
    CallFunc check
    PushGlobalPage
    Push 3
    Ref 1
    Push 1
    Ref 1
    Push 42
    Push 11
    CallFunc check
    ; ---- a delegate variable: assign, add, remove, assign again
    PushGlobalPage
    Push 2
    Push -1
    Push 1
    NewDelegateFromMethod
    DelegateAssign
    PageDec
    CallFunc calld
    Push 1
    Push 12
    CallFunc check
    PushGlobalPage
    Push 2
    Push -1
    Push 2
    NewDelegateFromMethod
    DelegatePlusAssign
    PageDec
    CallFunc calld
    Push 12
    Push 13
    CallFunc check
    PushGlobalPage
    Push 2
    Push -1
    Push 1
    NewDelegateFromMethod
    DelegateMinusAssign
    PageDec
    CallFunc calld
    Push 22
    Push 14
    CallFunc check
    PushGlobalPage
    Push 2
    Push -1
    Push 1
    NewDelegateFromMethod
    DelegateAssign
    PageDec
    CallFunc calld
    Push 23
    Push 15
    CallFunc check
    ; ---- optional values
    PushGlobalPage
    Push 6
    Push 5
    Push 0
    OptionalAssign 1
    Pop
    Pop
    PushGlobalPage
    Push 6
    Ref 2
    Push 0
    Push 16
    CallFunc check
    Push 5
    Push 17
    CallFunc check
    PushGlobalPage
    Push 8
    Push -1
    Push 1
    OptionalAssign 1
    Pop
    Pop
    PushGlobalPage
    Push 8
    NewString "opt"
    Push 0
    OptionalAssign 2
    Pop
    PageDec
    PushGlobalPage
    Push 8
    Ref 1
    PageCopy
    NewString "opt"
    StringEqual
    Push 1
    Push 18
    CallFunc check
    PushGlobalPage
    Push 8
    Push -1
    Push 1
    OptionalAssign 2
    Pop
    Pop
    PushGlobalPage
    Push 8
    Ref 2
    Push 1
    Push 19
    CallFunc check
    Push -1
    Push 20
    CallFunc check
    ; ---- parent pages: none for main, the caller's for a closure
    PushLocalPage
    PushParentPage
    Push -1
    Push 21
    CallFunc check
    CallFunc outer
    Push 77
    Push 22
    CallFunc check
    Push 0
    Return
end

; Counts one call.
function int bump()
    PushGlobalPage
    Push 5
    VariableInc
    PushGlobalPage
    Push 5
    Ref 1
    Return
end

; Counts ten calls.
function int bumpTen()
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 5
    Ref 1
    Push 10
    IntPlus
    Assign 1
    Return
end

; Calls every entry of d; the value is the last entry's result.
function int calld()
    PushGlobalPage
    Push 2
    Ref 1
    PrepareCallDelegate Getter
next:
    CallDelegate Getter, done
    Jump next
done:
    Return
end

; Reads its own local through the closure it calls.
function int outer()
    var int x
    PushLocalPage
    Push 0
    Push 77
    Assign 1
    Pop
    CallFunc inner
    Return
end

function int inner() closure
    PushLocalPage
    PushParentPage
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
    NewString "values"
    PushLocalPage
    Push 2
    Ref 1
    Assert
    Return
end
