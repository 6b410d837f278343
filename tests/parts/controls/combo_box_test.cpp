// The combo box: the model's defaults and item operations as a table, its
// save image (every prefix failing, hostile item counts), dump and EX read;
// the view over a component: the frame, button and label of a box without a
// picture, the list opening below, above near the screen's bottom and
// above without a host, the clicks, keys and wheel as one table, Selected
// reaching the owner after the model took the choice, and a load or an EX
// read filling the list while keeping the text read.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/button_view.h"
#include "parts/controls/combo_box_view.h"
#include "parts/controls/control_fixture.h"
#include "parts/controls/list_box_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_main_system.h"

namespace controlstest {
namespace {

using partsengine::CGUIComboBoxModel;
using partsengine::CGUIComboBoxView;
using partsengine::CGUIComponent;
using testsupport::Cp;

// Each index equals the current size, so the items go in at the end in order. Inserting selects
// nothing: the model comes back with its selection still at -1.
CGUIComboBoxModel ComboWithItems(int32_t count) {
    CGUIComboBoxModel m;
    for (int32_t i = 0; i < count; ++i) m.InsertItem(i, "item" + std::to_string(i));
    return m;
}

std::vector<uint8_t> SavedCombo(const CGUIComboBoxModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

TEST(ComboBoxModel, NewModelAndItemOperations) {
    const CGUIComboBoxModel fresh;
    EXPECT_EQ(fresh.width, 200);
    EXPECT_EQ(fresh.height, 16);
    EXPECT_EQ(fresh.marginX, 8);
    EXPECT_EQ(fresh.marginY, 2);
    EXPECT_EQ(fresh.textProperty.GetSize(), 16);
    EXPECT_EQ(fresh.textProperty.GetColor().r, 0);
    EXPECT_EQ(fresh.textProperty.GetColor().a, 255);
    EXPECT_EQ(fresh.listTextProperty.GetSize(), 16);
    EXPECT_EQ(fresh.listHeight, 150);
    EXPECT_EQ(fresh.listRowHeight, 16);
    EXPECT_TRUE(fresh.items.empty());
    EXPECT_EQ(fresh.selectedIndex, -1);
    EXPECT_TRUE(fresh.changed);

    struct SCase {
        const char* name;
        int32_t count;
        int32_t selectedBefore;
        void (*operation)(CGUIComboBoxModel&);
        std::vector<std::string> items;
        int32_t selected;
    };
    // Three rules hide in the numbers. An insert does not move the selection: index 1 stays 1 even
    // when its item slides to 2. A removal inside the list sets the selection to the removed index
    // less one, whatever was selected: removing 3 gives 2 from both 0 and 4, removing 0 gives -1.
    // A selected index is held between -1 and the last item, so an empty list can only give -1.
    const SCase cases[] = {
        {"insert at 100 appends", 2, -1, [](CGUIComboBoxModel& m) { m.InsertItem(100, "x"); },
         {"item0", "item1", "x"}, -1},
        {"insert at -5 goes first", 2, 1, [](CGUIComboBoxModel& m) { m.InsertItem(-5, "x"); },
         {"x", "item0", "item1"}, 1},
        {"remove item 0", 3, 2, [](CGUIComboBoxModel& m) { m.RemoveItem(0); }, {"item1", "item2"}, -1},
        {"remove item 3 of five, 0 selected", 5, 0, [](CGUIComboBoxModel& m) { m.RemoveItem(3); },
         {"item0", "item1", "item2", "item4"}, 2},
        {"remove item 3 of five, 4 selected", 5, 4, [](CGUIComboBoxModel& m) { m.RemoveItem(3); },
         {"item0", "item1", "item2", "item4"}, 2},
        {"remove outside", 2, 1, [](CGUIComboBoxModel& m) { m.RemoveItem(2); }, {"item0", "item1"}, 1},
        {"select 10 of three", 3, -1, [](CGUIComboBoxModel& m) { m.SetSelectedIndex(10); },
         {"item0", "item1", "item2"}, 2},
        {"select on an empty list", 0, -1, [](CGUIComboBoxModel& m) { m.SetSelectedIndex(3); }, {}, -1},
        {"select below -1", 2, 1, [](CGUIComboBoxModel& m) { m.SetSelectedIndex(-7); }, {"item0", "item1"}, -1},
        {"set text outside", 2, -1, [](CGUIComboBoxModel& m) { m.SetItemText(2, "x"); }, {"item0", "item1"}, -1},
        {"set text", 2, -1, [](CGUIComboBoxModel& m) { m.SetItemText(1, "x"); }, {"item0", "x"}, -1},
    };
    for (const SCase& c : cases) {
        CGUIComboBoxModel m = ComboWithItems(c.count);
        // Comes after the items are in, because the setter cuts the index to the list as it is at
        // that moment.
        m.SetSelectedIndex(c.selectedBefore);
        c.operation(m);
        EXPECT_EQ(m.items, c.items) << c.name;
        EXPECT_EQ(m.selectedIndex, c.selected) << c.name;
        EXPECT_EQ(m.GetItem(int32_t(c.items.size())), "") << c.name;
        EXPECT_EQ(m.GetItem(-1), "") << c.name;
    }

    // The script's setters mark changed only for a different value.
    CGUIComboBoxModel m;
    m.changed = false;
    m.SetSize(200, 16);
    m.SetListMargin(8, 2);
    m.SetListHeight(-1);
    m.SetText("");
    m.SetListTextProperty(m.listTextProperty);
    EXPECT_FALSE(m.changed);
    EXPECT_EQ(m.listHeight, 150);
    // The two heights treat bad input differently: a list height of -1 is refused and leaves 150
    // and the flag alone, while a row height of 0 is raised to 1, which differs from 16 and so
    // marks the model changed.
    m.SetListRowHeight(0);
    EXPECT_EQ(m.listRowHeight, 1);
    EXPECT_TRUE(m.changed);
}

TEST(ComboBoxModel, ImageRoundTripAndEveryPrefix) {
    CGUIComboBoxModel m = ComboWithItems(2);
    m.SetSize(120, 20);
    m.SetMargin(3, 4);
    m.SetCGName("box");
    m.SetText("shown");
    m.SetTextProperty(textsurface::CTextSurfaceProperty(1, 18, 10, 20, 30, 1.5f, 2.0f, 40, 50, 60));
    m.SetCharSpace(-1);
    m.SetListRowHeight(20);
    m.SetListHeight(90);
    m.SetListMargin(5, 6);
    m.SetListScrollPos(1);
    m.SetListTextProperty(textsurface::CTextSurfaceProperty(2, 12, 70, 80, 90, 0.5f, 1.0f, 1, 2, 3));
    m.SetSelectedIndex(1);
    m.SetListCharSpace(2);
    // A string takes one byte more than its characters, so box is 4 bytes, shown is 6 and each
    // item is 6. The sum below comes to 154; a field added to Save has to be added there as well.
    const std::vector<uint8_t> image = SavedCombo(m);
    // Four ints, two names, a font, six ints, a font, the count, two items,
    // the selection and the spacing.
    ASSERT_EQ(image.size(), 4 * 4 + 4 + 6 + 40 + 6 * 4 + 40 + 4 + 2 * 6 + 4 + 4);
    CGUIComboBoxModel back;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(SavedCombo(back), image);
    EXPECT_EQ(back.text, "shown");
    EXPECT_EQ(back.listTextProperty.GetColor().r, 70);
    EXPECT_EQ(back.listTextProperty.GetColor().b, 90);
    EXPECT_EQ(back.listTextProperty.GetEdgeWeight(), 1.0f);
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIComboBoxModel cut;
        // A new model starts out changed, so the flag is cleared first; otherwise the check after
        // the failed load could not tell whether Load had set it.
        cut.changed = false;
        fileimage::CFileImageAnalyser r(image.data(), n);
        EXPECT_FALSE(cut.Load(r)) << n;
        EXPECT_FALSE(cut.changed) << n;
    }
}

TEST(ComboBoxModel, HostileItemCounts) {
    // A new model's image up to the count, then the count, the items
    // written, and the selection and spacing when complete.
    const auto image = [](int32_t count, int32_t written, bool complete) {
        fileimage::CFileImageMaker maker;
        CGUIComboBoxModel().Save(maker);
        std::vector<uint8_t> bytes = maker.GetVector();
        // An empty model's image ends in three int32 values: the item count 0, the selection and
        // the list's character spacing. Cutting 12 bytes removes exactly these, and the tail
        // writes its own in their place.
        bytes.resize(bytes.size() - 12);
        fileimage::CFileImageMaker tail;
        tail.WriteInt32(count);
        for (int32_t i = 0; i < written; ++i) tail.WriteString("x");
        if (complete) {
            tail.WriteInt32(5);
            tail.WriteInt32(7);
        }
        bytes.insert(bytes.end(), tail.GetVector().begin(), tail.GetVector().end());
        return bytes;
    };
    struct SCase {
        int32_t count;
        int32_t written;
        bool complete;
        bool loads;
        size_t items;
    };
    // Zero or negative counts read as an empty list and the load goes on. The two large counts
    // promise more than the image holds: for 100 with one item written, the eight bytes of
    // selection and spacing can at most be taken for a few more strings before the data ends. Such
    // a load must fail and leave no partly read list in the model.
    const SCase cases[] = {
        {-1, 0, true, true, 0},
        {INT32_MIN, 0, true, true, 0},
        {1, 1, true, true, 1},
        {2147483647, 1, false, false, 0},
        {100, 1, true, false, 0},
    };
    for (const SCase& c : cases) {
        const std::vector<uint8_t> bytes = image(c.count, c.written, c.complete);
        CGUIComboBoxModel m;
        fileimage::CFileImageAnalyser r(bytes.data(), bytes.size());
        EXPECT_EQ(m.Load(r), c.loads) << c.count;
        EXPECT_EQ(m.items.size(), c.items) << c.count;
        if (c.loads) {
            // Load takes the stored index as it is: 5 survives with no item or a single one in the
            // list, where SetSelectedIndex would have cut it.
            EXPECT_EQ(m.selectedIndex, 5) << c.count;
            EXPECT_EQ(m.listCharSpace, 7) << c.count;
        }
    }
}

TEST(ComboBoxModel, DumpAndEXRead) {
    std::string out;
    ASSERT_TRUE(CGUIComboBoxModel().DumpText("", out));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 23) << "no items, no items line";
    const std::string expected = Cp(
        "尺寸 = [200, 16]\r\nマージン = [8, 2]\r\nＣＧ名 = \"\"\r\n文本 = \"\"\r\n字体类型 = 0\r\n字体尺寸 = 16\r\n"
        "字体色 = [0, 0, 0]\r\n字体粗细 = 0.000000\r\n字体描边 = 0.000000\r\n字体描边颜色 = [0, 0, 0]\r\n"
        "文字间距 = 0\r\n列表ボックス尺寸 = 150\r\n列表ボックス行の高さ = 16\r\n列表ボックスマージン = [8, 2]\r\n"
        "列表ボックス滚动位置 = 0\r\n列表ボックス字体类型 = 0\r\n列表ボックス字体尺寸 = 16\r\n"
        "列表ボックス字体色 = [0, 0, 0]\r\n列表ボックス字体粗细 = 0.000000\r\n列表ボックス字体描边 = 0.000000\r\n"
        "列表ボックス字体描边颜色 = [0, 0, 0]\r\n列表ボックス选择索引 = -1\r\n列表ボックス文字间距 = 0\r\n");
    EXPECT_EQ(out, expected);
    CGUIComboBoxModel m;
    m.InsertItem(0, "a");
    m.InsertItem(1, "say \"b\"");
    out.clear();
    ASSERT_TRUE(m.DumpText("\t", out));
    // Each item is followed by a comma and a space, the last one too, and quotes inside an item
    // get a backslash.
    const std::string last = Cp("\t列表ボックス列表内容 = [\"a\", \"say \\\"b\\\"\", ]\r\n");
    // Guards the subtraction below: the sizes are unsigned, so a shorter output would wrap round
    // and make substr throw instead of failing the test.
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;

