// The layout box: its model's effective alignment, save image (with the
// version-38 form and every prefix), dump and EX read; the golden positions
// and content sizes of columns, rows, wrapping, bottom-right flow, margins,
// invisible children and type 0; the size kept for one drawing pass inside
// the frame update; the wrap extent following the box's growth.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/control_fixture.h"
#include "parts/controls/layout_box_view.h"
#include "parts/controls/panel_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/engine_texts.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"

namespace controlstest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUILayoutBoxModel;
using partsengine::CGUILayoutBoxView;
using testsupport::Cp;

std::vector<uint8_t> Saved(const CGUILayoutBoxModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

TEST(LayoutBoxModel, EffectiveAlignment) {
    // Rows: type, wrap, then the effective alignment of the stored 1 to 9.
    const struct {
        uint8_t type;
        bool wrap;
        int32_t effective[9];
    } rows[] = {
        {0, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {0, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {1, false, {1, 2, 3, 1, 1, 1, 7, 8, 9}}, {1, true, {1, 1, 3, 1, 1, 1, 7, 1, 9}},
        {2, false, {1, 1, 3, 4, 1, 6, 7, 1, 9}}, {2, true, {1, 1, 3, 1, 1, 1, 7, 1, 9}},
    };
    for (const auto& r : rows)
        for (int32_t a = 1; a <= 9; ++a) {
            CGUILayoutBoxModel m;
            m.type = r.type;
            m.wrap = r.wrap;
            m.alignment = uint8_t(a);
            EXPECT_EQ(m.GetEffectiveAlignment(), r.effective[a - 1]) << int(r.type) << r.wrap << a;
        }
}

TEST(LayoutBoxModel, ImagesDumpAndEX) {
    CGUILayoutBoxModel m;
    EXPECT_EQ(Saved(m).size(), 1u + 1 + 4 + 1 + 1 + 16);
    m.type = 2;
    m.wrap = true;
    m.wrapSize = 0.5f;
    m.wrapIsRate = true;
    m.alignment = 9;
    m.padding[0] = 1;
    m.padding[3] = -4;
    const std::vector<uint8_t> image = Saved(m);
    CGUILayoutBoxModel back;
    back.changed = false;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(48, reader));
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(Saved(back), image);
    for (size_t n = 0; n < image.size(); ++n) {
        CGUILayoutBoxModel cut;
        fileimage::CFileImageAnalyser r(image.data(), n);
        EXPECT_FALSE(cut.Load(48, r)) << n;
    }

    // Version 38: the type and the alignment as int32, of which the low
    // byte counts; a flag holds only for 1.
    fileimage::CFileImageMaker old;
    old.WriteInt32(0x102);
    old.WriteUInt8(2);
    old.WriteInt32(0);
    old.WriteUInt8(1);
    old.WriteInt32(5);
    for (int32_t i = 0; i < 4; ++i) old.WriteInt32(i);
    CGUILayoutBoxModel older;
    fileimage::CFileImageAnalyser oldReader(old.GetVector().data(), old.GetVector().size());
    ASSERT_TRUE(older.Load(38, oldReader));
    EXPECT_EQ(oldReader.GetRemaining(), 0u);
    EXPECT_EQ(older.type, 2);
    EXPECT_FALSE(older.wrap);
    EXPECT_TRUE(older.wrapIsRate);
    EXPECT_EQ(older.alignment, 5);
    EXPECT_EQ(older.padding[3], 3);
    EXPECT_EQ(older.GetEffectiveAlignment(), 1);

    std::string out, utf8;
    ASSERT_TRUE(CGUILayoutBoxModel().DumpText("\t", out));
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8,
              "\tレイアウト类型 = 1\r\n\t折り返し许可 = 0\r\n\t折り返し尺寸 = 200.000000\r\n"
              "\t折り返し尺寸をレートとして認識する = 0\r\n\t部署 = 1\r\n\tパディング = [0, 0, 0, 0]\r\n");

    const std::string cp = Cp(
        "L\n* レイアウト类型 = 258\n* 折り返し许可 = 1\n* 折り返し尺寸 = 0.25\n"
        "* 折り返し尺寸をレートとして認識する = 1\n* パディング = [7]\n");
    const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
    for (const int32_t exVersion : {4, 5}) {
        CGUILayoutBoxModel e;
        ASSERT_TRUE(e.ReadEX(common::CEXTreeReader(common::FindEXData(source, "L")), exVersion));
        EXPECT_EQ(e.type, 2);
        EXPECT_TRUE(e.wrap);
        EXPECT_EQ(e.wrapSize, 0.25f);
        EXPECT_EQ(e.wrapIsRate, exVersion == 5) << "older definitions have no rate flag";
        EXPECT_EQ(e.alignment, 0) << "missing values read as 0";
        EXPECT_EQ(e.padding[0], 7);
        EXPECT_EQ(e.padding[1], 0);
    }
}

class LayoutBoxViewTest : public CControlFixture {
protected:
    void SetUp() override {
        CControlFixture::SetUp();
        if (HasFatalFailure()) return;
        box = map->GetOrCreateComponent(100);
        box->CreateView(8, 1);
        box->AddObserver(&heard);
    }
    void TearDown() override {
        children.clear();
        box.reset();
        CControlFixture::TearDown();
    }
    CGUILayoutBoxView& View() { return *box->ViewAs<CGUILayoutBoxView>(); }
    // A panel child of that size at the end of the box's list.
    std::shared_ptr<CGUIComponent> AddChild(int32_t width, int32_t height) {
        const int32_t number = 101 + int32_t(children.size());
        EXPECT_TRUE(box->AttachChild(number));
        box->GetModel().AddChild(number);
        const auto child = map->FindComponent(number);
        child->CreateView(14, 1);
        child->ViewAs<partsengine::CGUIPanelView>()->Model().SetSize(width, height);
        children.push_back(child);
        return child;
    }
    void Update(int32_t growWidth = 0, int32_t growHeight = 0) {
        View().Update(0, partsengine::SDrawState(), growWidth, growHeight);
    }
    void ExpectAt(size_t i, float x, float y) {
        EXPECT_EQ(children.at(i)->GetPosX(), x) << "child " << i;
        EXPECT_EQ(children.at(i)->GetPosY(), y) << "child " << i;
    }
    void ExpectSize(int32_t width, int32_t height) {
        int32_t w = -1, h = -1;
        View().GetSize(w, h, 1);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }

    std::shared_ptr<CGUIComponent> box;
    std::vector<std::shared_ptr<CGUIComponent>> children;
    partstest::CNotingObserver heard;
};

TEST_F(LayoutBoxViewTest, AColumnFromTheTopLeftWithPadding) {
    View().Model().padding[0] = 5;
    View().Model().padding[1] = 3;
    View().Model().padding[3] = 2;
    for (const int32_t w : {30, 50, 40}) AddChild(w, 20);
    Update();
    ExpectAt(0, 0, 5);
    ExpectAt(1, 0, 25);
    ExpectAt(2, 0, 45);
    ExpectSize(50 + 2, 60 + 5 + 3);
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{24}));
    // A box centred on its origin moves the flow with it.
    box->GetModel().OriginType = 5;
    Update();
    ExpectAt(0, -26, 5 - 34);
}

