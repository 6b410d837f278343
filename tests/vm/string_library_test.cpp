/*
 * Tests the script string library from two sides. The first part turns tables of calls into one
 * script: RunCases declares a global for each subject string, compiles one main that makes the
 * calls in order, fills the globals, runs it and reads each result back as text, which
 * ExpectOutcomes compares. kDeclarations ties this part together, since it supplies both the
 * script's declarations and the way each result is read. The second part calls StringDispatch
 * directly with hand-made arguments, for null strings, search cost, item bounds and huge widths.
 * Both fixtures install state shared beyond themselves and take it down again in their
 * destructors.
 */
#include "vm/string_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/messages.h"
#include "foundation/format.h"
#include "support/log_capture.h"
#include "support/vm_fixture.h"
#include "vm/heap/array_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/string_library_regex.h"
#include "vm/text_search.h"
#include "vm/vm.h"

namespace {

using namespace vant3vm;
using vmtest::kEndOfMain;
using vmtest::Literal;

// ---- the library as a script declares it

enum class EKind { Int, Float, Bool, Text, Array, InPlace };

// One library function as the script sees it. The same entry yields the declaration text in
// LibrarySource and, through its kind, tells RunCases how to read the outcome, so a wrong kind
// breaks both.
struct SDeclaration {
    const char* name;
    const char* parameters;  // after the string itself
    // InPlace means the function returns nothing: the outcome is then read from the subject
    // string, and no stack word is taken for it.
    EKind kind;
};

// In index order.
const SDeclaration kDeclarations[] = {
    {"ToInt", "", EKind::Int},
    {"ToFloat", "", EKind::Float},
    {"Length", "", EKind::Int},
    {"LengthByte", "", EKind::Int},
    {"Empty", "", EKind::Bool},
    {"PushBack", ", int code", EKind::InPlace},
    {"PopBack", "", EKind::InPlace},
    {"Erase", ", int i, int n", EKind::InPlace},
    {"Insert", ", int i, string text", EKind::InPlace},
    {"Find", ", string text", EKind::Int},
    {"FindLast", ", string text", EKind::Int},
    {"Contains", ", string text", EKind::Bool},
    {"StartsWith", ", string text", EKind::Bool},
    {"EndsWith", ", string text", EKind::Bool},
    {"RegexSearch", ", string pattern", EKind::Bool},
    {"RegexSearchGroups", ", ref array<string> groups, string pattern", EKind::Bool},
    {"RegexSearchAll", ", ref array<string> matches, string pattern", EKind::Bool},
    {"RegexMatch", ", string pattern", EKind::Bool},
    {"RegexMatchGroups", ", ref array<string> groups, string pattern", EKind::Bool},
    {"Replace", ", string from, string to", EKind::Text},
    {"RegexReplace", ", string pattern, string format", EKind::Text},
    {"SubstringFrom", ", int i", EKind::Text},
    {"Substring", ", int i, int n", EKind::Text},
    {"PadLeft", ", int width", EKind::Text},
    {"PadLeftWith", ", int width, int code", EKind::Text},
    {"PadRight", ", int width", EKind::Text},
    {"PadRightWith", ", int width, int code", EKind::Text},
    {"ToLower", "", EKind::Text},
    {"ToUpper", "", EKind::Text},
    {"Trim", "", EKind::Text},
    {"TrimChars", ", string characters", EKind::Text},
    {"TrimLeft", "", EKind::Text},
    {"TrimLeftChars", ", string characters", EKind::Text},
    {"TrimRight", "", EKind::Text},
    {"TrimRightChars", ", string characters", EKind::Text},
    {"Split", ", string separators, int flags", EKind::Array},
};
// Catches a missing or an extra entry, but not two entries in the wrong order; the order has to be
// kept by hand.
static_assert(std::size(kDeclarations) == kStringFunctionCount);

// Looks a function up by name with a linear scan. An unknown name records a failure without
// stopping the test, and the first entry is returned so that the caller still gets a valid
// reference.
const SDeclaration& Declaration(const std::string& name) {
    for (const SDeclaration& d : kDeclarations)
        if (name == d.name) return d;
    ADD_FAILURE() << "no function " << name;
    return kDeclarations[0];
}

// Builds the declarations that are compiled in front of every generated main. Each String function
// takes the subject first, as a ref string, followed by the parameters from the table.
std::string LibrarySource() {
    std::string out = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library String
)";
    for (const SDeclaration& d : kDeclarations) {
        // Indexed by the number of the EKind, so the order here must follow the enum. InPlace
        // comes last and maps to void; ToInt, for instance, becomes "function int ToInt(ref string
        // self)".
        static const char* const kTypes[] = {"int", "float", "bool", "string", "array<string>", "void"};
        out += std::string("    function ") + kTypes[static_cast<int>(d.kind)] + " " + d.name + "(ref string self" +
               d.parameters + ")\n";
    }
    return out + "end\n";
}

// Bytes as they read in a failure message.
std::string Printable(const std::string& bytes) { return Literal(bytes); }

// ---- cases run by one script

// An argument after the string: an int, a text, or an array of strings
// (given as a global the call refers to).
struct SArg {
    // Selects which one of the fields below is read; the others stay at their defaults.
    enum class EType { Int, Text, Array } type;
    int32_t value = 0;
    std::string text;
    std::vector<std::string> items;
};
// I, T and A keep the case tables short. Each sets the type together with the one field that
// belongs to it.
SArg I(int32_t value) { return {SArg::EType::Int, value, {}, {}}; }
SArg T(std::string text) { return {SArg::EType::Text, 0, std::move(text), {}}; }
SArg A(std::vector<std::string> items) { return {SArg::EType::Array, 0, {}, std::move(items)}; }

