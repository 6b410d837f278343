// The scroll bar: the model's names, save images of versions 36 and 37
// (and every prefix of each), dump and EX read; the view over a component:
// defaults, a bar with nothing to scroll, hidden buttons, placement by the
// origin mode, the jump on a track press, button repeats, drags, Scroll
// only while visible, loads raising nothing, size links falling back, the
// horizontal bar, and the plain faces of its buttons and bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/button_view.h"
#include "parts/controls/control_views.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprites_fixture.h"
#include "support/fake_main_system.h"
#include "tools/parts/model_record_writer.h"

namespace spritestest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIScrollbarModel;
using partsengine::CGUIScrollbarView;
using testsupport::Cp;

// Gives each number and name its own value, so that two mixed-up fields cannot pass unnoticed in
// the dump or the image. The fields are set directly, not through the setters, so position 7 and
// rate 0.25 are not adjusted to each other. 0.25 is exact in binary and survives being stored as a
// float.
CGUIScrollbarModel FilledScrollbar() {
    CGUIScrollbarModel m;
    m.length = 300;
    m.width = 20;
    m.prevSize = 10;
    m.nextSize = 11;
    m.total = 50;
    m.display = 5;
    m.position = 7;
    m.rate = 0.25f;
    m.step = 3;
    m.cgName = "cg";
    m.prevCGName = "p";
    m.nextCGName = "n";
    m.barCGName = "b";
    m.backgroundCGName = "k";
    m.flatName = "flat";
    m.prevFlatName = "pf";
    m.nextFlatName = "nf";
    m.barFlatName = "bf";
    m.backgroundFlatName = "kf";
    m.totalLink = 12;
    m.displayLink = 13;
    return m;
}

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After a
// failed save the bytes written so far are still returned.
std::vector<uint8_t> SavedScrollbar(const CGUIScrollbarModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

TEST(ScrollbarModel, DefaultsAndRate) {
    CGUIScrollbarModel m;
    EXPECT_EQ(m.length, 256);
    EXPECT_EQ(m.prevSize, 24);
    EXPECT_EQ(m.step, 1);
    // The range is the total less the displayed amount: 100 - 1 = 99.
    EXPECT_EQ(m.GetRange(), 99);
    EXPECT_TRUE(m.changed);
    m.SetScrollRate(0.5f);
    // 0.5 x 99 = 49.5, cut down to 49.
    EXPECT_EQ(m.position, 49);
    m.SetTotal(20);
    // The smaller total leaves a range of 20 - 1 = 19, so position 49 is pulled back to 19 and the
    // rate becomes 1.
    EXPECT_EQ(m.position, 19);
    EXPECT_FLOAT_EQ(m.rate, 1.0f);
}

TEST(ScrollbarModel, NameTable) {
    CGUIScrollbarModel m;
    m.SetPrevButtonName(Cp("上按钮"));
    m.SetPrevButtonCGName("over");
    EXPECT_EQ(m.GetPrevButtonCGName(), "") << "an override alone names nothing";
    m.SetCGName("N");
    EXPECT_EQ(m.GetPrevButtonCGName(), "over");
    m.SetPrevButtonCGName("");
    // With the override emptied, the name is built from the base name, a full-width slash and the
    // button's own name.
    EXPECT_EQ(m.GetPrevButtonCGName(), "N" + Cp("／上按钮"));
    // The bar and the background use fixed suffixes; no name was set for them here.
    EXPECT_EQ(m.GetBarCGName(), "N" + Cp("／条"));
    EXPECT_EQ(m.GetBackgroundCGName(), "N" + Cp("／背景"));
    // The flat names have a base of their own, so the CG base "N" set above does not bring them to
    // life.
    EXPECT_EQ(m.GetNextButtonFlatName(), "");
    m.SetFlatName("F");
    m.SetNextButtonName(Cp("下按钮"));
    EXPECT_EQ(m.GetNextButtonFlatName(), "F" + Cp("／下按钮"));
    // As with the CG names, an override wins over the built name once the base is set.
    m.SetBarFlatName("bf");
    EXPECT_EQ(m.GetBarFlatName(), "bf");
}

TEST(ScrollbarModel, ImagesOfBothVersionsAndEveryPrefix) {
    const std::vector<uint8_t> image = SavedScrollbar(FilledScrollbar());
    CGUIScrollbarModel back;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(37, reader));
    // Nothing may be left over: a component image goes on after this record, so reading too little
    // would shift what follows.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    // Saving the loaded model again and comparing bytes checks all the stored fields at once.
    EXPECT_EQ(SavedScrollbar(back), image);

    // Version 36: the two base names, then the links at once.
    fileimage::CFileImageMaker old;
    // In image order: length, width, the two button sizes, total, display and position. The rate
    // follows as the bits of a float, then the step.
    for (const int32_t v : {100, 20, 10, 11, 50, 5, 7}) old.WriteInt32(v);
    old.WriteInt32(std::bit_cast<int32_t>(0.25f));
    old.WriteInt32(3);
    old.WriteString("cg");
    old.WriteString("flat");
    old.WriteInt32(12);
    old.WriteInt32(13);
    CGUIScrollbarModel kept;
    // These overrides have no place in a version 36 image. Setting them first shows that the load
    // leaves them alone instead of emptying them.
    kept.SetPrevButtonCGName("keep");
    kept.SetBarFlatName("keep too");
    fileimage::CFileImageAnalyser oldReader(old.GetData(), old.GetSize());
    ASSERT_TRUE(kept.Load(36, oldReader));
    EXPECT_EQ(oldReader.GetRemaining(), 0u);
    EXPECT_EQ(kept.length, 100);
    EXPECT_EQ(kept.flatName, "flat");
    EXPECT_EQ(kept.prevCGName, "keep");
    EXPECT_EQ(kept.barFlatName, "keep too");
    EXPECT_EQ(kept.totalLink, 12);
    EXPECT_EQ(kept.displayLink, 13);

    // n runs from an empty image to one byte short of the whole, so each cut must be refused,
    // wherever in a number or string it falls.
    for (const auto& [version, bytes] : {std::pair{37, image}, std::pair{36, old.GetVector()}})
        for (size_t n = 0; n < bytes.size(); ++n) {
            CGUIScrollbarModel cut;
            cut.changed = false;
            fileimage::CFileImageAnalyser r(bytes.data(), n);
            EXPECT_FALSE(cut.Load(version, r)) << version << " " << n;
            // A failed load must not mark the model as changed.
            EXPECT_FALSE(cut.changed);
        }
}

