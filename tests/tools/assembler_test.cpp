/*
 * Runs small sources through Assemble and checks either the refusal, by line and message, or the
 * loaded result, by its tables and code bytes. The type syntax tests skip the assembler and put
 * one type at a time through tokenizer, parser and formatter. Expected code positions are worked
 * out by hand from one layout: an opcode takes two bytes, low byte first, each operand word takes
 * four, and a six-byte FunctionEntry stands before a function's body. The tests share no state,
 * since each builds its own source, output vector and CAinFile, and those on includes write their
 * files to a temporary folder.
 */
#include "tools/ain/assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ain_test_helpers.h"
#include "support/quoted_text.h"
#include "support/temp_dir.h"
#include "tools/ain/asm_lexer.h"
#include "tools/ain/type_syntax.h"
#include "vm/ain_file.h"
#include "vm/opcodes.h"

namespace {

using aintest::AssembleOrFail;
using aintest::Load;
using aintest::WordAt;
using aintools::Assemble;
using aintools::SAssembleError;

// Copies the code section into a vector of unsigned bytes, so that two of them can be joined into
// an opcode without sign extension. Indexes into the copy are the same numbers as function
// addresses and jump targets, because both count from the start of the section.
std::vector<uint8_t> CodeOf(const vant3vm::CAinFile& ain) {
    return std::vector<uint8_t>(ain.code.GetData(), ain.code.GetData() + ain.code.GetSize());
}

// ---------------------------------------------------------------- errors

TEST(Assembler, BadInputFailsWithTheLineAndTheReason) {
    struct Case {
        const char* source;
        int line;
        const char* message;
    };
    // Every row is assembled alone. The rows also fix the scoping rules: a label belongs to its
    // function, so g cannot jump to the "here" of f; a bare function name works while one function
    // bears it, and two overloads make it ambiguous; a written signature must match, so f(int) is
    // undefined although f() exists.
    const Case cases[] = {
        {"function void f()\n    Frobnicate\nend\n", 2, "unknown mnemonic 'Frobnicate'"},
        {"function void f()\n    Push 1, 2\nend\n", 2, "Push takes 1 operand(s), 2 given"},
        {"function void f()\n    Push\nend\n", 2, "Push takes 1 operand(s), 0 given"},
        {"function void f()\n    CallHll 0, 0\nend\n", 2, "CallHll takes 3 operand(s), 2 given"},
        {"function void f()\n    Return 5\nend\n", 2, "Return takes 0 operand(s), 1 given"},
        {"function void f()\n\n    Jump nowhere\nend\n", 3, "undefined label 'nowhere'"},
        {"function void f()\nhere:\nend\nfunction void g()\n    Jump here\nend\n", 5, "undefined label 'here'"},
        {"function void f()\n    CallFunc g\nend\n", 2, "undefined function 'g'"},
        {"function void f()\n    CallFunc f(int)\nend\n", 2, "undefined function 'f(int)'"},
        {"function void f(int a)\nend\nfunction void f(string s)\nend\nfunction void g()\n    CallFunc f\nend\n", 6,
         "function 'f' is ambiguous; write its signature"},
        {"struct S\n    constructor nope\nend\n", 2, "undefined function 'nope'"},
        {"main nope\n", 1, "undefined function 'nope'"},
        {"global Foo x\n", 1, "unknown type 'Foo'"},
        {"global ref void x\n", 1, "this type has no 'ref' form"},
        {"global array<int x\n", 1, "expected '>' in type"},
        {"global int x = 1\n", 1, "globals take no initial value"},
        {"function void f()\n    Push 1\n", 1, "function 'f' without 'end'"},
        {"function void f()\n    CallHll nolib.x, 0\nend\n", 2, "undefined library 'nolib'"},
        {"library system\n    function void Exit(int)\nend\nfunction void f()\n    CallHll system.Quit, 0\nend\n", 5,
         "undefined library function 'system.Quit'"},
        {"function void f()\n    StackRotate a.b\nend\n", 2, "'library.function' fits only a library operand"},
        {"function void f()\n    NewStruct Nope, -1\nend\n", 2, "undefined struct 'Nope'"},
        {"function void f()\n    Switch missing\nend\n", 2, "undefined switch table 'missing'"},
        {"function void f()\n    Push \"text\"\nend\n", 2, "expected a number"},
        {"function void f()\n    NewString 1.5\nend\n", 2, "expected a string literal or number"},
        {"struct S\n    member int x = \"a\"\nend\n", 2, "expected an integer initial value"},
        {"struct S\n    member array<int> a = 1\nend\n", 2, "this type stores no initial value; write {}"},
        {"function void f()\nl:\nl:\nend\n", 3, "label 'l' repeated"},
        {"function void f()\n    switch t int\n    end\n    switch t int\n    end\nend\n", 4,
         "switch table 't' repeated"},
        {"string \"unterminated\n", 1, "unterminated string"},
        {"string \"bad \\q\"\n", 1, "unknown escape '\\q'"},
        {"function void f()\n    Push 4294967296\nend\n", 2, "number out of range"},
        {"function void f()\n    Push 12ab\nend\n", 2, "malformed number"},
        {"function void f()\n    .op 70000\nend\n", 2, "opcode out of range"},
        {"function void f()\n    .bytes 256\nend\n", 2, "byte out of range"},
        {"frobnicate 1\n", 1, "unknown statement 'frobnicate'"},
        {"string \"a\\0b\"\n", 1, "a zero byte can only stand in a message"},
        {"function void f()\n    NewString \"\\0\"\nend\n", 2, "a zero byte can only stand in a message"},
        {"version\n", 1, "expected a number"},
        {"function void f() #\nend\n", 1, "unexpected character '#'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Output and error are new for each row, so neither an empty file nor a message can be
        // left over from the row before.
        std::vector<uint8_t> file;
        SAssembleError error;
        EXPECT_FALSE(Assemble(c.source, file, error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.message, c.message);
        // No source path is given here, so the text form of the error starts with "line N". The
        // include tests below set a path and expect "path:N" instead.
        EXPECT_EQ(error.ToString(), "line " + std::to_string(c.line) + ": " + c.message);
        // A failed assembly must leave the output empty, so a caller cannot write out half a file
        // by mistake.
        EXPECT_TRUE(file.empty());
    }
}

// ------------------------------------------------------------- includes

// "$D" stands for the fixture folder.
std::string InFolder(std::string text, const std::string& folder) {
    // The search goes on behind the inserted folder, not at its start, so a folder whose own name
    // contains the marker is not expanded again. With "/tmp/x" the text "$D/a" becomes "/tmp/x/a"
    // and the next search starts at offset 6.
    for (size_t at = text.find("$D"); at != std::string::npos; at = text.find("$D", at + folder.size()))
        text.replace(at, 2, folder);
    return text;
}

// Each row writes its files, assembles game.asm and compares the bytes with those of one flat
// source. An include must therefore leave no trace in the output, while the list of included files
// reports what was read.
TEST(Assembler, IncludesReadTheFilesInPlace) {
    struct Case {
        const char* name;
        // Paths below the folder and their texts; game.asm is assembled.
        std::vector<std::pair<std::string, std::string>> files;
        std::string sameAs;  // the source the includes amount to; empty: the system library and main
        // In the order of first reading, a nested file right after the one that includes it;
        // game.asm itself is not listed.
        std::vector<std::string> included;
        // Used for both assemblies of a row, since the bytes of its strings depend on it. Zero
        // leaves the text unconverted.
        int codePage = 0;
    };
    // The library and its caller are kept apart so that the library can come from an included
    // file. The call names system.Exit, so a row using both assembles only if the include has
    // really declared that function before operands are resolved.
    const std::string exitLibrary = "library system\n    function void Exit(int code)\nend\n";
    const std::string callsExit = "function void main()\n    Push 0\n    CallHll system.Exit, 0\nend\n";
    // In the row with one file reached by two ways, s.inc.asm puts its string into the source
    // twice but appears once in the list. That holds although lib/b.inc.asm spells the path with
    // "..", so paths have to be normalized before they are compared.
    const Case cases[] = {
        {"a path from the including file's folder",
         {{"game.asm", ".include \"lib/system.inc.asm\"\n" + callsExit}, {"lib/system.inc.asm", exitLibrary}},
         "",
         {"$D/lib/system.inc.asm"}},
        // b.inc.asm beside game.asm would not assemble: the nested include
        // must take lib/b.inc.asm.
        {"a nested include from the nested file's folder",
         {{"game.asm", "string \"first\"\n.include \"lib/a.inc.asm\"\n" + callsExit},
          {"lib/a.inc.asm", ".include \"b.inc.asm\"\nstring \"after b\"\n"},
          {"lib/b.inc.asm", exitLibrary},
          {"b.inc.asm", "frobnicate\n"}},
         "string \"first\"\n" + exitLibrary + "string \"after b\"\n" + callsExit,
         {"$D/lib/a.inc.asm", "$D/lib/b.inc.asm"}},
        {"one file by two ways is no cycle, and is listed once",
         {{"game.asm", ".include \"a.inc.asm\"\n.include \"lib/b.inc.asm\"\n"},
          {"a.inc.asm", ".include \"s.inc.asm\"\n"},
          {"lib/b.inc.asm", ".include \"../s.inc.asm\"\n"},
          {"s.inc.asm", "string \"shared\"\n"}},
         "string \"shared\"\nstring \"shared\"\n",
         {"$D/a.inc.asm", "$D/s.inc.asm", "$D/lib/b.inc.asm"}},
        {"part of a block, with an absolute path",
         {{"game.asm", "library system\n.include \"$D/functions.inc.asm\"\nend\n" + callsExit},
          {"functions.inc.asm", "    function void Exit(int code)  ; the only one\n"}},
         "",
         {"$D/functions.inc.asm"}},
        // Quoted as the fixtures quote the paths they write into a source.
        {"a folder name with a quote, a space and a backslash before an n",
         {{"game.asm", ".include " + testsupport::QuotedAsmText("odd \"name\"\\newcomer/system.inc.asm") + "\n" +
                           callsExit},
          {"odd \"name\"\\newcomer/system.inc.asm", exitLibrary}},
         "",
         {"$D/odd \"name\"\\newcomer/system.inc.asm"}},
        {"a file name outside ASCII while the text is converted",
         {{"game.asm", ".include \"库.inc.asm\"\n"}, {"库.inc.asm", "string \"库\"\n"}},
         "string \"库\"\n",
         {"$D/库.inc.asm"},
         936},
        // A build folder's name may hold letters the game's code page lacks.
        {"a file name the code page cannot spell",
         {{"game.asm", ".include \"$D/ä b/system.inc.asm\"\nstring \"库\"\n" + callsExit},
          {"ä b/system.inc.asm", exitLibrary}},
         exitLibrary + "string \"库\"\n" + callsExit,
         {"$D/ä b/system.inc.asm"},
         936},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each row: the rows reuse names such as game.asm and b.inc.asm,
        // and a file left by another row could satisfy an include that should have failed.
        testsupport::CTempDir dir;
        // The folder as a quoted string's inside.
        const std::string quoted = testsupport::QuotedAsmText(dir.NativePath());
        for (const auto& [path, text] : c.files) dir.WriteFile(path, InFolder(text, quoted.substr(1, quoted.size() - 2)));
        aintools::SAssembleOptions options;
        options.codePage = c.codePage;
        // The source is handed over as text, so this path is what gives the assembler the folder
        // from which the includes of game.asm are resolved.
        options.sourcePath = dir.Native("game.asm");
        std::vector<uint8_t> file;
        SAssembleError error;
        std::vector<std::string> included;
        // A fatal check, because after a refusal the list and the bytes would only add misleading
        // failures.
        ASSERT_TRUE(Assemble(dir.ReadFile("game.asm"), file, error, options, &included)) << error.ToString();
        std::vector<std::string> expectedIncluded;
        // The list holds real paths, not literals, so the folder goes in unescaped here, unlike in
        // the sources above.
        for (const std::string& path : c.included) expectedIncluded.push_back(InFolder(path, dir.NativePath()));
        EXPECT_EQ(included, expectedIncluded);
        // Comparing whole files also catches a difference in tables that no instruction refers to,
        // such as the order of strings.
        EXPECT_EQ(file, AssembleOrFail(c.sameAs.empty() ? exitLibrary + callsExit : c.sameAs, c.codePage));
    }
}

// The error has to name the file that holds the faulty line, which for nested includes is neither
// the root nor always the file that could not be read. A missing file is blamed on the include
// statement that asked for it.
TEST(Assembler, IncludeFailuresNameTheFileAndLine) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // game.asm is assembled
        const char* file;                                        // the one blamed, below the folder
        int line;
        const char* message;
    };
    // The empty lib/x.asm is written only so that "lib" exists as a folder. The cycle rows spell
    // the repeated path as "./game.asm" and "../a.inc.asm", so a cycle has to be found on the
    // resolved path; the message shows it in that form.
    const Case cases[] = {
        {"a missing file",
         {{"game.asm", "string \"a\"\n\n.include \"nowhere.asm\"\n"}},
         "game.asm",
         3,
         "cannot read included file '$D/nowhere.asm'"},
        {"a missing file in an included one",
         {{"game.asm", ".include \"lib/a.inc.asm\"\n"}, {"lib/a.inc.asm", "\n.include \"gone.inc.asm\"\n"}},
         "lib/a.inc.asm",
         2,
         "cannot read included file '$D/lib/gone.inc.asm'"},
        {"a folder", {{"game.asm", ".include \"lib\"\n"}, {"lib/x.asm", ""}}, "game.asm", 1,
         "cannot read included file '$D/lib'"},
        {"a file including itself", {{"game.asm", "\n.include \"./game.asm\"\n"}}, "game.asm", 2,
         "include cycle: '$D/game.asm' is already being included"},
        {"a cycle through two files",
         {{"game.asm", ".include \"a.inc.asm\"\n"},
          {"a.inc.asm", ".include \"lib/b.inc.asm\"\n"},
          {"lib/b.inc.asm", "string \"b\"\n.include \"../a.inc.asm\"\n"}},
         "lib/b.inc.asm",
         2,
         "include cycle: '$D/a.inc.asm' is already being included"},
        {"no string", {{"game.asm", ".include lib.asm\n"}}, "game.asm", 1,
         "expected the file to include as a string"},
        {"more after the path", {{"game.asm", ".include \"a.asm\" 2\n"}, {"a.asm", ""}}, "game.asm", 1,
         "unexpected '2'"},
        // Errors in an included file's text, found while parsing, while
        // tokenizing and while resolving, and one in the including file after
        // the include, whose lines do not count the included ones.
        {"a statement in an included file",
         {{"game.asm", "\n.include \"lib/a.inc.asm\"\n"}, {"lib/a.inc.asm", "string \"a\"\n\nfrobnicate 1\n"}},
         "lib/a.inc.asm",
         3,
         "unknown statement 'frobnicate'"},
        {"a token in an included file",
         {{"game.asm", ".include \"a.inc.asm\"\n"}, {"a.inc.asm", "\nstring \"open\n"}},
         "a.inc.asm",
         2,
         "unterminated string"},
        {"a label in an included function",
         {{"game.asm", ".include \"a.inc.asm\"\nfunction void main()\nend\n"},
          {"a.inc.asm", "function void f()\n    Jump nowhere\nend\n"}},
         "a.inc.asm",
         2,
         "undefined label 'nowhere'"},
        {"the including file after the include",
         {{"game.asm", ".include \"a.inc.asm\"\nfunction void main()\n    Jump nowhere\nend\n"},
          {"a.inc.asm", "string \"1\"\nstring \"2\"\nstring \"3\"\n"}},
         "game.asm",
         3,
         "undefined label 'nowhere'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CTempDir dir;
        // The sources of these rows hold no folder marker, so they are written unchanged; only the
        // expected messages need expanding.
        for (const auto& [path, text] : c.files) dir.WriteFile(path, text);
        aintools::SAssembleOptions options;
        options.sourcePath = dir.Native("game.asm");
        std::vector<uint8_t> file;
        SAssembleError error;
        EXPECT_FALSE(Assemble(dir.ReadFile("game.asm"), file, error, options));
        // Messages quote the path as it is, without escapes, so the plain native path is inserted.
        const std::string message = InFolder(c.message, dir.NativePath());
        EXPECT_EQ(error.file, dir.Native(c.file));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.message, message);
        EXPECT_EQ(error.ToString(), dir.Native(c.file) + ":" + std::to_string(c.line) + ": " + message);
        EXPECT_TRUE(file.empty());
    }
}

// ---------------------------------------------------------- instructions

TEST(Assembler, EveryMnemonicEncodesWithItsOperandCount) {
    // The source is built from the opcode table itself, so a newly added opcode is covered without
    // touching the test.
    std::string source = "function void all()\n";
    for (const auto& info : vant3vm::GetOpcodeTable()) {
        source += "    " + std::string(info.mnemonic);
        // Each operand gets a different value by position, 1000, 1001 and so on, so swapped or
        // dropped operands show up. Plain numbers also fit operands that usually name a symbol,
        // and they are not checked against the tables: nothing here has a function or struct 1000.
        for (int k = 0; k < info.operandCount; ++k) source += (k ? ", " : " ") + std::to_string(1000 + k);
        source += "\n";
    }
    source += "end\n";
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source)));
    const std::vector<uint8_t> code = CodeOf(ain);
    // The body starts at 6 because the FunctionEntry before it takes two bytes of opcode and four
    // of function number.
    size_t pos = static_cast<size_t>(ain.functions[0].address);
    EXPECT_EQ(pos, 6u);
    // Walks the table in the order used to write the source; pos moves by 2 plus 4 for each
    // operand, so one wrong length throws off every later check.
    for (const auto& info : vant3vm::GetOpcodeTable()) {
        SCOPED_TRACE(info.mnemonic);
        // Fatal, so that a code section that is too short stops the test before the reads below go
        // past its end.
        ASSERT_LE(pos + 2 + 4 * static_cast<size_t>(info.operandCount), code.size());
        // The shift binds tighter than the bitwise or, so this is low byte plus high byte times
        // 256.
        EXPECT_EQ(code[pos] | code[pos + 1] << 8, info.number);
        pos += 2;
        for (int k = 0; k < info.operandCount; ++k, pos += 4) EXPECT_EQ(WordAt(code, pos), 1000 + k);
    }
    EXPECT_EQ(code[pos], 126) << "FunctionEnd follows the body";
}