TEST_F(LayoutBoxViewTest, BottomRightAlignmentStacksUpward) {
    View().Model().alignment = 9;
    for (int32_t i = 0; i < 3; ++i) AddChild(30, 20);
    Update();
    ExpectAt(0, 30, 60);
    ExpectAt(1, 30, 40);
    ExpectAt(2, 30, 20);
    for (const auto& c : children) EXPECT_EQ(c->GetModel().OriginType, 9);
    // Stored 5 in a column is 1.
    View().Model().alignment = 5;
    Update();
    EXPECT_EQ(View().GetEffectiveAlignment(), 1);
    ExpectAt(2, 0, 40);
    EXPECT_EQ(children[0]->GetModel().OriginType, 1);
}

TEST_F(LayoutBoxViewTest, RowsWrapBelowTheTallestOfTheRow) {
    View().Model().type = 2;
    View().Model().wrap = true;
    View().Model().wrapSize = 100.0f;
    AddChild(40, 10);
    AddChild(40, 25);
    AddChild(40, 10);
    Update();
    ExpectAt(0, 0, 0);
    ExpectAt(1, 40, 0);
    ExpectAt(2, 0, 25);
    ExpectSize(80, 35);
    // Margins count in the outer size and shift the child inside it.
    children[0]->GetModel().Margin = {2, 0, 3, 0};
    Update();
    ExpectAt(0, 3, 2);
    ExpectAt(1, 43, 0);
    ExpectSize(83, 35);
}