TEST(ScrollbarModel, DumpAndEXRead) {
    partsengine::SDumpContext dump;
    // Component 13 has a name and 12 has none, so one link is dumped with a name and the other
    // with an empty one.
    dump.NumberToName = [](int32_t n) { return n == 13 ? std::string("shown") : std::string(); };
    std::string out;
    ASSERT_TRUE(FilledScrollbar().DumpText("", out, dump));
    // Twenty-one is the number of fields FilledScrollbar sets: nine numbers, ten names and two
    // links.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 21);
    EXPECT_NE(out.find(Cp("按钮点击移动量 = 3\r\n")), std::string::npos);
    EXPECT_NE(out.find(Cp("滚动レート = 0.250000\r\n")), std::string::npos);
    // A link is written as the name of the component, not as its number.
    EXPECT_NE(out.find(Cp("显示量尺寸連動 = \"shown\"\r\n")), std::string::npos);

    const std::string source = Cp("T\n* ＣＧ名 = \"c\"\n");
    const auto ex = exfile::CreateTextEXReader(source.data(), source.size());
    ASSERT_TRUE(ex.IsValid());
    CGUIScrollbarModel m;
    m.changed = false;
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(ex, "T")), partsengine::SEXReadContext()));
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.cgName, "c");
    // Numbers that the source does not mention are read as 0; they do not keep defaults such as
    // length 256 or step 1.
    for (const int32_t v : {m.length, m.width, m.prevSize, m.nextSize, m.total, m.display, m.step}) EXPECT_EQ(v, 0);
}

