// The slider bar: position and rate arithmetic, names, save image (and every
// prefix of it), dump and EX read of the model; the view over a component:
// bar length by amounts, children placed by the origin mode, Scroll once a
// change and only while visible, loads raising nothing, size links, and a
// press on the strip and a drag driven through the input host's cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/bar_view_support.h"
#include "parts/controls/control_views.h"
#include "parts/controls/slider_bar_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprites_fixture.h"
#include "support/fake_main_system.h"

namespace spritestest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUISliderBarModel;
using partsengine::CGUISliderBarView;
using testsupport::Cp;

// Saves the model to bytes, so two models can be compared field by field through their images. The
// check is an EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> SavedSlider(const CGUISliderBarModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

// The range is total - display, here 100 - 1 = 99. A rate gives the position by cutting off the
// fraction, 99 x 0.5 = 49.5 and so 49, while a position gives the rate as position / range. Values
// outside are pulled to the nearer end, and a NaN rate counts as 1.0.
TEST(SliderBarModel, PositionAndRateTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int32_t total, display;
        bool byRate;
        float rate;
        int32_t position;
        int32_t expectPosition;
        float expectRate;
    } rows[] = {
        {100, 1, true, 0.5f, 0, 49, 0.5f},
        {100, 1, false, 0.0f, 50, 50, 50.0f / 99.0f},
        {100, 1, true, nan, 0, 99, 1.0f},
        {100, 1, true, -3.0f, 0, 0, 0.0f},
        {100, 1, true, 7.0f, 0, 99, 1.0f},
        {100, 1, false, 0.0f, -5, 0, 0.0f},
        {100, 1, false, 0.0f, 500, 99, 1.0f},
        // Nothing to scroll: position 0; the rate is 1.0 by position and
        // kept within 0..1 by rate.
        {10, 10, false, 0.0f, 3, 0, 1.0f},
        {5, 10, true, 0.25f, 0, 0, 0.25f},
        // A range beyond the int32 difference does not overflow.
        {INT32_MAX, -10, false, 0.0f, INT32_MAX, INT32_MAX, 1.0f},
    };
    for (const auto& r : rows) {
        CGUISliderBarModel m;
        // The amounts are written straight to the fields, so no refit of the position runs before
        // the one setter under test.
        m.total = r.total;
        m.display = r.display;
        m.changed = false;
        if (r.byRate)
            m.SetRate(r.rate);
        else
            m.SetPos(r.position);
        EXPECT_EQ(m.position, r.expectPosition) << r.total << "/" << r.display;
        EXPECT_FLOAT_EQ(m.rate, r.expectRate) << r.total << "/" << r.display;
    }
}

// The first four setters hand a new model the values it already has, which must leave the changed
// mark alone. The view depends on such marks and values staying quiet when nothing moved.
TEST(SliderBarModel, ChangedOnlyOnADifferenceAndAmountsRefitThePosition) {
    CGUISliderBarModel m;
    m.changed = false;
    m.SetPos(0);
    m.SetRate(0.0f);
    m.SetCGName("");
    m.SetTotal(100);
    EXPECT_FALSE(m.changed);
    m.SetPos(80);
    EXPECT_TRUE(m.changed);
    m.changed = false;
    // A smaller total pulls the position into the new range.
    m.SetTotal(51);
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.position, 50);
    EXPECT_FLOAT_EQ(m.rate, 1.0f);
    // Display equal to total leaves a range of 51 - 51 = 0, and the position falls from 50 to 0.
    m.SetDisplay(51);
    EXPECT_EQ(m.position, 0);
    EXPECT_EQ(m.GetRange(), 0);
}

// An override for one part is stored at any time but only answered once the base name is set. With
// a base name and no override, the part's name is the base name plus a fixed suffix, as the
// background shows with "s".
TEST(SliderBarModel, NamesNeedTheBaseName) {
    CGUISliderBarModel m;
    m.SetBarCGName("over");
    EXPECT_EQ(m.GetBarCGName(), "");
    m.SetCGName("s");
    EXPECT_EQ(m.GetBarCGName(), "over");
    EXPECT_EQ(m.GetBackgroundCGName(), "s" + Cp("／背景"));
    m.SetFlatName("f");
    EXPECT_EQ(m.GetBarFlatName(), "f" + Cp("／条"));
    m.SetBackgroundFlatName("bg");
    EXPECT_EQ(m.GetBackgroundFlatName(), "bg");
}

// Gives each field a value of its own, so that a swapped or skipped field shows in the image. The
// fields are set directly: position 7 in a range of 45 would be a rate of about 0.156, not 0.25,
// and both have to come back just as stored.
CGUISliderBarModel FilledSlider() {
    CGUISliderBarModel m;
    m.length = 300;
    m.width = 20;
    m.total = 50;
    m.display = 5;
    m.position = 7;
    m.rate = 0.25f;
    m.cgName = "cg";
    m.barCGName = "bar";
    m.backgroundCGName = "back";
    m.flatName = "flat";
    m.barFlatName = "barflat";
    m.backgroundFlatName = "backflat";
    m.totalLink = 12;
    m.displayLink = 13;
    return m;
}