// The outcome reads: ints as decimals, floats by "%g", bools as true or
// false, texts as they are, arrays as [a|b]; an in-place call's outcome is
// the string afterwards, and a call that takes an array adds the array
// after its result.
struct SStringCallCase {
    const char* function;
    // Goes into a string page byte for byte, not through the script source, so it may hold a lone
    // lead byte or a megabyte of text. Only the text "<null>" is special.
    std::string self;
    // At most one of these may be an array, because RunCases remembers a single array slot for a
    // case.
    std::vector<SArg> args;
    std::string expected;
};

// What one run of main left behind: one outcome for each case, in case order, and the texts of the
// dialogs in the order they were shown. The outcomes stay empty if the script could not be
// started.
struct SRun {
    std::vector<std::string> outcomes;
    std::vector<std::string> dialogs;
};

// Writes an array as [a|b]. A missing page or item gets a marker in angle brackets instead of a
// crash. An array holding one empty string reads as [], just like an array without items, so a
// case that must tell them apart needs a direct check.
std::string Items(CPageTable& table, int32_t page) {
    IVMArray* array = table.GetArrayPage(page);
    if (!array) return "<no array>";
    std::string out = "[";
    for (int32_t i = 0; i < array->GetCount(); ++i) {
        IString* text = array->GetString(i);
        out += (i ? "|" : "") + std::string(text && text->GetString() ? text->GetString() : "<none>");
    }
    return out + "]";
}

// Reads a string page, with a marker for a page that is missing or holds no text, so that a wrong
// page number shows up as a failed comparison.
std::string Text(CPageTable& table, int32_t page) {
    const CStringPage* text = table.GetStringPage(page);
    return text && text->Get() ? text->Get() : "<no string>";
}

// Every case calls the library once on a global string of its own (null for
// a case whose self is "<null>"), in one main; the results stay on the value
// stack.
SRun RunCases(const std::vector<SStringCallCase>& cases) {
    std::string globals;
    std::string body;
    int32_t slots = 0;
    // First the numbers of the globals a case uses, later the pages put into them; -1 means there
    // is none. The switch happens while the globals are filled, after which the slot numbers are
    // no longer needed.
    struct SSlots {
        int32_t self = -1;
        int32_t array = -1;
    };
    std::vector<SSlots> used;
    for (const SStringCallCase& c : cases) {
        SSlots s;
        // Slots are numbered in the order the globals are declared, as SetVariable later addresses
        // them by that number. If the first case takes an array, it uses g0 for its string and g1
        // for the array, and the next case starts at g2.
        s.self = slots++;
        globals += "global string g" + std::to_string(s.self) + "\n";
        // Leaves the value held by the global, which is the string's page, as the first argument
        // of the call.
        body += "    PushGlobalPage\n    Push " + std::to_string(s.self) + "\n    Ref 1\n";
        for (const SArg& arg : c.args) {
            switch (arg.type) {
            case SArg::EType::Int: body += "    Push " + std::to_string(arg.value) + "\n"; break;
            // Text arguments are part of the script source, so they are written as escaped
            // literals; unlike the subject, they go through the compiler.
            case SArg::EType::Text: body += "    NewString " + Literal(arg.text) + "\n"; break;
            case SArg::EType::Array:
                s.array = slots++;
                globals += "global array<string> g" + std::to_string(s.array) + "\n";
                body += "    PushGlobalPage\n    Push " + std::to_string(s.array) + "\n    Ref 1\n";
                break;
            }
        }
        body += std::string("    CallHll String.") + c.function + ", 0\n";
        used.push_back(s);
    }
    vmtest::CVMFixture f;
    f.Start(globals + LibrarySource() + "function int main()\n" + body + "    Push 0\n    Return\nend\n");
    SRun run;
    // A fatal assertion inside Start only leaves Start, so the failure has to be asked for here
    // before the machine is used.
    if (::testing::Test::HasFatalFailure()) return run;
    CPageTable& table = f.Vm().GetPageTable();
    const int32_t globalPage = table.GetGlobalPageNumber();
    // The globals are filled after Start, when the global page exists, and before RunToHalt, when
    // main first reads them.
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each global keeps a reference of ours past the end of main.
        const int32_t self = cases[i].self == "<null>" ? -1 : table.CreateStringPage(cases[i].self);
        EXPECT_TRUE(table.SetVariable(globalPage, used[i].self, self));
        // Without this reference the page could be gone when the outcome is read after the run.
        // The in-place cases rely on it, and also on the library editing this very page and not
        // putting another one into the global.
        if (self != -1) table.AddRef(self);
        for (const SArg& arg : cases[i].args) {
            if (arg.type != SArg::EType::Array) continue;
            const int32_t array = table.CreateArrayPage(CObjType(kTypeString));
            // Also reached with no items: A({}) allocates a length of 0, and the call is expected
            // to succeed.
            EXPECT_TRUE(table.GetArrayPage(array)->Alloc(static_cast<int32_t>(arg.items.size())));
            for (size_t k = 0; k < arg.items.size(); ++k)
                EXPECT_TRUE(table.GetArrayPage(array)->SetString(static_cast<int32_t>(k), arg.items[k].c_str()));
            EXPECT_TRUE(table.SetVariable(globalPage, used[i].array, array));
            table.AddRef(array);
            used[i].array = array;  // from here on the page, not the slot
        }
        used[i].self = self;
    }
    f.RunToHalt();
    run.dialogs = f.dialogs.Texts();
    // Results lie in call order from the bottom of the stack, one word for each function that
    // returns something.
    const std::vector<int32_t> stack = f.Stack();
    size_t word = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const EKind kind = Declaration(cases[i].function).kind;
        std::string outcome;
        // Does not advance the word index, because these calls push nothing; taking a word here
        // would shift the outcome of each later case by one.
        if (kind == EKind::InPlace) {
            outcome = Text(table, used[i].self);
        } else if (word >= stack.size()) {
            // Reached when the script stopped before this call gave its result, as after a script
            // error.
            outcome = "<no result>";
        } else {
            const int32_t value = stack[word++];
            switch (kind) {
            case EKind::Int: outcome = std::to_string(value); break;
            case EKind::Float: {
                char text[32];
                // A float lies on the stack as its 32 bits in an int word, so the bits are
                // reinterpreted; a plain conversion would turn 1.5 into the number 1069547520.
                std::snprintf(text, sizeof text, "%g", static_cast<double>(std::bit_cast<float>(value)));
                outcome = text;
                break;
            }
            case EKind::Bool: outcome = value ? "true" : "false"; break;
            case EKind::Text: outcome = Text(table, value); break;
            case EKind::Array: outcome = Items(table, value); break;
            case EKind::InPlace: break;
            }
        }
        // From here the array field is the page kept alive above, so this shows what the call left
        // in the caller's array, such as "true [1|22|333]".
        if (used[i].array != -1) outcome += " " + Items(table, used[i].array);
        run.outcomes.push_back(outcome);
    }
    // Checks the declared kinds against the calls themselves: a function that pushed a word
    // although declared void would leave one over.
    EXPECT_EQ(word, stack.size()) << "words left on the stack";
    return run;
}