// The counterpart of the test above: for CallHll with its three operands it tries two and four.
// The count has to be exact because the encoded instruction does not store it, and a reader would
// lose its place in the code.
TEST(Assembler, EveryMnemonicRefusesOneOperandMoreOrLess) {
    for (const auto& info : vant3vm::GetOpcodeTable()) {
        for (int count : {info.operandCount - 1, info.operandCount + 1}) {
            // An instruction without operands has no "one less" to try.
            if (count < 0) continue;
            std::string line = "    " + std::string(info.mnemonic);
            // The string object is needed here: joining two plain character pointers with + would
            // not compile.
            for (int k = 0; k < count; ++k) line += (k ? ", " : " ") + std::string("0");
            std::vector<uint8_t> file;
            SAssembleError error;
            EXPECT_FALSE(Assemble("function void f()\n" + line + "\nend\n", file, error)) << line;
            EXPECT_EQ(error.line, 2);
        }
    }
}

// Numbers without a mnemonic have to be writable all the same, so that a file containing them can
// be expressed as source. The test writes each one with ".op", then one ".op" with operands and a
// run of raw bytes, and reads everything back in order.
TEST(Assembler, UndefinedOpcodesOnlyThroughTheRawEscape) {
    std::string source = "function void f()\n";
    std::vector<int> undefined;
    for (int n = 0; n <= 300; ++n) {
        if (!vant3vm::IsDefinedOpcode(n)) undefined.push_back(n);
    }
    // The largest number that fits the two bytes of an opcode; 70000 is refused in the error table
    // above.
    undefined.push_back(65535);
    for (int n : undefined) source += "    .op " + std::to_string(n) + "\n";
    source += "    .op 0, 7, 8\n    .bytes 1, 2, 3\nend\n";
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source)));
    const std::vector<uint8_t> code = CodeOf(ain);
    // Skips the six bytes of FunctionEntry.
    size_t pos = 6;
    for (int n : undefined) {
        EXPECT_EQ(code[pos] | code[pos + 1] << 8, n);
        // A bare ".op" writes just the two opcode bytes, with no operand words.
        pos += 2;
    }
    // Thirteen bytes: two for opcode 0, four each for the words 7 and 8, then the three raw bytes
    // with no padding or length in front.
    EXPECT_EQ(std::vector<uint8_t>(code.begin() + static_cast<long>(pos), code.begin() + static_cast<long>(pos + 13)),
              (std::vector<uint8_t>{0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3}));

    // No name reaches an undefined number.
    std::vector<uint8_t> file;
    SAssembleError error;
    EXPECT_FALSE(Assemble("function void f()\n    Undefined25\nend\n", file, error));
}

