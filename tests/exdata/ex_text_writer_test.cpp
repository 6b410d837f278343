// EX text as the writer writes it, read back; and the EXWriter library
// driven from an assembled script.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "ex_text_samples.h"
#include "ex_text_support.h"
#include "exdata/define_data.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/define_type.h"
#include "exdata/ex_analyser.h"
#include "exdata/ex_text_writer.h"
#include "exdata/ex_writer_library.h"
#include "foundation/strings.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/vm_fixture.h"
#include "tools/ex/ex_binary_writer.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"

namespace {

using extest::DescribeSorted;
using extest::SParsed;
using extools::CEXBinaryWriter;
using extools::SEXColumn;
using extools::SEXNode;
using extools::SEXValue;

// Writes the set and returns the text. A refusal counts as a non-fatal failure, so the function
// still returns a string and the caller's own comparison runs too. It suits sets that are expected
// to be writable.
std::string Written(const exfile::CDefineDataFactory& set) {
    std::string text;
    EXPECT_TRUE(exfile::WriteEXText(set, text));
    return text;
}

// Goes through the parser first, so what is compared is the writer's own layout of the parsed data
// and not the source's spacing. A source that fails to parse is reported with the parser's log,
// and whatever was parsed is still written.
std::string WrittenFrom(const std::string& source) {
    SParsed parsed;
    extest::ParseInto(source, parsed);
    EXPECT_TRUE(parsed.ok) << parsed.log;
    return Written(parsed.set);
}

// Pins the exact bytes: CR LF line ends, a blank line after each definition, a tab before a table
// row and after each star of a tree. Names are quoted where they start with a digit, hold a space
// or equal the word int.
TEST(EXTextWriter, WritesTheTextOfEachKind) {
    struct SCase {
        const char* name;
        std::string source;
        std::string text;
    };
    // Source order does not survive: the case of groups gives a tree, a table, an array and an
    // int, and expects int, array, table, tree. Cells left out of a row are filled in from the
    // defaults, so the row 1 of T becomes 1, "-", 2.0, and the default given as 2 for a float
    // column is written 2.0.
    const SCase cases[] = {
        {"int", "Width = 5", "Width = 5\r\n\r\n"},
        {"float", "Half = 0.5", "Half = 0.5\r\n\r\n"},
        {"string escapes", "S = \"a\\nb\\\"c\\\\d\tq\"", "S = \"a\\nb\\\"c\\\\d\tq\"\r\n\r\n"},
        {"names that need quotes", "\"1a\" = 1\n\"a b\" = 2\n\"\x81\x40x\" = 3\n\x83\x41_b9 = 4\n\"int\" = 5",
         "\"1a\" = 1\r\n\r\n\"a b\" = 2\r\n\r\n\"\x81\x40x\" = 3\r\n\r\n\x83\x41_b9 = 4\r\n\r\n\"int\" = 5\r\n\r\n"},
        {"groups in order", "T\n* a = 1\nR(int a) {\n1\n}\nA = [1, 2.5, \"x\"]\nI = -1",
         "I = -1\r\n\r\nA = [1, 2.5, \"x\"]\r\n\r\nR(int a)\r\n{\r\n\t1;\r\n}\r\n\r\nT\r\n*\ta = 1\r\n\r\n"},
        {"tree depths", "T\n* a = 1\n* b\n** c = 2",
         "T\r\n*\ta = 1\r\n*\tb\r\n*\t*\tc = 2\r\n\r\n"},
        {"table with key and defaults", "@T(key int id, string n = \"-\", float w = 2) {\n1\n2, \"x\", 3\n}",
         "@T(key int id, string n = \"-\", float w = 2.0)\r\n{\r\n\t1, \"-\", 2.0;\r\n\t2, \"x\", 3.0;\r\n}"
         "\r\n\r\n"},
    };
    for (const SCase& c : cases) EXPECT_EQ(WrittenFrom(c.source), c.text) << c.name;
}

// The sets are compared through DescribeSorted because the writer regroups definitions by kind, so
// the second set may hold them in another order than the first. A sample that does not parse stops
// the test, as there would be nothing to compare with.
TEST(EXTextWriter, WhatItWritesReadsBackEqual) {
    for (const std::string& source : extest::EXTextSamples()) {
        SParsed first;
        extest::ParseInto(source, first);
        ASSERT_TRUE(first.ok) << first.log;
        const std::string text = Written(first.set);
        SParsed second;
        extest::ParseInto(text, second);
        EXPECT_TRUE(second.ok) << second.log << "\n" << text;
        EXPECT_EQ(DescribeSorted(second.set), DescribeSorted(first.set)) << text;
    }
}

// WriteEXText and WriteText refuse the same sets but treat their targets differently: the first
// empties the string it was given, the second leaves the wrapper's old content. The starting texts
// old and untouched tell these two outcomes apart.
TEST(EXTextWriter, RefusesWhatWouldNotReadBack) {
    struct SCase {
        const char* name;
        void (*build)(exfile::CDefineDataFactory&);
    };
    // Each builder makes one definition with a single thing wrong in it, so a refusal can be put
    // down to that. The lambdas capture nothing, which is what lets them be stored as plain
    // function pointers.
    const SCase cases[] = {
        {"carriage return in a string", [](exfile::CDefineDataFactory& s) { s.GetOrCreate("A", -1)->SetStringValue("a\rb"); }},
        {"quote in a name", [](exfile::CDefineDataFactory& s) { s.GetOrCreate("a\"b", -1)->SetInt(1); }},
        {"backslash in a node name",
         [](exfile::CDefineDataFactory& s) {
             exfile::CDefineData* t = s.GetOrCreate("T", -1);
             // Type 6 makes T a tree. Its top-level name and the node's value are ordinary, so the
             // backslash in the node's name is the one thing left to refuse.
             t->SetType(6);
             t->GetOrCreateTree()->AddChild("a\\b")->GetOrCreateValue(-1)->SetInt(1);
         }},
        {"full stop in a top-level name", [](exfile::CDefineDataFactory& s) { s.GetOrCreate("a.b", -1)->SetInt(1); }},
        {"double-byte character cut short", [](exfile::CDefineDataFactory& s) { s.GetOrCreate("A", -1)->SetStringValue("x\x82"); }},
        {"not a number",
         [](exfile::CDefineDataFactory& s) { s.GetOrCreate("A", -1)->SetFloat(std::numeric_limits<float>::quiet_NaN()); }},
    };
    for (const SCase& c : cases) {
        exfile::CDefineDataFactory set;
        // This definition could be written on its own, so an empty result shows that a refusal
        // discards the whole text and not just the offending definition.
        set.GetOrCreate("Fine", -1)->SetInt(1);
        c.build(set);
        std::string text = "old";
        EXPECT_FALSE(exfile::WriteEXText(set, text)) << c.name;
        EXPECT_EQ(text, "") << c.name;
        common::CStringWrapper out;
        out.SetString("untouched");
        EXPECT_FALSE(set.WriteText(&out)) << c.name;
        EXPECT_STREQ(out.GetString(), "untouched") << c.name;
    }
}

// A whole number keeps its .0 so that it reads back as a float: 2.0f gives 2.0, where 2 would be
// read as an int. No exponent is used, so 1e-7f is written out as 0.0000001 and the smallest
// denormal takes 45 decimals.
TEST(EXTextWriter, FloatsAreTheShortestTextThatReadsBackToTheSameFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"},
        {2.0f, "2.0"},
        {-2.5f, "-2.5"},
        {-0.0f, "-0.0"},
        {0.1f, "0.1"},
        {1e-7f, "0.0000001"},
        {123456.79f, "123456.79"},
        {16777216.0f, "16777216.0"},
        // As short as 34028235 and 31 zeros, and nearer the float.
        {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.0"},
        {std::numeric_limits<float>::min(), "0.000000000000000000000000000000000000011754944"},
        {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        exfile::CDefineDataFactory set;
        set.GetOrCreate("F", -1)->SetFloat(c.value);
        const std::string text = Written(set);
        EXPECT_EQ(text, "F = " + std::string(c.text) + "\r\n\r\n");
        SParsed parsed;
        extest::ParseInto(text, parsed);
        ASSERT_TRUE(parsed.ok) << parsed.log << text;
        const exfile::CDefineData* read = parsed.set.FindExact("F");
        ASSERT_NE(read, nullptr) << text;
        // Comparing bits tells -0.0 from 0.0, which are equal when compared as floats. The
        // fallback 1.0 is none of the values in the cases, so a definition that is not read as a
        // float cannot pass by accident.
        EXPECT_EQ(std::bit_cast<uint32_t>(read->GetFloat(1.0f)), std::bit_cast<uint32_t>(c.value)) << text;
    }
}

namespace untidy {

using exfile::CDefineData;
using exfile::CDefineDataFactory;
using exfile::CDefineDataTable;
using exfile::CDefineDataTree;

using exfile::EDefineType;
using exfile::TypeCode;
// The helpers below work with plain int32_t type codes, the form that SetType and a column's type
// take, so the enumerators are converted once here.
constexpr int32_t kInt = TypeCode(EDefineType::Int), kFloat = TypeCode(EDefineType::Float),
                  kString = TypeCode(EDefineType::String), kArray = TypeCode(EDefineType::Array),
                  kTable = TypeCode(EDefineType::Table), kTree = TypeCode(EDefineType::Tree);

// Adds one column per entry of types, named c0, c1 and so on, so that FindOrAdd makes a new column
// each time. With key set, c0 becomes the key and the others stay plain. No row is added, and an
// empty types list gives a table without columns.
CDefineDataTable* Table(CDefineDataFactory& s, const char* name, std::vector<int32_t> types, bool key = false) {
    CDefineData* data = s.GetOrCreate(name, -1);
    data->SetType(kTable);
    CDefineDataTable* table = data->GetOrCreateTable();
    for (size_t i = 0; i < types.size(); ++i) {
        exfile::CFormatData* column = table->GetColumns().FindOrAdd("c" + std::to_string(i));
        column->type = types[i];
        column->isKey = key && i == 0;
    }
    return table;
}

// Appends a cell to the last row, or to a new one when newRow is set or the table has no row yet.
// Nothing is checked against the columns, which is how the cases below get short rows and cells of
// the wrong type. A string cell ignores value, and a number ignores text.
void Cell(CDefineDataTable* table, bool newRow, int32_t type, float value, const char* text = "s") {
    exfile::CDefineDataArray* row =
        newRow || table->GetRowCount() == 0 ? table->AddRow() : table->GetRow(table->GetRowCount() - 1);
    CDefineData* cell = row->AddElement(-1);
    // An int arrives as a float and is cut to a whole number here. Floats hold whole numbers
    // exactly up to 16777216, far above the row numbers of at most 4999 passed below.
    if (type == kInt) cell->SetInt(static_cast<int32_t>(value));
    if (type == kFloat) cell->SetFloat(value);
    if (type == kString) cell->SetStringValue(text);
}

// Sets the type before asking for the tree, as Table does for a table, and hands back the root, to
// which children are added by name. Without any child the tree is itself one of the refused cases.
CDefineDataTree* Tree(CDefineDataFactory& s, const char* name) {
    CDefineData* data = s.GetOrCreate(name, -1);
    data->SetType(kTree);
    return data->GetOrCreateTree();
}

}  // namespace untidy

// Documents as a script can leave them through the EXWriter library (or
// load them): each one is either refused by the writer or written as text
// that reads back to an equal set; never text the reader refuses.
TEST(EXTextWriter, UntidyDocumentsAreRefusedOrReadBackEqual) {
    using namespace untidy;
    // The flag written is the answer expected of the writer: true demands that the text reads back
    // to an equal set, false that neither target receives any text.
    struct SCase {
        const char* name;
        bool written;
        void (*build)(CDefineDataFactory&);
    };
    const SCase cases[] = {
        {"full rows", true,
         [](CDefineDataFactory& s) {
             CDefineDataTable* t = Table(s, "T", {kInt, kFloat});
             // The comma operator runs the calls from left to right, so the int lands in c0 and
             // the float in c1, and the next call with true opens the second row.
             Cell(t, true, kInt, 1), Cell(t, false, kFloat, 1e-7f);
             Cell(t, true, kInt, 2), Cell(t, false, kFloat, 3e38f);
         }},
        {"a short last row", false,
         [](CDefineDataFactory& s) {
             CDefineDataTable* t = Table(s, "T", {kInt, kInt});
             // The third call opens a second row and gives it one cell where the table has two
             // columns, so that row ends short.
             Cell(t, true, kInt, 1), Cell(t, false, kInt, 2), Cell(t, true, kInt, 3);
         }},
        {"an int in a float column", false,
         [](CDefineDataFactory& s) { Cell(Table(s, "T", {kFloat}), true, kInt, 1); }},
        {"a float in an int column", false,
         [](CDefineDataFactory& s) { Cell(Table(s, "T", {kInt}), true, kFloat, 1.5f); }},
        {"a string in an int column", false,
         [](CDefineDataFactory& s) { Cell(Table(s, "T", {kInt}), true, kString, 0); }},
        {"numbers in a string column keep their type", true,
         [](CDefineDataFactory& s) {
             // The three rows hold 7, 0.25 and the default text s, and the two numbers must come
             // back as an int and a float, not as strings, although the column is a string column.
             CDefineDataTable* t = Table(s, "T", {kString});
             Cell(t, true, kInt, 7), Cell(t, true, kFloat, 0.25f), Cell(t, true, kString, 0);
         }},
        {"a table without rows", false, [](CDefineDataFactory& s) { Table(s, "T", {kInt}); }},
        {"a table without columns", false, [](CDefineDataFactory& s) { Table(s, "T", {}); }},
        {"every column with a default", false,
         [](CDefineDataFactory& s) {
             CDefineDataTable* t = Table(s, "T", {kInt});
             // The table's one column is marked as having a default, which leaves no column whose
             // cell a row has to state.
             t->GetColumns().Get(0)->hasDefault = true;
             Cell(t, true, kInt, 1);
         }},
        {"a duplicate key", false,
         [](CDefineDataFactory& s) {
             CDefineDataTable* t = Table(s, "T", {kInt}, true);
             Cell(t, true, kInt, 4), Cell(t, true, kInt, 4);
         }},
        {"a tree without nodes", false, [](CDefineDataFactory& s) { Tree(s, "T"); }},
        {"a node with a value and children", false,
         [](CDefineDataFactory& s) {
             // Node a gets both a value and a child b. The set can hold this mix, but the writer
             // refuses it.
             CDefineDataTree* node = Tree(s, "T")->AddChild("a");
             node->GetOrCreateValue(-1)->SetInt(1);
             node->AddChild("b")->GetOrCreateValue(-1)->SetInt(2);
         }},
        {"an empty node beside a value", true,
         [](CDefineDataFactory& s) {
             CDefineDataTree* tree = Tree(s, "T");
             tree->AddChild("empty");
             // Negative zero has to keep its sign through the text, and the node without a value
             // has to come back as a node beside it.
             tree->AddChild("v")->GetOrCreateValue(-1)->SetFloat(-0.0f);
         }},
        {"an empty array", false,
         [](CDefineDataFactory& s) {
             CDefineData* a = s.GetOrCreate("A", -1);
             a->SetType(kArray);
             // Creates the array and adds nothing, so the definition has its type but no elements.
             a->GetOrCreateArray();
         }},
        {"small and large floats in an array", true,
         [](CDefineDataFactory& s) {
             CDefineData* a = s.GetOrCreate("A", -1);
             a->SetType(kArray);
             // 1e-45f rounds to the smallest denormal and 3.4e38f lies just under the largest
             // float, so the array covers both ends of the range as well as a negative whole
             // number.
             for (float f : {1e-7f, 1e-45f, 3.4e38f, 0.1f, -16777216.0f})
                 a->GetOrCreateArray()->AddElement(-1)->SetFloat(f);
         }},
    };
    for (const SCase& c : cases) {
        CDefineDataFactory set;
        set.GetOrCreate("Kept", -1)->SetInt(5);
        c.build(set);
        std::string text = "old";
        const bool written = exfile::WriteEXText(set, text);
        common::CStringWrapper out;
        out.SetString("untouched");
        // The two ways of writing have to agree on each document, whether it is written or
        // refused.
        EXPECT_EQ(set.WriteText(&out), written) << c.name;
        EXPECT_EQ(written, c.written) << c.name << "\n" << text;
        if (!written) {
            EXPECT_EQ(text, "") << c.name;
            EXPECT_STREQ(out.GetString(), "untouched") << c.name;
            continue;
        }
        SParsed parsed;
        extest::ParseInto(text, parsed);
        EXPECT_TRUE(parsed.ok) << c.name << "\n" << parsed.log << text;
        // The text is compared with the set as it was built and not with another parse, so
        // anything the writer quietly changed or dropped would show as a difference.
        EXPECT_EQ(DescribeSorted(parsed.set), DescribeSorted(set)) << c.name << "\n" << text;
    }
}

// A save that cannot be written whole (here: the file size is limited below
// the document's) leaves the old file as it was, and nothing beside it.
TEST(EXTextWriter, ASaveThatCannotBeWrittenWholeLeavesTheOldFile) {
    testsupport::CTempDir dir;
    const std::string old = "Old = 1\r\n\r\n";
    dir.WriteFile("doc.txt", old);
    exfile::CDefineDataFactory set;
    exfile::CDefineDataTable* table = untidy::Table(set, "Rows", {untidy::kInt, untidy::kString});
    // A row is written as a tab, the number, a comma and a space, the quoted 37-byte text, a
    // semicolon and CR LF: 45 bytes and the number's digits. The 5000 rows take 225000 + 18890 =
    // 243890 bytes, well over the 65536 allowed below.
    for (int row = 0; row < 5000; ++row) {
        untidy::Cell(table, true, untidy::kInt, static_cast<float>(row));
        untidy::Cell(table, false, untidy::kString, 0, "a row of the document that takes room");
    }
    // Starts ahead of both failing saves, as the log is compared as a whole further down.
    testsupport::CLogCapture log;
    {
        // The limit lives in a block of its own, so it is gone before files are written again
        // below.
        testsupport::CFileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(exfile::WriteEXTextFile(set, dir.Internal("doc.txt")));
    }
    EXPECT_EQ(dir.ReadFile("doc.txt"), old);
    // Counts the folder's entries: one means that doc.txt is alone and no partly written file was
    // left beside it. The check has to come before folder.txt is made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.NativePath()), {}), 1);
    // The failure was silent: it is told in a line naming the file and the
    // system's reason, as for a folder in the file's place.
    dir.MakeFolder("folder.txt");
    EXPECT_FALSE(exfile::WriteEXTextFile(set, dir.Internal("folder.txt")));
    EXPECT_EQ(log.All(), dir.Native("doc.txt") + ": cannot be written: File too large\n" + dir.Native("folder.txt") +
                             ": cannot be written: Is a directory\n");
    // Without the limit the same save goes through, and reads back.
    ASSERT_TRUE(exfile::WriteEXTextFile(set, dir.Internal("doc.txt")));
    // 135 * 1024 is 138240 bytes, more than twice the limit of 65536, so this save could not have
    // passed under it.
    EXPECT_GT(dir.ReadFile("doc.txt").size(), 135u * 1024);
    SParsed parsed;
    extest::ParseInto(dir.ReadFile("doc.txt"), parsed);
    EXPECT_TRUE(parsed.ok) << parsed.log;
}

// The same data, written by our binary writer and as text by the text
// writer, reads back to equal sets.
TEST(EXTextWriter, BinaryAndTextFormsReadBackEqual) {
    // The first document holds plain values and an array, the second two tables, the third a tree.
    // The string with a quote, a backslash and a newline and the name that starts with a digit are
    // ones the text form has to escape or quote.
    std::vector<CEXBinaryWriter> documents(3);
    documents[0].Add("i", SEXValue::Int(-5));
    documents[0].Add("f", SEXValue::Float(1.5f));
    documents[0].Add("s", SEXValue::String("te\"x\\t\n"));
    documents[0].Add("a", SEXValue::Array({SEXValue::Int(1), SEXValue::String("x"), SEXValue::Float(0.25f)}));
    documents[0].Add("1st name", SEXValue::Int(2));
    // Column types are given by number: 1 goes with the int cells here, 3 with strings and 2 with
    // floats. The next table is keyed by a string column, so both kinds of key pass through both
    // forms.
    documents[1].Add("t", SEXValue::Table({SEXColumn::Key(1, "id"), SEXColumn::WithDefault("name", SEXValue::String("-"))},
                                          {{SEXValue::Int(1), SEXValue::String("one")},
                                           {SEXValue::Int(2), SEXValue::String("two")}}));
    documents[1].Add("k", SEXValue::Table({SEXColumn::Key(3, "key"), SEXColumn::Plain(2, "w")},
                                          {{SEXValue::String("a"), SEXValue::Float(0.5f)}}));
    SEXNode leaf;
    leaf.AddValue("x", SEXValue::Float(2.5f)).AddValue("y", SEXValue::Array({SEXValue::Int(3)}));
    SEXNode root;
    // The root mixes a plain value, a node with children and an empty node, and the next line
    // gives it a whole table as a node's value.
    root.AddValue("v", SEXValue::Int(1)).Add("sub", leaf).Add("empty", SEXNode());
    root.AddValue("tab", SEXValue::Table({SEXColumn::Plain(1, "n")}, {{SEXValue::Int(4)}}));
    documents[2].Add("T", SEXValue::Tree(root));
    for (size_t i = 0; i < documents.size(); ++i) {
        // The image is handed over with its size because binary data can hold zero bytes, which
        // would end a C string.
        const std::string image = documents[i].Build();
        exfile::CEXAnalyser analyser;
        exfile::CDefineDataFactory binary;
        ASSERT_TRUE(analyser.LoadBinaryMemory(image.data(), image.size(), binary)) << i;
        const std::string text = Written(binary);
        SParsed parsed;
        extest::ParseInto(text, parsed);
        EXPECT_TRUE(parsed.ok) << i << "\n" << parsed.log << text;
        EXPECT_EQ(DescribeSorted(parsed.set), DescribeSorted(binary)) << i << "\n" << text;
    }
}

// ---- the library from a script

const char* const kEXWriterLibrary = R"(
library system
    function void Exit(int code)
end
library EXWriter
    function int CreateDocument()
    function void DeleteDocument(int doc)
    function bool LoadDocumentFile(int doc, string path)
    function bool SaveDocumentFile(int doc, string path)
    function bool LoadDocumentText(int doc, string text)
    function bool GetDocumentText(int doc, ref string text)
    function bool RemoveDefinition(int doc, string path)
    function bool MoveDefinition(int doc, string from, string to)
    function bool SetDefinitionPartial(int doc, string definition, bool partial)
    function bool SetIntValue(int doc, string path, int value)
    function bool SetFloatValue(int doc, string path, float value)
    function bool SetStringValue(int doc, string path, string value)
    function bool AppendArrayInt(int doc, string path, int value)
    function bool AppendArrayFloat(int doc, string path, float value)
    function bool AppendArrayString(int doc, string path, string value)
    function bool AddIntColumn(int doc, string path, string column, bool isKey)
    function bool AddFloatColumn(int doc, string path, string column)
    function bool AddStringColumn(int doc, string path, string column, bool isKey)
    function bool AppendIntCell(int doc, string path, int value)
    function bool AppendFloatCell(int doc, string path, float value)
    function bool AppendStringCell(int doc, string path, string value)
end
)";

// One script call: its arguments as assembler operands ("s:" a string,
// "f:" a float, otherwise an int) and the result it leaves, if any.
struct SCall {
    // Name within EXWriter, without the library's name, which is put in front when the call is
    // assembled.
    std::string function;
    std::vector<std::string> args;
    // A call that leaves nothing on the stack is marked with the test's kVoid.
    int32_t result;
};

TEST(EXWriterScript, DocumentsAreEditedSavedAndReloadedEqual) {
    vmtest::CVMFixture f;
    const std::string saved = f.dir.Internal("doc.txt");
    // Stands for no result and is kept out of the expected stack. The calls themselves answer 0 or
    // 1, so -99 cannot be mistaken for one of them.
    constexpr int32_t kVoid = -99;
    std::string deep = "D";
    // D and 63 times .n make a path of 64 names. The calls below then accept 65 names and refuse
    // 66. Moving D under Deeper is refused on the same count, as its longest path of 65 names
    // would grow to 66.
    for (int level = 1; level < 64; ++level) deep += ".n";
    // The calls share one script and build on each other, so their order matters. Document 0 is
    // deleted and its number handed out again, while 1 stays empty until the saved file is loaded
    // into it. Items already has the key id, so a second key column is refused. Saving is refused
    // while Bad and NoTable are in the document and goes through once they are removed.
    const SCall calls[] = {
        {"CreateDocument", {}, 0},
        {"CreateDocument", {}, 1},
        {"DeleteDocument", {"0"}, kVoid},
        {"CreateDocument", {}, 0},
        {"SetIntValue", {"0", "s:Width", "640"}, 1},
        {"SetFloatValue", {"0", "s:Scale", "f:0.5"}, 1},
        {"SetStringValue", {"0", "s:Title", "s:a \"b\"\nc"}, 1},
        {"SetIntValue", {"0", "s:Map.Size", "3"}, 1},
        {"SetIntValue", {"0", "s:Map.Size.Unit", "4"}, 1},
        {"SetIntValue", {"0", "s:Map.Town.Gate", "2"}, 1},
        {"AppendArrayInt", {"0", "s:Levels", "10"}, 1},
        {"AppendArrayFloat", {"0", "s:Levels", "f:0.5"}, 1},
        {"AppendArrayString", {"0", "s:Levels", "s:x"}, 1},
        {"AddIntColumn", {"0", "s:Items", "s:id", "1"}, 1},
        {"AddStringColumn", {"0", "s:Items", "s:name", "0"}, 1},
        {"AddStringColumn", {"0", "s:Items", "s:other", "1"}, 0},
        {"AppendIntCell", {"0", "s:Items", "1"}, 1},
        {"AppendStringCell", {"0", "s:Items", "s:sword"}, 1},
        {"AppendIntCell", {"0", "s:Items", "2"}, 1},
        {"AppendStringCell", {"0", "s:Items", "s:shield"}, 1},
        {"AddIntColumn", {"0", "s:Bad", "s:n", "0"}, 1},
        {"AppendStringCell", {"0", "s:Bad", "s:text"}, 0},
        {"AppendIntCell", {"0", "s:NoTable", "1"}, 0},
        // A string in an int column would not read back: nothing is given out.
        {"SaveDocumentFile", {"0", "s:" + f.dir.Internal("refused.txt")}, 0},
        {"GetDocumentText", {"0", "ref"}, 0},
        {"RemoveDefinition", {"0", "s:Bad"}, 1},
        // Resolving the path made an empty definition.
        {"RemoveDefinition", {"0", "s:NoTable"}, 1},
        {"RemoveDefinition", {"0", "s:NoTable"}, 0},
        {"MoveDefinition", {"0", "s:Width", "s:Screen.Width"}, 1},
        {"MoveDefinition", {"0", "s:Title", "s:Screen.Width"}, 0},
        {"MoveDefinition", {"0", "s:Map", "s:Map.Inner"}, 0},
        {"MoveDefinition", {"0", "s:Map.Town", "s:Place"}, 1},
        {"SetDefinitionPartial", {"0", "s:Map", "1"}, 1},
        {"SetDefinitionPartial", {"0", "s:Map.Size", "1"}, 0},
        {"SetIntValue", {"0", "s:Gone.Only", "1"}, 1},
        {"RemoveDefinition", {"0", "s:Gone.Only"}, 1},
        {"SetIntValue", {"0", "s:Cut..x", "1"}, 0},
        {"SetIntValue", {"7", "s:X", "1"}, 0},
        // As deep as the readers go, and one level more.
        {"SetIntValue", {"0", "s:" + deep + ".n", "1"}, 1},
        {"SetIntValue", {"0", "s:" + deep + ".n.n", "1"}, 0},
        {"SetIntValue", {"0", "s:Extra", "5"}, 1},
        {"MoveDefinition", {"0", "s:Extra", "s:" + deep + ".m"}, 1},
        {"MoveDefinition", {"0", "s:D", "s:Deeper.d"}, 0},
        {"RemoveDefinition", {"0", "s:D"}, 1},
        {"SaveDocumentFile", {"0", "s:" + saved}, 1},
        {"SaveDocumentFile", {"0", "s:/etc/ex-writer-test.txt"}, 0},
        {"LoadDocumentFile", {"1", "s:" + saved}, 1},
        {"SetStringValue", {"0", "s:Bad", "s:a\rb"}, 1},
        {"SaveDocumentFile", {"0", "s:" + f.dir.Internal("bad.txt")}, 0},
        {"LoadDocumentText", {"0", "s:A = 1;"}, 0},
        {"GetDocumentText", {"1", "ref"}, 1},
        {"GetDocumentText", {"3", "ref"}, 0},
    };
    std::string body;
    std::vector<int32_t> expected;
    for (const SCall& call : calls) {
        // Arguments are pushed from left to right, in the order of the declarations in
        // kEXWriterLibrary.
        for (const std::string& arg : call.args) {
            if (arg.rfind("s:", 0) == 0) {
                body += "    NewString " + vmtest::Literal(arg.substr(2)) + "\n";
            } else if (arg == "ref") {
                // The reference argument is the global string text, slot 0 of the global page. The
                // test puts a page of its own in that slot so that it can read the result after
                // the run.
                body += "    PushGlobalPage\n    Push 0\n    Ref 1\n";
            } else if (arg.rfind("f:", 0) == 0) {
                body += "    Push " + arg.substr(2) + "\n";
            } else {
                body += "    Push " + arg + "\n";
            }
        }
        body += "    CallHll EXWriter." + call.function + ", 0\n";
        // Results stay on the stack in the order of the calls and are compared in one go after the
        // run.
        if (call.result != kVoid) expected.push_back(call.result);
    }
    const std::string source = "global string text\n" + std::string(kEXWriterLibrary) + "function int main()\n" +
                               body + "    Push 0\n    Return\nend\n";
    // Made before Start, so that the library is there when the code file is bound to it.
    exfile::CreateEXWriterLibrary();
    f.Start(source);
    // A fatal assertion inside Start returns from Start alone, so the test has to ask for it here
    // before it uses the machine.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    vant3vm::CPageTable& table = f.Vm().GetPageTable();
    const int32_t textPage = table.CreateStringPage("<unset>");
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 0, textPage));
    table.AddRef(textPage);  // read after the end of main
    f.RunToHalt();
    // The text of the reloaded document is the saved file again.
    const vant3vm::CStringPage* text = table.GetStringPage(textPage);
    ASSERT_NE(text, nullptr);
    // The last call, GetDocumentText for document 3, fails after the good one, so this also shows
    // that a failing call leaves the script's string as it was.
    EXPECT_EQ(std::string(text->Get()), f.dir.ReadFile("doc.txt"));
    EXPECT_FALSE(std::filesystem::exists(f.dir.Native("refused.txt")));
    // Gives back the reference taken by AddRef above; text must not be used after this.
    table.Release(textPage);
    // The one dialog is the machine's word that main has ended, so no call raised an error dialog.
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"main函数の処理が終わりました"});
    EXPECT_EQ(f.Stack(), expected);

    auto& documents = exfile::GetDefineDataFactoryList();
    ASSERT_EQ(documents.size(), 2u);
    ASSERT_TRUE(documents[0] && documents[1]);
    // Gone is not in the list: removing its one node took the definition too, or the save would
    // have been refused as for any tree without nodes. Size lost its value 3 when Unit was added
    // below it, and the @ before Map is the partial mark set by the script.
    const std::string reloaded = DescribeSorted(*documents[1]);
    EXPECT_EQ(reloaded,
              "Items = (key 1 id, 3 name) { [i1, s\"sword\"] [i2, s\"shield\"] }\n"
              "Levels = [i10, f0.5, s\"x\"]\n"
              "@Map tree\n  Size\n    Unit = i4\n"
              "Place tree\n  Gate = i2\n"
              "Scale = f0.5\n"
              "Screen tree\n  Width = i640\n"
              "Title = s\"a \"b\"\nc\"\n");
    // The failed load of document 0 kept what was parsed before the error.
    EXPECT_EQ(extest::Describe(*documents[0]), "A = i1\n");
    // The document list is global, so it is emptied here and does not reach the tests that follow.
    exfile::DeleteAllEXWriterDocuments();
    EXPECT_TRUE(exfile::GetDefineDataFactoryList().empty());
}

}  // namespace