// Compares outcomes case by case and names the call in the message. The size is asserted first
// because the loop indexes both lists; that assertion leaves only this helper, and the calling
// test goes on.
void ExpectOutcomes(const std::vector<SStringCallCase>& cases, const SRun& run) {
    ASSERT_EQ(run.outcomes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const SStringCallCase& c = cases[i];
        std::string call = std::string(c.function) + "(" + Printable(c.self);
        for (const SArg& arg : c.args) {
            call += ", ";
            call += arg.type == SArg::EType::Int    ? std::to_string(arg.value)
                    : arg.type == SArg::EType::Text ? Printable(arg.text)
                                                    : "array";
        }
        // Both sides are turned into literals, so bytes that are no valid text on their own still
        // read clearly in the message.
        EXPECT_EQ(Printable(run.outcomes[i]), Printable(c.expected)) << call << ")";
    }
}

// Registers the library's dispatcher for each test and removes it afterwards, so that no later
// test finds it registered by accident.
class StringLibraryScript : public ::testing::Test {
protected:
    StringLibraryScript() { RegisterStringLibrary(); }
    ~StringLibraryScript() override { hllbinder::RegisterDispatcher("String", nullptr); }
};

TEST_F(StringLibraryScript, MeasuringConvertingAndEditingInPlace) {
    // Positions and counts are in characters. Erase leaves the text alone for a start outside it
    // and erases to the end for a count of -1, while Insert moves its position to the nearest end.
    // PushBack writes the high byte first, so 0x82A0 adds 0x82 0xA0. Literals are split where a
    // letter such as b or c follows an escape, since a hex escape would otherwise swallow it.
    const std::vector<SStringCallCase> cases = {
        {"Length", "ab\x82\xA0" "c\x88\x9F", {}, "5"},
        {"LengthByte", "ab\x82\xA0" "c\x88\x9F", {}, "7"},
        // A lead byte at the very end is a character of its own.
        {"Length", "a\x82", {}, "2"},
        {"ToInt", "\x82\x51\x82\x53", {}, "24"},
        {"ToInt", "abc", {}, "0"},
        {"ToInt", " -12x", {}, "-12"},
        {"ToFloat", "1.5", {}, "1.5"},
        {"ToFloat", "\x82\x50\x81\x44\x82\x54", {}, "1.5"},
        {"Empty", "", {}, "true"},
        {"Empty", "\x81\x40", {}, "false"},
        {"PushBack", "a", {I(0x42)}, "aB"},
        {"PushBack", "a", {I(0x82A0)}, "a\x82\xA0"},
        {"PushBack", "a", {I(0)}, "a"},
        {"PushBack", "a", {I(0x4100)}, "aA"},
        {"PopBack", "a\x82\xA0", {}, "a"},
        {"PopBack", "", {}, ""},
        {"Erase", "\x82\xA0" "bc", {I(1), I(100)}, "\x82\xA0"},
        {"Erase", "abc", {I(-1), I(1)}, "abc"},
        {"Erase", "\x82\xA0" "bc", {I(0), I(1)}, "bc"},
        {"Erase", "abc", {I(3), I(1)}, "abc"},
        {"Erase", "abcd", {I(1), I(-1)}, "a"},
        {"Erase", "abc", {I(1), I(0)}, "abc"},
        {"Insert", "abc", {I(-3), T("X")}, "Xabc"},
        {"Insert", "abc", {I(100), T("X")}, "abcX"},
        {"Insert", "\x82\xA0" "b", {I(1), T("X")}, "\x82\xA0" "Xb"},
    };
    const SRun run = RunCases(cases);
    // The end of main is the only dialog, so no call raised a script error or a notice and the
    // script ran through.
    EXPECT_EQ(run.dialogs, std::vector<std::string>{kEndOfMain});
    ExpectOutcomes(cases, run);
}

