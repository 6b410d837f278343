/*
 * Builds binary images of definitions with a writer, loads them and checks the values, the result
 * and the log text. Valid images cover every kind of value and the unusual layouts that still
 * load. Broken ones are made by overriding a single length, count or flag in the writer, or by
 * cutting the image or its body short, and most of them are held to an exact log. The last part
 * packs a body of the greatest permitted size as a stream, without holding it in memory.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "ex_test_support.h"
#include "exdata/define_data.h"
#include "exdata/define_factory.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/ex_binary_analyser.h"
#include "foundation/strings.h"
#include "support/fake_main_system.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/ex/ex_limit_images.h"

namespace {

using extools::CEXBinaryWriter;
using extools::SEXColumn;
using extools::SEXNode;
using extools::SEXValue;
using testsupport::Cp;

// The first line in the log of a failed load; a clean load leaves the log empty. Expected texts go
// through Cp so that they are compared in the encoding the loaded strings and the log use.
std::string Header() { return Cp("外部定義バイナリ文件の解析に失敗しました。\n"); }
std::string HeaderFailed() { return Cp("外部定義文件\nヘッダ读取失败。\n"); }
std::string DataFailed() { return Cp("外部定義文件\n数据读取失败。\n"); }
// The name is joined on without conversion. It may be a definition's name or that of a node inside
// a tree.
std::string ValueFailed(const std::string& name) { return Cp("外部定義文件\n数据读取失败。【") + name + Cp("】\n"); }

std::string Text(IEXTreeReader* tree, const char* name) {
    common::CStringWrapper text;
    // The default is a text that no case stores, so a missing or non-string value cannot be
    // mistaken for an empty string.
    tree->GetString(&text, name, "<none>");
    return text.GetString();
}

TEST(EXScramble, RotatesByTheCountOfSetBits) {
    struct Case {
        uint8_t stored, plain;
    };
    // The direction follows the count as well: an odd count turns left and an even one right. 0x07
    // has three bits set and turns left by three to 0x38; 0x0C has two and turns right by two to
    // 0x03. Turning a byte never alters its number of set bits, so the count can be taken from the
    // stored byte and the step undone.
    const Case cases[] = {{0x80, 0x01}, {0x0C, 0x03}, {0x00, 0x00}, {0xFF, 0xFF},
                          {0x01, 0x02}, {0xF0, 0x0F}, {0x07, 0x38}};
    for (const Case& c : cases) {
        uint8_t b = c.stored;
        exfile::DescrambleEXData(&b, 1);
        EXPECT_EQ(b, c.plain) << int(c.stored);
    }
    // Runs through all 256 byte values, so the two functions are shown to be inverses for every
    // byte and not just for the samples above.
    for (int v = 0; v < 256; ++v) {
        uint8_t b = static_cast<uint8_t>(v);
        extools::ScrambleEXData(&b, 1);
        exfile::DescrambleEXData(&b, 1);
        EXPECT_EQ(b, v);
    }
}

TEST(EXBinary, ReadsEveryKindOfValueNestedInEveryOther) {
    CEXBinaryWriter w;
    w.Add("i", SEXValue::Int(-7));
    w.Add("f", SEXValue::Float(2.5f));
    w.Add("s", SEXValue::String(Cp("文字")));
    w.Add("arr", SEXValue::Array({SEXValue::Int(1), SEXValue::Array({SEXValue::String("in")}),
                                  SEXValue::Table({SEXColumn::Plain(1, "c")}, {{SEXValue::Int(9)}})}));
    SEXColumn def = SEXColumn::WithDefault("price", SEXValue::Float(0.5f));
    // The second row puts an array in a column whose default is a float. The cell keeps the type
    // of its own value, so the type asked for below is 5.
    w.Add("tab", SEXValue::Table({SEXColumn::Key(3, "id"), def},
                                 {{SEXValue::String("a"), SEXValue::Float(1.0f)},
                                  {SEXValue::String("b"), SEXValue::Array({SEXValue::Int(3)})}}));
    SEXNode inner;
    // This table has no columns but one row with a cell, which must still be readable by position.
    inner.AddValue("deep", SEXValue::Table({}, {{SEXValue::Int(4)}}));
    SEXNode root = SEXNode::WithValue(SEXValue::Int(70));
    root.AddValue("x", SEXValue::Float(1.5f)).Add("sub", inner);
    w.Add("tree", SEXValue::Tree(root));

    const extest::SLoaded loaded = extest::LoadImage(w.Build());
    ASSERT_TRUE(loaded.ok) << loaded.Log();
    EXPECT_EQ(loaded.Log(), "");
    IEXTreeReader* r = loaded.reader;
    EXPECT_EQ(r->GetInt("i", 0), -7);
    EXPECT_EQ(r->GetFloat("f", 0.0f), 2.5f);
    EXPECT_EQ(Text(r, "s"), Cp("文字"));
    // A definition loaded from an image has no source line, and -1 stands for that. The same -1
    // turns up in the message about duplicate keys.
    EXPECT_EQ(loaded.reader->GetDefinitions().Find("i")->GetLine(), -1);

    IEXArrayReader* arr = r->GetArray("arr");
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->GetSize(), 3);
    EXPECT_EQ(arr->GetType(1), 5);
    EXPECT_EQ(arr->GetType(2), 4);

    IEXTableReader* tab = r->GetTable("tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetColumnCount(), 2);
    EXPECT_EQ(tab->FindRowByStringKey("b"), 1);
    EXPECT_EQ(tab->GetType(1, 1), 5);
    EXPECT_EQ(tab->GetFloat(0, 1, 0.0f), 1.0f);
    // The cast gives access to the column descriptions, where the default and the key flag are
    // kept.
    auto* table = static_cast<exfile::CDefineDataTable*>(tab);
    const exfile::CFormatData* price = table->GetColumns().Get(1);
    ASSERT_NE(price, nullptr);
    EXPECT_TRUE(price->hasDefault);
    EXPECT_FALSE(price->isKey);
    EXPECT_EQ(price->GetFloatDefault(), 0.5f);

    // The root of a tree may hold a value of its own.
    EXPECT_EQ(r->GetType("tree"), 6);
    // The type stays 6 although the root has a value, so the 70 has to be fetched through the tree
    // and not from the definition.
    const exfile::CDefineDataTree* tree = loaded.reader->GetDefinitions().Find("tree")->GetTree();
    ASSERT_NE(tree->GetValue(), nullptr);
    EXPECT_EQ(tree->GetValue()->GetInt(0), 70);
    EXPECT_EQ(r->GetFloat("tree.x", 0.0f), 1.5f);
    EXPECT_EQ(r->GetType("tree.sub"), 7);
    IEXTreeReader* sub = r->Find("tree.sub");
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->GetTable("deep"), nullptr);
    EXPECT_EQ(sub->GetTable("deep")->GetInt(0, 0, 0), 4);
}

TEST(EXBinary, LayoutCornersThatStillRead) {
    // No records and an empty body.
    CEXBinaryWriter empty;
    extest::SLoaded loaded = extest::LoadImage(empty.Build());
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.reader->GetDefinitions().GetCount(), 0);

    // A longer header body: N still comes from offset 8; bytes after the
    // packed body are ignored; a record size of 1 is only tested.
    CEXBinaryWriter w;
    w.Options().headerExtra = "XXXX";
    w.Options().imageTrailer = "trailing";
    // Neither size matches its record, yet b still reads as 2. The next record is therefore found
    // from where the last one ended, not by adding the size field.
    w.Add("a", SEXValue::Int(1)).sizeOverride = 1;
    w.Add("b", SEXValue::Int(2)).sizeOverride = -5;
    loaded = extest::LoadImage(w.Build());
    EXPECT_TRUE(loaded.ok) << loaded.Log();
    EXPECT_EQ(loaded.reader->GetInt("b", 0), 2);

    // Columns without rows, rows without cells.
    CEXBinaryWriter t;
    // Two rows are claimed with no columns, so they take up no cells in the body and still have to
    // be created. The negative counts further down are read as none and are not an error.
    SEXValue rows = SEXValue::Table({}, {});
    rows.rowCountOverride = 2;
    t.Add("t", rows);
    SEXValue negative = SEXValue::Table({}, {});
    negative.countOverride = -3;
    negative.rowCountOverride = -1;
    t.Add("n", negative);
    loaded = extest::LoadImage(t.Build());
    ASSERT_TRUE(loaded.ok) << loaded.Log();
    EXPECT_EQ(loaded.reader->GetTable("t")->GetColumnCount(), 0);
    EXPECT_EQ(loaded.reader->GetTable("t")->GetRowCount(), 2);
    EXPECT_EQ(loaded.reader->GetTable("n")->GetRowCount(), 0);

    // A stream shorter than the declared size leaves zeros after it.
    CEXBinaryWriter z;
    z.Add("v", SEXValue::Int(3));
    // The record count decides how many records are read, so the zeros after the single real
    // record are never taken for another.
    z.Options().unpackedLengthOverride = 64;
    loaded = extest::LoadImage(z.Build());
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.reader->GetInt("v", 0), 3);
}

TEST(EXBinary, ANameTwiceFailsAfterTheFirstWasStored) {
    CEXBinaryWriter w;
    w.Add("A", SEXValue::Int(1));
    w.Add("A", SEXValue::Int(2));
    const extest::SLoaded loaded = extest::LoadImage(w.Build());
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.Log(), Header() + Cp("定義名が重複しています\n"));
    // The first definition survives the failed load. The log above it has only the message about
    // the repeated name, with no line for the record.
    EXPECT_EQ(loaded.reader->GetInt("A", 0), 1);
}

TEST(EXBinary, DuplicateTableKeysAreLoggedBeforeTheRecordLine) {
    CEXBinaryWriter w;
    w.Add("tbl", SEXValue::Table({SEXColumn::Key(1, "id")}, {{SEXValue::Int(5)}, {SEXValue::Int(5)}}));
    const extest::SLoaded loaded = extest::LoadImage(w.Build());
    EXPECT_FALSE(loaded.ok);
    // Rows are not blamed as a pair: two rows share the key 5 and the log has the line twice,
    // ahead of the line for the table itself.
    const std::string dup = Cp("　  -1行目: テーブルのキー值が重複しています【值：5】\n");
    EXPECT_EQ(loaded.Log(), Header() + dup + dup + ValueFailed("tbl"));
}

// One corrupt image each, and the exact log it leaves.
struct SCorruption {
    const char* what;
    CEXBinaryWriter writer;
    std::string log;  // after the load's header line
};

// The smallest useful image, with one valid record. The cases built on it differ from a loadable
// image only in what they override.
CEXBinaryWriter OneInt() {
    CEXBinaryWriter w;
    w.Add("v", SEXValue::Int(1));
    return w;
}

// Applies one change to a fresh copy of the valid image, so no case can affect the next.
template <class F>
CEXBinaryWriter With(F change) {
    CEXBinaryWriter w = OneInt();
    change(w);
    return w;
}

// The result has exactly the given number of arrays around the integer; 0 gives the bare integer.
SEXValue Nested(int arrays) {
    SEXValue v = SEXValue::Int(1);
    for (int i = 0; i < arrays; ++i) v = SEXValue::Array({v});
    return v;
}

// Wraps from the inside out, so the result has depth + 1 nodes counting the outermost, and the
// value lies depth steps of "n" below it.
SEXNode NestedNodes(int depth) {
    SEXNode node = SEXNode::WithValue(SEXValue::Int(1));
    for (int i = 0; i < depth; ++i) {
        SEXNode parent;
        parent.Add("n", node);
        node = parent;
    }
    return node;
}

std::vector<SCorruption> Corruptions() {
    using W = CEXBinaryWriter;
    std::vector<SCorruption> cases;
    auto add = [&](const char* what, W w, std::string log) { cases.push_back({what, std::move(w), std::move(log)}); };

    // A header length that does not fit the image is logged. A header that can be read but has the
    // wrong tag or version, or is too short, leaves nothing beyond the first line.
    add("negative header length", With([](W& w) { w.Options().headerLengthOverride = -1; }), HeaderFailed());
    add("header length past the end", With([](W& w) { w.Options().headerLengthOverride = 10000; }), HeaderFailed());
    add("wrong format tag", With([](W& w) { w.Options().formatTag = "EXTG"; }), "");
    add("wrong version", With([](W& w) { w.Options().version = 2; }), "");
    // The record count lies at offset 8 of the header body, so a body of 8 bytes ends just before
    // it.
    add("header body too short for N", With([](W& w) { w.Options().headerLengthOverride = 8; }), "");
    add("negative packed length", With([](W& w) { w.Options().packedLengthOverride = -1; }), DataFailed());
    add("packed length past the end", With([](W& w) { w.Options().packedLengthOverride = 5000; }), DataFailed());
    add("short packed length", With([](W& w) { w.Options().packedLengthOverride = 6; }), "");
    add("negative unpacked length", With([](W& w) { w.Options().unpackedLengthOverride = -4; }), "");
    add("unpacked length over the cap", With([](W& w) { w.Options().unpackedLengthOverride = 0x7FFFFFFF; }), "");
    // Deflate cannot expand data by much more than 1032 to 1, so 41280 bytes could not come from a
    // stream of fewer than 40. A stated size that is merely too large, such as the 64 used
    // earlier, still loads.
    add("unpacked length beyond what the stream can give",
        With([](W& w) { w.Options().unpackedLengthOverride = 1032 * 40; }), "");
    add("unpacked length below the stream", With([](W& w) { w.Options().unpackedLengthOverride = 4; }), "");
    add("bytes not scrambled", With([](W& w) { w.Options().scramble = false; }), "");
    // The single record reads well and the load fails on the second, for which no bytes are left.
    add("fewer records than counted", With([](W& w) { w.Options().recordCountOverride = 2; }), DataFailed());
    add("record size 0", With([](W& w) { w.Records()[0].sizeOverride = 0; }), "");
    add("record size past the body", With([](W& w) { w.Records()[0].sizeOverride = 10; }), DataFailed());
    add("negative name length", With([](W& w) { w.Records()[0].nameLengthOverride = -1; }), "");
    add("name length past the body", With([](W& w) { w.Records()[0].nameLengthOverride = 99; }), "");

    W unknown;
    // Four bytes follow the type, so the failure comes from the type itself and not from a lack of
    // data.
    unknown.Add("u", SEXValue::Raw(9, std::string(4, '\0')));
    add("unknown type", unknown, ValueFailed("u"));
    W badString;
    SEXValue s = SEXValue::String("abc");
    s.lengthOverride = -2;
    badString.Add("s", s);
    add("negative string length", badString, ValueFailed("s"));
    W hugeArray;
    SEXValue a = SEXValue::Array({SEXValue::Int(1)});
    // One element is present and 2147483647 are claimed. The count has to be held against what the
    // body could contain before room is made for it.
    a.countOverride = INT_MAX;
    hugeArray.Add("a", a);
    add("element count beyond the body", hugeArray, ValueFailed("a"));
    W hugeRows;
    SEXValue r = SEXValue::Table({SEXColumn::Plain(1, "c")}, {{SEXValue::Int(1)}});
    r.rowCountOverride = INT_MAX;
    hugeRows.Add("r", r);
    add("row count beyond the body", hugeRows, ValueFailed("r"));
    W emptyRows;
    SEXValue e = SEXValue::Table({}, {});
    // A row without cells takes no bytes, so the length of the body cannot limit how many are
    // claimed. A separate limit on the number of rows has to refuse this.
    e.rowCountOverride = INT_MAX;
    emptyRows.Add("e", e);
    add("rows without cells beyond the limit", emptyRows, ValueFailed("e"));
    W twoColumns;
    twoColumns.Add("c", SEXValue::Table({SEXColumn::Plain(1, "x"), SEXColumn::Plain(2, "x")}, {}));
    add("a column name twice", twoColumns, ValueFailed("c"));
    W twoKeys;
    twoKeys.Add("k", SEXValue::Table({SEXColumn::Key(1, "x"), SEXColumn::Key(1, "y")}, {}));
    add("two key columns", twoKeys, ValueFailed("k"));
    W badDefault;
    SEXColumn column = SEXColumn::Plain(0, "x");
    // The flag says a default follows while the column's type is 0, so there is no kind of value
    // to read it as.
    column.defaultFlag = 1;
    badDefault.Add("d", SEXValue::Table({column}, {}));
    add("a default of no type", badDefault, ValueFailed("d"));
    W sizeZero;
    SEXNode zero = SEXNode::WithValue(SEXValue::Int(1));
    // The integer in the leaf is intact and only its stated size is 0. The log names just the
    // definition, unlike the next case.
    zero.valueSize = 0;
    sizeZero.Add("z", SEXValue::Tree(SEXNode().Add("leaf", zero)));
    add("tree node value size 0", sizeZero, ValueFailed("z"));
    W badNode;
    // The leaf's value has type 0 and cannot be read. The failure is logged from the inside out,
    // first for leaf and then for t.
    badNode.Add("t", SEXValue::Tree(SEXNode().AddValue("leaf", SEXValue::Raw(0, ""))));
    add("tree node value unreadable", badNode, ValueFailed("leaf") + ValueFailed("t"));
    W deepArrays;
    // One array more than the limit. The count up to which nesting must load is checked separately
    // further down.
    deepArrays.Add("deep", Nested(exfile::kMaxNestingDepth + 1));
    add("arrays nested too deep", deepArrays, ValueFailed("deep"));
    W deepNodes;
    deepNodes.Add("deep", SEXValue::Tree(NestedNodes(exfile::kMaxNestingDepth + 1)));
    add("tree nodes nested too deep", deepNodes, ValueFailed("deep"));

    // Counts that the body holds but that would create one object more than
    // an image may: the definition (two), its array, table or tree (one),
    // then the elements, rows and cells, or nodes. Refused before any of them
    // is made.
    constexpr int64_t kBudget = exfile::kMaxCreatedObjects;
    // The elements number kBudget - 2, and with two objects for the definition and one for the
    // array the total is kBudget + 1. Allowing one element fewer would bring it exactly to the
    // budget.
    add("array elements beyond the object budget",
        extools::WriterOfBody(extools::IntArrayRecord("a", static_cast<int32_t>(kBudget - 2)), 1), ValueFailed("a"));
    // Each row costs 16 objects, itself and its 15 cells. Where 16 divides the budget the rows
    // alone use it up, and the definition and table take it over.
    add("table cells beyond the object budget",
        extools::WriterOfBody(extools::IntTableRecord("t", static_cast<int32_t>(kBudget / 16), 15), 1),
        ValueFailed("t"));
    add("tree nodes beyond the object budget",
        extools::WriterOfBody(extools::BareTreeRecord("n", static_cast<int32_t>(kBudget - 2)), 1),
        ValueFailed("n"));
    return cases;
}

TEST(EXBinary, CorruptImagesFailWithTheExactLog) {
    for (const SCorruption& c : Corruptions()) {
        const extest::SLoaded loaded = extest::LoadImage(c.writer.Build());
        EXPECT_FALSE(loaded.ok) << c.what;
        // The whole log is compared, so an extra line fails a case just as a missing one does.
        EXPECT_EQ(loaded.Log(), Header() + c.log) << c.what;
    }
}

TEST(EXBinary, ShortImagesFailWithTheExactLog) {
    const std::string image = OneInt().Build();
    // Eight bytes come before the header body, which is 12 bytes long, so the part with the packed
    // data starts at byte 20.
    const size_t dataStart = 8 + 12;  // the header block
    struct Case {
        size_t length;
        std::string log;
    };
    // The lengths sit on the borders between fields. Byte 28 ends just before the unpacked size,
    // and byte 32 just after it with none of the packed data present. The log depends on which
    // read fails, so neighbouring lengths can leave different texts.
    const Case cases[] = {
        {0, ""},
        {7, HeaderFailed()},
        {8, HeaderFailed()},  // H = 12 but nothing follows
        {dataStart, DataFailed()},
        {dataStart + 7, DataFailed()},
        {dataStart + 8, ""},  // the unpacked size is missing
        {dataStart + 12, DataFailed()},
    };
    for (const Case& c : cases) {
        const extest::SLoaded loaded = extest::LoadImage(image.substr(0, c.length));
        EXPECT_FALSE(loaded.ok) << c.length;
        EXPECT_EQ(loaded.Log(), Header() + c.log) << c.length;
    }
}

// Every field of every kind of value, cut short at the end of the body: the
// record's size field is rewritten to a size the body holds, so that the cut
// reaches the read of the field itself rather than the record's size check.
// A reader that took a field cut short as 0 would load these.
TEST(EXBinary, EveryValueCutShortFails) {
    SEXNode inner;
    inner.AddValue("deep", SEXValue::Table({}, {{SEXValue::Int(4)}}));
    SEXNode root = SEXNode::WithValue(SEXValue::Int(70));
    root.AddValue("x", SEXValue::Float(1.5f)).Add("sub", inner);
    const SEXValue values[] = {
        SEXValue::Int(-7),
        SEXValue::Float(2.5f),
        SEXValue::String("text"),
        SEXValue::Array({SEXValue::Int(1), SEXValue::Array({SEXValue::String("in")})}),
        SEXValue::Table({SEXColumn::Key(3, "id"), SEXColumn::WithDefault("price", SEXValue::Float(0.5f)),
                         SEXColumn::WithDefault("n", SEXValue::Int(2))},
                        {{SEXValue::String("a"), SEXValue::Float(1.0f), SEXValue::Int(3)}}),
        SEXValue::Tree(root),
    };
    CEXBinaryWriter w;
    // With nothing added yet this is the empty body. Later it holds all the records before the
    // current one, so its length is where the current record begins.
    std::string before = w.BuildBody();
    int32_t records = 0;
    for (const SEXValue& value : values) {
        w.Add("r" + std::to_string(records), value);
        ++records;
        const std::string body = w.BuildBody();
        // The size field starts four bytes into the record and is four bytes long, which is why
        // the cuts start at its end and leave it whole.
        const size_t sizeField = before.size() + 4;
        // The loop stops before the full length, since an uncut record would load.
        for (size_t cut = sizeField + 4; cut < body.size(); ++cut) {
            std::string shortBody = body.substr(0, cut);
            // The number 1 in little-endian order, a size small enough to pass the record's own
            // check.
            const char one[4] = {1, 0, 0, 0};
            shortBody.replace(sizeField, 4, one, 4);
            // The count includes the shortened record, and the ones before it are complete, so a
            // failure can only come from the last.
            const extest::SLoaded loaded = extest::LoadImage(extools::WriterOfBody(shortBody, records).Build());
            EXPECT_FALSE(loaded.ok) << "record " << records - 1 << " cut at " << cut - before.size() << " of "
                                    << body.size() - before.size();
        }
        before = body;
    }
}

TEST(EXBinary, NestingUpToTheLimitReads) {
    CEXBinaryWriter w;
    w.Add("arrays", Nested(exfile::kMaxNestingDepth));
    // NestedNodes gives one node more than its argument, so both definitions have exactly
    // kMaxNestingDepth levels of containers.
    w.Add("nodes", SEXValue::Tree(NestedNodes(exfile::kMaxNestingDepth - 1)));
    const extest::SLoaded loaded = extest::LoadImage(w.Build());
    EXPECT_TRUE(loaded.ok) << loaded.Log();
    std::string path = "nodes";
    // One step for each wrapped node, leading to the innermost one, where the integer 1 is.
    // Reaching it shows that no level was dropped.
    for (int i = 0; i < exfile::kMaxNestingDepth - 1; ++i) path += ".n";
    EXPECT_EQ(loaded.reader->GetInt(path.c_str(), 0), 1);
}

}  // namespace

namespace {

// The records followed by zeros, packed a chunk at a time so that the
// unpacked body is never held here.
std::string PackedWithZeros(const std::string& records, size_t zeros) {
    // The zeroed structure leaves the allocator fields null, which makes zlib use its own default
    // functions.
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 1), Z_OK);
    std::string packed;
    const std::string chunk(size_t(1) << 20, '\0');
    char out[1 << 16];
    const auto feed = [&](const std::string& bytes, size_t size, int flush) {
        // The cast is needed because zlib declares its input pointer without const; deflate only
        // reads from it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = uInt(size);
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof(out);
            deflate(&z, flush);
            // A completely filled output buffer may mean that more is waiting, so the loop runs
            // again until some room is left over. Stopping after one call could lose part of the
            // stream.
            packed.append(out, sizeof(out) - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    };
    // Fed without finishing, so that the zeros carry on the same stream.
    feed(records, records.size(), Z_NO_FLUSH);
    for (size_t left = zeros; left > 0;) {
        const size_t n = std::min(left, chunk.size());
        left -= n;
        // Only the last chunk ends the stream, so the function needs at least one zero to write.
        // 2.5 chunks of zeros, for example, would go in as two full chunks and a half one with
        // Z_FINISH.
        feed(chunk, n, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&z);
    return packed;
}

// A body of exactly the largest size an image may unpack to (a record and
// zeros after it, which the reader does not look at) loads; a byte more is
// refused from the stated size.
TEST(EXBinary, BodiesOfTheLargestSizeLoadAndOneByteMoreIsRefused) {
    for (const int32_t extra : {0, 1}) {
        CEXBinaryWriter w;
        w.Add("A", SEXValue::Int(7));
        const std::string records = w.BuildBody();
        const int32_t size = exfile::kMaxUnpackedSize + extra;
        // The records count towards the total, so the stream unpacks to exactly the stated size in
        // both rounds. With one byte too many the refusal is thus due to the limit and not to a
        // stream that disagrees with its size.
        w.Options().packedOverride = PackedWithZeros(records, size_t(size) - records.size());
        w.Options().unpackedLengthOverride = size;
        const extest::SLoaded loaded = extest::LoadImage(w.Build());
        EXPECT_EQ(loaded.ok, extra == 0) << extra << " " << loaded.Log();
        if (loaded.ok) {
            // Asked only after a successful load, as the larger image is expected to fail.
            EXPECT_EQ(loaded.reader->GetInt("A", 0), 7);
        }
    }
}

}  // namespace