    const std::string source = Cp(
        "C\n* 尺寸 = [90]\n* 列表ボックス行の高さ = 12\n* 列表ボックス字体色 = [300, -4, 7]\n"
        "* 列表ボックス列表内容 = [\"p\", \"q\"]\n* 文本 = \"t\"\n* 字体尺寸 = 9\n");
    const auto ex = exfile::CreateTextEXReader(source.data(), source.size());
    ASSERT_TRUE(ex.IsValid());
    // Begins with five items and a selection so that leftovers would show: the read has to replace
    // the list with p and q, not add to it, and must not keep index 3.
    CGUIComboBoxModel read = ComboWithItems(5);
    read.SetSelectedIndex(3);
    read.changed = false;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(common::FindEXData(ex, "C"))));
    EXPECT_TRUE(read.changed);
    EXPECT_EQ(read.width, 90);
    EXPECT_EQ(read.selectedIndex, 0) << "a tree without the index selects the first item";
    // Numbers the tree does not name become 0, not a new model's defaults: the height is 0 rather
    // than 16 because the size gives one value only. The check box's read works the other way and
    // falls back to its defaults.
    for (const int32_t v : {read.height, read.marginX, read.listHeight, read.listMarginY, read.listScrollPos,
                            read.listTextProperty.GetSize(), read.charSpace})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(read.listRowHeight, 12);
    EXPECT_EQ(read.textProperty.GetSize(), 9);
    EXPECT_EQ(read.listTextProperty.GetColor().r, 255);
    EXPECT_EQ(read.listTextProperty.GetColor().g, 0);
    EXPECT_EQ(read.listTextProperty.GetColor().b, 7);
    EXPECT_EQ(read.items, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(read.text, "t");
}