// Holds a vertical bar on component 5 and records what it raises. The tests drive it through
// View(), Update() and Key(), then look at the model, at the children and at the events in heard.
class ScrollbarViewTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        StartCGs({{"dummy.png", cgtools::WritePNG(Solid(2, 2, {1, 2, 3, 255}))}});
        // The view types are registered before CreateView below asks for one by its number.
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        owner = map->GetOrCreateComponent(5);
        owner->CreateView(2, 1);
        owner->AddObserver(&heard);
        heard.onEvent = [this] {
            // Code 21 is the Scroll event. Its first variable is the position and its second the
            // range, kept as a pair so that tests can compare whole sequences.
            if (heard.codes.back() == 21)
                scrolls.emplace_back(heard.lastVariables[0].IntValue, heard.lastVariables[1].IntValue);
        };
    }
    // The component and the map go first, while heard, the view types and the base fixture they
    // work with are still there. As a member declared after map, heard would otherwise be
    // destroyed before it.
    void TearDown() override {
        owner.reset();
        map.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    // Fetches the view anew at each call, since some tests replace it with CreateView or Load and
    // a kept reference would dangle.
    CGUIScrollbarView& View() { return *owner->ViewAs<CGUIScrollbarView>(); }
    partsengine::CGUIButtonView& Button(CGUIComponent& c) { return *c.ViewAs<partsengine::CGUIButtonView>(); }
    // Updates the view alone, with the given visibility. Tests that need screen positions go
    // through the component's own Update.
    void Update(bool visible = true) {
        partsengine::SDrawState state;
        state.Visible = visible;
        View().Update(0, state, 0, 0);
    }
    // Hands an event straight to the view as if the given child had raised it, with no hit test or
    // real input. The arguments live only for the length of the call.
    template <class TArgs>
    void Key(CGUIComponent& from, int32_t key = 1) {
        TArgs args(key);
        View().OnEvent(&from, &args);
    }
    int32_t ScrollCount() const { return int32_t(std::count(heard.codes.begin(), heard.codes.end(), 21)); }

    partstest::CNotingObserver messages;
    // Holds the address of messages, which is declared before it and so outlives it.
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    std::shared_ptr<CGUIComponent> owner;
    partstest::CNotingObserver heard;
    std::vector<std::pair<int32_t, int32_t>> scrolls;
};

TEST_F(ScrollbarViewTest, DefaultsBuildFourChildren) {
    Update();
    EXPECT_EQ(View().GetViewType(), 2);
    EXPECT_EQ(View().Model().GetRange(), 99);
    // The length less both buttons: 256 - 24 - 24 = 208.
    EXPECT_EQ(View().GetTrack(), 208);
    // trunc(208 / 100 x 1) = 2, raised to 16.
    EXPECT_EQ(View().GetBarLength(), 16);
    EXPECT_EQ(View().Children().GetChildCount(), 4u);
    EXPECT_EQ(View().PrevButton().GetViewType(1), 0);
    EXPECT_EQ(View().NextButton().GetViewType(1), 0);
    EXPECT_EQ(View().Bar().GetViewType(1), 26);
    EXPECT_EQ(View().Background().GetViewType(1), 26);
    EXPECT_TRUE(View().Background().GetModel().Clickable);
    EXPECT_EQ(Button(View().PrevButton()).Model().width, 24);
    EXPECT_EQ(Button(View().PrevButton()).Model().height, 24);
    EXPECT_TRUE(Button(View().NextButton()).Model().enabled);
    EXPECT_EQ(View().Model().prevButtonName, Cp("上按钮"));
    // Placed down the bar: buttons at both ends, track and bar after the
    // previous button.
    EXPECT_EQ(View().NextButton().GetModel().PosY, 232.0f);
    EXPECT_EQ(View().Background().GetModel().PosY, 24.0f);
    EXPECT_EQ(View().Bar().GetModel().PosY, 24.0f);
    // The observer was added after CreateView, so this Created event comes from the first update.
    // That update raises no Scroll, since the position has not moved.
    EXPECT_EQ(std::count(heard.codes.begin(), heard.codes.end(), 24), 1);
    EXPECT_EQ(ScrollCount(), 0);
}

