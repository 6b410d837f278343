/*
 * Checks that disassembled text is good source: a source is assembled and loaded, its text printed
 * and assembled again, and the two files must be equal byte for byte. ExpectRoundTrip does this
 * for the large sample that covers the syntax and for small sources about messages, switch tables
 * and code pages. Other checks look for exact lines in the text, because a round trip alone would
 * also accept a clumsier spelling. The last test builds a file by hand with CAinBuilder, in a
 * layout the assembler does not produce.
 */
#include "tools/ain/disassembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ain_test_helpers.h"
#include "tools/ain/ain_builder.h"
#include "vm/ain_file.h"
#include "vm/opcodes.h"

namespace {

using aintest::AssembleOrFail;
using aintest::Load;

// Every construct of the syntax, the awkward cases included: shared names,
// repeated strings, raw types and opcodes, quoted names, odd floats.
const char* const kEverything = R"(
version 14
gameversion 321
objgroup save
objgroup save
objgroup ""
enum Mood
enum Colour
string "dup"
string "dup"
string "tab\there \"quoted\" \\ \xFF\x01"

functype void Callback(int value, ref int out, Item it)
functype int Compare(ref Item a, Item? b)
functype string Callback2()

struct Item
    interface Base, 4
    interface 0, 8
    constructor Item@0
    destructor Item@1
    member array<int> "<vtable>"
    member int n = -2147483648
    member bool flag = 1
    member Colour colour = 3
    member float nan = 0x7FC00001
    member float negzero = -0.0
    member float third = 0.333333343
    member string text = "line\nnext"
    member Callback cb = {}
    member array<array<Item>> grid
    member ref array<int> ra
    member int?? maybe
    member ref int? refmaybe
    member int& gref
    member type(100, 0) held
    member type(89, 0) heldref
    member type(10, 7) oddint
    member type(74, -1) anyarg
    member Mood m key "mood.key"
    vtable Item@method(int, ref int), Item@method(string), 3
end
struct Base
end
struct Base
    member ref Base again
end

global int score
global string name key "player.name" group save
global Item item group 1
global ref int? maybe group ""
global type(13, 2) second

library system
    function void Exit(int code)
    function int Pair(string, ref int, array<int>&, Mood)
end
library "other lib"
    function float Exit()
    function void Exit(int)
end
library system
    function void Dup()
end

switch unused int
end
switch numeric int
    case 5 12
    default 6
end

function int main()
    var int i = 3
    var string t = "local"
    var float f = 1e-10
    switch tbl int
        case 1 one
        case -1 two
        case 1 two
        default other
    end
    switch stbl string
        case "dup" one
        case 1 two
        case "fresh" other
    end
    Push 1
    Push 2.5
    Push -7
    IntPlus
    Switch tbl
    Switch 1
one:
    NewString "dup"
    NewString 1
    NewString "fresh"
    StringSwitch stbl
    Message "Hi there"
    Message "Second message"
two:
    CallHll system.Exit, 0
    CallHll "other lib".Exit, 1
    CallHll 2, 0, 0
    CallHll 9, 9, 9
    CallFunc Item@0
    CallFunc Item@method(int, ref int)
    CallFunc 7
    CallFunc 99
    NewStruct Item, Item@0
    NewStruct Base, -1
    NewStruct 2, -1
    As Base
    CallDelegate Callback, other
    CallDelegate 40, 4
    PrepareCallDelegate Compare
    StringToMethod Callback2
    StackRotate 3, 1
    ToString int
    VariableSwap 12
    OptionalAssign 65537
    FunctionEntry 3
    Jump 2
    Jump one
other: IfZero two
    Return
end

function void Item@0()
end
function void Item@1()
    .op 163
    .op 0, 1
    .bytes 1, 2
end
function void Item@method(int a = 4, ref int b key "bee") closure
    PushStructPage
    .bytes 7
end
function void Item@method(string s)
    Return
end
function void same(int x)
    Return
end
function void same(int y)
    Jump 0
end
function void "0"()
    Return
end
function void "with space"(type(82, 5, int) weird, Item? o)
    Return
end
function int "int"()
    Return
final:
end
main Item@method(string)
)";

// Compares files with files and text with text, but not the text with the source given, because
// the disassembler may spell the same content differently. The code page has to be the same in all
// steps, or strings would be converted one way and not back.
void ExpectRoundTrip(const std::string& source, int codePage = 0) {
    const std::vector<uint8_t> first = AssembleOrFail(source, codePage);
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, first));
    aintools::SDisassembleOptions options;
    options.codePage = codePage;
    const std::string text = aintools::Disassemble(ain, options);
    // The disassembler announces in the text what it cannot reproduce; for a file made by the
    // assembler no such note may appear.
    EXPECT_EQ(text.find("not rebuildable"), std::string::npos) << text;

    const std::vector<uint8_t> second = AssembleOrFail(text, codePage);
    EXPECT_EQ(first, second) << text;
    vant3vm::CAinFile again;
    ASSERT_TRUE(Load(again, second));
    // Printing the rebuilt file must give the same text, so one pass already reaches the final
    // form.
    EXPECT_EQ(aintools::Disassemble(again, options), text);
}