TEST(Assembler, OperandsResolveSymbolsAndLiterals) {
    // The source uses g and finish before they are declared, so names have to be resolved after
    // the whole text is read. Both library operands are written as one name, "system.Two", but
    // give two words, the library and the function within it.
    const char* source = R"(
string "b"
struct S
end
functype void D(int x)
library system
    function void Exit(int)
    function int Two(int, int)
end
library extra
    function float F()
end
function void f()
start:
    Push 1.5
    Push -2
    Push 0xFFFFFFFF
    NewString "a"
    NewString "b"
    NewString "a"
    Message "m0"
    Message "m0"
    CallHll system.Two, 1
    CallHll extra.F, 2
    NewStruct S, g
    CallFunc g(ref int)
    PrepareCallDelegate D
    ToString float
    Jump start
    IfZero finish
finish:
end
function void g(ref int r)
end
)";
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source)));
    const std::vector<uint8_t> code = CodeOf(ain);
    // A flat list of each opcode followed by its operands. Push 1.5 stores the bits of the float,
    // 0x3FC00000, and 0xFFFFFFFF stores the same word as -1. "a" is string 1 because "b" was
    // declared first. The last target is 116 bytes into the body: eleven instructions of one
    // operand make 66, two CallHll 28 and NewStruct 10, which is 104, and ToString and the two
    // jumps are among the rest up to finish.
    const std::vector<int32_t> expected = {
        0, 0x3FC00000, 0, -2, 0, -1, 65, 1, 65, 0, 65, 1, 89, 0, 89, 1, 90, 0, 1, 1, 90, 1, 0, 2, 118, 0, 1, 48, 1,
        255, 0, 272, 11, 44, 6, 45, ain.functions[0].address + 116};
    size_t pos = 6;
    // The loop has no step of its own: the index moves by one opcode plus its operand count, so
    // the list must match the table's counts exactly.
    for (size_t i = 0; i < expected.size();) {
        const int opcode = code[pos] | code[pos + 1] << 8;
        // Fatal, because the operand count used below comes from this opcode, and after a mismatch
        // both positions would drift apart.
        ASSERT_EQ(opcode, expected[i]) << "instruction at " << pos;
        const int count = vant3vm::GetOpcodeInfo(opcode)->operandCount;
        for (int k = 0; k < count; ++k) EXPECT_EQ(WordAt(code, pos + 2 + 4 * k), expected[i + 1 + k]) << pos;
        pos += 2 + 4 * static_cast<size_t>(count);
        i += 1 + static_cast<size_t>(count);
    }
    // Three NewString literals but two strings: equal text reuses the number it already has,
    // unlike messages.
    EXPECT_EQ(ain.GetStringCount(), 2);
    EXPECT_STREQ(ain.GetString(0), "b");
    EXPECT_STREQ(ain.GetString(1), "a");
    ASSERT_EQ(ain.messages.size(), 2u) << "every message literal is a message of its own";
    EXPECT_EQ(ain.GetMessage(1), "m0");
}

