// The list box: the model's item operations as a table, its save image
// (every prefix failing, a hostile item count, a row height of 0), dump and
// EX read; the view over a component: the defaults' rows, text size and
// scroll bar, a low box building more rows than it shows, a short list
// hiding the bar, clicks on rows, below them and on the bar, the wheel,
// Select and SetCursorRow scrolling into view, the cursor following the
// mouse, a scroll rebuilding the rows, loads raising no Created, and the
// rows letting the cursor through with idle frames writing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/control_fixture.h"
#include "parts/controls/list_box_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_component.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_main_system.h"

namespace controlstest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIListBoxModel;
using partsengine::CGUIListBoxView;
using testsupport::Cp;

CGUIListBoxModel WithItems(int32_t count) {
    CGUIListBoxModel m;
    for (int32_t i = 0; i < count; ++i) m.AddItem("item" + std::to_string(i));
    return m;
}

std::vector<uint8_t> Saved(const CGUIListBoxModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

TEST(ListBoxModel, ItemOperations) {
    // Each case starts from "a", "b", "c" with "b" selected.
    struct SCase {
        const char* name;
        void (*operation)(CGUIListBoxModel&);
        std::vector<std::string> items;
        int32_t selected;
    };
    const SCase cases[] = {
        {"insert past the end appends", [](CGUIListBoxModel& m) { m.InsertItem(10, "x"); }, {"a", "b", "c", "x"}, 1},
        {"insert before 0 goes first", [](CGUIListBoxModel& m) { m.InsertItem(-3, "x"); }, {"x", "a", "b", "c"}, 1},
        {"set text outside does nothing", [](CGUIListBoxModel& m) { m.SetItemText(3, "x"); }, {"a", "b", "c"}, 1},
        {"set text", [](CGUIListBoxModel& m) { m.SetItemText(2, "x"); }, {"a", "b", "x"}, 1},
        {"remove the selected", [](CGUIListBoxModel& m) { m.RemoveItem(1); }, {"a", "c"}, 0},
        {"remove the first", [](CGUIListBoxModel& m) { m.RemoveItem(0); }, {"b", "c"}, -1},
        {"remove outside", [](CGUIListBoxModel& m) { m.RemoveItem(-1); }, {"a", "b", "c"}, 1},
        {"clear keeps the selection", [](CGUIListBoxModel& m) { m.ClearItems(); }, {}, 1},
        {"select past the end", [](CGUIListBoxModel& m) { m.SelectItem(7); }, {"a", "b", "c"}, 2},
        {"select below -1", [](CGUIListBoxModel& m) { m.SelectItem(-5); }, {"a", "b", "c"}, -1},
    };
    for (const SCase& c : cases) {
        CGUIListBoxModel m;
        for (const char* item : {"a", "b", "c"}) m.AddItem(item);
        m.SelectItem(1);
        c.operation(m);
        EXPECT_EQ(m.items, c.items) << c.name;
        EXPECT_EQ(m.selected, c.selected) << c.name;
        EXPECT_EQ(m.GetItemText(int32_t(c.items.size())), "") << c.name;
    }
    CGUIListBoxModel m;
    m.changed = false;
    m.SetSize(-1, 100);
    m.SetRowHeight(16);
    m.ClearItems();
    EXPECT_TRUE(m.changed) << "clearing an empty list still marks it changed";
    m.SetRowHeight(-5);
    EXPECT_EQ(m.rowHeight, 1);
    EXPECT_EQ(m.width, 200);
}

TEST(ListBoxModel, ImageRoundTripAndEveryPrefix) {
    CGUIListBoxModel m = WithItems(3);
    m.SetSize(120, 90);
    m.SetRowHeight(20);
    m.SetMargin(4, 3);
    m.SetCGName("back");
    m.scrollPos = 1;
    m.SetTextProperty(textsurface::CTextSurfaceProperty(1, 18, 10, 20, 30, 1.5f, 2.0f, 40, 50, 60));
    m.SelectItem(2);
    m.SetCharSpace(-2);
    const std::vector<uint8_t> image = Saved(m);
    // Five ints, the name, the position, ten font fields, the count, three
    // items, the selection and the spacing.
    ASSERT_EQ(image.size(), 5 * 4 + 5 + 4 + 40 + 4 + 3 * 6 + 4 + 4);
    CGUIListBoxModel back;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(0, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(Saved(back), image);
    EXPECT_EQ(back.items, m.items);
    EXPECT_EQ(back.textProperty.GetEdgeColor().b, 60);
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIListBoxModel cut;
        cut.changed = false;
        fileimage::CFileImageAnalyser r(image.data(), n);
        EXPECT_FALSE(cut.Load(0, r)) << n;
        EXPECT_FALSE(cut.changed) << n;
    }
}

TEST(ListBoxModel, HostileImages) {
    // A row height of 0 loads as 1; a count the image cannot hold, or a
    // negative one, fails before anything is made for it.
    const auto image = [](int32_t rowHeight, int32_t count) {
        fileimage::CFileImageMaker maker;
        for (const int32_t v : {100, rowHeight, 50, 0, 0}) maker.WriteInt32(v);
        maker.WriteString("");
        maker.WriteInt32(0);
        for (int i = 0; i < 10; ++i) maker.WriteInt32(0);
        maker.WriteInt32(count);
        maker.WriteString("x");
        maker.WriteInt32(-1);
        maker.WriteInt32(0);
        return maker.GetVector();
    };
    CGUIListBoxModel m;
    std::vector<uint8_t> bytes = image(0, 1);
    fileimage::CFileImageAnalyser ok(bytes.data(), bytes.size());
    ASSERT_TRUE(m.Load(0, ok));
    EXPECT_EQ(m.rowHeight, 1);
    EXPECT_EQ(m.items, std::vector<std::string>{"x"});
    for (const int32_t count : {INT32_MAX, 11, -1}) {
        bytes = image(16, count);
        CGUIListBoxModel hostile;
        fileimage::CFileImageAnalyser r(bytes.data(), bytes.size());
        EXPECT_FALSE(hostile.Load(0, r)) << count;
        EXPECT_TRUE(hostile.items.empty()) << count;
    }
}

TEST(ListBoxModel, DumpAndEXRead) {
    std::string out;
    ASSERT_TRUE(CGUIListBoxModel().DumpText("", out));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 13);
    EXPECT_EQ(out.find(Cp("列表内容")), std::string::npos) << "no items, no items line";
    EXPECT_NE(out.find(Cp("尺寸 = [200, 150]\r\n")), std::string::npos);
    EXPECT_NE(out.find(Cp("选择索引 = -1\r\n")), std::string::npos);
    CGUIListBoxModel m;
    m.AddItem("a");
    m.AddItem("say \"b\"");
    out.clear();
    ASSERT_TRUE(m.DumpText("\t", out));
    EXPECT_NE(out.find(Cp("\t列表内容 = [\"a\", \"say \\\"b\\\"\", ]\r\n")), std::string::npos) << out;

    const std::string source = Cp(
        "L\n* 尺寸 = [90]\n* 行の高さ = 0\n* 字体色 = [300, -4, 7]\n* 列表内容 = [\"p\", \"q\"]\n* ＣＧ名 = \"c\"\n");
    const auto ex = exfile::CreateTextEXReader(source.data(), source.size());
    ASSERT_TRUE(ex.IsValid());
    CGUIListBoxModel read = WithItems(5);
    read.changed = false;
    ASSERT_TRUE(read.LoadEX(common::CEXTreeReader(common::FindEXData(ex, "L"))));
    EXPECT_TRUE(read.changed);
    EXPECT_EQ(read.width, 90);
    // Missing values are 0, not the defaults.
    for (const int32_t v : {read.height, read.marginX, read.marginY, read.scrollPos, read.selected,
                            read.textProperty.GetSize()})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(read.rowHeight, 1);
    EXPECT_EQ(read.textProperty.GetColor().r, 255);
    EXPECT_EQ(read.textProperty.GetColor().g, 0);
    EXPECT_EQ(read.items, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(read.cgName, "c");
}

class ListBoxViewTest : public CControlFixture {
protected:
    void SetUp() override {
        CControlFixture::SetUp();
        if (HasFatalFailure()) return;
        owner = map->GetOrCreateComponent(5);
        owner->CreateView(5, 1);
        owner->AddObserver(&heard);
    }
    void TearDown() override {
        owner.reset();
        CControlFixture::TearDown();
    }
    CGUIListBoxView& View() { return *owner->ViewAs<CGUIListBoxView>(); }
    partsengine::CGUIScrollbarModel& Bar() { return View().Scrollbar()->Model(); }
    void Fill(int32_t count) {
        for (int32_t i = 0; i < count; ++i) View().Model().AddItem("item" + std::to_string(i));
    }
    void Update() { owner->Update(0, 0, partsengine::SDrawState(), 0, 0); }
    std::string RowText(size_t i) {
        return View().Rows().at(i)->ViewAs<partsengine::CGUIPartsView>()->GetText(1);
    }
    void Click(CGUIComponent& from, int32_t x, int32_t y, int32_t key = 1) {
        partsengine::SMouseClickEventArgs click(x, y, key);
        View().OnEvent(&from, &click);
    }
    // The codes heard since the last call.
    std::vector<int32_t> Heard() {
        std::vector<int32_t> codes = heard.codes;
        heard.codes.clear();
        return codes;
    }

    std::shared_ptr<CGUIComponent> owner;
    partstest::CNotingObserver heard;
};

TEST_F(ListBoxViewTest, DefaultsWithTwentyItems) {
    Fill(20);
    Update();
    ASSERT_EQ(View().Rows().size(), 9u);
    EXPECT_EQ(View().Children().GetChildCount(), 4u + 9u);
    EXPECT_EQ(View().RowProperty().GetSize(), 12);
    EXPECT_EQ(Bar().length, 150);
    EXPECT_EQ(Bar().width, 16);
    EXPECT_EQ(Bar().prevSize, 16);
    EXPECT_EQ(Bar().display, 9);
    EXPECT_EQ(Bar().total, 20);
    EXPECT_EQ(View().ScrollbarPart().GetModel().PosX, 184.0f);
    EXPECT_TRUE(View().Background().GetModel().Clickable);
    EXPECT_EQ(RowText(0), "item0");
    EXPECT_EQ(RowText(8), "item8");
    EXPECT_EQ(View().Rows()[1]->GetModel().PosX, 8.0f);
    EXPECT_EQ(View().Rows()[1]->GetModel().PosY, 18.0f);
    int32_t x = 0, y = 0, w = 0, h = 0;
    View().Rows()[0]->ViewAs<partsengine::CGUIPartsView>()->GetTextSurfaceArea(x, y, w, h, 1);
    EXPECT_EQ(w, 200 - 8 - 16);
    EXPECT_EQ(h, 12);
    // The highlights: (W - 16) by the row height, at alpha 200.
    partsengine::CConstructionProcess step;
    auto* selection = View().SelectionHighlight().ViewAs<partsengine::CGUIPartsView>();
    ASSERT_TRUE(selection->GetConstructionStep(0, step, 1));
    EXPECT_EQ(step.dest.w, 184);
    EXPECT_EQ(step.dest.h, 16);
    ASSERT_TRUE(selection->GetConstructionStep(1, step, 1));
    EXPECT_EQ(step.color1.g, 100);
    EXPECT_EQ(step.color1.a, 200);
    EXPECT_FALSE(View().SelectionHighlight().GetModel().Show);
    EXPECT_FALSE(View().CursorHighlight().GetModel().Show);
    EXPECT_EQ(std::count(heard.codes.begin(), heard.codes.end(), 24), 1) << "Created once";
}

TEST_F(ListBoxViewTest, LowBoxBuildsFourRowsAndShowsTwo) {
    View().Model().SetSize(200, 40);
    Fill(10);
    View().Model().SelectItem(1);
    Update();
    EXPECT_EQ(View().Rows().size(), 4u);
    EXPECT_EQ(Bar().length, 64);
    EXPECT_EQ(Bar().display, 4);
    EXPECT_TRUE(View().SelectionHighlight().GetModel().Show);
    EXPECT_EQ(View().SelectionHighlight().GetModel().PosY, 16.0f);
    View().Model().SelectItem(2);
    Update();
    EXPECT_FALSE(View().SelectionHighlight().GetModel().Show) << "row 2 lies below the box's two rows in view";
}

// A saved box states its own size and row height: its rows (a part with a
// text surface each) cover no more than a picture's 4096 x 4096 pixels, in
// at most 4,096 rows, however tall the box and long the list.
TEST_F(ListBoxViewTest, ATallBoxBuildsNoMoreRowsThanAPictureCovers) {
    struct SCase {
        int32_t width;
        int32_t height;
        int32_t items;
        size_t rows;
    };
    const SCase cases[] = {
        {200, 16 * 5000, 5000, 4096},           // at most 4,096 rows
        {4096, 16 * 300, 300, 256},             // 256 rows of 4096 x 16 fill a picture
        {4096, 16 * 300, 256, 256},
        {1 << 20, 1 << 30, 5000, 1},            // one row of a million by 16
        {200, 16 * 20, 20, 20},                 // as before below the bounds
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        View().Model().SetSize(c.width, c.height);
        View().Model().ClearItems();
        Fill(c.items);
        Update();
        EXPECT_EQ(View().Rows().size(), c.rows);
        EXPECT_EQ(Bar().display, int32_t(c.rows));
    }
}

// The rows and the highlights let the cursor through to the background
// whatever the box says; the background and the scroll bar take the box's
// own setting. An idle frame writes nothing: a row taking the box's setting
// and then its own again would make every frame a change, and so would a
// row the box no longer told from its other children once the rows are
// built anew (fewer or more of them).
TEST_F(ListBoxViewTest, RowsLetTheCursorThroughAndAnIdleFrameWritesNothing) {
    owner->GetModel().OnCursorPassThrough = false;
    Fill(300);
    for (const int32_t height : {150, 40, 16 * 200}) {
        SCOPED_TRACE(height);
        View().Model().SetSize(200, height);
        Update();
        Update();
        const uint64_t before = partsengine::GetDrawnChangeCount();
        Update();
        EXPECT_EQ(partsengine::GetDrawnChangeCount(), before);
        ASSERT_FALSE(View().Rows().empty());
        for (const CGUIComponent* row : View().Rows()) EXPECT_TRUE(row->GetModel().OnCursorPassThrough);
        EXPECT_TRUE(View().SelectionHighlight().GetModel().OnCursorPassThrough);
        EXPECT_TRUE(View().CursorHighlight().GetModel().OnCursorPassThrough);
        EXPECT_FALSE(View().Background().GetModel().OnCursorPassThrough);
        EXPECT_FALSE(View().ScrollbarPart().GetModel().OnCursorPassThrough);
    }
}

TEST_F(ListBoxViewTest, ARowLaysOutWhatItsAreaShowsOfALongItem) {
    // Rows of 176 x 12 pixels at a 12-pixel cell: 177 characters of each of
    // two lines. A row lays out every character it is given, each a sprite,
    // and a saved item may be of any length.
    const std::string kanji = "\x82\xA0";
    std::string kanjiLine;
    for (int32_t i = 0; i < 1000; ++i) kanjiLine += kanji;
    struct SCase {
        const char* name;
        std::string item;
        std::string shown;
    };
    const SCase cases[] = {
        {"a short item", "item0", "item0"},
        {"a long line", std::string(100000, 'a'), std::string(177, 'a')},
        {"long lines", "ab\n" + std::string(300, 'b') + "\nc", "ab\n" + std::string(177, 'b')},
        {"two-byte characters", kanjiLine, kanjiLine.substr(0, 2 * 177)},
    };
    for (const SCase& c : cases) View().Model().AddItem(c.item);
    Fill(20);
    Update();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(RowText(i), cases[i].shown);
    }
    // Scrolled, a row shows the start of its new item.
    View().SetScrollPos(1);
    Update();
    EXPECT_EQ(RowText(0), std::string(177, 'a'));
}