TEST_F(StringLibraryScript, SearchingStartsOnlyOnCharactersButEndsWithComparesBytes) {
    // 0x82 0x61 is one character whose second byte is "a".
    const std::vector<SStringCallCase> cases = {
        {"Find", "\x82\x61" "a", {T("a")}, "1"},
        {"FindLast", "a\x82\x61" "a", {T("a")}, "2"},
        {"Find", "\x82\x61" "a", {T("aa")}, "-1"},
        {"Contains", "\x82\x61" "a", {T("aa")}, "false"},
        {"EndsWith", "\x82\x61" "a", {T("aa")}, "true"},
        {"EndsWith", "ab", {T("abc")}, "false"},
        {"EndsWith", "ab", {T("")}, "true"},
        {"StartsWith", "abc", {T("ab")}, "true"},
        {"StartsWith", "ab", {T("abc")}, "false"},
        {"StartsWith", "ab", {T("")}, "true"},
        {"Find", "ab", {T("")}, "0"},
        {"FindLast", "ab\x82\xA0", {T("")}, "2"},
        {"Find", "", {T("")}, "-1"},
        {"Find", "abcabc", {T("ca")}, "2"},
        {"FindLast", "abcabc", {T("bc")}, "4"},
        {"Replace", "a-b-c", {T("-"), T("+")}, "a+b+c"},
        {"Replace", "abc", {T(""), T("X")}, "abc"},
        {"Replace", "\x82\x61" "a", {T("a"), T("X")}, "\x82\x61X"},
        {"Replace", "aaa", {T("aa"), T("b")}, "ba"},
    };
    const SRun run = RunCases(cases);
    EXPECT_EQ(run.dialogs, std::vector<std::string>{kEndOfMain});
    ExpectOutcomes(cases, run);
}

// Hostile shapes of text and needle: places that match only inside a
// two-byte character, matches that overlap, needles that nearly match
// everywhere, all lead bytes.
TEST_F(StringLibraryScript, SearchesOfNearMatchesAndOverlapsFindWhatACompareAtEveryCharacterFinds) {
    // A match must start on a character but may end inside one. In the last case the needle starts
    // at byte 1 and covers bytes 1 to 3, half of the second two-byte character; the byte left over
    // stays behind X. Matches do not overlap when replaced: in "abababa" the second "aba" is taken
    // at byte 4, not at byte 2.
    const std::vector<SStringCallCase> cases = {
        // "aab" begins at byte 1, the second byte of 0x81 0x61, then at 4.
        {"Find", "\x81" "aabaab", {T("aab")}, "3"},
        {"FindLast", "\x81" "aabaab", {T("aab")}, "3"},
        {"Replace", "\x81" "aabaab", {T("aab"), T("X")}, "\x81" "aabX"},
        {"Find", "\x81\x40\x81\x40", {T("\x40\x81")}, "-1"},
        {"Contains", "a\x81\x40\x81\x40", {T("\x40\x81\x40")}, "false"},
        {"Find", "abcabcabd", {T("abcabd")}, "3"},
        {"Replace", "abcabcabd", {T("abcabd"), T("X")}, "abcX"},
        {"Find", "aaaaaaab", {T("aaab")}, "4"},
        {"Find", "aaaaaaaa", {T("aaab")}, "-1"},
        {"FindLast", "aaaaa", {T("aaa")}, "2"},
        {"FindLast", "abababa", {T("aba")}, "4"},
        {"Replace", "aaaaa", {T("aa"), T("b")}, "bba"},
        {"Replace", "abababa", {T("aba"), T("<>")}, "<>b<>"},
        {"Find", "ab", {T("abc")}, "-1"},
        {"FindLast", "ab", {T("abc")}, "-1"},
        {"Replace", "ab", {T("abc"), T("X")}, "ab"},
        // Lead bytes only: characters start at 0, 2 and 4 (a lone last byte).
        {"Find", "\x81\x81\x81\x81\x81", {T("\x81\x81")}, "0"},
        {"FindLast", "\x81\x81\x81\x81\x81", {T("\x81\x81")}, "1"},
        {"Replace", "\x81\x81\x81\x81\x81", {T("\x81\x81"), T("X")}, "XX\x81"},
        {"FindLast", "\x81\x81\x81\x81\x81", {T("\x81")}, "2"},
        {"Replace", "x\x81\x81\x81\x81", {T("\x81\x81\x81"), T("X")}, "xX\x81"},
    };
    const SRun run = RunCases(cases);
    EXPECT_EQ(run.dialogs, std::vector<std::string>{kEndOfMain});
    ExpectOutcomes(cases, run);
}