class ComboBoxViewTest : public CControlFixture {
public:
    void SetUp() override {
        CControlFixture::SetUp();
        if (HasFatalFailure()) return;
        owner = map->GetOrCreateComponent(6);
        // View type 6 is the combo box; that the component's number is also 6 has no bearing on
        // it. No created mark is set here, so the first Update of this view raises Created.
        owner->CreateView(6, 1);
        owner->AddObserver(&heard);
    }
    void TearDown() override {
        owner.reset();
        CControlFixture::TearDown();
    }
    CGUIComboBoxView& View() { return *owner->ViewAs<CGUIComboBoxView>(); }
    partsengine::CGUIListBoxView& List() { return *View().List(); }
    // The items on the model and the list, as the script adds them.
    void Fill(int32_t count) {
        // Meant for an empty box. The index counts from 0, so on a model that already has items
        // the new ones would go in ahead of the old, while the list gets them through AddItem, and
        // the two would no longer match.
        for (int32_t i = 0; i < count; ++i) {
            View().Model().InsertItem(i, "item" + std::to_string(i));
            List().Model().AddItem("item" + std::to_string(i));
        }
    }
    void Update() { owner->Update(0, 0, partsengine::SDrawState(), 0, 0); }
    // Hands the view an event as if one of its children had raised it. The sender decides what the
    // event means: the same click opens the box from the frame and does nothing from the label.
    // The arguments are a copy that lives just for this call.
    template <class TArgs>
    void Send(CGUIComponent& from, TArgs args) {
        View().OnEvent(&from, &args);
    }
    // Returns the codes and empties the record, so each call tells what came since the one before.
    // Called alone, it throws away what the setup raised.
    std::vector<int32_t> Heard() {
        std::vector<int32_t> codes = heard.codes;
        heard.codes.clear();
        return codes;
    }
    std::string LabelText() { return View().Label().ViewAs<partsengine::CGUIPartsView>()->GetText(1); }