TEST(SliderBarModel, ImageRoundTripsAndEveryPrefixFails) {
    // Each string takes its length plus one byte, so "cg" takes 3 and "backflat" 9; the whole
    // image is 66 bytes.
    const std::vector<uint8_t> image = SavedSlider(FilledSlider());
    // Six ints, six strings, two links.
    EXPECT_EQ(image.size(), size_t(24 + 3 + 4 + 5 + 5 + 8 + 9 + 8));
    CGUISliderBarModel back;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(48, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(SavedSlider(back), image);
    // Cuts the image at each length from 0 to 65 bytes. A failed load must return false and must
    // not mark the model as changed, even when only the last byte is absent.
    for (size_t n = 0; n < image.size(); ++n) {
        CGUISliderBarModel cut;
        cut.changed = false;
        fileimage::CFileImageAnalyser r(image.data(), n);
        EXPECT_FALSE(cut.Load(48, r)) << n;
        EXPECT_FALSE(cut.changed) << n;
    }
}

TEST(SliderBarModel, DumpAndEXRead) {
    partsengine::SDumpContext dump;
    // Links are stored as component numbers but dumped as names. The name for 12 carries a quote,
    // which the dump has to escape as \" to stay readable; 13 gets an empty name.
    dump.NumberToName = [](int32_t n) { return n == 12 ? std::string("list\"") : std::string(); };
    std::string out;
    ASSERT_TRUE(FilledSlider().DumpText("  ", out, dump));
    EXPECT_EQ(out.rfind(Cp("  長さ = 300\r\n"), 0), 0u);
    EXPECT_NE(out.find(Cp("スライダーレート = 0.250000\r\n")), std::string::npos);
    EXPECT_NE(out.find(Cp("全局スライダー量尺寸連動 = \"list\\\"\"\r\n")), std::string::npos);
    // One line a field: six numbers, six strings and two links.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 14);

    // Missing keys read as 0, not as the defaults; values are not clamped.
    const std::string source =
        Cp("T\n* 全局スライダー量 = 10\n* 滚动位置 = 99\n* スライダーレート = 3.5\n"
           "* ＣＧ名 = \"s\"\n* 显示量尺寸連動 = \"bar\"\n");
    const auto ex = exfile::CreateTextEXReader(source.data(), source.size());
    ASSERT_TRUE(ex.IsValid());
    const common::CEXTreeReader tree(common::FindEXData(ex, "T"));
    partsengine::SEXReadContext context;
    // The way back from name to number: "bar" becomes 8, and other names give 0.
    context.NameToNumber = [](const std::string& name) { return name == "bar" ? 8 : 0; };
    CGUISliderBarModel m;
    m.changed = false;
    ASSERT_TRUE(m.ReadEX(tree, context));
    EXPECT_EQ(m.length, 0);
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.total, 10);
    EXPECT_EQ(m.position, 99);
    EXPECT_EQ(m.rate, 3.5f);
    EXPECT_EQ(m.cgName, "s");
    EXPECT_EQ(m.displayLink, 8);
    EXPECT_TRUE(m.changed);
}

// Puts a vertical slider, view type 12, on component 5 of a parts list and listens to what the
// component raises. Tests change the model, call Update() and then look at the children or at the
// events heard, since the view carries model changes over during its update.
class SliderBarViewTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        StartCGs({{Cp("pic／条／通常") + ".png", cgtools::WritePNG(Solid(20, 40, {10, 20, 30, 255}))}});
        // The view types have to be registered before CreateView can make a view of type 12.
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        owner = map->GetOrCreateComponent(5);
        owner->CreateView(12, 1);
        owner->AddObserver(&heard);
    }
    void TearDown() override {
        // Teardown runs from the inside out: the component and the list go while the view types
        // are still registered, and the base fixture goes last.
        owner.reset();
        map.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    // Looks the view up on each call, so after another CreateView it gives the new view; a
    // reference kept from before would not.
    CGUISliderBarView& View() { return *owner->ViewAs<CGUISliderBarView>(); }
    void Update(bool visible = true) {
        partsengine::SDrawState state;
        state.Visible = visible;
        View().Update(0, state, 0, 0);
    }
    // Every Scroll the owner hears, as (position, range).
    void NoteScrolls() {
        // Code 21 is Scroll, and its first two variables are read as integers. Other events pass
        // through without a note.
        heard.onEvent = [this] {
            if (heard.codes.back() == 21)
                scrolls.emplace_back(heard.lastVariables[0].IntValue, heard.lastVariables[1].IntValue);
        };
    }
    // Hands a key event straight to the view as if the given child had sent it: 15 is the trigger,
    // 16 held down, anything else the release. The cursor is not part of the event; the view takes
    // it from the host's input, so tests set host.input first.
    void Key(int32_t code, CGUIComponent& from, int32_t key = 1) {
        if (code == 15) {
            partsengine::SKeyTriggerEventArgs args(key);
            View().OnEvent(&from, &args);
        } else if (code == 16) {
            partsengine::SKeyDownEventArgs args(key);
            View().OnEvent(&from, &args);
        } else {
            partsengine::SKeyUpEventArgs args(key);
            View().OnEvent(&from, &args);
        }
    }

    // Declared before the list, whose initializer takes this observer's address; members are built
    // in the order they are declared.
    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    std::shared_ptr<CGUIComponent> owner;
    partstest::CNotingObserver heard;
    std::vector<std::pair<int32_t, int32_t>> scrolls;
};