TEST_F(StringLibraryScript, CuttingPaddingCaseAndTrimming) {
    // Substring counts characters, whereas padding widths count bytes: width 5 for "a" leaves a
    // gap of 4 bytes, filled by two two-byte characters of code 33088, which is 0x8140. A negative
    // start is moved to 0 without shortening the count, so (-5, 2) still gives two characters.
    // Changing case must skip second bytes: 0x83 0x41 stays as it is although 0x41 alone is "A".
    // The characters given for trimming form a set, not a prefix.
    const std::vector<SStringCallCase> cases = {
        {"Substring", "\x82\xA0" "bcd", {I(1), I(2)}, "bc"},
        {"Substring", "abc", {I(-5), I(2)}, "ab"},
        {"Substring", "abc", {I(1), I(0)}, ""},
        {"Substring", "abc", {I(3), I(1)}, ""},
        {"Substring", "abc", {I(1), I(100)}, "bc"},
        {"SubstringFrom", "\x82\xA0" "bc", {I(1)}, "bc"},
        {"SubstringFrom", "abc", {I(-1)}, "abc"},
        {"SubstringFrom", "abc", {I(5)}, ""},
        {"PadLeftWith", "a", {I(5), I(33088)}, "\x81\x40\x81\x40" "a"},
        {"PadLeft", "abc", {I(2)}, "abc"},
        {"PadLeft", "ab", {I(4)}, "  ab"},
        // An odd gap leaves the result a byte short.
        {"PadRightWith", "a", {I(4), I(33088)}, "a\x81\x40"},
        {"PadRightWith", "7", {I(3), I(0x30)}, "700"},
        {"PadRight", "ab", {I(3)}, "ab "},
        {"ToLower", "AbZ\x82\x60\x82\x79\x83\x41", {}, "abz\x82\x81\x82\x9A\x83\x41"},
        {"ToUpper", "abz\x82\x81\x82\x9A\x83\x61", {}, "ABZ\x82\x60\x82\x79\x83\x61"},
        {"Trim", "\x81\x40\tab c \x81\x40\r\n", {}, "ab c"},
        {"Trim", "\x81\x40 \t\v\f", {}, ""},
        {"TrimLeft", "  a  ", {}, "a  "},
        {"TrimRight", "  a  ", {}, "  a"},
        // The second byte of 0x82 0x20 is no space.
        {"TrimRight", "a\x82\x20", {}, "a\x82\x20"},
        {"TrimChars", "xyabyx", {T("xy")}, "ab"},
        {"TrimLeftChars", "xyabyx", {T("xy")}, "abyx"},
        {"TrimRightChars", "\x88\x9F" "ab\x88\x9F", {T("\x88\x9F")}, "\x88\x9F" "ab"},
    };
    const SRun run = RunCases(cases);
    EXPECT_EQ(run.dialogs, std::vector<std::string>{kEndOfMain});
    ExpectOutcomes(cases, run);
}

TEST_F(StringLibraryScript, SplitFlagsKeepSeparatorsAndEmptyItems) {
    // Flag bit 1 keeps the separators as items and bit 2 keeps empty items. An empty item is made
    // before a leading separator and between two of them, but not after a trailing one: "a;" gives
    // just a. The separators form a set of characters, each splitting on its own. Without
    // separators the whole text is one item, and an empty text gives none.
    const std::vector<SStringCallCase> cases = {
        {"Split", "a;;b", {T(";"), I(0)}, "[a|b]"},
        {"Split", "a;;b", {T(";"), I(2)}, "[a||b]"},
        {"Split", "a;;b", {T(";"), I(1)}, "[a|;|;|b]"},
        {"Split", ";a", {T(";"), I(2)}, "[|a]"},
        {"Split", "a;", {T(";"), I(2)}, "[a]"},
        {"Split", "a;b", {T(""), I(3)}, "[a;b]"},
        {"Split", "", {T(";"), I(3)}, "[]"},
        {"Split", "a\x81\x40" "b c", {T("\x81\x40 "), I(1)}, "[a|\x81\x40|b| |c]"},
        // The second byte of 0x82 0x3B is no semicolon.
        {"Split", "a\x82;b", {T(";"), I(0)}, "[a\x82;b]"},
    };
    const SRun run = RunCases(cases);
    EXPECT_EQ(run.dialogs, std::vector<std::string>{kEndOfMain});
    ExpectOutcomes(cases, run);
}

TEST_F(StringLibraryScript, RegularExpressionsFollowEcmaScript) {
    // 0xA3 0xB1 0xA3 0xB2 is a full-width "12", 0xC4 0xE3 0xBA 0xC3 two
    // Chinese characters: neither digits nor word characters to ECMAScript.
    const std::vector<SStringCallCase> cases = {
        {"RegexMatch", "12345", {T("\\d+")}, "true"},
        {"RegexMatch", "a123", {T("\\d+")}, "false"},
        {"RegexSearch", "12345", {T("\\d+")}, "true"},
        {"RegexSearch", "a123", {T("\\d+")}, "true"},
        {"RegexMatch", "\xA3\xB1\xA3\xB2", {T("\\d+")}, "false"},
        {"RegexSearch", "\xC4\xE3\xBA\xC3", {T("\\w")}, "false"},
        {"RegexSearch", "\xC4\xE3\xBA\xC3", {T("\xBA\xC3$")}, "true"},
        {"RegexSearch", "ab\n", {T("b$")}, "false"},
        {"RegexMatch", "a\nb", {T("a.b")}, "false"},
        {"RegexMatch", "a\vb", {T("a.b")}, "true"},
        {"RegexSearch", "x[y", {T("[[]")}, "true"},
        {"RegexSearch", "a b", {T("a\\sb")}, "true"},
        {"RegexSearch", "ab", {T("\\bb")}, "false"},
        {"RegexSearch", "\xC4\xE3" "b", {T("\\bb")}, "true"},
        {"RegexMatch", "AB", {T("ab")}, "false"},
        {"RegexSearchGroups", "xac", {A({"old"}), T("(a)(b)?")}, "true [a|a|]"},
        {"RegexMatchGroups", "me@host", {A({"old"}), T("(\\w+)@(\\w+)")}, "true [me@host|me|host]"},
        {"RegexMatchGroups", "xme@host", {A({"old"}), T("(m\\w)@")}, "false []"},
        {"RegexSearchAll", "a1b22c333", {A({"old"}), T("\\d+")}, "true [1|22|333]"},
        {"RegexSearchAll", "abc", {A({"old"}), T("\\d+")}, "false []"},
        {"RegexSearchAll", "baa", {A({}), T("a*")}, "true [|aa|]"},
        {"RegexReplace", "ab cd", {T("(\\w+)"), T("[$1]")}, "[ab] [cd]"},
        {"RegexReplace", "a-b", {T("-"), T("<$`|$'|$$|$&>")}, "a<a|b|$|->b"},
        {"RegexReplace", "aXbX", {T("X"), T("$2$1")}, "ab"},
        {"RegexReplace", "\xC4\xE3\xBA\xC3 x", {T("\xBA\xC3"), T("[$&]")}, "\xC4\xE3[\xBA\xC3] x"},
        {"RegexReplace", "baa", {T("a*"), T("<$&>")}, "<>b<aa><>"},
        {"RegexReplace", "abc", {T("z"), T("y")}, "abc"},
    };
    const SRun run = RunCases(cases);
    EXPECT_EQ(run.dialogs, std::vector<std::string>{kEndOfMain});
    ExpectOutcomes(cases, run);
}