// ------------------------------------------------------------------ types

TEST(TypeSyntax, ParsesTheRuntimeNamesBack) {
    // Structs, function types and enums are numbered separately, each from 0, so S, D and E all
    // have index 0 and the type code tells them apart.
    aintools::CTypeNames names;
    names.AddStruct("S");
    names.AddFunctionType("D");
    names.AddEnum("E");
    struct Case {
        const char* text;
        const char* typeName;
        int code;
        // The number of the struct, function type or enum, or -1 where the type names none. A type
        // in "type(code, index)" form keeps whatever index is written.
        int index;
        // How many variables a value of the type takes: a ref int needs two, a ref string one. An
        // optional takes two however often it is nested.
        int slots;
    };
    // The runtime's name can lose information: type(10, 5) is called "int" and type(100, 0)
    // "unknown_type". The text form may not, so these keep their numbers. In "array<type(13, 9)>"
    // there is no struct 9 to name, so the runtime's name falls back to "struct".
    const Case cases[] = {
        {"int", "int", 10, -1, 1},
        {"ref int", "ref int", 18, -1, 2},
        {"ref string", "ref string", 20, -1, 1},
        {"bool", "bool", 47, -1, 1},
        {"ref bool", "ref bool", 51, -1, 2},
        {"float", "float", 11, -1, 1},
        {"ref float", "ref float", 19, -1, 2},
        {"S", "S", 13, 0, 1},
        {"ref S", "ref S", 21, 0, 1},
        {"D", "D", 63, 0, 1},
        {"ref D", "ref D", 67, 0, 1},
        {"E", "E", 92, 0, 1},
        {"ref E", "ref E", 93, 0, 2},
        {"array<array<int>>", "array<array<int>>", 79, -1, 1},
        {"ref array<S>", "ref array<S>", 80, -1, 1},
        {"array<array<int>>&", "array<array<int>>&", 82, -1, 1},
        {"int&", "int&", 82, -1, 2},
        {"string&", "string&", 82, -1, 1},
        {"S&", "S&", 82, 0, 1},
        {"bool?", "bool?", 86, -1, 2},
        {"int??", "int??", 86, -1, 2},
        {"string?", "string?", 86, -1, 2},
        {"ref int?", "ref int?", 87, -1, 2},
        {"ref int??", "ref int??", 87, -1, 2},
        {"ref int&", "ref int&", 82, -1, -1},
        {"int?&", "int?&", 82, -1, 2},
        {"void", "unknown_type", 0, -1, 0},
        {"type(100, 0)", "unknown_type", 100, 0, 0},
        {"type(89, 0)", "ref S", 89, 0, 2},
        {"type(10, 5)", "int", 10, 5, 1},
        {"array<type(13, 9)>", "array<struct>", 79, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<aintools::SToken> tokens;
        aintools::SLexError lexError;
        ASSERT_TRUE(aintools::Tokenize(c.text, 0, tokens, lexError));
        aintools::CTokenCursor cursor(tokens);
        aintools::SType type;
        std::string error;
        ASSERT_TRUE(aintools::ParseType(cursor, names, type, error)) << error;
        EXPECT_TRUE(cursor.AtLineEnd());
        EXPECT_EQ(type.code, c.code);
        EXPECT_EQ(type.index, c.index);
        EXPECT_EQ(aintools::TypeName(type, names), c.typeName);
        EXPECT_EQ(aintools::TypeSlotCount(type), c.slots);
        EXPECT_EQ(aintools::FormatType(type, names, 0), c.text) << "the text is the canonical form";
    }
}

// A name may be printed only if reading it gives the same type back. Each row is formatted,
// compared, then parsed again and compared with the type it started from.
TEST(TypeSyntax, AmbiguousNamesFallBackToTheStoredForm) {
    aintools::CTypeNames names;
    // X now stands for struct 0, enum 0 and struct 1. Reading "X" gives the first struct, so the
    // other two have to be printed as type(92, 0) and type(13, 1).
    names.AddStruct("X");
    names.AddEnum("X");  // hidden by the struct of the same name
    names.AddStruct("X");
    using aintools::MakeType;
    struct Case {
        aintools::SType type;
        const char* text;
    };
    // An optional (86) around ref int (18) cannot be printed as "ref int?", since that text reads
    // back as code 87. The reference with index 3 keeps its raw form because "int&" would come
    // back with -1, and the array without an element type has no text between the brackets.
    const Case cases[] = {
        {MakeType(86, -1, MakeType(18)), "type(86, -1, ref int)"},  // would read as ref int?
        {MakeType(87, -1, MakeType(18)), "type(87, -1, ref int)"},
        {MakeType(92, 0), "type(92, 0)"},
        {MakeType(13, 1), "type(13, 1)"},
        {MakeType(13, 0), "X"},
        {MakeType(82, 3, MakeType(10)), "type(82, 3, int)"},
        {MakeType(79, -1), "type(79, -1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aintools::FormatType(c.type, names, 0), c.text);
        std::vector<aintools::SToken> tokens;
        aintools::SLexError lexError;
        ASSERT_TRUE(aintools::Tokenize(c.text, 0, tokens, lexError));
        aintools::CTokenCursor cursor(tokens);
        aintools::SType back;
        std::string error;
        ASSERT_TRUE(aintools::ParseType(cursor, names, back, error)) << error;
        // Compares the whole type, not just the code, so a lost index or element type fails here.
        EXPECT_EQ(back, c.type) << c.text;
    }
}

// ----------------------------------------------------------------- tables

TEST(Assembler, LoadedTablesMatchTheSource) {
    // Fills nearly every table from one source and checks the loaded numbers. References run
    // forward on purpose: Item names its functions long before they are defined, and the checks
    // below depend on the order of declaration.
    const char* source = R"(
gameversion 123
objgroup first
enum Mood
enum Colour

functype bool Pred(ref int value, string s)

struct Base
end
struct Item
    interface Base, 2
    constructor Item@0
    destructor Item@1
    member array<int> "<vtable>"
    member int n = -3
    member float f = 0.25
    member string s = "x\ty"
    member Colour c = 1
    member Pred p = {}
    vtable Item@name, Item@0
end

global int score key "score.key" group first
global Item item group second
global ref int? maybe

library system
    function void Exit(int code)
    function int Add(int a, int b)
end

function int main()
    var int local = 4
    switch pick int
        case 7 seven
        default other
    end
    switch names string
        case "x" seven
        case "y" other
    end
seven:
    Message "hello"
    Switch pick
other:
    Return
end
function void Item@0()
    Return
end
function void Item@1()
    Return
end
function int Item@name(ref int a, int? b, Item c) closure
    Return
end
function void "0"()
    Return
end
)";
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source)));
    EXPECT_EQ(ain.gameVersion, 123);
    // There is no main statement, so the function named main is taken.
    EXPECT_EQ(ain.mainFunction, 0);
    // "second" has no objgroup statement; naming it on a global adds it after the declared groups.
    EXPECT_EQ(ain.objectGroups, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(ain.enumNames, (std::vector<std::string>{"Mood", "Colour"}));

    ASSERT_EQ(ain.functions.size(), 8u) << "five given, three required ones added";
    // In order of function number, the added ones last. A signature holds parameter types without
    // their names and without the return type.
    const char* signatures[] = {"main()",
                                "Item@0()",
                                "Item@1()",
                                "Item@name(ref int, int?, Item)",
                                "0()",
                                "message(int, int, string)",
                                "message::detail::GetMessageSpeedRate()",
                                "message::detail::GetReadMessageTextColor(ref int, ref int, ref int)"};
    const std::vector<uint8_t> code = CodeOf(ain);
    for (size_t i = 0; i < ain.functions.size(); ++i) {
        const vant3vm::SFunction& f = ain.functions[i];
        EXPECT_EQ(f.signature, signatures[i]);
        const auto at = static_cast<size_t>(f.address);
        // Has to come before the subtractions below, which would wrap around for a smaller
        // unsigned address.
        ASSERT_GE(at, 6u);
        EXPECT_EQ(code[at - 6], 97) << "FunctionEntry before " << f.name;
        // The word after the FunctionEntry opcode is the function's own number, so the marker and
        // the function table must agree.
        EXPECT_EQ(WordAt(code, at - 4), static_cast<int32_t>(i));
    }
    // The last function added has a body of one two-byte instruction, and its FunctionEnd fills
    // the final six bytes.
    EXPECT_EQ(code.size() - 6, static_cast<size_t>(ain.functions.back().address + 2));
    EXPECT_EQ(code[code.size() - 6], 126) << "FunctionEnd after the last body";

    const vant3vm::SFunction& method = ain.functions[3];
    EXPECT_TRUE(method.isClosure);
    EXPECT_EQ(method.returnType.code, 10);
    // Parameters count in slots, not as written: ref int a and int? b take two each and Item c
    // one, which gives 5.
    EXPECT_EQ(method.parameterCount, 5);
    ASSERT_EQ(method.variables.size(), 5u);
    // The second slot of a two-slot parameter is a variable of its own with type code 0.
    const int codes[] = {18, 0, 86, 0, 13};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(method.variables[i].type.code, codes[i]) << i;
    // Three ref int parameters of two slots each.
    EXPECT_EQ(ain.functions[7].parameterCount, 6);
    EXPECT_EQ(ain.functions[6].returnType.code, 11);

    const vant3vm::SFunction& mainFn = ain.functions[0];
    ASSERT_EQ(mainFn.variables.size(), 1u);
    EXPECT_TRUE(mainFn.variables[0].hasInitialValue);
    EXPECT_EQ(mainFn.variables[0].initialInt, 4);

    ASSERT_EQ(ain.functionTypes.size(), 1u);
    EXPECT_EQ(ain.functionTypes[0].name, "Pred");
    EXPECT_EQ(ain.functionTypes[0].returnType.code, 47);
    // Function types count slots as well: two for the ref int and one for the string.
    EXPECT_EQ(ain.functionTypes[0].parameterCount, 3);

    ASSERT_EQ(ain.structs.size(), 2u);
    const vant3vm::SStruct& item = ain.structs[1];
    // Base is struct 0, and 2 is the number written after the name.
    EXPECT_EQ(item.interfaces, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
    EXPECT_EQ(item.constructor, 1);
    EXPECT_EQ(item.destructor, 2);
    // Function numbers in the order written, not sorted: Item@name is 3 and Item@0 is 1.
    EXPECT_EQ(item.vtable, (std::vector<int32_t>{3, 1}));
    ASSERT_EQ(item.members.size(), 6u);
    EXPECT_EQ(item.members[0].name, "<vtable>");
    EXPECT_EQ(item.members[1].initialInt, -3);
    EXPECT_FLOAT_EQ(item.members[2].initialFloat, 0.25f);
    EXPECT_EQ(item.members[3].initialString, "x\ty");
    EXPECT_EQ(item.members[4].type.code, 92);
    EXPECT_EQ(item.members[4].type.index, 1);
    EXPECT_EQ(item.members[5].type.code, 63);
    // "{}" marks a member as initialized although its type stores no value.
    EXPECT_TRUE(item.members[5].hasInitialValue);
    // Base declares no constructor, and -1 stands for none, since 0 is a valid function number.
    EXPECT_EQ(ain.structs[0].constructor, -1);

    ASSERT_EQ(ain.globals.size(), 3u);
    EXPECT_EQ(ain.globals[0].secondName, "score.key");
    EXPECT_EQ(ain.globals[0].objectGroup, 0);
    EXPECT_EQ(ain.globals[1].type.code, 13);
    EXPECT_EQ(ain.globals[1].objectGroup, 1);
    EXPECT_EQ(ain.globals[2].type.GetTypeName(&ain), "ref int?");
    EXPECT_EQ(ain.globals[2].objectGroup, -1);

    ASSERT_EQ(ain.libraries.size(), 1u);
    ASSERT_EQ(ain.libraries[0].functions.size(), 2u);
    EXPECT_EQ(ain.libraries[0].functions[1].name, "Add");
    EXPECT_EQ(ain.libraries[0].functions[1].argumentTypes.size(), 2u);

    ASSERT_EQ(ain.switchTables.size(), 2u);
    // Variables and switch tables inside a function emit no code, so the label after them is the
    // body's first address. "other" comes after Message and Switch, two instructions of six bytes
    // each.
    const int32_t seven = mainFn.address;
    const int32_t other = seven + 6 + 6;
    EXPECT_EQ(ain.switchTables[0].caseKind, 2);
    EXPECT_EQ(ain.switchTables[0].cases, (std::vector<std::pair<int32_t, int32_t>>{{7, seven}}));
    EXPECT_EQ(ain.switchTables[0].defaultAddress, other);
    EXPECT_EQ(ain.switchTables[1].caseKind, 4);
    // The string table has no default line, which is stored as -1.
    EXPECT_EQ(ain.switchTables[1].defaultAddress, -1);
    int32_t offset = 0;
    EXPECT_TRUE(ain.switchTables[1].FindString("y", offset));
    EXPECT_EQ(offset, other);
    EXPECT_EQ(ain.GetMessage(0), "hello");

    // The quoted "0" is a function name here, not a number, so the search must find function 4 and
    // not function 0.
    int32_t number = -1;
    EXPECT_TRUE(ain.FindFunctionIndex("0()", number));
    EXPECT_EQ(number, 4);
}

// A required function that the source defines keeps its place and body, and just the two others
// are appended. That gives four functions: the two from the source, then 2 and 3.
TEST(Assembler, RequiredFunctionsGivenByTheSourceAreKept) {
    const char* source = R"(
function float message::detail::GetMessageSpeedRate()
    Push 2.0
    Return
end
function void main()
    Return
end
)";
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source)));
    ASSERT_EQ(ain.functions.size(), 4u);
    EXPECT_EQ(ain.functions[0].name, "message::detail::GetMessageSpeedRate");
    const std::vector<uint8_t> code = CodeOf(ain);
    // Two bytes past the address is the operand of the first instruction, here the bits of 2.0.
    EXPECT_EQ(WordAt(code, static_cast<size_t>(ain.functions[0].address) + 2), 0x40000000) << "the source's body";
    EXPECT_EQ(ain.functions[2].signature, "message(int, int, string)");
    EXPECT_EQ(ain.mainFunction, 1);
}

