// The radio button box: the group rules over real check boxes (checking one
// unchecks the others and raises Changed, the checked one cannot be
// unchecked, a checked newcomer gives way), what it refuses as a member,
// members whose view was replaced or whose component went, and its save
// image, dump and EX read; an image that names the box itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/control_fixture.h"
#include "parts/controls/radio_button_box_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "support/fake_main_system.h"

namespace controlstest {
namespace {

using partsengine::CGUICheckBoxView;
using partsengine::CGUIComponent;
using partsengine::CGUIRadioButtonBoxModel;
using partsengine::CGUIRadioButtonBoxView;
using testsupport::Cp;

TEST(RadioButtonBoxModel, ImageDumpAndEX) {
    fileimage::CFileImageMaker maker;
    for (const int32_t n : {3, 5, 6, 5}) maker.WriteInt32(n);
    CGUIRadioButtonBoxModel m;
    m.AddMember(9);
    m.changed = false;
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(m.Load(reader));
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.members, (std::vector<int32_t>{6, 5})) << "a repeated number keeps its last place";
    fileimage::CFileImageMaker saved;
    ASSERT_TRUE(m.Save(saved));
    EXPECT_EQ(saved.GetVector(), (std::vector<uint8_t>{2, 0, 0, 0, 6, 0, 0, 0, 5, 0, 0, 0}));
    for (size_t n = 0; n < saved.GetVector().size(); ++n) {
        CGUIRadioButtonBoxModel cut;
        fileimage::CFileImageAnalyser r(saved.GetVector().data(), n);
        EXPECT_FALSE(cut.Load(r)) << n;
        EXPECT_TRUE(cut.members.empty());
    }
    // A count far beyond the image fails before anything is reserved.
    fileimage::CFileImageMaker huge;
    huge.WriteInt32(0x7FFFFFFF);
    huge.WriteInt32(1);
    fileimage::CFileImageAnalyser hugeReader(huge.GetVector().data(), huge.GetVector().size());
    EXPECT_FALSE(m.Load(hugeReader));

    partsengine::SDumpContext names;
    names.NumberToName = [](int32_t n) { return n == 6 ? std::string("a\"b") : std::to_string(n); };
    std::string out;
    ASSERT_TRUE(CGUIRadioButtonBoxModel().DumpText("\t", out, names));
    EXPECT_TRUE(out.empty()) << "no members, no line";
    CGUIRadioButtonBoxModel two;
    two.AddMember(6);
    two.AddMember(5);
    ASSERT_TRUE(two.DumpText("\t", out, names));
    std::string utf8;
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8, "\t检查ボックス列表 = [\"a\\\"b\", \"5\", ]\r\n");

    const std::string cp = Cp("R\n* 检查ボックス列表 = [\"x\", \"y\", \"x\"]\n");
    const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
    partsengine::SEXReadContext context;
    context.NameToNumber = [](const std::string& name) { return name == "x" ? 10 : 11; };
    ASSERT_TRUE(two.ReadEX(common::CEXTreeReader(common::FindEXData(source, "R")), context));
    EXPECT_EQ(two.members, (std::vector<int32_t>{11, 10}));
}

class RadioButtonBoxTest : public CControlFixture {
protected:
    void SetUp() override {
        CControlFixture::SetUp();
        if (HasFatalFailure()) return;
        radio = map->GetOrCreateComponent(50);
        radio->CreateView(9, 1);
        radio->AddObserver(&heard);
        for (const int32_t n : {51, 52, 53}) {
            const auto c = map->GetOrCreateComponent(n);
            c->CreateView(1, 1);
            c->AddObserver(&boxHeard);
        }
    }
    void TearDown() override {
        radio.reset();
        CControlFixture::TearDown();
    }
    CGUIRadioButtonBoxView& Radio() { return *radio->ViewAs<CGUIRadioButtonBoxView>(); }
    CGUICheckBoxView& Box(int32_t n) { return *map->FindComponent(n)->ViewAs<CGUICheckBoxView>(); }
    std::vector<bool> Checked() {
        std::vector<bool> states;
        for (const int32_t n : {51, 52, 53}) states.push_back(Box(n).Model().checked);
        return states;
    }

    std::shared_ptr<CGUIComponent> radio;
    partstest::CNotingObserver heard;
    partstest::CNotingObserver boxHeard;
};

TEST_F(RadioButtonBoxTest, OneCheckedAtMostAndTheCheckedOneStays) {
    Box(51).SetChecked(true);
    for (const int32_t n : {51, 52, 53}) Radio().AddMember(n);
    EXPECT_EQ(Radio().Model().members, (std::vector<int32_t>{51, 52, 53}));
    heard.codes.clear();
    Box(52).SetChecked(true);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{22}));
    // The user unchecks the checked one: it is checked again at once.
    heard.codes.clear();
    Box(52).SetChecked(false);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(heard.codes.empty());
    // A disabled member keeps its state.
    Box(53).Model().SetEnabled(false);
    Box(51).SetChecked(true);
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false}));
}