TEST_F(StringLibraryScript, AfterAnEmptyMatchANonEmptyOneAtTheSamePlaceComesFirst) {
    // The standard library's iteration: an empty match is followed by the
    // non-empty match starting where it is, when there is one, before the
    // search moves on.
    const std::vector<SStringCallCase> cases = {
        {"RegexSearchAll", "aa", {A({}), T("a*?")}, "true [|a||a|]"},
        {"RegexSearchAll", "aa", {A({}), T("|a")}, "true [|a||a|]"},
        {"RegexSearchAll", "xab", {A({}), T("(?=a)|ab")}, "true [|ab]"},
        {"RegexSearchAll", "ba", {A({}), T("a??")}, "true [||a|]"},
        // Text before a match runs from the end of the one before it.
        {"RegexReplace", "aa", {T("a*?"), T("<$&>")}, "<><a><><a><>"},
        {"RegexReplace", "ba", {T("|a"), T("<$`|$&>")}, "<|>b<b|><|a><|>"},
        {"RegexReplace", "xab", {T("(?=a)|ab"), T("<$&>")}, "x<><ab>"},
        {"RegexSearchAll", "a b", {A({}), T("\\b|b")}, "true [|||b|]"},
        // The search for the non-empty match sees the text before its place.
        {"RegexSearchAll", "ab", {A({}), T("x*?|\\Bb")}, "true [||b|]"},
        {"RegexSearchAll", "ab", {A({}), T("x*?|(?<=a)b")}, "true [||b|]"},
    };
    const SRun run = RunCases(cases);
    EXPECT_EQ(run.dialogs, std::vector<std::string>{kEndOfMain});
    ExpectOutcomes(cases, run);
}

TEST_F(StringLibraryScript, AMatchPastTheTimeLimitIsReported) {
    // An exponential pattern on 40 letters; the test's limit of some ten
    // thousand steps ends it at once. The second reaches the limit in the
    // search for a non-empty match after an empty one.
    const std::string letters(40, 'a');
    // A search that runs out of time counts as failed, not as finished without a match: the array
    // keeps its old item and RegexReplace returns the text unchanged, even though an empty match
    // had been found before.
    const std::vector<SStringCallCase> cases = {
        {"RegexSearch", letters, {T("(a|aa)*b")}, "false"},
        {"RegexSearchAll", letters, {A({"old"}), T("x*?|(a|aa)*b")}, "false [old]"},
        {"RegexReplace", letters, {T("x*?|(a|aa)*b"), T("y")}, letters},
    };
    // The limit is not tied to the fixture, so it is set just around the run and set back before
    // the checks; left at 1, it would also apply to the tests that come after.
    SetRegexTimeLimitForTest(1);
    const SRun run = RunCases(cases);
    SetRegexTimeLimitForTest(0);
    ExpectOutcomes(cases, run);
    const std::string plain = "不正な正規表現【 (a|aa)*b 】です\nU_REGEX_TIME_OUT";
    const std::string afterEmpty = "不正な正規表現【 x*?|(a|aa)*b 】です\nU_REGEX_TIME_OUT";
    // Each failed call shows one notice with its pattern and the name of the error, and the script
    // then goes on to the next call and to the end of main.
    EXPECT_EQ(run.dialogs, (std::vector<std::string>{plain, afterEmpty, afterEmpty, kEndOfMain}));
}

TEST_F(StringLibraryScript, BadPatternsAndUnconvertibleTextsAreReportedAndChangeNothing) {
    // 0xFF is no character of code page 936.
    const std::vector<SStringCallCase> cases = {
        {"RegexSearchGroups", "abc", {A({"old"}), T("(a")}, "false [old]"},
        {"RegexSearchAll", "abc", {A({"old"}), T("(a")}, "false [old]"},
        {"RegexMatch", "abc", {T("(a")}, "false"},
        {"RegexReplace", "abc", {T("(a"), T("x")}, "abc"},
        {"RegexMatchGroups", "a\xFF", {A({"old"}), T("a")}, "false [old]"},
        {"RegexSearch", "abc", {T("a\xFF")}, "false"},
        {"RegexReplace", "a\xFF", {T("a"), T("x")}, "a\xFF"},
        {"RegexReplace", "abc", {T("a"), T("\xFF")}, "abc"},
    };
    const SRun run = RunCases(cases);
    ExpectOutcomes(cases, run);
    // One notice for each case and the end of main. This has to be an assertion, since the loops
    // below index the dialogs by case.
    ASSERT_EQ(run.dialogs.size(), cases.size() + 1);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.dialogs[i], "不正な正規表現【 (a 】です\nU_REGEX_MISMATCHED_PAREN") << i;
    }
    for (size_t i = 4; i < cases.size(); ++i) {
        // The notice is checked only for its beginning and the error's name, because what stands
        // between them differs from case to case here.
        EXPECT_EQ(run.dialogs[i].rfind("不正な正規表現【 ", 0), 0u) << run.dialogs[i];
        EXPECT_NE(run.dialogs[i].find("U_INVALID_CHAR_FOUND"), std::string::npos) << run.dialogs[i];
    }
    EXPECT_EQ(run.dialogs.back(), kEndOfMain);
}