TEST_F(SliderBarViewTest, TypesAndSizeByOrientation) {
    EXPECT_EQ(View().GetViewType(), 12);
    EXPECT_EQ(View().GetWidth(1), 24);
    EXPECT_EQ(View().GetHeight(1), 256);
    owner->CreateView(13, 1);
    EXPECT_EQ(owner->GetViewType(1), 13);
    EXPECT_FALSE(View().IsVertical());
    EXPECT_EQ(View().GetWidth(1), 256);
    EXPECT_EQ(View().GetHeight(1), 24);
}

// The bar takes the share of the strip that is displayed: 256 x 25 / 100 = 64. For 1 of 1000 that
// would be less than a pixel, and 16 is the least. With nothing to scroll the disabled bar is
// shown in place of the normal one.
TEST_F(SliderBarViewTest, BarLengthByAmountsAndPicture) {
    const struct {
        int32_t total, display, length;
        bool disabledShown;
    } rows[] = {{100, 25, 64, false}, {1000, 1, 16, false}, {10, 10, 16, true}};
    for (const auto& r : rows) {
        View().Model().SetTotal(r.total);
        View().Model().SetDisplay(r.display);
        Update();
        EXPECT_EQ(View().GetBarLength(), r.length) << r.total;
        EXPECT_EQ(View().DisabledBar().GetModel().Show, r.disabledShown) << r.total;
        EXPECT_EQ(View().Bar().GetModel().Show, !r.disabledShown) << r.total;
    }
    // A bar CG's height decides whatever the amounts; the states fall back
    // to plain pictures where no CG exists.
    View().Model().SetCGName("pic");
    Update();
    // The picture made in SetUp is 20 x 40, so the length is 40 although the amounts alone gave
    // 16.
    EXPECT_EQ(View().GetBarLength(), 40);
    EXPECT_EQ(View().Bar().GetViewType(1), 19);
    EXPECT_EQ(View().Bar().GetViewType(2), 26);
    // The strip is clickable.
    EXPECT_TRUE(View().Background().GetModel().Clickable);
}

// Origin 5 is the centre, so the children start half the size back from it: 24 / 2 = 12 to the
// left and 256 / 2 = 128 up. The disabled bar stays at the start of the strip even with the rate
// at 1.0.
TEST_F(SliderBarViewTest, CentreOriginPlacesTheChildren) {
    owner->GetModel().OriginType = 5;
    View().Model().SetRate(1.0f);
    Update();
    EXPECT_EQ(View().Background().GetModel().PosX, -12.0f);
    EXPECT_EQ(View().Background().GetModel().PosY, -128.0f);
    EXPECT_EQ(View().DisabledBar().GetModel().PosY, -128.0f);
    // The bar of 16 at the far end: (256 - 16) x 1.0 further down.
    EXPECT_EQ(View().Bar().GetModel().PosY, -128.0f + 240.0f);
}

// Scroll compares the values at a visible update with those last reported, so setting 10 twice and
// updating twice gives one event. The second number is the range, 100 - 1 = 99.
TEST_F(SliderBarViewTest, ScrollOncePerChangeOnlyWhileVisible) {
    NoteScrolls();
    // The first update finds 0 and 0.0: only Created.
    Update();
    EXPECT_TRUE(scrolls.empty());
    EXPECT_EQ(std::count(heard.codes.begin(), heard.codes.end(), 24), 1);
    View().Model().SetPos(10);
    View().Model().SetPos(10);
    Update();
    Update();
    EXPECT_EQ(scrolls, (std::vector<std::pair<int32_t, int32_t>>{{10, 99}}));
    // Hidden: nothing until the next visible update, which reports the
    // latest values once.
    View().Model().SetPos(20);
    Update(false);
    View().Model().SetPos(30);
    Update(false);
    EXPECT_EQ(scrolls.size(), 1u);
    Update();
    EXPECT_EQ(scrolls.back(), (std::pair<int32_t, int32_t>{30, 99}));
    EXPECT_EQ(scrolls.size(), 2u);
}