TEST_F(ScrollbarViewTest, NothingToScrollHidesTheBarAndDisablesTheButtons) {
    // Total 1 with 1 displayed leaves a range of 0.
    View().Model().SetTotal(1);
    Update();
    EXPECT_EQ(View().GetBarLength(), 0);
    EXPECT_FALSE(View().Bar().GetModel().Show);
    EXPECT_FALSE(Button(View().PrevButton()).Model().enabled);
    EXPECT_FALSE(Button(View().NextButton()).Model().enabled);
    host.input.y = 100;
    // With no range, neither a press on the track nor a drag of the bar may take hold, so the flag
    // stays clear and the position stays 0.
    Key<partsengine::SKeyTriggerEventArgs>(View().Background());
    Key<partsengine::SKeyDownEventArgs>(View().Bar());
    EXPECT_FALSE(View().Bar().GetModel().ExtraFlag);
    EXPECT_EQ(View().Model().position, 0);
}

TEST_F(ScrollbarViewTest, AButtonOfSizeZeroIsHiddenAndKeepsItsSize) {
    Update();
    View().Model().prevSize = 0;
    // The size was written directly to the field, so the flag is set by hand to make the next
    // update lay the bar out again.
    View().Model().changed = true;
    Update();
    EXPECT_FALSE(View().PrevButton().GetModel().Show);
    EXPECT_TRUE(View().NextButton().GetModel().Show);
    // The hidden button is not resized to 0; it keeps the 24 of the earlier layout.
    EXPECT_EQ(Button(View().PrevButton()).Model().height, 24);
    // Only the next button still takes room: 256 - 24 = 232.
    EXPECT_EQ(View().GetTrack(), 232);
}

TEST_F(ScrollbarViewTest, CentreOriginPlacesThePreviousButton) {
    owner->GetModel().OriginType = 5;
    Update();
    // The origin is the middle of a 24 x 256 bar, so its top left corner is at -12, -128. The bar
    // follows the 24 pixels of the button: -128 + 24 = -104.
    EXPECT_EQ(View().PrevButton().GetModel().PosX, -12.0f);
    EXPECT_EQ(View().PrevButton().GetModel().PosY, -128.0f);
    EXPECT_EQ(View().Bar().GetModel().PosY, -104.0f);
}

TEST_F(ScrollbarViewTest, TrackPressJumpsThenDragsAndReleases) {
    partsengine::SDrawState state;
    // Goes through the component so that the children get the screen positions read just below.
    owner->Update(0, 0, state, 0, 0);
    float sx = 0.0f, sy = 0.0f;
    View().Background().GetScreenPos(sx, sy);
    // The track starts below the previous button (the projection leaves a
    // trace of rounding).
    ASSERT_NEAR(sy, 24.0f, 0.01f);
    host.input.y = 150;
    Key<partsengine::SKeyTriggerEventArgs>(View().Background());
    // The press centres the bar on the pointer: 150 less the track's start 24 and half the bar's
    // 16 leaves 118. The bar can travel 208 - 16 = 192, so the rate is about 0.615.
    EXPECT_NEAR(View().Model().rate, (150.0f - 24.0f - 8.0f) / 192.0f, 1e-4f);
    // ExtraFlag on the bar marks it as held.
    EXPECT_TRUE(View().Bar().GetModel().ExtraFlag);
    host.input.y = 150 + 48;
    // The drag is reported by the track, where the press began, and still moves the bar: 48 of 192
    // pixels add 0.25 to the rate.
    Key<partsengine::SKeyDownEventArgs>(View().Background());
    EXPECT_NEAR(View().Model().rate, (150.0f - 24.0f - 8.0f) / 192.0f + 0.25f, 1e-4f);
    // A KeyUp from another component leaves the bar held.
    Key<partsengine::SKeyUpEventArgs>(View().NextButton());
    EXPECT_TRUE(View().Bar().GetModel().ExtraFlag);
    Key<partsengine::SKeyUpEventArgs>(View().Bar());
    EXPECT_FALSE(View().Bar().GetModel().ExtraFlag);
    // The new position is reported by the next update.
    const int32_t before = ScrollCount();
    Update();
    // The press and the drag both moved the position, but the update reports them as one Scroll
    // with the final place.
    EXPECT_EQ(ScrollCount(), before + 1);
    EXPECT_EQ(scrolls.back().first, View().Model().position);
    EXPECT_EQ(scrolls.back().second, 99);
}

