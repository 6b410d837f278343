// The form's and the form group's models: save images with every cut and
// hostile counts, dumps, EX reads, the form's size limits and folding, and
// the group's tables under insertion, removal and docking.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/form_group_model.h"
#include "parts/controls/form_model.h"
#include "parts/core/gui_model.h"
#include "platform/text/codepage.h"
#include "support/fake_main_system.h"

namespace {

using partsengine::CGUIFormGroupModel;
using partsengine::CGUIFormModel;
using partsengine::SFormSnap;
using testsupport::Cp;

// Serves both models, since each has Save. EXPECT_TRUE is used because gtest's ASSERT macros
// return without a value and so do not compile in a function that returns one. After a failed Save
// the test is marked failed but still goes on with the bytes written so far.
template <class TModel>
std::vector<uint8_t> SavedForm(const TModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

// The dump comes out in the engine's code page, so it is converted to UTF-8 before it is compared
// with the UTF-8 literals of the tests. The indent is the prefix that the caller wants at the
// start of the lines.
template <class TModel>
std::string DumpedForm(const TModel& model, const std::string& indent = "") {
    std::string out, utf8;
    EXPECT_TRUE(model.DumpText(indent, out));
    EXPECT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    return utf8;
}

// The tests write their EX text in UTF-8, but the reader is given code page bytes, so the
// conversion has to come first.
common::CInterfacePtr<IEXReader> FormEX(const std::string& utf8) {
    const std::string cp = Cp(utf8);
    return exfile::CreateTextEXReader(cp.data(), cp.size());
}

// ---- the form

TEST(FormModel, SizeLimits) {
    // One model goes through all the rows below, so each row starts from the sizes the row before
    // it left. Moving or inserting a row changes what the later ones must expect.
    CGUIFormModel m;
    EXPECT_EQ(m.width, 200);
    EXPECT_EQ(m.GetShownHeight(), 200);
    // The limits push on each other and on the size. After "size beyond the max" the form is 2000
    // x 24; a minimum of 300 x 100 lifts the height to 100. A maximum of 100 x 50 is then raised
    // to that minimum, 300 x 100, which in turn pulls the width from 2000 down to 300.
    const struct {
        const char* what;
        int op;  // 0 SetSize, 1 SetMinSize, 2 SetMaxSize
        int32_t w, h;
        int32_t width, height, minW, minH, maxW, maxH;
    } rows[] = {
        {"min below the floor", 1, 10, 10, 200, 200, 50, 24, 2000, 2000},
        {"max above the cap", 2, 5000, 5000, 200, 200, 50, 24, 2000, 2000},
        {"size beyond the max", 0, 3000, 1, 2000, 24, 50, 24, 2000, 2000},
        {"min above the size grows it", 1, 300, 100, 2000, 100, 300, 100, 2000, 2000},
        {"max below the min gives the min", 2, 100, 50, 300, 100, 300, 100, 300, 100},
        {"min above the max is held to it", 1, 1000, 1000, 300, 100, 300, 100, 300, 100},
        {"max lowered shrinks the size", 2, 250, 90, 300, 100, 300, 100, 300, 100},
        {"max raised", 2, 900, 800, 300, 100, 300, 100, 900, 800},
        {"min lowered", 1, 60, 30, 300, 100, 60, 30, 900, 800},
        {"size within", 0, 70, 40, 70, 40, 60, 30, 900, 800},
    };
    for (const auto& r : rows) {
        if (r.op == 0) m.SetSize(r.w, r.h);
        if (r.op == 1) m.SetMinSize(r.w, r.h);
        if (r.op == 2) m.SetMaxSize(r.w, r.h);
        EXPECT_EQ(m.width, r.width) << r.what;
        EXPECT_EQ(m.height, r.height) << r.what;
        EXPECT_EQ(m.minWidth, r.minW) << r.what;
        EXPECT_EQ(m.minHeight, r.minH) << r.what;
        EXPECT_EQ(m.maxWidth, r.maxW) << r.what;
        EXPECT_EQ(m.maxHeight, r.maxH) << r.what;
    }
    // The last row left the form at 70 x 40, and 50, 50, 50 is the caption colour of a new model,
    // so both setters repeat the current value. Only with the flag cleared first can the check
    // tell that none of the three calls set it.
    m.changed = false;
    m.SetSize(70, 40);
    m.SetResizable(true);
    m.SetCaptionColor(50, 50, 50);
    EXPECT_FALSE(m.changed) << "nothing differed, and resizing needs no rebuild";
    m.SetCaptionColor(300, -1, 50);
    EXPECT_EQ(m.captionColor[0], 300) << "not clamped";
    EXPECT_TRUE(m.changed);
}

TEST(FormModel, FoldingKeepsTheUnfoldedHeight) {
    CGUIFormModel m;
    m.SetSize(200, 150);
    // Cleared so that the flag checked next can only come from folding.
    m.changed = false;
    m.SetFolded(true);
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.GetShownHeight(), 24);
    EXPECT_EQ(m.foldHeight, 150);
    // The view lets a folded form's height take the shown height.
    m.SetSize(200, m.GetShownHeight());
    EXPECT_EQ(m.height, 24);
    // Unfolding must take the height from foldHeight, because height itself was overwritten with
    // 24 while the form was folded. Restoring from height would leave the form at 24.
    m.SetFolded(false);
    EXPECT_EQ(m.height, 150);
    EXPECT_EQ(m.GetShownHeight(), 150);
    m.RequestClose();
    EXPECT_EQ(m.closeStep, 1);
    m.CancelClose();
    EXPECT_EQ(m.closeStep, 0);
}

TEST(FormModel, ImageEveryCutDumpAndEX) {
    CGUIFormModel source;
    // Set directly, as RequestClose only brings the step to 1. The values here differ from those
    // of a new model, so a field that Load dropped would fall back to its default and show up when
    // the images are compared.
    source.closeStep = 2;
    source.SetMaxSize(1500, 1200);
    source.SetMinSize(80, 60);
    source.SetSize(400, 300);
    source.SetResizable(true);
    source.SetTitleBarIncrease(6);
    source.SetIcon("ico");
    source.SetTitle(Cp("标题\"x"));
    source.SetCaptionColor(1, 2, 3);
    source.SetClientColor(4, 5, 6);
    source.SetFolded(true);
    source.SetCloseButtonEnabled(false);
    const std::vector<uint8_t> image = SavedForm(source);
    CGUIFormModel back;
    // Cleared so that the check after the load proves that Load itself marks the model as changed.
    back.changed = false;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(partsengine::kGUIDataVersion, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_TRUE(back.changed);
    // Saving the loaded model again compares all the stored fields at once, without naming each of
    // them here.
    EXPECT_EQ(SavedForm(back), image);
    EXPECT_EQ(back.title, Cp("标题\"x"));
    // Runs over the proper prefixes of the image, from no bytes to one byte short of the whole.
    // Each gets a fresh model, so nothing from a longer or shorter cut carries over. The printed n
    // is the length that was wrongly accepted.
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIFormModel cut;
        fileimage::CFileImageAnalyser r(image.data(), n);
        ASSERT_FALSE(cut.Load(partsengine::kGUIDataVersion, r)) << n;
    }

    EXPECT_EQ(DumpedForm(CGUIFormModel()),
              "閉じるステップ = 0\r\n尺寸 = [200, 200]\r\n最小尺寸 = [50, 24]\r\n最大尺寸 = [2000, 2000]\r\n"
              "リサイズ许可 = 0\r\n标题条増加量 = 0\r\n图标 = \"\"\r\n标题 = \"\"\r\n"
              "キャプション色 = [50, 50, 50]\r\nクライアント色 = [120, 120, 120]\r\n折りたたみ = 0\r\n"
              "折りたたみ時高さ = 200\r\n閉じる按钮生效 = 1\r\n");
    EXPECT_NE(DumpedForm(source).find("标题 = \"标题\"x\"\r\n"), std::string::npos) << "unescaped";

    const auto ex = FormEX("F\n* 最小尺寸 = [100]\n* リサイズ许可 = 2\n* キャプション色 = [9]\n* 图标 = \"i\"\n"
                           "* 閉じる按钮生效 = 0\n* 折りたたみ = 1\n");
    ASSERT_TRUE(ex.IsValid());
    // The tree gives no size and only the first element of two arrays. The missing elements keep
    // the model's values, so [100] gives a minimum of 100 x 24 and [9] a caption colour of 9, 50,
    // 50. The absent maximum also stays at 2000, while the absent size becomes 0 x 0.
    CGUIFormModel m;
    m.changed = false;
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(ex, "F"))));
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.width, 0) << "no size: 0 x 0 until the view's update";
    EXPECT_EQ(m.height, 0);
    EXPECT_EQ(m.minWidth, 100);
    EXPECT_EQ(m.minHeight, 24);
    EXPECT_EQ(m.maxWidth, 2000);
    EXPECT_FALSE(m.resizable) << "only 1 is true";
    EXPECT_EQ(m.captionColor[0], 9);
    EXPECT_EQ(m.captionColor[1], 50) << "the current value";
    EXPECT_EQ(m.clientColor[2], 120);
    EXPECT_EQ(m.icon, "i");
    EXPECT_FALSE(m.closeButtonEnabled);
    EXPECT_TRUE(m.folded);
    // A new model has 200 here, so reading the folded form did not leave that default in place.
    EXPECT_EQ(m.foldHeight, 0);
    // The update's clamp raises the size to the minimum.
    m.SetSize(m.width, m.height);
    EXPECT_EQ(m.width, 100);
    EXPECT_EQ(m.height, 24);
}

