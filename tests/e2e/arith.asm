; Integer and float arithmetic, conversions, jumps, switches and stack
; shaping. Every result goes through check(), which stays silent when the
; value is the expected one.
gameversion 100

function int main()
    var int i = 0
    var float x = 0.0
    var int total = 0
    ; ---- int two-operand and unary
    Push 7
    Push 5
    IntPlus
    Push 12
    Push 1
    CallFunc check
    Push 7
    Push 5
    IntMinus
    Push 2
    Push 2
    CallFunc check
    Push -6
    Push 7
    IntMultiplies
    Push -42
    Push 3
    CallFunc check
    Push -7
    Push 2
    IntDivides
    Push -3
    Push 4
    CallFunc check
    Push -7
    Push 2
    IntModulus
    Push -1
    Push 5
    CallFunc check
    Push 0x80000000
    Push -1
    IntDivides
    Push 0x80000000
    Push 6
    CallFunc check
    Push 12
    Push 10
    IntBitAnd
    Push 8
    Push 7
    CallFunc check
    Push 12
    Push 10
    IntBitOr
    Push 14
    Push 8
    CallFunc check
    Push 12
    Push 10
    IntBitXor
    Push 6
    Push 9
    CallFunc check
    Push 1
    Push 33
    IntLeftShift
    Push 2
    Push 10
    CallFunc check
    Push -8
    Push 1
    IntRightShift
    Push -4
    Push 11
    CallFunc check
    Push 5
    IntNegate
    Push -5
    Push 12
    CallFunc check
    Push 0
    IntLogicalNot
    Push 1
    Push 13
    CallFunc check
    Push 0
    IntBitNot
    Push -1
    Push 14
    CallFunc check
    Push 42
    IntToBool
    Push 1
    Push 15
    CallFunc check
    ; ---- int comparisons
    Push 1
    Push 2
    IntLess
    Push 1
    Push 16
    CallFunc check
    Push 1
    Push 2
    IntGreater
    Push 0
    Push 17
    CallFunc check
    Push 2
    Push 2
    IntLessEqual
    Push 1
    Push 18
    CallFunc check
    Push 1
    Push 2
    IntGreaterEqual
    Push 0
    Push 19
    CallFunc check
    Push 1
    Push 2
    IntNotEqual
    Push 1
    Push 20
    CallFunc check
    ; ---- int compound assignment on the local i
    PushLocalPage
    Push 0
    Push 10
    Assign 1
    Pop
    PushLocalPage
    Push 0
    Push 5
    IntPlusAssign
    Pop
    PushLocalPage
    Push 0
    Push 3
    IntMinusAssign
    Pop
    PushLocalPage
    Push 0
    Push 4
    IntMultipliesAssign
    Pop
    PushLocalPage
    Push 0
    Push 5
    IntDividesAssign
    Pop
    PushLocalPage
    Push 0
    Push 7
    IntModulusAssign
    Push 2
    Push 21
    CallFunc check
    PushLocalPage
    Push 0
    Push 6
    IntBitOrAssign
    Pop
    PushLocalPage
    Push 0
    Push 3
    IntBitAndAssign
    Pop
    PushLocalPage
    Push 0
    Push 1
    IntBitXorAssign
    Pop
    PushLocalPage
    Push 0
    Push 4
    IntLeftShiftAssign
    Pop
    PushLocalPage
    Push 0
    Push 2
    IntRightShiftAssign
    Push 12
    Push 22
    CallFunc check
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    VariableDec
    PushLocalPage
    Push 0
    Ref 1
    Push 13
    Push 23
    CallFunc check
    ; ---- floats
    Push 1.5
    Push 2.25
    F_PLUS
    Push 3.75
    F_EQUAL
    Push 1
    Push 30
    CallFunc check
    Push 1.5
    Push 2.25
    F_MINUS
    Push -0.75
    F_EQUAL
    Push 1
    Push 31
    CallFunc check
    Push 1.5
    Push 4.0
    F_MUL
    Push 6.0
    F_NOTEQUAL
    Push 0
    Push 32
    CallFunc check
    ; dividing by zero, also by -0.0, gives 0.0
    Push 1.0
    Push -0.0
    F_DIV
    Push 0.0
    F_LESS
    Push 0
    Push 33
    CallFunc check
    Push 2.5
    F_NEGATE
    Push -2.5
    F_GREATER
    Push 0
    Push 34
    CallFunc check
    Push 2.5
    Push 2.5
    F_LESSEQUAL
    Push 1
    Push 35
    CallFunc check
    Push 0x7fc00000
    Push 0x7fc00000
    F_GREATEREQUAL
    Push 0
    Push 36
    CallFunc check
    Push -2.9
    FloatToInt
    Push -2
    Push 37
    CallFunc check
    Push 3e9
    FloatToInt
    Push 0x80000000
    Push 38
    CallFunc check
    Push 3
    IntToFloat
    Push 3.0
    F_EQUAL
    Push 1
    Push 39
    CallFunc check
    PushLocalPage
    Push 1
    Push 2.0
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Push 1.0
    F_PLUSA
    Pop
    PushLocalPage
    Push 1
    Push 0.5
    F_MINUSA
    Pop
    PushLocalPage
    Push 1
    Push 4.0
    F_MULA
    Pop
    PushLocalPage
    Push 1
    Push 2.0
    F_DIVA
    Push 5.0
    F_EQUAL
    Push 1
    Push 40
    CallFunc check
    ; ---- control flow: a loop summing 1..10 with IfZero, IfNotZero, Jump
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
loop:
    PushLocalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 2
    PushLocalPage
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage
    Push 0
    Ref 1
    Push 10
    IntEqual
    IfZero loop
    PushLocalPage
    Push 2
    Ref 1
    Push 55
    Push 50
    CallFunc check
    Push 1
    IfNotZero taken
    Push 0
    Push 1
    Push 51
    CallFunc check
taken:
    ; ---- switch
    Push 7
    CallFunc classify
    Push 70
    Push 52
    CallFunc check
    Push 3
    CallFunc classify
    Push -1
    Push 53
    CallFunc check
    ; ---- Duplicate and StackRotate: 1 2 3 -> 3 1 2
    Push 1
    Push 2
    Push 3
    StackRotate 3, 1
    Duplicate 1
    IntPlus
    Push 4
    Push 54
    CallFunc check
    Push 1
    Push 55
    CallFunc check
    Push 3
    Push 56
    CallFunc check
    ; ---- a message runs the script's message function
    Message "arith done"
    Push 0
    Return
end

function int classify(int v)
    switch numbers int
        case 1 one
        case 7 seven
        default other
    end
    PushLocalPage
    Push 0
    Ref 1
    Switch numbers
one:
    Push 10
    Return
seven:
    Push 70
    Return
other:
    Push -1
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
    NewString "arith"
    PushLocalPage
    Push 2
    Ref 1
    Assert
    Return
end
