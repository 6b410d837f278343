// The form group on components of the engine's current layer: tables for
// loose forms, docking by icon drops on the edge grips, leaving a table,
// snapping to the screen edges by title drags, the Z order of its forms and
// the focused form moving to the front. Events go through the forms' views,
// from where they bubble up to the group as in a running scene.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/controls/control_views.h"
#include "parts/controls/form_group_model.h"
#include "parts/controls/form_group_view.h"
#include "parts/controls/form_view.h"
#include "parts/controls/linked_chain.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprites_fixture.h"

namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIFormGroupView;
using partsengine::CGUIFormView;
using partsengine::SFormSnap;
using Tables = std::vector<std::vector<std::vector<int32_t>>>;

constexpr int32_t kA = 10;
constexpr int32_t kB = 11;
constexpr int32_t kC = 12;

class FormGroupViewTest : public spritestest::CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        engine = std::make_unique<partsengine::CGUIEngine>();
        ASSERT_TRUE(engine->Init());
        engine->GetMainScene().GetStack().GetTopController();
        group = Component(5);
        group->CreateView(16, 1);
    }
    void TearDown() override {
        group.reset();
        engine.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    std::shared_ptr<CGUIComponent> Component(int32_t number) { return engine->GetMainScene().GetComponent(number); }
    CGUIFormGroupView& Group() { return *dynamic_cast<CGUIFormGroupView*>(group->GetView()); }
    CGUIFormView& Form(int32_t number) { return *dynamic_cast<CGUIFormView*>(Component(number)->GetView()); }
    // A member form at (x, y) of the size, the group's child.
    void AddForm(int32_t number, float x, float y, int32_t w, int32_t h) {
        auto form = Component(number);
        form->CreateView(15, 1);
        form->SetPos(x, y);
        Form(number).Model().SetSize(w, h);
        group->InsertChild(1 << 30, number);
    }
    void Update() {
        partsengine::SDrawState state;
        Group().Update(0, state, 0, 0);
        // The forms' own updates follow, as in the update pass.
        for (const auto& child : group->GetChildren())
            if (auto* form = dynamic_cast<CGUIFormView*>(child->GetView())) form->Update(0, state, 0, 0);
    }
    Tables TablesNow() {
        Tables out;
        for (const auto& t : Group().Model().tables) {
            out.emplace_back();
            for (const auto& c : t.columns) out.back().push_back(c.forms);
        }
        return out;
    }
    void Send(int32_t form, CGUIComponent& child, partsengine::IEventArgs& args) { Form(form).OnEvent(&child, &args); }
    // The moved form's icon dragged and dropped on the target's child (or
    // on a component that is no form at all).
    void DropIcon(int32_t moved, int32_t target, CGUIComponent* on, int32_t x = 0, int32_t y = 0) {
        Form(moved).SetFocus(true);
        partsengine::SDragBeginEventArgs begin(1);
        Send(moved, Form(moved).Icon(), begin);
        if (on) {
            partsengine::SDroppedEventArgs dropped(moved, x, y);
            Send(target, *on, dropped);
        }
        partsengine::SDraggedEventArgs dragged(target, x, y);
        Send(moved, Form(moved).Icon(), dragged);
        partsengine::SDragEndEventArgs end;
        Send(moved, Form(moved).Icon(), end);
    }
    // A title drag of the form from (px, py) to (x, y).
    void TitleDrag(int32_t form, int32_t px, int32_t py, int32_t x, int32_t y) {
        partsengine::SDragingEventArgs drag;
        drag.pressX = px;
        drag.pressY = py;
        drag.x = x;
        drag.y = y;
        Send(form, Form(form).TitleBar(), drag);
    }
    void BeginTitleDrag(int32_t form) {
        Form(form).SetFocus(true);
        partsengine::SDragBeginEventArgs begin(1);
        Send(form, Form(form).TitleBar(), begin);
    }
    float X(int32_t n) { return Component(n)->GetPosX(); }
    float Y(int32_t n) { return Component(n)->GetPosY(); }

    partstest::CMainEXFileScope mainEX;
    std::unique_ptr<partsengine::CGUIEngine> engine;
    std::shared_ptr<CGUIComponent> group;
};