// ---- the form group

// The tables as text: columns in brackets, tables apart by " | ".
std::string Layout(const CGUIFormGroupModel& m) {
    std::string out;
    for (const auto& table : m.tables) {
        // The separator depends on the table's position and not on what was written before, so
        // tables without columns still show. A column without forms gives "[]". A model without
        // tables and one with a single table without columns both give an empty string.
        if (&table != &m.tables.front()) out += " | ";
        for (const auto& column : table.columns) {
            out += "[";
            for (size_t i = 0; i < column.forms.size(); ++i)
                out += (i ? "," : "") + std::to_string(column.forms[i]);
            out += "]";
        }
    }
    return out;
}

TEST(FormGroupModel, InsertRemoveAndDock) {
    // What a, b and c mean depends on op: table, column and form for AddForm, the form alone for
    // RemoveForm, and for docking the form already in place followed by the one that joins it. The
    // start is matched by its whole text, and anything but "1" or "12" leaves the model empty.
    const struct {
        const char* what;
        const char* start;  // built with AddForm from "t,c,f;..." below
        int op;             // 0 AddForm, 1 RemoveForm, 2 left, 3 right, 4 above, 5 below
        int32_t a, b, c;
        const char* layout;
    } rows[] = {
        {"right of a loose form", "", 3, 1, 2, 0, "[1][2]"},
        {"left of a loose form", "", 2, 1, 2, 0, "[2][1]"},
        {"above a loose form", "", 4, 1, 2, 0, "[2,1]"},
        {"below a loose form", "", 5, 1, 2, 0, "[1,2]"},
        {"right of a docked form", "12", 3, 1, 3, 0, "[1][3][2]"},
        {"left of a docked form", "12", 2, 2, 3, 0, "[1][3][2]"},
        {"above a docked form", "12", 4, 2, 3, 0, "[1][3,2]"},
        {"below a docked form", "12", 5, 1, 3, 0, "[1,3][2]"},
        {"docking takes the form out first", "12", 5, 1, 2, 0, "[1,2]"},
        {"removal erases the emptied table", "12", 1, 1, 0, 0, "[2]"},
        {"removal of the last form", "1", 1, 1, 0, 0, ""},
        {"removal of an unknown form", "12", 1, 9, 0, 0, "[1][2]"},
        {"AddForm appends", "12", 0, 0, 1, 3, "[1][2,3]"},
        {"AddForm after its own table went", "1", 0, 0, 0, 1, ""},
        {"AddForm out of range", "12", 0, 0, 5, 3, "[1][2]"},
    };
    // AddForm first takes the form out of its old place. In "AddForm after its own table went"
    // that empties and erases table 0, so index 0 no longer exists and the form ends up in no
    // table. "docking takes the form out first" loses the emptied second column in the same way,
    // giving [1,2] and not [1,2][].
    for (const auto& r : rows) {
        CGUIFormGroupModel m;
        // "12": form 1 with form 2 docked to its right, "1": form 1 alone.
        if (std::string(r.start) == "12") m.DockRight(1, 2);
        if (std::string(r.start) == "1") {
            // The order matters: AddColumn needs the table and AddForm needs the column, since
            // AddForm with an index out of range adds nothing.
            m.tables.emplace_back();
            m.AddColumn(0);
            m.AddForm(0, 0, 1);
        }
        switch (r.op) {
        case 0: m.AddForm(r.a, r.b, r.c); break;
        case 1: m.RemoveForm(r.a); break;
        case 2: m.DockLeft(r.a, r.b); break;
        case 3: m.DockRight(r.a, r.b); break;
        case 4: m.DockAbove(r.a, r.b); break;
        default: m.DockBelow(r.a, r.b); break;
        }
        EXPECT_EQ(Layout(m), r.layout) << r.what;
    }
}