    std::shared_ptr<CGUIComponent> owner;
    partstest::CNotingObserver heard;
};

TEST_F(ComboBoxViewTest, BoxWithoutPictureAndItsList) {
    View().Model().SetSize(100, 16);
    View().Model().SetText("hello");
    Update();
    EXPECT_EQ(View().Children().GetChildCount(), 4u);
    // The frame: an 84-pixel surface filled white.
    auto* frame = View().Frame().ViewAs<partsengine::CGUIPartsView>();
    partsengine::CConstructionProcess step;
    ASSERT_TRUE(frame->GetConstructionStep(0, step, 1));
    // The 84 is the box's width of 100 less the 16 of the drop button, which then starts at x =
    // 84.
    EXPECT_EQ(step.dest.w, 84);
    EXPECT_EQ(step.dest.h, 16);
    ASSERT_TRUE(frame->GetConstructionStep(1, step, 1));
    EXPECT_EQ(step.dest.w, 84);
    EXPECT_EQ(step.color1.r, 255);
    EXPECT_EQ(step.color1.g, 255);
    EXPECT_EQ(step.color1.b, 255);
    EXPECT_TRUE(View().Frame().GetModel().Clickable);
    // The button: 16 by the box height at x + 84, drawn by the arrow painters.
    auto* button = View().DropButton().ViewAs<partsengine::CGUIButtonView>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Model().width, 16);
    EXPECT_EQ(button->Model().height, 16);
    EXPECT_NE(button->Model().normalProcedure, nullptr);
    EXPECT_NE(button->Model().pressedProcedure, nullptr);
    EXPECT_EQ(View().DropButton().GetModel().PosX, 84.0f);
    // The label: inside the margins, its font filling the box's height.
    EXPECT_EQ(View().Label().GetModel().PosX, 8.0f);
    EXPECT_EQ(View().Label().GetModel().PosY, 2.0f);
    EXPECT_TRUE(View().Label().GetModel().OnCursorPassThrough);
    // The height of 16 less the margin of 2 above and below leaves a font size of 12.
    EXPECT_EQ(View().LabelProperty().GetSize(), 12);
    EXPECT_EQ(LabelText(), "hello");
    int32_t x = 0, y = 0, w = 0, h = 0;
    View().Label().ViewAs<partsengine::CGUIPartsView>()->GetTextSurfaceArea(x, y, w, h, 1);
    EXPECT_EQ(w, 100 - 8 - 16);
    EXPECT_EQ(h, 12);
    // The list: closed, the box's width by the list height, below the box.
    EXPECT_FALSE(View().IsOpen());
    EXPECT_EQ(List().Model().width, 100);
    EXPECT_EQ(List().Model().height, 150);
    EXPECT_EQ(View().ListPart().GetModel().OriginType, 1);
    EXPECT_EQ(View().ListPart().GetModel().PosY, 16.0f);
    EXPECT_EQ(std::count(heard.codes.begin(), heard.codes.end(), 24), 1) << "Created once";

    // Near the screen's bottom (720 high) the list stands on the box.
    owner->SetPos(10.0f, 550.0f);
    // The list needs the box's 16 and its own 150 below the box's top. From 550 that ends at 716,
    // inside the 720; from 600 it would end at 766, so the list turns to origin 7, its lower left
    // corner, and sits at y = 0 on the box's upper edge.
    Update();
    EXPECT_EQ(View().ListPart().GetModel().OriginType, 1) << "550 + 150 + 16 still fits";
    owner->SetPos(10.0f, 600.0f);
    Update();
    EXPECT_EQ(View().ListPart().GetModel().OriginType, 7);
    EXPECT_EQ(View().ListPart().GetModel().PosY, 0.0f);
    owner->SetPos(0.0f, 0.0f);
    Update();
    EXPECT_EQ(View().ListPart().GetModel().OriginType, 1);
    // Without a host the screen's height is unknown: upward.
    partsengine::ClearPartsEngineHost();
    Update();
    EXPECT_EQ(View().ListPart().GetModel().OriginType, 7);
    host.SetScale(1.0f);
}