TEST_F(LayoutBoxViewTest, TallFirstChildStartsAColumnWhereItStands) {
    View().Model().wrap = true;
    View().Model().wrapSize = 50.0f;
    AddChild(30, 60);
    AddChild(20, 20);
    AddChild(20, 20);
    Update();
    ExpectAt(0, 0, 0);
    ExpectAt(1, 30, 0);
    ExpectAt(2, 30, 20);
    ExpectSize(50, 60);
}

TEST_F(LayoutBoxViewTest, InvisibleChildTakesNoSpaceAndNoVisibleChildIsNoSize) {
    AddChild(30, 20);
    AddChild(90, 90)->GetModel().Show = false;
    AddChild(30, 20);
    Update();
    ExpectAt(1, 0, 20);
    ExpectAt(2, 0, 20);
    ExpectSize(30, 40);
    for (const auto& c : children) c->GetModel().Show = false;
    ExpectSize(0, 0);
    View().Model().type = 0;
    ExpectSize(0, 0);
}

TEST_F(LayoutBoxViewTest, TypeZeroOnlyShiftsByTheOrigin) {
    View().Model().type = 0;
    AddChild(30, 20)->SetPos(10, 5);
    AddChild(20, 20)->SetPos(0, 40);
    Update();
    ExpectAt(0, 10, 5);
    ExpectSize(40, 60);
    box->GetModel().OriginType = 9;
    Update();
    EXPECT_EQ(children[1]->GetLayoutOffsetX(), -40.0f);
    EXPECT_EQ(children[1]->GetLayoutOffsetY(), -60.0f);
    ExpectAt(1, 0, 40);
}

TEST_F(LayoutBoxViewTest, SizeIsKeptForOneDrawingPassInsideTheFrameUpdate) {
    const auto child = AddChild(30, 20);
    auto& panel = *child->ViewAs<partsengine::CGUIPanelView>();
    {
        const partsengine::CFrameUpdateScope frame;
        ExpectSize(30, 20);
        panel.Model().SetSize(50, 20);
        ExpectSize(30, 20);
        std::vector<partsengine::CLLParts*> parts;
        View().CollectParts(parts, true);
        EXPECT_TRUE(parts.empty());
        ExpectSize(50, 20);
    }
    panel.Model().SetSize(60, 20);
    ExpectSize(60, 20);
}

// Boxes nested in each other, asked their size outside a frame as a save
// or a script asks it, work out each size once, in a frame as well: each box
// asked its child's width and its height apart, so the outermost of 20 took
// a million computations (of 30, about 30 s).
TEST_F(LayoutBoxViewTest, NestedBoxesWorkOutEachSizeOnce) {
    constexpr int32_t kNested = 20;
    std::shared_ptr<CGUIComponent> parent = box;
    std::vector<std::shared_ptr<CGUIComponent>> nested;
    for (int32_t i = 0; i < kNested - 1; ++i) {
        const int32_t number = 200 + i;
        ASSERT_TRUE(parent->AttachChild(number));
        parent->GetModel().AddChild(number);
        nested.push_back(map->FindComponent(number));
        nested.back()->CreateView(8, 1);
        nested.back()->ViewAs<CGUILayoutBoxView>()->Model().padding[0] = 1;
        parent = nested.back();
    }
    ASSERT_TRUE(parent->AttachChild(300));
    parent->GetModel().AddChild(300);
    const auto panel = map->FindComponent(300);
    panel->CreateView(14, 1);
    panel->ViewAs<partsengine::CGUIPanelView>()->Model().SetSize(30, 20);
    for (const bool inFrame : {true, false}) {
        const std::unique_ptr<partsengine::CFrameUpdateScope> frame =
            inFrame ? std::make_unique<partsengine::CFrameUpdateScope>() : nullptr;
        const uint64_t before = CGUILayoutBoxView::SizeComputations();
        ExpectSize(30, 20 + kNested - 1);
        EXPECT_EQ(CGUILayoutBoxView::SizeComputations() - before, uint64_t(kNested)) << inFrame;
    }
}

