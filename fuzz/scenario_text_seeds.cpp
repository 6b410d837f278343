// Writes the seed corpus of the scenario text parser's fuzz target: every
// statement form, attributes, comments and double-byte text.
#include <string>

#include "fuzz_support.h"

// Exits with 2 when no seed folder is given.
int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    // The last two seeds are malformed: "errors" has no comma in f(1 2), and "unterminated" ends
    // inside its quote. In "double_byte", the 0x5C of \x95\x5C is a trail byte equal to a
    // backslash, so reading byte by byte would take it for an escape.
    const struct {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"statements",
         "void Scene() [\"bgm\", \"town\"] [\"k\", \"v\"]\n{\n  'Hello \\'you\\''\n  Show(1, , \"s\", -x, 2.5f, true);\n"
         "  if (Check(\"q\") == 3) { Go; }\n  IF (Other() == 0) { }\n}\n"},
        {"comments", "// line\n## line\n. dot line\n/* a /* nested */ b */ void Scene() { 'x' /* c */ }"},
        {"two_functions", "void A() { { 'a' } } void Scene() { f(); g; }"},
        {"double_byte", "void Scene() { '\x95\x5C\x88\xA1' \x88\xA1\x81\x40(1); }"},
        {"errors", "void Scene() { if (f() == -1) f(1 2); 1; }"},
        {"unterminated", "void Scene() { 'open"},
    };
    // The first failed write ends the run with 1, leaving the later seeds unwritten.
    for (const auto& seed : seeds)
        if (!fuzzsupport::WriteSeed(argv[1], seed.name, seed.bytes)) return 1;
    return 0;
}