TEST_F(ListBoxViewTest, ShortListHidesTheBar) {
    Fill(3);
    Update();
    Update();
    EXPECT_EQ(View().Rows().size(), 3u);
    EXPECT_EQ(Bar().display, 3);
    EXPECT_EQ(Bar().total, 3);
    EXPECT_FALSE(View().Scrollbar()->Bar().GetModel().Show);
}

TEST_F(ListBoxViewTest, Clicks) {
    Fill(20);
    Update();
    View().SetScrollPos(5);
    Update();
    ASSERT_EQ(View().GetTop(), 5);
    Heard();
    struct SCase {
        const char* name;
        int32_t x, y, key;
        std::vector<int32_t> codes;
        int32_t selected;
    };
    const SCase cases[] = {
        {"below the last row", 50, 147, 1, {4}, -1},
        {"on the scroll bar", 190, 20, 1, {4}, -1},
        {"middle button", 50, 37, 4, {4}, -1},
        {"row 2 at top 5", 50, 37, 1, {25, 4}, 7},
        {"right button on row 0", 50, 3, 2, {25, 4}, 5},
    };
    for (const SCase& c : cases) {
        Click(View().Background(), c.x, c.y, c.key);
        EXPECT_EQ(Heard(), c.codes) << c.name;
        EXPECT_EQ(View().Model().selected, c.selected) << c.name;
        if (c.codes.size() == 2) {
            EXPECT_EQ(View().GetCursorRow(), c.selected) << c.name;
        }
    }
    // Selected carried the row before the click went on.
    Click(View().Background(), 50, 20);
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{25, 4}));
}