// A main statement wins over a function that happens to be named main, and "main none" leaves the
// file without an entry function, stored as -1.
TEST(Assembler, MainCanBeNamedOrLeftOut) {
    vant3vm::CAinFile a;
    ASSERT_TRUE(Load(a, AssembleOrFail("function void main()\nend\nfunction void start()\nend\nmain start\n")));
    EXPECT_EQ(a.mainFunction, 1);
    vant3vm::CAinFile b;
    ASSERT_TRUE(Load(b, AssembleOrFail("function void main()\nend\nmain none\n")));
    EXPECT_EQ(b.mainFunction, -1);
}

TEST(Assembler, ConvertsTextToTheCodePage) {
    // The doubled backslash lets the assembler see the escape \x41, which gives the single byte A
    // in the middle of converted text.
    const char* source = "string \"你好\"\nfunction void main()\n    Message \"你\\x41好\"\nend\n";
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source, 936)));
    EXPECT_STREQ(ain.GetString(0), "\xC4\xE3\xBA\xC3");
    // The expected bytes are split into two literals because a C++ hex escape takes as many hex
    // digits as follow, and would swallow the A.
    EXPECT_EQ(ain.GetMessage(0), "\xC4\xE3"
                                 "A\xBA\xC3");
    vant3vm::CAinFile raw;
    ASSERT_TRUE(Load(raw, AssembleOrFail(source, 0)));
    // Code page 0 keeps the bytes of the source as they are.
    EXPECT_STREQ(raw.GetString(0), "你好");
}

}  // namespace