TEST_F(StringLibraryScript, AMegabyteSubjectEndsInAResultOrANotice) {
    const std::string subject = std::string(1 << 20, 'a') + "b";
    // A group repeated a million times: a recursive engine runs out of
    // thread stack on either; this one matches the first and stops the
    // second, whose bigger backtracking states pass its memory limit.
    const std::vector<SStringCallCase> cases = {
        {"RegexSearch", subject, {T("b$")}, "true"},
        {"RegexReplace", subject, {T("a+"), T("x")}, "xb"},
        {"RegexMatch", subject, {T("(a|b)*")}, "true"},
        {"RegexMatch", subject, {T("((a)|(b))*")}, "false"},
    };
    const SRun run = RunCases(cases);
    ASSERT_EQ(run.outcomes.size(), cases.size());
    // Compared directly, because ExpectOutcomes would spell out the megabyte subject in its
    // message for each case.
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run.outcomes[i], cases[i].expected) << i;
    // Only the last pattern is reported, so the third case has to be a real match and not a search
    // that was given up.
    EXPECT_EQ(run.dialogs,
              (std::vector<std::string>{"不正な正規表現【 ((a)|(b))* 】です\nU_REGEX_STACK_OVERFLOW", kEndOfMain}));
}

TEST_F(StringLibraryScript, ANullStringIsAScriptError) {
    const SRun run = RunCases({{"Length", "<null>", {}, ""}});
    // Exactly one dialog: the error stops the script, so the end of main is not reached. The
    // outcome of the case is not looked at.
    ASSERT_EQ(run.dialogs.size(), 1u);
    EXPECT_NE(run.dialogs[0].find("NULLオブジェクトからstringオブジェクト函数が呼び出されました"), std::string::npos)
        << run.dialogs[0];
}

// ---- the dispatcher on its own

class StringDispatcherTest : public ::testing::Test {
protected:
    // Points the library at this fixture's heap. The member fx is built before this body runs and
    // destroyed after the destructor's body, so the library does not hold a pointer to a table
    // that is already gone.
    StringDispatcherTest() { SetHLLPageTable(&fx.table); }
    ~StringDispatcherTest() override { SetHLLPageTable(nullptr); }

    // Makes an argument the way a call would, by pushing one word and letting SHLLArg take it off
    // as the given type. For strings the word is a page number, and -1 stands for null.
    SHLLArg Pop(int32_t code, int32_t word) {
        memory::CFastIntVector stack;
        EXPECT_TRUE(stack.PushBack(word));
        SHLLArg arg;
        EXPECT_TRUE(arg.PopFromStack(heaptest::T(code), stack));
        return arg;
    }

    heaptest::CHeapFixture fx;
};

TEST_F(StringDispatcherTest, ANullStringGivesEachFunctionsNeutralResult) {
    struct SNeutral {
        int32_t type;
        int32_t payload;  // for ints and bools
    };
    const SNeutral kVoid{kTypeVoid, 0}, kFalse{kTypeBool, 0}, kZero{kTypeInt, 0}, kText{kTypeString, 0};
    // In index order, like kDeclarations. Most results are zero, false or empty; the exceptions
    // are Empty, which is true for null, and Find and FindLast, which give -1.
    const SNeutral neutral[kStringFunctionCount] = {
        kZero,          {kTypeFloat, 0}, kZero,  kZero,  {kTypeBool, 1}, kVoid,  kVoid,  kVoid,  kVoid,
        {kTypeInt, -1}, {kTypeInt, -1},  kFalse, kFalse, kFalse,         kFalse, kFalse, kFalse, kFalse,
        kFalse,         kText,           kText,  kText,  kText,          kText,  kText,  kText,  kText,
        kText,          kText,           kText,  kText,  kText,          kText,  kText,  kText,  {kTypeArray, 0},
    };
    for (unsigned index = 0; index < kStringFunctionCount; ++index) {
        SHLLArg self = Pop(kTypeRefString, -1);
        // The same two ints are passed to every function, even to those that expect strings there:
        // with a null subject the result must not depend on the other arguments.
        SHLLArg a = Pop(kTypeInt, 1);
        SHLLArg b = Pop(kTypeInt, 2);
        SHLLArg* args[] = {&self, &a, &b};
        SVMValue result;
        StringDispatch(&result, index, args);
        EXPECT_EQ(result.type, neutral[index].type) << index;
        if (result.type == kTypeString) {
            EXPECT_EQ(fx.Text(result.page), "") << index;
        } else if (result.type == kTypeArray) {
            EXPECT_EQ(fx.table.GetArrayPage(result.page)->GetCount(), 0) << index;
        } else if (result.type != kTypeFloat) {
            EXPECT_EQ(result.payload, neutral[index].payload) << index;
        }
    }
    SVMValue unknown;
    // An index just past the last function is answered with the invalid type. A known function
    // called without an argument list still gives a result of its own type.
    StringDispatch(&unknown, kStringFunctionCount, nullptr);
    EXPECT_EQ(unknown.type, kTypeInvalid);
    SVMValue noArgs;
    StringDispatch(&noArgs, kStringLength, nullptr);
    EXPECT_EQ(noArgs.type, kTypeInt);
}