TEST_F(ComboBoxViewTest, TheLabelLaysOutWhatItsAreaShowsOfALongCaption) {
    // A label of 76 x 12 pixels at a 12-pixel cell: 77 characters of each of
    // two lines; a saved caption may be of any length.
    View().Model().SetSize(100, 16);
    // The limit counts for each line by itself: in the last case the short first line takes
    // nothing from the 77 allowed to the second. The third line goes entirely, together with the
    // line break before it.
    const struct {
        std::string caption;
        std::string shown;
    } cases[] = {
        {"hello", "hello"},
        {std::string(100000, 'c'), std::string(77, 'c')},
        {"a\n" + std::string(100, 'b') + "\nc", "a\n" + std::string(77, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        View().Model().SetText(c.caption);
        Update();
        EXPECT_EQ(LabelText(), c.shown);
    }
}

TEST_F(ComboBoxViewTest, ClicksKeysAndWheel) {
    // Each case starts from three items with item 1 selected, the list
    // closed or open, its cursor on item 1.
    struct SCase {
        const char* name;
        bool open;
        // A plain function pointer, so the cases are lambdas without captures and get the fixture
        // handed in. That is also why the fixture's members are public.
        void (*act)(ComboBoxViewTest&);
        bool openAfter;
        int32_t selected;
        int32_t cursor;
        std::vector<int32_t> codes;
    };
    using partsengine::SKeyPressEventArgs;
    using partsengine::SKeyTriggerEventArgs;
    using partsengine::SMouseClickEventArgs;
    using partsengine::SMouseWheelEventArgs;
    // Code 25 is Selected, 4 a click, 3 the wheel, 17 a key press and 15 a key trigger; 25 comes
    // ahead of the event that caused it. Opening by a click raises 25 though the selection stays,
    // opening by Up does not. A wheel step of 5 from item 1 ends at 2, the last item, while the
    // cursor row goes to 6. A choice in the list passes on nothing but 25.
    const SCase cases[] = {
        {"click on the frame opens", false, [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SMouseClickEventArgs(5, 5, 1)); },
         true, 1, 1, {25, 4}},
        {"click on the button opens", false,
         [](ComboBoxViewTest& t) { t.Send(t.View().DropButton(), SMouseClickEventArgs(90, 5, 1)); }, true, 1, 1, {25, 4}},
        {"click on an open box closes", true,
         [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SMouseClickEventArgs(5, 5, 1)); }, false, 1, 1, {4}},
        {"click on the label does nothing", false,
         [](ComboBoxViewTest& t) { t.Send(t.View().Label(), SMouseClickEventArgs(5, 5, 1)); }, false, 1, 1, {4}},
        {"wheel toward the user clamps", false,
         [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SMouseWheelEventArgs(0, 5)); }, false, 2, 6, {25, 3}},
        {"wheel away clamps at 0", false,
         [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SMouseWheelEventArgs(5, 0)); }, false, 0, 0, {25, 3}},
        {"wheel on an open list selects nothing", true,
         [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SMouseWheelEventArgs(0, 1)); }, true, 1, 1, {3}},
        {"Up opens a closed box, the cursor stays", false,
         [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SKeyPressEventArgs(38)); }, true, 1, 1, {17}},
        {"Up moves the cursor of an open box", true,
         [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SKeyPressEventArgs(38)); }, true, 1, 0, {17}},
        {"Down moves the cursor of an open box", true,
         [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SKeyPressEventArgs(40)); }, true, 1, 2, {17}},
        {"Enter on a closed box only passes", false,
         [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SKeyTriggerEventArgs(13)); }, false, 1, 1, {15}},
        {"Enter chooses the cursor's item", true,
         [](ComboBoxViewTest& t) {
             // Moves the cursor away from the selected item first, since otherwise Enter would
             // choose item 1 again and prove nothing.
             t.List().SetCursorRow(2);
             t.Send(t.View().Frame(), SKeyTriggerEventArgs(13));
         },
         false, 2, 2, {25, 15}},
        {"Escape closes", true, [](ComboBoxViewTest& t) { t.Send(t.View().Frame(), SKeyTriggerEventArgs(27)); },
         false, 1, 1, {15}},
        {"a click in the list chooses", true,
         [](ComboBoxViewTest& t) { t.Send(t.View().ListPart(), partsengine::SSelectedEventArgs(0)); }, false, 0, 1,
         {25}},
    };
    Fill(3);
    for (const SCase& c : cases) {
        // Puts back what the case before may have moved: selection, text, cursor, then open or
        // closed. The text is set apart because the checks expect it to name the selected item.
        // Heard comes last to drop the codes all this raised.
        View().SelectIndex(1);
        View().Model().SetText("item1");
        List().SetCursorRow(1);
        if (c.open)
            View().Open();
        else
            View().Close();
        Update();
        Heard();
        c.act(*this);
        EXPECT_EQ(View().IsOpen(), c.openAfter) << c.name;
        EXPECT_EQ(View().Model().selectedIndex, c.selected) << c.name;
        EXPECT_EQ(View().Model().text, "item" + std::to_string(c.selected)) << c.name;
        EXPECT_EQ(List().GetCursorRow(), c.cursor) << c.name;
        EXPECT_EQ(Heard(), c.codes) << c.name;
    }
    // Rests on the last row of the table, which chooses item 0. A row added behind it that ends on
    // another item changes the text expected here.
    Update();
    EXPECT_EQ(LabelText(), "item0") << "the box shows the chosen text";
}

