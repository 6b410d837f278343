/*
 * Exercises the in-memory form of parsed definitions: masked strings and numbers, single values,
 * arrays, column lists and keyed tables. Most tests build these by hand and read them back through
 * getters that take a default, so a wrong type or index shows up as that default. The key tests
 * share a small table fixture: rows are added first, then the key index is built, and only then do
 * key lookups find rows. Two tests instead send generated text or a binary image through the
 * analysers into a factory. They bound the work done by reading a running counter before and after
 * the parse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exdata/define_data.h"
#include "exdata/define_table.h"
#include "exdata/define_factory.h"
#include "exdata/define_tree.h"
#include "exdata/ex_analyser.h"
#include "exdata/ex_text_analyser.h"
#include "exdata/masking.h"
#include "exdata/parse_log.h"
#include "foundation/few_lines.h"
#include "foundation/strings.h"
#include "support/fake_main_system.h"
#include "tools/ex/ex_limit_images.h"

namespace {

using exfile::CDefineData;
using exfile::CDefineDataArray;
using exfile::CDefineDataTable;
using testsupport::Cp;

// Masking XORs the bytes with 0x3C, so applying it twice restores the input. Only complete groups
// of four bytes change: in "abcdef" the first four become 5D 5E 5F 58 (0x61 ^ 0x3C = 0x5D) and
// "ef" stays readable, as does the whole of "abc".
TEST(Masking, MasksWholeGroupsOfFourAndUndoesItself) {
    const std::string masked = exfile::MaskString("abcdef");
    EXPECT_EQ(masked.substr(0, 4), std::string("\x5D\x5E\x5F\x58"));
    EXPECT_EQ(masked.substr(4), "ef");
    EXPECT_EQ(exfile::MaskString(masked), "abcdef");
    EXPECT_EQ(exfile::MaskString(""), "");
    EXPECT_EQ(exfile::MaskString("abc"), "abc");
    EXPECT_EQ(exfile::MaskInt(0), 0x3C3C3C3C);
    EXPECT_EQ(exfile::MaskInt(exfile::MaskInt(-5)), -5);
    const float f = exfile::MaskFloat(1.0f);
    uint32_t bits = 0;
    // The bits are copied out and compared as an integer, because a masked float is only a bit
    // pattern and its numeric value says nothing useful.
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(bits, 0x3F800000u ^ 0x3C3C3C3Cu);
}

TEST(DefineData, ANewDefinitionReadsAsNothingAndHoldsNoPlainText) {
    CDefineData data("Speed", 3);
    // Type 0 means no value yet; the tests below show 1 for int, 2 for float and 3 for string.
    // With type 0 the getters hand back the caller's default.
    EXPECT_EQ(data.GetType(), 0);
    EXPECT_EQ(data.GetInt(9), 9);
    EXPECT_EQ(data.GetFloat(9.5f), 9.5f);
    EXPECT_EQ(data.GetString("d"), "d");
    EXPECT_EQ(data.GetName(), "Speed");
    EXPECT_NE(data.GetMaskedName(), "Speed");
    EXPECT_EQ(data.GetLine(), 3);

    // A stored string is not the string type until a builder says so.
    data.SetString("text");
    // SetString fills the text but leaves the type at 0, so the getter still answers with the
    // default. SetStringValue sets text and type together.
    EXPECT_EQ(data.GetString("d"), "d");
    data.SetStringValue("text");
    EXPECT_EQ(data.GetType(), 3);
    EXPECT_EQ(data.GetString("d"), "text");
}

TEST(DefineData, ConversionsBetweenIntAndFloat) {
    struct Case {
        float value;
        int expected;
    };
    // Fractions are cut toward zero, so -2.9 gives -2. NaN and values outside the int range give
    // INT32_MIN, which has to be arranged explicitly because C++ leaves such a cast undefined.
    // 2147483520 is the largest float below 2^31, and -2147483904 is the next float below -2^31.
    const Case cases[] = {
        {2.9f, 2}, {-2.9f, -2}, {0.5f, 0}, {NAN, INT32_MIN}, {3e9f, INT32_MIN}, {-3e9f, INT32_MIN},
        // The floats at the ends of the int range and just past them.
        {2147483520.0f, 2147483520}, {-2147483648.0f, INT32_MIN}, {2147483648.0f, INT32_MIN},
        {-2147483904.0f, INT32_MIN},
    };
    for (const Case& c : cases) {
        CDefineData data("", -1);
        data.SetFloat(c.value);
        // The default 7 is none of the expected results, so a getter that refused the conversion
        // could not pass by accident.
        EXPECT_EQ(data.GetInt(7), c.expected) << c.value;
    }
    CDefineData i("", -1);
    i.SetInt(3);
    EXPECT_EQ(i.GetFloat(0.0f), 3.0f);
    CDefineData s("", -1);
    // Strings are not parsed as numbers: "12" read as an int or a float gives the default, and so
    // does an array.
    s.SetStringValue("12");
    EXPECT_EQ(s.GetInt(7), 7);
    EXPECT_EQ(s.GetFloat(7.0f), 7.0f);
    CDefineData a("", -1);
    a.CreateArray();
    EXPECT_EQ(a.GetInt(7), 7);
    EXPECT_EQ(a.GetString("d"), "d");
}

TEST(DefineData, SwapExchangesTheValueButNotTheName) {
    CDefineData a("A", 1);
    CDefineData b("B", 2);
    a.SetInt(5);
    // CreateArray returns the new array and AddElement the new cell, which lets the calls chain.
    // After the swap this array must be reachable through a, while a keeps its own name and line.
    b.CreateArray()->AddElement(-1)->SetInt(1);
    EXPECT_TRUE(a.Swap(&b));
    EXPECT_EQ(a.GetName(), "A");
    EXPECT_EQ(a.GetLine(), 1);
    ASSERT_NE(a.GetArray(), nullptr);
    EXPECT_EQ(a.GetArray()->GetSize(), 1);
    EXPECT_EQ(b.GetInt(0), 5);
    // A null partner is refused with false, but swapping with itself counts as success.
    EXPECT_FALSE(a.Swap(nullptr));
    EXPECT_TRUE(a.Swap(&a));
}

TEST(ArrayReader, AnswersOutOfRangeAndWrongTypesWithTheDefault) {
    CDefineDataArray array;
    array.AddElement(-1)->SetInt(4);
    array.AddElement(-1)->SetFloat(2.5f);
    array.AddElement(-1)->SetStringValue("s");
    // With three elements, -1 and 3 are the indexes just outside either end.
    for (int index : {-1, 3}) {
        EXPECT_EQ(array.GetInt(index, 7), 7);
        EXPECT_EQ(array.GetType(index), 0);
        EXPECT_FALSE(array.Exists(index));
        EXPECT_EQ(array.GetFloat(index, 1.5f), 1.5f);
    }
    EXPECT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array.GetType(1), 2);
    // The array getter converts as a single value does: the float 2.5 at index 1 reads as the int
    // 2, not as the default 7.
    EXPECT_EQ(array.GetInt(1, 7), 2);

    common::CStringWrapper text;
    array.GetString(nullptr, 2, "d");  // does nothing
    // Element 0 is an int, and an int is not turned into text, so the default is written.
    array.GetString(&text, 0, "d");
    EXPECT_STREQ(text.GetString(), "d");
    array.GetString(&text, 2, "d");
    EXPECT_STREQ(text.GetString(), "s");
    // A null default counts as an empty string, and it still overwrites the "s" left in the
    // wrapper by the call before.
    array.GetString(&text, 5, nullptr);
    EXPECT_STREQ(text.GetString(), "");
}

TEST(ColumnList, FindsByExactNameAndComparesWithoutTheSourceName) {
    exfile::CFormatDataList a;
    exfile::CFormatDataList b;
    for (auto* list : {&a, &b}) {
        list->FindOrAdd("id")->type = 1;
        list->FindOrAdd("Name")->type = 3;
    }
    // Asking for a name already present returns the existing column, the same pointer Get gives,
    // and adds nothing.
    EXPECT_EQ(a.FindOrAdd("id"), a.Get(0));
    EXPECT_EQ(a.IndexOf("name"), -1);
    EXPECT_EQ(a.IndexOf("Name"), 1);
    EXPECT_EQ(a.Get(2), nullptr);
    EXPECT_EQ(a.Get(-1), nullptr);
    EXPECT_FALSE(a.HasKey());
    // Only a gets a source name, and the lists must still compare equal. A default, in contrast,
    // is part of the comparison, so they differ until b has the same one.
    a.Get(1)->SetSourceName("CONST");
    EXPECT_TRUE(a.Equals(b));
    a.Get(1)->hasDefault = true;
    a.Get(1)->SetStringDefault("x");
    EXPECT_FALSE(a.Equals(b));
    b.Get(1)->hasDefault = true;
    b.Get(1)->SetStringDefault("x");
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.Get(1)->GetStringDefault(), "x");
}

// Names are found where a scan of the columns in order finds them: the first
// column of exactly those bytes, none for any other, and none after a clear.
TEST(ColumnList, FindsEachNameWhereAScanInOrderFindsIt) {
    // The names are picked to trip a lookup that compares too little: an empty one, c1 as a prefix
    // of c10, two that differ only in the fourth byte, non-ASCII bytes, an embedded zero byte and
    // one longer than sixteen bytes.
    const std::vector<std::string> names = {"id", "Name", "", "c1", "c10", "abcd", "abce", "\x82\xa0\x82\xa2",
                                            std::string("a\0b", 3), "long column name past sixteen bytes"};
    // Near misses that must not be found: another case, shorter and longer relatives, a change
    // behind an embedded zero, and "a", which is what "a\0b" would be if cut at its zero byte.
    const std::vector<std::string> asked = {"name", "c", "c100", "abc", std::string("a\0c", 3), "a", " id"};
    exfile::CFormatDataList list;
    for (const std::string& name : names) list.FindOrAdd(name);
    for (const std::string& name : names) EXPECT_EQ(list.FindOrAdd(name), list.Get(list.IndexOf(name))) << name;
    // The second round of FindOrAdd must not have added columns, so the count still equals the
    // number of distinct names.
    EXPECT_EQ(list.GetCount(), static_cast<int>(names.size()));
    // The plain linear scan is the reference that the list's own lookup has to match.
    const auto scan = [&](const std::string& name) {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.Get(i)->GetName() == name) return i;
        return -1;
    };
    for (const auto* set : {&names, &asked})
        for (const std::string& name : *set) {
            EXPECT_EQ(list.IndexOf(name), scan(name)) << name;
            EXPECT_EQ(list.Contains(name), scan(name) >= 0) << name;
        }
    list.Clear();
    for (const std::string& name : names) EXPECT_EQ(list.IndexOf(name), -1) << name;
    // The names return in a different order, so "id" moves from index 0 to 1. An entry surviving
    // the clear would answer with the old position.
    list.FindOrAdd("c10");
    list.FindOrAdd("id");
    EXPECT_EQ(list.IndexOf("id"), 1);
    EXPECT_EQ(list.IndexOf("Name"), -1);
}

// Reading a table's format, binary or text, looks each column's name up a
// few times, not among all the columns before it: a scan for each took
// the square of the columns (a 1 MB file holds hundreds of thousands).
TEST(ColumnList, ReadingATablesColumnsLooksEachNameUpAFewTimes) {
    constexpr int kColumns = 20000;
    std::string text = "t(";
    for (int i = 0; i < kColumns; ++i) text += (i > 0 ? ",int c" : "int c") + std::to_string(i);
    text += ")\nv = 1\n";
    const std::string image = extools::WriterOfBody(extools::ColumnTableRecord("t", kColumns), 1).Build();
    for (const bool binary : {true, false}) {
        exfile::CParseLog log;
        exfile::CDefineDataFactory set;
        // The counter keeps running across tests, so only the difference over one parse means
        // anything.
        const uint64_t before = exfile::ColumnNameComparisons();
        const bool read = binary ? exfile::CEXAnalyser().LoadBinaryMemory(image.data(), image.size(), set)
                                 : exfile::CEXTextAnalyser(&log).ParseText(text.data(), text.size(), set, nullptr);
        // Taken before the FindColumn check below, so that lookup is not charged to the parse.
        const uint64_t looked = exfile::ColumnNameComparisons() - before;
        ASSERT_TRUE(read) << log.GetText();
        const CDefineData* table = set.FindExact("t");
        ASSERT_TRUE(table && table->GetTable());
        EXPECT_EQ(table->GetTable()->GetColumnCount(), kColumns);
        EXPECT_EQ(table->GetTable()->FindColumn("c19999"), kColumns - 1);
        // The limit is 4 * 20000 = 80000 comparisons. Scanning all earlier columns for each new
        // name would take about 20000 * 19999 / 2, or 200 million.
        EXPECT_LE(looked, uint64_t(4) * kColumns) << (binary ? "binary" : "text");
    }
}

// A table with a key column of the given type and one key cell per row.
struct SKeyedTable {
    CDefineDataTable table;
    exfile::CParseLog log;

    // The key is always column 0; the int value columns v0, v1 and so on follow it.
    SKeyedTable(int32_t keyType, int32_t valueColumns = 1) {
        exfile::CFormatData* key = table.GetColumns().FindOrAdd("key");
        key->type = keyType;
        key->isKey = true;
        for (int32_t i = 0; i < valueColumns; ++i) table.GetColumns().FindOrAdd("v" + std::to_string(i))->type = 1;
    }
    // Returns the key cell without a value, for the caller to set to the type under test. The row
    // gets just one value cell, line * 10, however many value columns exist, so v1 and later have
    // no cell. The key cell's pointer is taken before the second AddElement and must stay valid
    // when the row grows.
    CDefineData* AddRow(int line) {
        CDefineDataArray* row = table.AddRow();
        CDefineData* cell = row->AddElement(line);
        row->AddElement(line)->SetInt(line * 10);
        return cell;
    }
};

TEST(TableKeyIndex, DuplicateKeysAreLoggedOnceForEveryCellThatHoldsThem) {
    SKeyedTable t(1);
    t.AddRow(4)->SetInt(5);
    t.AddRow(6)->SetInt(8);
    CDefineData* dup = t.AddRow(9);
    dup->SetInt(5);
    dup->SetSourceName("KEY_FIVE");
    EXPECT_FALSE(t.table.BuildKeyIndex(&t.log, "T"));
    EXPECT_EQ(t.log.GetText(), Cp("　   4行目: テーブルのキー值が重複しています【值：5】\n"
                                  "　   9行目: テーブルのキー值が重複しています【值：5】【Fesk変数名：KEY_FIVE】\n"));
    // The first row with a key keeps it.
    EXPECT_EQ(t.table.FindRowByIntKey(5), 0);
    EXPECT_EQ(t.table.FindRowByIntKey(8), 1);
}

// 1.2 and 1.7 both become key 1, so two cells holding different floats are reported as duplicates.
TEST(TableKeyIndex, FloatsInAnIntKeyColumnAreTruncated) {
    SKeyedTable t(1);
    t.AddRow(1)->SetFloat(1.2f);
    t.AddRow(2)->SetFloat(1.7f);
    EXPECT_FALSE(t.table.BuildKeyIndex(&t.log, "T"));
    EXPECT_EQ(t.log.GetText(), Cp("　   1行目: テーブルのキー值が重複しています【值：1】\n"
                                  "　   2行目: テーブルのキー值が重複しています【值：1】\n"));
}

TEST(TableKeyIndex, StringKeysAndKeylessAndFloatKeyedTables) {
    SKeyedTable strings(3);
    strings.AddRow(1)->SetStringValue("b");
    strings.AddRow(2)->SetStringValue("a");
    strings.AddRow(3)->SetInt(1);  // not a string: the empty key
    // Before the index is built a lookup finds nothing, even though the row is there.
    EXPECT_EQ(strings.table.FindRowByStringKey("a"), -1);
    EXPECT_TRUE(strings.table.BuildKeyIndex(&strings.log, "T"));
    EXPECT_EQ(strings.table.FindRowByStringKey("a"), 1);
    EXPECT_EQ(strings.table.FindRowByStringKey(""), 2);
    EXPECT_EQ(strings.table.FindRowByStringKey(nullptr), -1);
    // An int lookup in a table keyed by strings misses; it does not fall back to the empty key.
    EXPECT_EQ(strings.table.FindRowByIntKey(0), -1);

    // A float column cannot serve as a key: the build fails, yet writes nothing to the log.
    SKeyedTable floats(2);
    floats.AddRow(1)->SetFloat(1.0f);
    EXPECT_FALSE(floats.table.BuildKeyIndex(&floats.log, "T"));
    EXPECT_EQ(floats.log.GetText(), "");

    CDefineDataTable keyless;
    keyless.AddRow()->AddElement(-1)->SetInt(1);
    // Without a key column there is nothing to index, so the build succeeds, here even with no log
    // given.
    EXPECT_TRUE(keyless.BuildKeyIndex(nullptr, "T"));
    EXPECT_EQ(keyless.FindRowByIntKey(1), -1);

    // A row without a cell at the key column makes the build fail silently.
    SKeyedTable missing(1);
    missing.AddRow(1)->SetInt(1);
    missing.table.AddRow();
    EXPECT_FALSE(missing.table.BuildKeyIndex(&missing.log, "T"));
    EXPECT_EQ(missing.log.GetText(), "");
}

TEST(TableKeyIndex, KeysMetAgainAreLoggedInTheOrderOfTheirFirstCell) {
    SKeyedTable t(1);
    // The row count is read before the row is added, so the lines run from 1 to 7.
    for (const int key : {1, 2, 2, 7, 7, 1, 2}) t.AddRow(t.table.GetRowCount() + 1)->SetInt(key);
    EXPECT_FALSE(t.table.BuildKeyIndex(&t.log, "T"));
    auto line = [](int row, int key) {
        return Cp("　   " + std::to_string(row) + "行目: テーブルのキー值が重複しています【值：" + std::to_string(key) +
                  "】\n");
    };
    EXPECT_EQ(t.log.GetText(),
              line(1, 1) + line(6, 1) + line(2, 2) + line(3, 2) + line(7, 2) + line(4, 7) + line(5, 7));
}

TEST(TableKeyIndex, AFewDuplicateCellsAreLoggedAndTheRestCountedInOneLine) {
    const size_t told = common::CFewLines::kTold;
    auto line = [](int row) { return Cp("　   " + std::to_string(row) + "行目: テーブルのキー值が重複しています【值：3】\n"); };
    struct SCase {
        size_t rows;
        std::string last;  // after the first lines
    };
    // Cases at the limit, one past it and far past it. With exactly kTold cells there is no
    // closing line; with one more, the closing line counts 1.
    const SCase cases[] = {
        {told, ""},
        {told + 1, Cp("T：同様の記録がほかに1件あり、ログには書きません\n")},
        {5000, Cp("T：同様の記録がほかに" + std::to_string(5000 - told) + "件あり、ログには書きません\n")},
    };
    for (const SCase& c : cases) {
        SKeyedTable t(1);
        for (size_t row = 1; row <= c.rows; ++row) t.AddRow(int(row))->SetInt(3);
        EXPECT_FALSE(t.table.BuildKeyIndex(&t.log, "T"));
        std::string expected;
        for (size_t row = 1; row <= told; ++row) expected += line(int(row));
        EXPECT_EQ(t.log.GetText(), expected + c.last) << c.rows;
    }
}

// Keys added in pieces, a build after each, as the pieces of a partial table
// come: "-" a row without a key cell, "#n" an int cell in a string column
// (the empty key). Each build answers and logs as a build of a fresh table
// holding the same rows at once.
TEST(TableKeyIndex, BuildsAfterEachPieceAnswerAsABuildOfTheWholeTable) {
    using Pieces = std::vector<std::vector<std::string>>;
    const struct {
        const char* name;
        int32_t keyType;
        Pieces pieces;
    } cases[] = {
        {"distinct keys", 1, {{"1", "2"}, {"3"}, {"-7", "0"}}},
        {"a later piece repeats a key of an earlier one", 1, {{"5", "8"}, {"9", "5"}}},
        {"a piece repeats its own key", 1, {{"1"}, {"2", "3", "2"}}},
        {"keys met again in another order than first", 1, {{"1", "2"}, {"2", "7", "7", "1", "2"}}},
        {"a failed build, then more rows", 1, {{"1", "2"}, {"2"}, {"3"}, {"4"}}},
        {"a row without a key", 1, {{"1"}, {"-", "2"}, {"3"}}},
        {"string keys", 3, {{"a", "#4"}, {"b", ""}, {"c", "a"}}},
        {"string keys met again", 3, {{"x", "y"}, {"z"}, {"y", "x", "z"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto addPiece = [&](SKeyedTable& t, const std::vector<std::string>& piece) {
            for (const std::string& key : piece) {
                // Line numbers come from the table's own row count, so both tables log the same
                // lines however the rows were split.
                const int line = t.table.GetRowCount() + 1;
                if (key == "-") {
                    t.table.AddRow();
                } else if (c.keyType == 1) {
                    // The "-" marker is handled first because std::stoi throws on it.
                    t.AddRow(line)->SetInt(std::stoi(key));
                } else if (key[0] == '#') {
                    t.AddRow(line)->SetInt(std::stoi(key.substr(1)));
                } else {
                    t.AddRow(line)->SetStringValue(key);
                }
            }
        };
        SKeyedTable pieces(c.keyType);
        for (size_t built = 1; built <= c.pieces.size(); ++built) {
            SCOPED_TRACE(built);
            // The reference table is rebuilt from nothing for each prefix of the pieces, so its
            // index never depends on an earlier build.
            SKeyedTable whole(c.keyType);
            for (size_t p = 0; p < built; ++p) addPiece(whole, c.pieces[p]);
            const bool expected = whole.table.BuildKeyIndex(&whole.log, "T");

            addPiece(pieces, c.pieces[built - 1]);
            // A new log for each build, so the text compared is that of this build alone.
            // Duplicates found in an earlier piece must be reported again: after {1, 2}, {2}, {3}
            // the third build still fails and logs both cells of key 2.
            exfile::CParseLog log;
            EXPECT_EQ(pieces.table.BuildKeyIndex(&log, "T"), expected);
            EXPECT_EQ(log.GetText(), whole.log.GetText());
            // Keys from pieces not yet added are asked for as well; both tables must give the same
            // answer for them.
            for (const Pieces::value_type& piece : c.pieces) {
                for (const std::string& key : piece) {
                    if (c.keyType == 1 && key != "-") {
                        EXPECT_EQ(pieces.table.FindRowByIntKey(std::stoi(key)),
                                  whole.table.FindRowByIntKey(std::stoi(key)))
                            << key;
                    } else if (c.keyType == 3) {
                        EXPECT_EQ(pieces.table.FindRowByStringKey(key.c_str()),
                                  whole.table.FindRowByStringKey(key.c_str()))
                            << key;
                    }
                }
            }
        }
    }
}

// Each piece of a partial keyed table indexes its own rows, not the whole
// table again.
TEST(TableKeyIndex, PiecesOfAPartialTableVisitEachRowOnce) {
    constexpr int kPieces = 2000;
    std::string text;
    // Each piece adds one row whose key equals its position in the text, giving keys 0 to 1999 in
    // order.
    for (int i = 0; i < kPieces; ++i) text += "@t(key int k, int v = 1) {" + std::to_string(i) + ";}\n";
    exfile::CParseLog log;
    exfile::CDefineDataFactory set;
    const uint64_t before = exfile::KeyIndexVisits();
    ASSERT_TRUE(exfile::CEXTextAnalyser(&log).ParseText(text.data(), text.size(), set, nullptr)) << log.GetText();
    // One visit per row makes 2000. Indexing the whole table after each piece would make 2000 *
    // 2001 / 2 = 2001000.
    EXPECT_EQ(exfile::KeyIndexVisits() - before, uint64_t(kPieces));
    CDefineDataTable* table = set.FindExact("t")->GetTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), kPieces);
    EXPECT_EQ(table->FindRowByIntKey(1234), 1234);
}

TEST(TableReader, ReadsCellsAndColumnsAndRefusesWhatIsNotThere) {
    // Three columns, key, v0 and v1, but rows with two cells, which leaves v1 as a column without
    // a cell.
    SKeyedTable t(1, 2);
    t.table.GetColumns().FindOrAdd("v0");  // already there: no new column
    t.AddRow(1)->SetInt(3);
    EXPECT_EQ(t.table.GetColumnCount(), 3);
    EXPECT_EQ(t.table.GetRowCount(), 1);
    EXPECT_EQ(t.table.GetInt(0, 1, -1), 10);
    EXPECT_EQ(t.table.GetType(0, 1), 1);
    EXPECT_EQ(t.table.GetType(0, 2), 0);  // a column without a cell
    EXPECT_FALSE(t.table.Exists(1, 0));
    EXPECT_EQ(t.table.GetInt(1, 0, -1), -1);
    EXPECT_EQ(t.table.GetFloat(-1, 0, 2.5f), 2.5f);
    common::CStringWrapper text;
    // Row 3 does not exist, so the default text is written to the wrapper.
    t.table.GetString(&text, 3, 0, "none");
    EXPECT_STREQ(text.GetString(), "none");
    EXPECT_TRUE(t.table.GetColumnName(&text, 2));
    EXPECT_STREQ(text.GetString(), "v1");
    EXPECT_FALSE(t.table.GetColumnName(&text, 3));
    EXPECT_FALSE(t.table.GetColumnName(nullptr, 0));
    // Column names are matched with their case, so "V0" does not find v0.
    EXPECT_EQ(t.table.FindColumn("V0"), -1);
    EXPECT_EQ(t.table.FindColumn("v0"), 1);
}

}  // namespace