TEST_F(RadioButtonBoxTest, MembersItRefusesMovesAndDrops) {
    const auto button = map->GetOrCreateComponent(60);
    button->CreateView(0, 1);
    for (const int32_t n : {50, 60, 99}) Radio().AddMember(n);
    EXPECT_TRUE(Radio().Model().members.empty());
    EXPECT_EQ(button->GetViewType(1), 0);

    Box(51).SetChecked(true);
    Box(52).SetChecked(true);
    Radio().AddMember(51);
    Radio().AddMember(52);
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false})) << "a checked newcomer gives way";
    // Added again: one entry, at the end, and it keeps its own check.
    Radio().AddMember(53);
    Radio().AddMember(51);
    EXPECT_EQ(Radio().Model().members, (std::vector<int32_t>{52, 53, 51}));
    EXPECT_TRUE(Box(51).Model().checked);

    // A member made something else is a check box again at the next pass.
    map->FindComponent(53)->CreateView(14, 1);
    Radio().AttachCheckBoxes();
    EXPECT_EQ(map->FindComponent(53)->GetViewType(1), 1);
    Box(53).SetChecked(true);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
    // A member whose component went leaves at the next pass.
    map->RemoveComponents({52});
    Radio().AttachCheckBoxes();
    EXPECT_EQ(Radio().Model().members, (std::vector<int32_t>{53, 51}));

    Radio().RemoveMember(53);
    Box(53).SetChecked(false);
    Box(51).SetChecked(true);
    Box(53).SetChecked(true);
    EXPECT_TRUE(Box(51).Model().checked) << "a member removed follows no more";
    EXPECT_TRUE(Box(53).Model().checked);
    Radio().ClearMembers();
    EXPECT_TRUE(Radio().Model().members.empty());
}

TEST_F(RadioButtonBoxTest, ImagesRestoreTheGroupAndNeverTheBoxItself) {
    // Followed before the load, no member after it.
    Radio().AddMember(52);
    fileimage::CFileImageMaker image;
    image.WriteInt32(3);
    for (const int32_t n : {50, 53, 51}) image.WriteInt32(n);
    fileimage::CFileImageAnalyser reader(image.GetVector().data(), image.GetVector().size());
    ASSERT_TRUE(Radio().Model().Load(reader));
    radio->RefreshRadioGroup();
    EXPECT_EQ(radio->GetViewType(1), 9);
    EXPECT_EQ(Radio().Model().members, (std::vector<int32_t>{53, 51}));
    Box(51).SetChecked(true);
    Box(53).SetChecked(true);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));

    // Through the component image: the group works after a load.
    fileimage::CFileImageMaker saved;
    ASSERT_TRUE(radio->Save(saved));
    radio->CreateView(-1, 1);
    fileimage::CFileImageAnalyser again(saved.GetVector().data(), saved.GetVector().size());
    ASSERT_TRUE(radio->Load(partsengine::kGUIDataVersion, again));
    heard.codes.clear();
    Radio().Update(0, partsengine::SDrawState(), 0, 0);
    EXPECT_TRUE(heard.codes.empty()) << "a loaded box raises no Created";
    Box(51).SetChecked(true);
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{22}));
}

// A pass keeps the members in their order and drops the numbers without a
// component (and the box's own), as removing each in turn did; another kind
// of component is made a check box. The model is marked changed only when a
// number left, and every member kept is followed: checking it unchecks the
// others.
TEST_F(RadioButtonBoxTest, APassDropsTheNumbersWithoutAComponentAndKeepsTheOrder) {
    map->GetOrCreateComponent(60)->CreateView(0, 1);
    const struct {
        std::vector<int32_t> image;
        std::vector<int32_t> kept;
    } cases[] = {
        {{51, 99, 52, 98, 53}, {51, 52, 53}},
        {{99, 98, 97}, {}},
        {{53, 51}, {53, 51}},
        {{50, 52, 96}, {52}},
        {{98, 60, 51, 97}, {60, 51}},
    };
    for (const auto& c : cases) {
        const std::string label = ::testing::PrintToString(c.image);
        fileimage::CFileImageMaker image;
        image.WriteInt32(int32_t(c.image.size()));
        for (const int32_t n : c.image) image.WriteInt32(n);
        fileimage::CFileImageAnalyser reader(image.GetVector().data(), image.GetVector().size());
        ASSERT_TRUE(Radio().Model().Load(reader)) << label;
        Radio().Model().changed = false;
        Radio().AttachCheckBoxes();
        EXPECT_EQ(Radio().Model().members, c.kept) << label;
        EXPECT_EQ(Radio().Model().changed, c.kept.size() != c.image.size()) << label;
        for (const int32_t n : c.kept) {
            Box(n).SetChecked(true);
            for (const int32_t other : c.kept) EXPECT_EQ(Box(other).Model().checked, other == n) << label << " " << n;
        }
    }
}

// A whole set loads the box before its members (their numbers are higher):
// the box must still hold and follow them once the set is in.
TEST_F(RadioButtonBoxTest, AWholeSetLoadedIntoAnEmptyMapKeepsMembersThatComeAfterTheBox) {
    for (const int32_t n : {53, 51, 52}) Radio().AddMember(n);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(map->SaveAll(image));
    radio.reset();
    fileimage::CFileImageAnalyser reader(image.GetVector().data(), image.GetVector().size());
    ASSERT_TRUE(map->Load(partsengine::kGUIDataVersion, reader));
    radio = map->FindComponent(50);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(Radio().Model().members, (std::vector<int32_t>{53, 51, 52}));
    Box(51).SetChecked(true);
    Box(52).SetChecked(true);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace controlstest