TEST_F(ScrollbarViewTest, ButtonRepeatsMoveByTheStep) {
    View().Model().step = 5;
    Update();
    Key<partsengine::SKeyPressEventArgs>(View().NextButton());
    Update();
    Key<partsengine::SKeyPressEventArgs>(View().NextButton());
    Update();
    // Key 2 on a button and a key press on the bar itself must not move anything, so the list
    // below has no third entry.
    Key<partsengine::SKeyPressEventArgs>(View().PrevButton(), 2);
    Key<partsengine::SKeyPressEventArgs>(View().Bar());
    Update();
    EXPECT_EQ(scrolls, (std::vector<std::pair<int32_t, int32_t>>{{5, 99}, {10, 99}}));
    // Five steps of 5 back from 10 would reach -15; the position stops at 0.
    for (int i = 0; i < 5; ++i) Key<partsengine::SKeyPressEventArgs>(View().PrevButton());
    EXPECT_EQ(View().Model().position, 0);
}

TEST_F(ScrollbarViewTest, HiddenBarReportsWhenNextShown) {
    Update();
    View().Model().SetScrollPos(30);
    // While hidden, the update holds the Scroll back without forgetting it. The next visible
    // update raises it once, with the position reached meanwhile.
    Update(false);
    EXPECT_EQ(ScrollCount(), 0);
    Update();
    EXPECT_EQ(scrolls, (std::vector<std::pair<int32_t, int32_t>>{{30, 99}}));
}

TEST_F(ScrollbarViewTest, LoadedScrollbarRaisesNeitherCreatedNorScroll) {
    View().Model().SetScrollPos(40);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    // Takes the view away, so that the load has to make it again from the type in the image.
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 2);
    EXPECT_EQ(View().Model().position, 40);
    // Drops what was heard so far, leaving just the update after the load. A newly made bar raises
    // Created there; a loaded one must stay silent, even with its position at 40.
    heard.codes.clear();
    Update();
    EXPECT_TRUE(heard.codes.empty());
    EXPECT_EQ(owner->GetVScrollPos(), 40);
}

