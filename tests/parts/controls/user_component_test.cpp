// The user component: its name and string data through the setters, the
// save image (the pair count's top bit, repeated keys, every prefix), the
// dump and the EX read; the view's size from its first child and the
// origin mode it hands that child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/control_fixture.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/user_component_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"

namespace controlstest {
namespace {

using partsengine::CGUIUserComponentModel;
using partsengine::CGUIUserComponentView;
using testsupport::Cp;

std::vector<uint8_t> Saved(const CGUIUserComponentModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

TEST(UserComponentModel, DataAndImages) {
    CGUIUserComponentModel m;
    EXPECT_EQ(m.GetData("none"), "");
    m.SetName("slot");
    m.SetData("a", "1");
    m.SetData("a", "2");
    m.SetData("b", "");
    EXPECT_EQ(m.data.size(), 2u);
    EXPECT_EQ(m.GetData("a"), "2");
    const std::vector<uint8_t> image = Saved(m);
    EXPECT_EQ(image.size(), 5u + 4 + 2 + 2 + 2 + 1);
    CGUIUserComponentModel back;
    back.SetData("old", "x");
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(back.data, m.data);
    EXPECT_EQ(back.GetName(), "slot");
    // Cut anywhere, the load fails; the name and whole pairs read stay.
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIUserComponentModel cut;
        fileimage::CFileImageAnalyser r(image.data(), n);
        EXPECT_FALSE(cut.Load(r)) << n;
        EXPECT_EQ(cut.data.size(), n >= 13 ? 1u : 0u) << n;
    }

    // A count with its top bit set, or 0, holds no pairs and reads no
    // further; a repeated key keeps its first value.
    const struct {
        uint32_t count;
        std::vector<std::string> strings;
        size_t pairs;
        size_t left;
    } rows[] = {
        {0x80000002u, {"a", "1"}, 0, 4},
        {0, {"a", "1"}, 0, 4},
        {2, {"a", "1", "a", "2"}, 1, 0},
    };
    for (const auto& r : rows) {
        fileimage::CFileImageMaker maker;
        maker.WriteString("n");
        maker.WriteInt32(int32_t(r.count));
        for (const std::string& s : r.strings) maker.WriteString(s);
        CGUIUserComponentModel loaded;
        loaded.SetData("old", "x");
        fileimage::CFileImageAnalyser rr(maker.GetVector().data(), maker.GetVector().size());
        ASSERT_TRUE(loaded.Load(rr)) << r.count;
        EXPECT_EQ(loaded.data.size(), r.pairs) << r.count;
        EXPECT_EQ(rr.GetRemaining(), r.left) << r.count;
        if (r.pairs) {
            EXPECT_EQ(loaded.GetData("a"), "1");
        }
    }
}

TEST(UserComponentModel, DumpAndEX) {
    CGUIUserComponentModel m;
    m.SetName("k\"ind");
    std::string out, utf8;
    ASSERT_TRUE(m.DumpText("\t", out));
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8, "\tユーザコンポーネント名 = \"k\"ind\"\r\n") << "the name alone, as it stands";
    m.SetData("a", "x\ny");
    m.SetData("b", "2");
    out.clear();
    ASSERT_TRUE(m.DumpText("", out));
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8, "ユーザコンポーネント名 = \"k\"ind\"\r\n数据 = [\"a\", \"x\\ny\", \"b\", \"2\", ]\r\n");

    const struct {
        const char* source;
        bool ok;
        size_t pairs;
    } rows[] = {
        {"U\n* ユーザコンポーネント名 = \"u\"\n* 数据 = [\"a\", \"1\", \"b\"]\n", false, 0},
        {"U\n* ユーザコンポーネント名 = \"u\"\n* 数据 = [\"a\", \"1\", \"a\", \"2\"]\n", true, 1},
        {"U\n* ユーザコンポーネント名 = \"u\"\n", true, 0},
    };
    for (const auto& r : rows) {
        const std::string cp = Cp(r.source);
        const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
        CGUIUserComponentModel e;
        e.SetData("old", "x");
        EXPECT_EQ(e.ReadEX(common::CEXTreeReader(common::FindEXData(source, "U"))), r.ok) << r.source;
        EXPECT_EQ(e.GetName(), "u") << "the name is stored even when the data fails";
        EXPECT_EQ(e.data.size(), r.pairs) << r.source;
        if (r.pairs) {
            EXPECT_EQ(e.GetData("a"), "1");
        }
    }
}

class UserComponentViewTest : public CControlFixture {};

// User components each sized by the next: a chain within the nesting limit
// takes the last one's size, and a ring (which a saved state may list, and
// whose size never ended) stops at the limit with the size of none, logged
// once.
TEST_F(UserComponentViewTest, ASizeAskedAroundARingStopsAtTheNestingLimit) {
    const auto first = map->GetOrCreateComponent(5);
    const auto second = map->GetOrCreateComponent(6);
    for (const auto& c : {first, second}) c->CreateView(17, 1);
    first->GetModel().Children.push_back(6);
    const auto panel = map->GetOrCreateComponent(7);
    panel->CreateView(14, 1);
    panel->ViewAs<partsengine::CGUIPanelView>()->Model().SetSize(30, 20);
    second->GetModel().Children.push_back(7);
    int32_t w = 0, h = 0;
    first->GetView()->GetSize(w, h, 1);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    testsupport::CLogCapture log;
    second->GetModel().Children = partsengine::CChildNumbers{5};
    first->GetView()->GetSize(w, h, 1);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 200);
    first->GetView()->GetSize(w, h, 1);
    const std::string all = log.All();
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(all.find('\n'), all.rfind('\n')) << "one line: " << all;
}

TEST_F(UserComponentViewTest, SizeOfTheFirstChildWhichTakesTheOriginMode) {
    const auto owner = map->GetOrCreateComponent(5);
    owner->CreateView(17, 1);
    partstest::CNotingObserver heard;
    owner->AddObserver(&heard);
    auto& view = *owner->ViewAs<CGUIUserComponentView>();
    EXPECT_EQ(view.GetWidth(1), 200);
    EXPECT_EQ(view.GetHeight(2), 200);
    EXPECT_FALSE(view.HasFocus());
    EXPECT_EQ(view.GetState(), 1);
    EXPECT_FALSE(view.HitTest(0, 0, true));

    ASSERT_TRUE(owner->AttachChild(6));
    owner->GetModel().AddChild(6);
    const auto inner = map->FindComponent(6);
    inner->CreateView(14, 1);
    inner->ViewAs<partsengine::CGUIPanelView>()->Model().SetSize(30, 20);
    int32_t w = 0, h = 0;
    view.GetSize(w, h, 3);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    owner->GetModel().OriginType = 5;
    view.Update(0, partsengine::SDrawState(), 0, 0);
    view.Update(0, partsengine::SDrawState(), 0, 0);
    EXPECT_EQ(inner->GetModel().OriginType, 5);
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{24}));

    // Round trip through the component image.
    view.Model().SetName("menu");
    view.Model().SetData("k", "v");
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 17);
    EXPECT_EQ(owner->ViewAs<CGUIUserComponentView>()->Model().GetData("k"), "v");
}

}  // namespace
}  // namespace controlstest
