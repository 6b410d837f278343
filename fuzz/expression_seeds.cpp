// Writes the condition parser's seed corpus into the folder named by its
// argument: conditions over the fake heap's variables using every token.
#include <string>

#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const char* const conditions[] = {
        "v0 == 7",
        "v0 + 1 * 2 - 3 / 4 % 5 << 1 >> 1",
        "v1 == \"hi\" && v0 != 3 || !v0",
        "v4[1] + v4[v0 - 6]",
        "v5.v0 & 0xFF | 0b101 ^ ~1",
        "int v0 + float 1.25 + bool true + string 'A'",
        "v2 === NULL ? 1 : v2 !== v2 ? 2 : 3",
        "(v0 < 1) <= (v0 > 2) >= (v0 >= 3)",
        "\"%03d\" % v0",
        "-+v7 + '\\n' + '\xB0\xA1'",
        "v6 == 1.",
    };
    bool ok = true;
    int n = 0;
    for (const char* condition : conditions) ok = fuzzsupport::WriteSeed(argv[1], "cond" + std::to_string(n++), std::string(condition)) && ok;
    return ok ? 0 : 1;
}