// A search reads its text through a scan that looks at each byte of text
// and needle a few times, however nearly the two match: comparing the
// needle at every character, a megabyte text cost seconds in one call.
TEST_F(StringDispatcherTest, SearchesLookAtEachByteAFewTimes) {
    constexpr size_t kTextBytes = 1 << 16;
    const std::string text(kTextBytes, 'a');
    // The needle nearly matches at every place and fails on its last byte. It fits at 32768
    // places, so comparing its 32769 bytes at each of them would take about a thousand million
    // steps.
    const std::string needle = std::string(kTextBytes / 2, 'a') + "b";
    const struct {
        unsigned index;
        int32_t type;
    } calls[] = {
        {kStringFind, kTypeInt},
        {kStringFindLast, kTypeInt},
        {kStringContains, kTypeBool},
        {kStringReplace, kTypeString},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.index);
        SHLLArg self = Pop(kTypeRefString, fx.table.CreateStringPage(text));
        SHLLArg from = Pop(kTypeRefString, fx.table.CreateStringPage(needle));
        SHLLArg to = Pop(kTypeRefString, fx.table.CreateStringPage("x"));
        // The third argument is there for Replace; the same list serves all four calls.
        SHLLArg* args[] = {&self, &from, &to};
        SVMValue result;
        // The counter keeps running over all searches, so only the difference belongs to this
        // call.
        const uint64_t before = CTextSearch::Steps();
        StringDispatch(&result, c.index, args);
        const uint64_t steps = CTextSearch::Steps() - before;
        // The lower bound shows that the steps are really counted, the upper one that their number
        // grows with the sizes added, not multiplied: between 65536 and 393220 here.
        EXPECT_GE(steps, kTextBytes);
        EXPECT_LE(steps, 4 * (kTextBytes + needle.size()));
        ASSERT_EQ(result.type, c.type);
        if (c.type == kTypeString) {
            // The needle does not occur, so Replace returns the text unchanged, and the other
            // calls give -1 or false.
            EXPECT_EQ(fx.Text(result.page), text);
        } else {
            EXPECT_EQ(result.payload, c.type == kTypeInt ? -1 : 0);
        }
    }
}

// Every item of a split is a string page: a split of more items than its
// bound (a megabyte of separators makes two million) is refused before any
// is made, with a line naming the call and the counts, and gives no items.
TEST_F(StringDispatcherTest, ASplitOfMoreItemsThanItsBoundIsRefusedWithALine) {
    constexpr uint64_t kMostItems = uint64_t(1) << 20;
    const struct {
        std::string text;
        int32_t flags;
        // The number of items the split would have made, which the logged line must name.
        uint64_t items;  // 0: the call's items are `kept`
        std::vector<std::string> kept;
    } cases[] = {
        {std::string(kMostItems / 2 + 1, ';'), 3, kMostItems + 2, {}},
        {std::string(kMostItems + 1, ';'), 2, kMostItems + 1, {}},
        {"a;;b", 3, 0, {"a", ";", "", ";", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        // Has to exist before the call it listens to, and is made anew for each case so that one
        // case's line does not show up in the next.
        testsupport::CLogCapture capture;
        SHLLArg self = Pop(kTypeRefString, fx.table.CreateStringPage(c.text));
        SHLLArg separators = Pop(kTypeRefString, fx.table.CreateStringPage(";"));
        SHLLArg flags = Pop(kTypeInt, c.flags);
        SHLLArg* args[] = {&self, &separators, &flags};
        SVMValue result;
        StringDispatch(&result, kStringSplit, args);
        // A refused split still returns an array, with no items in it, so a script can go on using
        // the result.
        ASSERT_EQ(result.type, kTypeArray);
        CArrayPage* items = fx.table.GetArrayPage(result.page);
        ASSERT_NE(items, nullptr);
        std::vector<std::string> texts;
        for (int32_t i = 0; i < items->GetCount(); ++i) texts.push_back(items->GetString(i)->GetString());
        EXPECT_EQ(texts, c.kept);
        const std::string line =
            c.items == 0 ? std::string()
                         : common::Format(messages::Text(messages::Id::StringSplitTooManyItems),
                                          static_cast<unsigned long long>(c.items),
                                          static_cast<unsigned long long>(kMostItems)) +
                               "\n";
        // The whole log is compared, so a second line, or any line for a split that was carried
        // out, fails the test.
        EXPECT_EQ(capture.All(), line);
    }
}

TEST_F(StringDispatcherTest, AHugePaddingWidthIsCut) {
    SHLLArg self = Pop(kTypeRefString, fx.table.CreateStringPage("x"));
    // The largest width an int can hold would ask for about two gigabytes; the call must still
    // return a string, with a data size of 67108865 bytes.
    SHLLArg width = Pop(kTypeInt, INT32_MAX);
    SHLLArg* args[] = {&self, &width};
    SVMValue result;
    StringDispatch(&result, kStringPadLeft, args);
    ASSERT_EQ(result.type, kTypeString);
    const CStringPage* padded = fx.table.GetStringPage(result.page);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->GetDataSize(), 64 * 1024 * 1024 + 1);
}

}  // namespace