TEST_F(ScrollbarViewTest, ComponentImageOfVersion36Loads) {
    // The component record, no saved size before version 47, the type, and
    // the scroll bar's record with its two base names only.
    fileimage::CFileImageMaker image;
    partstools::WriteModelRecord(image, partstools::SModelRecordSpec(), 36);
    // Type 3 is the horizontal bar.
    image.WriteInt32(3);
    for (const int32_t v : {300, 20, 10, 11, 50, 5, 7}) image.WriteInt32(v);
    image.WriteInt32(std::bit_cast<int32_t>(0.25f));
    image.WriteInt32(3);
    image.WriteString("cg");
    image.WriteString("flat");
    // Both links are 0, so the total and the displayed amount stay the numbers of the record.
    image.WriteInt32(0);
    image.WriteInt32(0);
    const auto loaded = map->GetOrCreateComponent(7);
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    ASSERT_TRUE(loaded->Load(36, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    ASSERT_EQ(loaded->GetViewType(1), 3);
    auto& view = *loaded->ViewAs<CGUIScrollbarView>();
    EXPECT_EQ(view.Model().length, 300);
    EXPECT_EQ(view.Model().flatName, "flat");
    // The image holds no button names, so this one comes from the view: the horizontal bar calls
    // its next button the right one.
    EXPECT_EQ(view.Model().nextButtonName, Cp("右按钮"));
}

TEST_F(ScrollbarViewTest, LinkToADeletedComponentFallsBack) {
    auto list = map->GetOrCreateComponent(9);
    list->CreateView(2, 1);
    // The linked component is a vertical bar itself, and its length of 500 becomes the total of
    // the bar under test.
    list->ViewAs<CGUIScrollbarView>()->Model().length = 500;
    View().Model().totalLink = 9;
    Update();
    EXPECT_EQ(View().Model().total, 500);
    // Lets go of the test's own reference as well, so that nothing here keeps component 9 alive
    // after its removal from the map.
    list.reset();
    map->RemoveComponents({9});
    // With no component 9 the value passed as the second argument comes back.
    EXPECT_EQ(View().GetSizeLinkedValue(9, 100), 100);
    Update();
    // The total keeps the last linked value and does not return to the default of 100.
    EXPECT_EQ(View().Model().total, 500);
}

TEST_F(ScrollbarViewTest, HorizontalBarIsTypeThreeWithSideArrows) {
    owner->CreateView(3, 1);
    EXPECT_EQ(owner->GetViewType(1), 3);
    // The length now runs across: 256 is the width and 24 the height.
    EXPECT_EQ(View().GetWidth(1), 256);
    EXPECT_EQ(View().GetHeight(1), 24);
    EXPECT_EQ(View().Model().nextButtonName, Cp("右按钮"));
    Update();
    // The next button sits at the far end: 256 - 24 = 232.
    EXPECT_EQ(View().NextButton().GetModel().PosX, 232.0f);
    EXPECT_EQ(View().Bar().GetModel().PosX, 24.0f);
    EXPECT_EQ(View().Bar().GetModel().PosY, 0.0f);
    // The next button's face: a right triangle, apex at 0.7 of the width.
    auto* face = Button(View().NextButton()).Face().ViewAs<partsengine::CGUIPartsView>();
    partsengine::CConstructionProcess apex;
    // Step 0 makes the surface, 1 is the gradation and 2 to 7 are the bevel, so 8 is the first
    // stroke of the arrow.
    ASSERT_TRUE(face->GetConstructionStep(8, apex, 1));
    EXPECT_EQ(apex.command, 30);
    // 0.7 x 24 = 16.8, cut down to 16. Both x values agree because the stroke is a single column,
    // and y 12 is the middle of the button.
    EXPECT_EQ(apex.dest.x, 16);
    EXPECT_EQ(apex.dest.x2, 16);
    EXPECT_EQ(apex.dest.y, 12);
}

TEST_F(ScrollbarViewTest, ButtonFacesComeFromThePlainCGs) {
    Update();
    auto* face = Button(View().PrevButton()).Face().ViewAs<partsengine::CGUIPartsView>();
    // Surface, gradation, six bevel steps, then the up triangle's rows.
    partsengine::CConstructionProcess step;
    ASSERT_TRUE(face->GetConstructionStep(1, step, 1));
    EXPECT_EQ(step.command, 9);
    // The button faces use base colour 200: the raised gradation starts at +10, the pressed one in
    // state 3 at the base itself.
    EXPECT_EQ(step.color1.r, 210);
    ASSERT_TRUE(face->GetConstructionStep(1, step, 3));
    EXPECT_EQ(step.color1.r, 200) << "pressed face";
    ASSERT_TRUE(face->GetConstructionStep(8, step, 1));
    EXPECT_EQ(step.command, 30);
    EXPECT_EQ(step.color1.r, 0);
    // With nothing to scroll every state shows the disabled face and grey
    // arrows.
    View().Model().SetDisplay(200);
    Update();
    Update();
    // One surface step, two disabled faces of seven steps each, and ten arrow rows for a glyph box
    // of 0.4 x 24 = 9.6 pixels.
    EXPECT_EQ(face->GetConstructionProcessCount(2), 1 + 14 + 10);
    // Steps 1 to 14 are the two faces, so 15 is the first row of the arrow. State 2 is read to
    // show that the disabled look is not kept to state 1.
    ASSERT_TRUE(face->GetConstructionStep(15, step, 2));
    EXPECT_EQ(step.color1.r, 180);
    // The bar: 150 grey, raised.
    View().Model().SetDisplay(1);
    Update();
    auto& bar = *View().Bar().ViewAs<partsengine::CGUIPartsView>();
    ASSERT_TRUE(bar.GetConstructionStep(0, step, 1));
    // The bar's face is as wide as the scroll bar, 24, and as high as the bar length, which is at
    // its least value of 16.
    EXPECT_EQ(step.dest.w, 24);
    EXPECT_EQ(step.dest.h, 16);
    ASSERT_TRUE(bar.GetConstructionStep(1, step, 1));
    // 150 + 10, the start of a raised gradation.
    EXPECT_EQ(step.color1.r, 160);
}

}  // namespace
}  // namespace spritestest