TEST_F(ListBoxViewTest, WheelScrollsThreeRowsAndRowsFollow) {
    Fill(20);
    Update();
    View().Model().SelectItem(4);
    partsengine::SMouseWheelEventArgs toward(0, 1);
    View().OnEvent(&View().Background(), &toward);
    EXPECT_EQ(View().GetTop(), 3);
    Update();
    EXPECT_EQ(View().Model().scrollPos, 3);
    Update();
    EXPECT_EQ(RowText(0), "item3");
    EXPECT_EQ(View().SelectionHighlight().GetModel().PosY, 16.0f);
    for (int i = 0; i < 5; ++i) View().OnEvent(&View().Background(), &toward);
    EXPECT_EQ(View().GetTop(), 11) << "held at total less display";
    partsengine::SMouseWheelEventArgs away(2, 0);
    View().OnEvent(&View().Background(), &away);
    EXPECT_EQ(View().GetTop(), 5);
    EXPECT_EQ(Heard().back(), 3) << "the wheel goes on to the owner";
}

TEST_F(ListBoxViewTest, SelectAndCursorRowScrollIntoView) {
    Fill(20);
    Update();
    Heard();
    View().Select(-5);
    EXPECT_EQ(View().Model().selected, -1);
    EXPECT_EQ(Heard(), std::vector<int32_t>{25});
    EXPECT_EQ(heard.lastVariables.at(0).IntValue, -1);
    View().Select(-5);
    EXPECT_EQ(Heard(), std::vector<int32_t>{25}) << "raised on every call";
    View().Select(15);
    Update();
    EXPECT_EQ(View().GetTop(), 15 - 9 + 1) << "the last row in view";
    View().Select(2);
    Update();
    EXPECT_EQ(View().GetTop(), 2);

    owner->CreateView(-1, 1);
    owner->CreateView(5, 1);
    Fill(10);
    Update();
    View().SetCursorRow(100);
    EXPECT_EQ(View().GetCursorRow(), 9);
    EXPECT_EQ(View().GetTop(), 1);
    Update();
    EXPECT_TRUE(View().CursorHighlight().GetModel().Show);
    EXPECT_EQ(View().CursorHighlight().GetModel().PosY, 8 * 16.0f);
    View().SetCursorRow(-3);
    EXPECT_EQ(View().GetCursorRow(), 0);
    EXPECT_EQ(View().GetTop(), 0);
}