TEST(FormGroupModel, QueriesAndSnaps) {
    CGUIFormGroupModel m;
    // Form 1 is in no table yet, so this call creates one. The later docking on 7, also unknown,
    // starts a second table and leaves the first as it is.
    m.DockRight(1, 2);
    m.DockBelow(2, 3);
    m.DockRight(7, 8);
    ASSERT_EQ(Layout(m), "[1][2,3] | [7][8]");
    EXPECT_EQ(m.GetColumnCount(0), 2);
    // Indexes out of range, negative ones included, answer 0 here. For the calls that return a
    // form number, 0 therefore means that there is no such form.
    EXPECT_EQ(m.GetColumnCount(5), 0);
    EXPECT_EQ(m.GetFormCount(0, 1), 2);
    EXPECT_EQ(m.GetFormCount(0, -1), 0);
    EXPECT_EQ(m.GetFormNumber(0, 1, 1), 3);
    EXPECT_EQ(m.GetFormNumber(0, 1, 2), 0);
    EXPECT_EQ(m.GetTableFirstForm(3), 1);
    EXPECT_EQ(m.GetColumnFirstForm(3), 2);
    EXPECT_EQ(m.GetTableFirstForm(99), 0);
    EXPECT_TRUE(m.ContainsForm(8));
    m.SetTableSnap(0, {true, true, true, true});
    EXPECT_EQ(m.GetTableSnap(0), (SFormSnap{false, true, false, true})) << "bottom and right win";
    // Form 8 stands in the second table, so the result is read back through index 1.
    m.SetTableSnapByForm(8, {true, false, true, false});
    EXPECT_EQ(m.GetTableSnap(1), (SFormSnap{true, false, true, false}));
    m.SetTableSnapByForm(99, {true, true, true, true});
    EXPECT_EQ(m.GetTableSnap(7), SFormSnap());
    m.ClearTables();
    EXPECT_EQ(m.GetTableCount(), 0);
}