// Boxes nested deeper than a size is worked out (a saved state may nest a
// hundred thousand, which overflowed the stack, or list boxes in a ring,
// which never ended): the box past the limit keeps the size it had, logged
// once, and the boxes within the limit are sized as before.
TEST_F(LayoutBoxViewTest, ASizeIsWorkedOutAtMostTheNestingLimitDeep) {
    int32_t next = 1000;
    for (const int32_t nested : {partsengine::kMaxSizeNesting, partsengine::kMaxSizeNesting + 1}) {
        testsupport::CLogCapture log;
        box->GetModel().Children.clear();
        std::vector<std::shared_ptr<CGUIComponent>> chain{box};
        for (int32_t i = 1; i < nested; ++i) {
            const auto inner = map->GetOrCreateComponent(next++);
            inner->CreateView(8, 1);
            chain.back()->GetModel().Children.push_back(inner->GetNumber());
            inner->GetModel().ParentNumber = chain.back()->GetNumber();
            chain.push_back(inner);
        }
        for (const auto& c : chain) c->ViewAs<CGUILayoutBoxView>()->Model().padding[0] = 1;
        const auto panel = map->GetOrCreateComponent(next++);
        panel->CreateView(14, 1);
        panel->ViewAs<partsengine::CGUIPanelView>()->Model().SetSize(30, 20);
        chain.back()->GetModel().Children.push_back(panel->GetNumber());
        const bool within = nested <= partsengine::kMaxSizeNesting;
        for (const bool inFrame : {true, false}) {
            // A frame's hand-over asks every box anew.
            std::vector<partsengine::CLLParts*> parts;
            for (const auto& c : chain) c->GetView()->CollectParts(parts, true);
            const std::unique_ptr<partsengine::CFrameUpdateScope> frame =
                inFrame ? std::make_unique<partsengine::CFrameUpdateScope>() : nullptr;
            if (within)
                ExpectSize(30, 20 + nested);
            else
                ExpectSize(0, 0);
        }
        const std::string line =
            common::Format(partsengine::EngineText(partsengine::EEngineText::SizeTooDeep), chain.back()->GetNumber());
        EXPECT_EQ(log.All().find(line) != std::string::npos, !within) << nested;
        EXPECT_EQ(log.All().find(line, log.All().find(line) + 1), std::string::npos) << "logged once";
    }
    // Two boxes listing each other.
    testsupport::CLogCapture log;
    const auto other = map->GetOrCreateComponent(next);
    other->CreateView(8, 1);
    box->GetModel().Children = partsengine::CChildNumbers{other->GetNumber()};
    other->GetModel().Children.push_back(box->GetNumber());
    ExpectSize(0, 0);
    EXPECT_FALSE(log.All().empty());
}

TEST_F(LayoutBoxViewTest, GrowthAlongTheFlowMovesTheWrapExtent) {
    View().Model().type = 2;
    Update(10, 7);
    EXPECT_EQ(View().Model().wrapSize, 210.0f);
    View().Model().type = 1;
    Update(10, 7);
    EXPECT_EQ(View().Model().wrapSize, 217.0f);
    EXPECT_FALSE(View().Model().changed);
    // With the rate flag a column's extent is a share of the view's height.
    common::CSize viewSize(400, 300);
    partsengine::SPartsEngineHost viewHost;
    viewHost.viewSize = [&] { return viewSize; };
    partsengine::SetPartsEngineHost(viewHost);
    View().Model().wrapIsRate = true;
    View().SetWrapPixels(120.0f, true);
    EXPECT_EQ(View().Model().wrapSize, 0.4f);
    EXPECT_EQ(View().GetWrapPixels(), 120.0f);
    EXPECT_TRUE(View().Model().wrap);
    // Without a view size a rate cannot be taken: the pixels are kept.
    viewSize = common::CSize(0, 0);
    View().SetWrapPixels(90.0f, true);
    EXPECT_EQ(View().Model().wrapSize, 90.0f);
    partsengine::ClearPartsEngineHost();
}

}  // namespace
}  // namespace controlstest
