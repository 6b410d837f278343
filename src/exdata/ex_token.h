// One token of EX text, as the text reader's passes hand it on.
#pragma once

#include <cstdint>
#include <string>

namespace exfile {

// The numbers are fixed: the passes after the tokenizer and the expression
// evaluator compare them.
enum class ETokenKind : int32_t {
    Error = 0,
    End = 1,
    TypeWord = 2,
    Directive = 3,
    Semicolon = 4,
    Comma = 5,
    LeftParen = 6,
    RightParen = 7,
    LeftBrace = 8,
    RightBrace = 9,
    LeftBracket = 10,
    RightBracket = 11,
    Assign = 12,
    Star = 13,
    Slash = 14,
    Plus = 15,
    Minus = 16,
    Number = 17,
    StringLiteral = 18,
    Identifier = 19,
    Less = 20,
    Greater = 21,
    // Made by the expression converter for prefix operators.
    Unary = 22,
    // Made by the expression converter from two Less (Greater) tokens.
    ShiftLeft = 23,
    ShiftRight = 24,
    Percent = 25,
    Ampersand = 26,
    Bar = 27,
    Caret = 28,
    Tilde = 29,
    At = 30,
    ScriptConstant = 31,
    // A line feed inside braces; its text is ";".
    LineBreak = 32,
};

struct SToken {
    // The text as later passes see it (a constant's value may replace it).
    std::string text;
    // The text as it stood in the file; error lines quote this one.
    std::string source;
    ETokenKind kind = ETokenKind::Error;
    // 1-based line of the token's first byte.
    int32_t line = 0;
};

}  // namespace exfile
