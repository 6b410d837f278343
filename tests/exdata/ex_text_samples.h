// EX texts that use every part of the language, shared by the round-trip
// tests and the text parser's fuzz seeds.
#pragma once

#include <string>
#include <vector>

namespace extest {

inline std::vector<std::string> EXTextSamples() {
    return {
        "A = 1\nB = -2147483648\nC = 0.25\nD = -1.5\nE = \"line\\nquote\\\"back\\\\slash\"\nF = \"\x82\xa0\\\"\"",
        "L = [1, -2, 0.5, \"s\"]\n\"sp ace\" = [\"\"]",
        "T(key string k, int v = 7, float f = 0.5) {\n\"a\", 1, 1.5\n\"b\"\n}\n@P(int a) {\n1\n}\n@P(int a) {\n2\n}",
        "T\n* a = 1\n* b\n** c = [1, 2]\n** d(int x) {\n3\n}\n** \"e f\" = \"g\"\n* h\n@U\n* x = 1\n@U\n* y = 2",
        "#EX\n#gamename \"G\"\n#define N = (1 << 4 | 3)\nconst int A, B, C = 10, D;\nconst string S = \"s\"\n"
        "X = [N, A, B, C, D, S, (7 % -2), (int 2.9 * 2), 0db, 0x7fffffff, 1.5f]\n/* a /* nested */ comment */\n"
        "// line\n## line\n.line\nY = ((-(2147483647) - 1) / -1)\n#EOF",
    };
}

}  // namespace extest
