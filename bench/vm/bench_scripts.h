// Script sources the interpreter benchmarks share.
#pragma once

#include <cstdint>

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

// less(a, b) = a < b: the comparator of the sorting rows.
inline constexpr const char* kLessFunction = R"(
function bool less(int a, int b)
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntLess
    Return
end
)";

// The argument the fib rows call with, and the native answers to check
// the scripts' results and count their calls against.
inline constexpr int32_t kFibN = 27;  // 635,621 calls per run
constexpr int64_t Fib(int64_t n) { return n < 2 ? n : Fib(n - 1) + Fib(n - 2); }
constexpr int64_t FibCalls(int64_t n) { return 2 * Fib(n + 1) - 1; }

}  // namespace benchscripts