TEST(Disassembler, EveryConstructRebuildsTheSameBytes) {
    ExpectRoundTrip(kEverything);
}

TEST(Disassembler, MessagesUsedOutOfOrderAreDeclaredUpFront) {
    // An inline literal makes a new message each time, so it can stand only where the next number
    // in line is used. Here the first use is message 1, and message 2 is never used, so inlining
    // would renumber them.
    const char* source = R"(
message "zero"
message "one"
message "zero"
function void main()
    Message 1
    Message 0
    Message 1
    Message "inline"
end
)";
    ExpectRoundTrip(source);
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source)));
    const std::string text = aintools::Disassemble(ain);
    // Once one message has to be declared, all four are, including the one that the source wrote
    // inline and that got number 3.
    EXPECT_NE(text.find("message \"zero\"\nmessage \"one\"\nmessage \"zero\"\nmessage \"inline\"\n"),
              std::string::npos)
        << text;
    // The operand stays a number, and its text is added as a comment for the reader.
    EXPECT_NE(text.find("    Message 1  ; \"one\"\n"), std::string::npos) << text;
}

TEST(Disassembler, MessagesInUseOrderPrintInline) {
    const char* source = "function void main()\n    Message \"a\"\n    Message \"b\"\nend\n";
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source)));
    const std::string text = aintools::Disassemble(ain);
    EXPECT_NE(text.find("function void main()\n    Message \"a\"\n    Message \"b\"\nend\n"), std::string::npos)
        << text;
    // The leading newline limits the search to statements at the start of a line, so the indented
    // instructions do not count.
    EXPECT_EQ(text.find("\nmessage "), std::string::npos);
}

TEST(Disassembler, SwitchTablesOutOfFunctionOrderGoToTheTopLevel) {
    const char* source = R"(
function void a()
    switch first int
        case 1 b_target_placeholder
    end
b_target_placeholder:
    Return
end
)";
    // A single table that belongs to the only function keeps its number when printed inside that
    // function.
    ExpectRoundTrip(source);
    // The table of the second function is numbered before the first's.
    const char* crossed = R"(
switch early int
    case 1 20
end
function void a()
    switch late int
        case 2 here
    end
here:
    Return
end
function void b()
    Return
end
)";
    // Tables are numbered in the order they appear in the source, so "early" is 0 and "late" is 1.
    // Address 20 is the start of b's body: entry marker 6, Return 2, FunctionEnd 6 and the second
    // entry marker 6.
    ExpectRoundTrip(crossed);
}

TEST(Disassembler, CodePageTextShowsAsUtf8AndRebuilds) {
    // The second string holds bytes that are expected back as escapes, next to text that must come
    // back as readable characters.
    const char* source = "string \"你好\"\nstring \"\\x80\\xFF\"\nglobal int \"分数\"\n"
                         "function void main()\n    Message \"早上好\"\nend\n";
    ExpectRoundTrip(source, 936);
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, AssembleOrFail(source, 936)));
    aintools::SDisassembleOptions options;
    options.codePage = 936;
    const std::string text = aintools::Disassemble(ain, options);
    EXPECT_NE(text.find("string \"你好\"\n"), std::string::npos) << text;
    // Printing these bytes as anything else would risk different bytes after reassembly.
    EXPECT_NE(text.find("string \"\\x80\\xFF\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("global int \"分数\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Message \"早上好\""), std::string::npos) << text;
}

TEST(Disassembler, FilesNotLaidOutByTheAssemblerSayWhatWillNotRebuild) {
    aintools::CAinBuilder builder;
    aintools::SFunctionRecord f;
    f.name = "main";
    // The function starts at the first byte of code, so it must be set up before anything is
    // emitted, and the jump to 0 below goes to its first instruction.
    f.address = 0;  // no FunctionEntry marker before it
    builder.AddFunction(f);
    builder.Emit(vant3vm::EOpcode::Push, {5});
    builder.Emit(vant3vm::EOpcode::Jump, {0});
    builder.EmitRaw(25);
    // One byte is too short for a two-byte opcode, so it can be shown only as data; 0x30 prints as
    // 48.
    builder.EmitBytes(std::vector<uint8_t>{0x30});
    const std::vector<uint8_t> file = builder.Build();
    vant3vm::CAinFile ain;
    ASSERT_TRUE(Load(ain, file));
    const std::string text = aintools::Disassemble(ain);
    // Searching backwards from position 0 matches just at the start, so the warning has to be the
    // very first thing in the text.
    EXPECT_EQ(text.rfind("; not rebuildable as is: the code is not laid out", 0), 0u) << text;
    // The jump target gets an invented label, L0, since the file stores only addresses.
    EXPECT_NE(text.find("L0:\n    Push 5\n    Jump L0\n    .op 25\n    .bytes 48\nend\n"), std::string::npos) << text;
}

}  // namespace