TEST_F(SliderBarViewTest, LoadedSliderRaisesNeitherCreatedNorScroll) {
    View().Model().SetPos(40);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    // Another type takes the slider's place first, so the type 12 found after the load comes from
    // the image.
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 12);
    EXPECT_EQ(View().Model().position, 40);
    // Drops whatever the load itself raised; what counts is the first update. The loaded position
    // of 40 is taken as already reported, so no Scroll follows.
    heard.codes.clear();
    Update();
    EXPECT_TRUE(heard.codes.empty());
}

// A vertical slider takes the linked component's height, here the other slider's length of 500.
// When the link is 0 or no such component exists, the value handed in comes back, which is why
// display stays at 1 after the update.
TEST_F(SliderBarViewTest, SizeLinksFollowTheLinkedComponent) {
    auto list = map->GetOrCreateComponent(9);
    list->CreateView(12, 1);
    list->ViewAs<CGUISliderBarView>()->Model().length = 500;
    View().Model().totalLink = 9;
    View().Model().displayLink = 77;
    EXPECT_EQ(View().GetSizeLinkedValue(9, 3), 500);
    EXPECT_EQ(View().GetSizeLinkedValue(77, 3), 3);
    EXPECT_EQ(View().GetSizeLinkedValue(0, 3), 3);
    Update();
    EXPECT_EQ(View().Model().total, 500);
    EXPECT_EQ(View().Model().display, 1);
    owner->CreateView(13, 1);
    View().Model().totalLink = 9;
    // Horizontal: the linked component's width.
    EXPECT_EQ(View().GetSizeLinkedValue(9, 3), 24);
}

// A press puts the middle of the bar under the cursor, and a drag moves the rate by the cursor's
// distance from the press over the travel, 256 - 16 = 240. The bar carries ExtraFlag from the
// press until the left button's release.
TEST_F(SliderBarViewTest, PressOnTheStripJumpsAndDragsStayInRange) {
    Update();
    host.input.x = 5;
    // The far end of the strip: clamped to 1.0.
    host.input.y = 400;
    // (400 - 8) / 240 is about 1.63, held at 1.0. The drag below still measures from 400, where
    // the cursor was, not from where the bar stopped.
    Key(15, View().Background());
    EXPECT_FLOAT_EQ(View().Model().rate, 1.0f);
    EXPECT_TRUE(View().Bar().GetModel().ExtraFlag);
    // 100 pixels up over a travel of 240 from 1.0.
    host.input.y = 300;
    Key(16, View().Background());
    EXPECT_FLOAT_EQ(View().Model().rate, 1.0f - 100.0f / 240.0f);
    host.input.y = -1000;
    Key(16, View().Bar());
    EXPECT_EQ(View().Model().rate, 0.0f);
    // Right-button events and events of other senders do nothing.
    host.input.y = 400;
    // The cursor is far from its last place, so if either of these events counted as a drag the
    // rate would leave 0.
    Key(16, *owner);
    Key(16, View().Bar(), 2);
    EXPECT_EQ(View().Model().rate, 0.0f);
    Key(18, View().Bar(), 2);
    EXPECT_TRUE(View().Bar().GetModel().ExtraFlag);
    Key(18, View().Bar());
    EXPECT_FALSE(View().Bar().GetModel().ExtraFlag);
    // The press centres the bar on the cursor in view pixels.
    host.SetScale(2.0f);
    // 256 window pixels at scale 2 are 128 in the view; less half the bar, 120 / 240 gives a rate
    // of 0.5.
    host.input.y = 2 * 128;
    Key(15, View().Background());
    EXPECT_FLOAT_EQ(View().Model().rate, (128.0f - 0.0f - 8.0f) / 240.0f);
    // Nothing to scroll: presses do nothing.
    View().Model().SetTotal(1);
    host.input.y = 0;
    Key(15, View().Background());
    EXPECT_EQ(View().Model().position, 0);
}

// The division drops the fraction towards zero: 101 / 2 gives 50 and -7 / 2 gives -3, not -4.
// Without a known cursor the function returns false and leaves both outputs as they were, which
// the 9s show.
TEST(CursorViewPos, WindowPixelsOverTheScale) {
    partstest::CPartsTestHost host(1280, 720, 2.0f);
    host.input.x = 101;
    host.input.y = -7;
    int32_t x = 0, y = 0;
    ASSERT_TRUE(partsengine::GetCursorViewPos(x, y));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, -3);
    host.input.known = false;
    x = y = 9;
    EXPECT_FALSE(partsengine::GetCursorViewPos(x, y));
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 9);
}

}  // namespace
}  // namespace spritestest