TEST_F(FormGroupViewTest, LooseShownFormsGetTablesOfTheirOwnWhereTheyStand) {
    AddForm(kA, 100, 50, 200, 150);
    AddForm(kB, 500, 300, 150, 100);
    AddForm(kC, 700, 10, 150, 100);
    Component(kC)->GetModel().Show = false;
    Update();
    EXPECT_EQ(TablesNow(), (Tables{{{kA}}, {{kB}}}));
    EXPECT_EQ(X(kA), 100.0f);
    EXPECT_EQ(Y(kB), 300.0f);
    EXPECT_EQ(Group().GetWidth(1), 0);
    // A hidden form leaves its table; shown again it comes back on its own.
    Component(kA)->GetModel().Show = false;
    Update();
    EXPECT_EQ(TablesNow(), (Tables{{{kB}}}));
    Component(kA)->GetModel().Show = true;
    Update();
    EXPECT_EQ(TablesNow(), (Tables{{{kB}}, {{kA}}}));
    // Numbers of no member form are pruned.
    Group().Model().AddColumn(0);
    Group().Model().tables[0].columns.back().forms = {99, kC};
    Update();
    EXPECT_EQ(TablesNow(), (Tables{{{kB}}, {{kA}}}));
}

// Docking takes a form out of every column before it places it, so a
// script's tables list a form once; a saved state's may list it in many
// columns, and every frame laid each of them out. The first place listed
// stays, as the model's look-ups find it, and the repeats go with the
// numbers of no member form.
TEST_F(FormGroupViewTest, AFormListedAgainInASavedStateKeepsOnlyItsFirstPlace) {
    AddForm(kA, 100, 50, 200, 150);
    AddForm(kB, 500, 300, 150, 100);
    AddForm(kC, 700, 10, 150, 100);
    const struct {
        const char* name;
        Tables saved;
        Tables kept;
    } kCases[] = {
        {"a sound state", {{{kA, kB}, {kC}}}, {{{kA, kB}, {kC}}}},
        {"again in its column", {{{kA, kA, kB, kA}}, {{kC}}}, {{{kA, kB}}, {{kC}}}},
        {"again in other columns and tables", {{{kA, kB}, {kA}}, {{kB, kC, kA}}}, {{{kA, kB}}, {{kC}}}},
        {"a column of one form many times", {{std::vector<int32_t>(4096, kB)}, {{kA}, {kC}}}, {{{kB}}, {{kA}, {kC}}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The group's own writer makes the image.
        partsengine::CGUIFormGroupModel written;
        for (const auto& table : c.saved) {
            written.tables.emplace_back();
            for (const auto& column : table) written.tables.back().columns.push_back({column});
        }
        fileimage::CFileImageMaker image;
        ASSERT_TRUE(written.Save(image));
        fileimage::CFileImageAnalyser reader(image.GetVector().data(), image.GetVector().size());
        ASSERT_TRUE(Group().Model().Load(0, reader));
        Update();
        EXPECT_EQ(TablesNow(), c.kept);
        // Laid out where its first place puts it: stacked in that column.
        for (const auto& table : c.kept)
            for (const auto& column : table)
                for (size_t i = 1; i < column.size(); ++i) {
                    EXPECT_EQ(X(column[i]), X(column[i - 1])) << column[i];
                    EXPECT_EQ(Y(column[i]), Y(column[i - 1]) + float(Form(column[i - 1]).GetHeight(1))) << column[i];
                }
        Update();
        EXPECT_EQ(TablesNow(), c.kept) << "a second frame";
    }
}

// A saved state may hold any float as a form's place: one past the int
// range (or not a number) is laid out at the runtime's one answer for such
// values, -2147483648, without an undefined conversion.
TEST_F(FormGroupViewTest, PlacesPastTheIntRangeAreLaidOutAtTheLeastInt) {
    const float kPlaces[] = {7.18552e22f, -1e30f, std::numeric_limits<float>::quiet_NaN()};
    for (const float place : kPlaces) {
        SCOPED_TRACE(place);
        AddForm(kA, place, place, 200, 150);
        Update();
        EXPECT_EQ(X(kA), float(INT32_MIN));
        EXPECT_EQ(Y(kA), float(INT32_MIN));
        group->RemoveChild(kA);
        Update();
    }
}

TEST_F(FormGroupViewTest, DropsOnTheEdgeGripsDock) {
    const struct {
        CGUIComponent& (CGUIFormView::*grip)() const;
        int32_t bMinWidth;
        Tables tables;
        float bx, by;
        int32_t aWidth, bWidth;
    } rows[] = {
        {&CGUIFormView::RightGrip, 50, {{{kA}, {kB}}}, 300, 50, 200, 150},
        {&CGUIFormView::LeftGrip, 50, {{{kB}, {kA}}}, 500, 300, 200, 150},  // B first: the table stands at B
        {&CGUIFormView::BottomGrip, 50, {{{kA, kB}}}, 100, 200, 200, 200},
        {&CGUIFormView::BottomGrip, 250, {{{kA, kB}}}, 100, 200, 250, 250},
        {&CGUIFormView::TopGrip, 50, {{{kB, kA}}}, 500, 300, 150, 150},
    };
    int32_t next = 20;
    for (const auto& r : rows) {
        // Fresh forms for each row; the last row's are hidden and leave.
        for (const auto& child : group->GetChildren()) child->GetModel().Show = false;
        const int32_t a = next++, b = next++;
        AddForm(a, 100, 50, 200, 150);
        AddForm(b, 500, 300, 150, 100);
        Form(b).Model().SetMinSize(r.bMinWidth, 24);
        Update();
        DropIcon(b, a, &(Form(a).*r.grip)());
        Tables expected = r.tables;
        for (auto& t : expected)
            for (auto& c : t)
                for (auto& n : c) n = n == kA ? a : b;
        EXPECT_EQ(TablesNow(), expected) << r.bMinWidth;
        Update();
        Update();
        EXPECT_EQ(X(b), r.bx) << r.bMinWidth;
        EXPECT_EQ(Y(b), r.by) << r.bMinWidth;
        EXPECT_EQ(Form(a).Model().width, r.aWidth) << r.bMinWidth;
        EXPECT_EQ(Form(b).Model().width, r.bWidth) << r.bMinWidth;
    }
}

TEST_F(FormGroupViewTest, ADropElsewhereTakesTheFormOutOfItsTable) {
    AddForm(kA, 100, 50, 200, 150);
    AddForm(kB, 500, 300, 150, 100);
    Component(30)->CreateView(18, 1);
    Update();
    DropIcon(kB, kA, &Form(kA).RightGrip());
    ASSERT_EQ(TablesNow(), (Tables{{{kA}, {kB}}}));
    // On the frame of a form: nothing changes.
    DropIcon(kB, kA, &Form(kA).Frame());
    EXPECT_EQ(TablesNow(), (Tables{{{kA}, {kB}}}));
    // On a component that is no form: out, and placed where it was dropped.
    DropIcon(kB, 30, nullptr, 640, 400);
    EXPECT_EQ(TablesNow(), (Tables{{{kA}}}));
    EXPECT_EQ(X(kB), 640.0f);
    EXPECT_EQ(Y(kB), 400.0f);
    // A form alone in its table: the table goes with it.
    DropIcon(kA, 30, nullptr, 10, 10);
    EXPECT_TRUE(TablesNow().empty());
    // A drag that was not begun on the icon, or without the focus, docks
    // nothing.
    Update();
    Form(kB).SetFocus(false);
    partsengine::SDraggedEventArgs dragged(kA, 0, 0);
    Send(kB, Form(kB).Icon(), dragged);
    partsengine::SDroppedEventArgs dropped(kB, 0, 0);
    Send(kA, Form(kA).RightGrip(), dropped);
    Send(kB, Form(kB).Icon(), dragged);
    EXPECT_EQ(TablesNow(), (Tables{{{kA}}, {{kB}}}));
}

TEST_F(FormGroupViewTest, TitleDragsNearTheEdgesSnapTheTable) {
    AddForm(kA, 100, 50, 200, 150);
    AddForm(kB, 500, 300, 150, 100);
    Update();
    DropIcon(kB, kA, &Form(kA).RightGrip());
    Update();
    BeginTitleDrag(kB);
    const struct {
        int32_t x, y;
        SFormSnap snap;
        float ax, ay;
    } rows[] = {
        {30, 300, {false, false, true, false}, 0, 50},      // left: x 0
        {31, 300, {false, false, false, false}, -369, 50},  // just outside: cleared, where the drag put it
        {640, 30, {true, false, false, false}, 240, 0},     // top
        {1250, 690, {false, true, false, true}, 930, 570},  // right and bottom: 1280 - 350, 720 - 150
        {1249, 689, {false, false, false, false}, 849, 439},
    };
    for (const auto& r : rows) {
        TitleDrag(kB, 500, 300, r.x, r.y);
        EXPECT_EQ(Group().Model().GetTableSnap(0), r.snap) << r.x << ", " << r.y;
        Update();
        EXPECT_EQ(X(kA), r.ax) << r.x << ", " << r.y;
        EXPECT_EQ(Y(kA), r.ay) << r.x << ", " << r.y;
        EXPECT_EQ(X(kB), r.ax + 200) << r.x << ", " << r.y;
    }
}

TEST_F(FormGroupViewTest, ACancelledTitleDragPutsTheSnapBackAndANormalEndKeepsIt) {
    AddForm(kA, 100, 50, 200, 150);
    Update();
    const SFormSnap left{false, false, true, false};
    const struct {
        bool cancelled;
        SFormSnap after;
    } rows[] = {{true, left}, {false, SFormSnap{}}};
    for (const auto& r : rows) {
        Group().Model().SetTableSnap(0, left);
        BeginTitleDrag(kA);
        TitleDrag(kA, 100, 60, 600, 300);
        EXPECT_EQ(Group().Model().GetTableSnap(0), SFormSnap{});
        partsengine::SDragEndEventArgs end;
        end.cancelled = r.cancelled;
        Send(kA, Form(kA).TitleBar(), end);
        EXPECT_EQ(Group().Model().GetTableSnap(0), r.after) << r.cancelled;
    }
    // A cancelled icon drag leaves the snap alone: the flags kept at the
    // last title drag belong to that drag.
    Group().Model().SetTableSnap(0, SFormSnap{});
    partsengine::SDragBeginEventArgs iconBegin(1);
    Send(kA, Form(kA).Icon(), iconBegin);
    partsengine::SDragEndEventArgs iconEnd;
    iconEnd.cancelled = true;
    Send(kA, Form(kA).Icon(), iconEnd);
    EXPECT_EQ(Group().Model().GetTableSnap(0), SFormSnap{});
    // A Draging the controller raised itself after the position was lost
    // snaps nothing; the end that follows puts back the last position.
    BeginTitleDrag(kA);
    TitleDrag(kA, 100, 60, 600, 300);
    const float x = X(kA);
    partsengine::SDragingEventArgs lost;
    lost.x = 5;
    lost.y = 5;
    lost.positionLost = true;
    Send(kA, Form(kA).TitleBar(), lost);
    EXPECT_EQ(Group().Model().GetTableSnap(0), SFormSnap{});
    Component(kA)->SetPos(3.0f, 3.0f);
    partsengine::SDragEndEventArgs end;
    end.cancelled = true;
    end.positionLost = true;
    Send(kA, Form(kA).TitleBar(), end);
    EXPECT_EQ(X(kA), x);
}

TEST_F(FormGroupViewTest, ZOrderAndFocusToTheFront) {
    AddForm(kA, 0, 0, 100, 100);
    AddForm(kB, 0, 0, 100, 100);
    AddForm(kC, 0, 0, 100, 100);
    Update();
    EXPECT_EQ(Component(kA)->GetModel().PosZ, 1);
    EXPECT_EQ(Component(kB)->GetModel().PosZ, 11);
    EXPECT_EQ(Component(kC)->GetModel().PosZ, 21);
    // A child lying 5 deeper pushes the next form 5 further.
    auto deep = Component(40);
    deep->GetModel().PosZ = 5;
    Component(kA)->InsertChild(0, 40);
    Update();
    EXPECT_EQ(Component(kB)->GetModel().PosZ, 16);
    // Focus on A puts it last in the list and in front.
    partsengine::SFocusEventArgs focus;
    Group().OnDescendantEvent(Component(kA).get(), Component(kA).get(), &focus);
    EXPECT_EQ(group->GetModel().Children, (std::vector<int32_t>{kB, kC, kA}));
    Update();
    EXPECT_EQ(Component(kB)->GetModel().PosZ, 1);
    EXPECT_EQ(Component(kA)->GetModel().PosZ, 21);
}

// A group hung below a deep chain arranges its forms' Z from its own,
// worked out once a frame: each form walked the chain twice. Near the top
// of the range a child's Z wraps as a walk from the form wraps it.
TEST_F(FormGroupViewTest, AGroupHungDeepArrangesItsFormsWithOneWalkAFrame) {
    constexpr int32_t kDepth = 900;
    constexpr int32_t kFirstLink = 1000;
    constexpr int32_t kForms = 60;
    constexpr int32_t kFirstForm = 3000;
    ASSERT_TRUE(controlstest::LinkChain([this](int32_t n) { return Component(n); }, kFirstLink, kDepth));
    ASSERT_TRUE(Component(kFirstLink + kDepth - 1)->InsertChild(1 << 30, 5));
    for (int32_t i = 0; i < kForms; ++i) AddForm(kFirstForm + i, 0, 0, 40, 40);
    // The second form holds a part 25 deeper.
    Component(41)->GetModel().PosZ = 25;
    ASSERT_TRUE(Component(kFirstForm + 1)->InsertChild(0, 41));
    for (const int32_t top : {0, INT32_MAX - 20}) {
        SCOPED_TRACE(top);
        Component(kFirstLink)->GetModel().PosZ = top;
        const uint64_t before = CGUIComponent::ParentZSteps();
        Update();
        EXPECT_LE(CGUIComponent::ParentZSteps() - before, uint64_t(4 * (kDepth + kForms)));
        // Each form stands past the one before by that one's span, as the
        // walks up from each form give it, and a step.
        for (int32_t i = 1; i < kForms; ++i) {
            const auto& last = *Component(kFirstForm + i - 1);
            const int64_t span = int64_t(last.GetMaxZ()) - last.GetAbsoluteZ();
            EXPECT_EQ(Component(kFirstForm + i)->GetModel().PosZ, last.GetModel().PosZ + span + 10) << i;
        }
        EXPECT_EQ(Component(kFirstForm + 2)->GetModel().PosZ, top == 0 ? 46 : 21);
    }
}

TEST_F(FormGroupViewTest, DockedFormsResizeOnlyTheirOuterEdges) {
    AddForm(kA, 100, 50, 200, 150);
    AddForm(kB, 500, 300, 150, 100);
    for (const int32_t n : {kA, kB}) Form(n).Model().SetResizable(true);
    Update();
    DropIcon(kB, kA, &Form(kA).BottomGrip());
    Update();
    EXPECT_TRUE(Form(kA).TopGrip().GetModel().Show);
    EXPECT_FALSE(Form(kB).TopGrip().GetModel().Show);
    EXPECT_TRUE(Form(kB).LeftGrip().GetModel().Show);
    Group().Model().SetTableSnap(0, {false, false, true, false});
    Update();
    EXPECT_FALSE(Form(kB).LeftGrip().GetModel().Show);
    EXPECT_TRUE(Form(kB).RightGrip().GetModel().Show);
}

}  // namespace