TEST_F(ComboBoxViewTest, EmptyBoxDoesNotOpenAndSelectedFollowsTheModel) {
    Update();
    Send(View().Frame(), partsengine::SMouseClickEventArgs(5, 5, 1));
    EXPECT_FALSE(View().IsOpen());
    // Open called directly is not held back by an empty list, unlike the click before it. This is
    // how the test gets an empty box open to see that a click still closes it.
    View().Open();
    Send(View().DropButton(), partsengine::SMouseClickEventArgs(5, 5, 1));
    EXPECT_FALSE(View().IsOpen()) << "an empty open box closes";
    // Up or Down opens no empty list, and Enter then keeps the text.
    View().Model().SetText("typed");
    for (const int32_t key : {38, 40}) {
        Send(View().Frame(), partsengine::SKeyPressEventArgs(key));
        EXPECT_FALSE(View().IsOpen()) << key;
        Send(View().Frame(), partsengine::SKeyTriggerEventArgs(13));
        EXPECT_EQ(View().Model().text, "typed") << key;
    }

    // When the owner hears Selected, the model already holds the choice.
    Fill(4);
    std::vector<std::pair<int32_t, std::string>> seen;
    // The observer has noted the code before it runs this, so the last entry is the event at hand.
    // Others, such as the wheel passed on afterwards, are skipped.
    heard.onEvent = [&] {
        if (heard.codes.back() != 25) return;
        seen.emplace_back(View().Model().selectedIndex, View().Model().text);
    };
    // SelectIndex gives the first pair, item 3. The wheel then goes two steps away from the user,
    // 3 - 2 = 1, and gives the second.
    View().SelectIndex(3);
    Send(View().Frame(), partsengine::SMouseWheelEventArgs(2, 0));
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, std::string>>{{3, "item3"}, {1, "item1"}}));
}