TEST(FormGroupModel, ResizableEdges) {
    // [1][2,3]: the edges as top, bottom, left, right.
    const struct {
        const char* what;
        SFormSnap snap;
        int32_t form;
        SFormSnap edges;
    } rows[] = {
        {"a form in no table", {}, 9, {true, true, true, true}},
        {"first column, first form", {}, 1, {true, true, true, true}},
        {"second column, first form", {}, 2, {true, true, false, true}},
        {"second column, lower form", {}, 3, {false, true, false, true}},
        {"snapped to the top", {true, false, false, false}, 1, {false, true, true, true}},
        {"snapped to the bottom", {false, true, false, false}, 3, {true, false, false, true}},
        {"snapped to the left", {false, false, true, false}, 1, {true, true, false, true}},
        {"snapped to the right", {false, false, false, true}, 2, {true, true, true, false}},
    };
    for (const auto& r : rows) {
        CGUIFormGroupModel m;
        m.DockRight(1, 2);
        m.DockBelow(2, 3);
        m.SetTableSnap(0, r.snap);
        EXPECT_EQ(m.GetResizableEdges(r.form), r.edges) << r.what;
    }
}

TEST(FormGroupModel, ImageEveryCutHostileCountsDumpAndEX) {
    CGUIFormGroupModel source;
    source.DockBelow(1001, 1002);
    source.DockRight(1002, 5);
    source.SetTableSnap(0, {false, true, true, false});
    // Removal and docking erase what they empty, so a table with an empty column has to be built
    // by hand. It checks that the image keeps such parts.
    source.tables.emplace_back();
    source.AddColumn(1);
    const std::vector<uint8_t> image = SavedForm(source);
    CGUIFormGroupModel back;
    // Filled beforehand so that a Load that appended to the old tables, and did not replace them,
    // would be noticed.
    back.DockRight(1, 2);
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(partsengine::kGUIDataVersion, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(Layout(back), "[1001,1002][5] | []") << "replaced, empty parts kept";
    EXPECT_EQ(back.GetTableSnap(0), (SFormSnap{false, true, true, false}));
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIFormGroupModel cut;
        fileimage::CFileImageAnalyser r(image.data(), n);
        ASSERT_FALSE(cut.Load(partsengine::kGUIDataVersion, r)) << n;
    }
    // Counts that promise more than the image holds fail at the first short
    // read; a negative one reads as none.
    for (const int32_t count : {-1, 2147483647, std::numeric_limits<int32_t>::min()}) {
        fileimage::CFileImageMaker hostile;
        // The values follow the order of the image: one table, its four snap flags, then its
        // column count, with nothing after it. With -1 no column is read, so the image is complete
        // and Load succeeds; with 2147483647 the first column already finds no bytes.
        hostile.WriteInt32(1);
        for (int i = 0; i < 4; ++i) hostile.WriteBool(false);
        hostile.WriteInt32(count);
        CGUIFormGroupModel m;
        fileimage::CFileImageAnalyser r(hostile.GetData(), hostile.GetSize());
        EXPECT_EQ(m.Load(partsengine::kGUIDataVersion, r), count < 0) << count;
    }

    // The given indent leads each line, and each deeper level adds another "*\t".
    EXPECT_EQ(DumpedForm(source, "*\t"),
              "*\tテーブル列表数 = 2\r\n*\tテーブル列表0\r\n*\t*\t画面スナップ = [0, 1, 1, 0]\r\n"
              "*\t*\t縦列表数 = 2\r\n*\t*\t縦列表0\r\n*\t*\t*\tフォーム编号 = [1001, 1002, ]\r\n"
              "*\t*\t縦列表1\r\n*\t*\t*\tフォーム编号 = [5, ]\r\n*\tテーブル列表1\r\n"
              "*\t*\t画面スナップ = [0, 0, 0, 0]\r\n*\t*\t縦列表数 = 1\r\n*\t*\t縦列表0\r\n"
              "*\t*\t*\tフォーム编号 = []\r\n");
    // The same tables written as EX (the dump's trailing separators are no
    // EX array).
    const auto same = FormEX("G\n*\tテーブル列表数 = 2\n*\tテーブル列表0\n*\t*\t画面スナップ = [0, 1, 1, 0]\n"
                             "*\t*\t縦列表数 = 2\n*\t*\t縦列表0\n*\t*\t*\tフォーム编号 = [1001, 1002]\n"
                             "*\t*\t縦列表1\n*\t*\t*\tフォーム编号 = [5]\n*\tテーブル列表1\n*\t*\t縦列表数 = 1\n");
    ASSERT_TRUE(same.IsValid());
    CGUIFormGroupModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(common::FindEXData(same, "G"))));
    // The second table names no snap, and its one column has no sub-tree. They read as four
    // cleared flags and an empty column, which is what the source holds, so the images match.
    EXPECT_EQ(SavedForm(read), image);

    // Counts beyond the sub-trees present give empty tables, at most 65,536.
    const auto ex = FormEX("G\n* テーブル列表数 = 2147483647\n");
    ASSERT_TRUE(ex.IsValid());
    CGUIFormGroupModel huge;
    ASSERT_TRUE(huge.ReadEX(common::CEXTreeReader(common::FindEXData(ex, "G"))));
    EXPECT_EQ(huge.GetTableCount(), 65536);
    // Index 65535 is the last table under the cap, and it exists without columns.
    EXPECT_EQ(huge.GetColumnCount(65535), 0);
    const auto few = FormEX("G\n* テーブル列表数 = 3\n* テーブル列表1\n*\t* 縦列表数 = 2\n");
    ASSERT_TRUE(few.IsValid());
    ASSERT_TRUE(huge.ReadEX(common::CEXTreeReader(common::FindEXData(few, "G"))));
    // The model still held 65,536 tables, so the read replaced them. Only table 1 has a sub-tree,
    // and its two columns are empty; tables 0 and 2 add nothing but their separators.
    EXPECT_EQ(Layout(huge), " | [][] | ");
}

}  // namespace