TEST_F(ListBoxViewTest, CursorFollowsTheMouseOverTheRows) {
    Fill(20);
    Update();
    partsengine::SMouseOnCursorEventArgs on(0, 0, 1);
    View().Children().OnEvent(&View().Background(), &on);
    host.input.x = 40;
    host.input.y = 50;
    Update();
    EXPECT_EQ(View().GetCursorRow(), 3);
    EXPECT_TRUE(View().CursorHighlight().GetModel().Show);
    EXPECT_EQ(View().GetCursorItemText(), "item3");
    host.input.x = 190;
    Update();
    EXPECT_EQ(View().GetCursorRow(), -1) << "the scroll bar is no row";
    // The keyboard's cursor stays until the mouse moves over the background.
    View().SetCursorRow(6);
    host.input.x = 40;
    Update();
    EXPECT_EQ(View().GetCursorRow(), 6);
    partsengine::SMouseMoveEventArgs move(40, 50);
    View().OnEvent(&View().Background(), &move);
    Update();
    EXPECT_EQ(View().GetCursorRow(), 3);
}

TEST_F(ListBoxViewTest, LoadKeepsItsPositionAndRaisesNoCreated) {
    Fill(200);
    View().Model().SelectItem(155);
    View().SetScrollPos(150);
    EXPECT_EQ(View().GetTop(), 150) << "the bar takes the position within the items it will show";
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 5);
    Heard();
    Update();
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(View().GetTop(), 150);
    EXPECT_EQ(View().Model().scrollPos, 150);
    EXPECT_TRUE(View().SelectionHighlight().GetModel().Show);
    EXPECT_EQ(View().Model().items.size(), 200u);
}

}  // namespace
}  // namespace controlstest