TEST_F(ComboBoxViewTest, LoadKeepsTheSavedTextAndRaisesNoCreated) {
    Fill(20);
    View().SelectIndex(12);
    // Comes after SelectIndex, so the saved text no longer matches item 12. A load that chose the
    // item again would bring back item12 and be found out.
    View().Model().SetText("typed");
    // As the script sets it: the model and the list together.
    View().Model().SetListScrollPos(5);
    List().SetScrollPos(5);
    Update();
    ASSERT_EQ(View().Model().listScrollPos, 5);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    // Takes the view away so that the type, text and items checked below can only come from the
    // image.
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 6);
    Heard();
    Update();
    EXPECT_EQ(std::count(heard.codes.begin(), heard.codes.end(), 24), 0);
    EXPECT_EQ(View().Model().text, "typed");
    EXPECT_EQ(LabelText(), "typed");
    EXPECT_EQ(View().Model().selectedIndex, 12);
    EXPECT_EQ(List().Model().items, View().Model().items);
    EXPECT_EQ(List().Model().selected, 12);
    EXPECT_EQ(List().Model().scrollPos, 5);
    EXPECT_EQ(View().Model().listScrollPos, 5);
    EXPECT_FALSE(View().IsOpen());
    // Opened, the list shows the saved top, not one cut to the list it had
    // before the items were copied.
    View().Open();
    Update();
    Update();
    // A top of 5 is within reach: the list's 150 pixels hold about nine rows of 16, and there are
    // 20 items. Were it cut against a still empty list, it would come out as 0, and the model's
    // position is checked too because it has to stay in step with the list.
    EXPECT_EQ(List().GetTop(), 5);
    EXPECT_EQ(View().Model().listScrollPos, 5);
}

TEST_F(ComboBoxViewTest, EXReadFillsTheListAndKeepsTheText) {
    const std::string source =
        Cp("C\n* 尺寸 = [120, 18]\n* 文本 = \"own\"\n* 列表ボックス列表内容 = [\"p\", \"q\"]\n* 列表ボックス尺寸 = 40\n");
    const auto ex = exfile::CreateTextEXReader(source.data(), source.size());
    ASSERT_TRUE(ex.IsValid());
    owner->CreateView(-1, 1);
    owner->CreateView(6, 1);
    Heard();
    // Goes through the view rather than the model's ReadEX, because the view also fills its list.
    // The tree has no index, so item 0 is selected, and choosing it must not put its text p over
    // the text that was read.
    ASSERT_TRUE(View().ReadModelEX(common::CEXTreeReader(common::FindEXData(ex, "C"))));
    EXPECT_EQ(View().Model().selectedIndex, 0);
    EXPECT_EQ(View().Model().text, "own") << "the text read wins over the first item's";
    EXPECT_EQ(List().Model().items, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(List().Model().selected, 0);
    // The list already has its size before any Update: 120 from the box's width and 40 from the
    // list height. The read itself passes them on.
    EXPECT_EQ(List().Model().width, 120);
    EXPECT_EQ(List().Model().height, 40);
    Update();
    EXPECT_EQ(std::count(heard.codes.begin(), heard.codes.end(), 24), 0) << "no Created after an EX read";
    EXPECT_EQ(LabelText(), "own");
}

}  // namespace
}  // namespace controlstest
