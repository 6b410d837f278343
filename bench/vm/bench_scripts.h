// Script sources the interpreter benchmarks share.
#pragma once

namespace benchscripts {

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), in the assembler's syntax.
inline constexpr const char* kFibFunction = R"(
function int fib(int n)
    PushLocalPage
    Push 0
    Ref 1
    Push 2
    IntLess
    IfZero recurse
    PushLocalPage
    Push 0
    Ref 1
    Return
recurse:
    PushLocalPage
    Push 0
    Ref 1
    Push 1
    IntMinus
    CallFunc fib
    PushLocalPage
    Push 0
    Ref 1
    Push 2
    IntMinus
    CallFunc fib
    IntPlus
    Return
end
)";

}  // namespace benchscripts
