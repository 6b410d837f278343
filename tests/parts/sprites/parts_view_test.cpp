// The part object, the CG sprite and the parts view on components of a
// registry map over a generated CG archive: slots and kinds, the state that
// shows, the per-frame draw, the save record, EX definitions and dumps, the
// CG accessors and their refusals, the hit test with clip and alpha
// clipper, and a controller that outlives its view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_controller.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_kinds.h"
#include "sprites_fixture.h"
#include "support/fake_main_system.h"
#include "tools/parts/part_record_writer.h"

namespace spritestest {
namespace {

using partsengine::CCGSprite;
using partsengine::CGUIComponent;
using partsengine::CGUIPartsView;
using partsengine::CLLParts;
using partsengine::SDrawState;
using testsupport::Cp;

// Composes a draw state from a position and an origin type, leaving the other compose values at
// their defaults. With origin type 1 the picture's corner 0 lands on the given point, which the
// draw and hit tests count on.
SDrawState ViewStateAt(float x, float y, int32_t origin = 1) {
    SDrawState state;
    partsengine::SComposeValues v;
    v.x = x;
    v.y = y;
    v.originType = origin;
    partsengine::ComposeDrawState(state, v);
    return state;
}

// Each test gets a fresh component map over three generated CGs. The helpers walk from a component
// to its view, on to its part object and then to one state's sprite, and they check nothing on the
// way, so a test must know what a slot holds before it asks.
class PartsViewTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        // 40 x 20, opaque on its left half; 100 x 80 solid; 30 x 30 solid.
        StartCGs({{"half.png", cgtools::WritePNG(MakePixels(40, 20,
                                                            [](int32_t x, int32_t) {
                                                                // Alpha is 255 for x 0 to 19 and 0 for x 20 to 39.
                                                                // The mirrored reload and the alpha clipper test
                                                                // both rest on this split.
                                                                return std::array<uint8_t, 4>{
                                                                    200, 10, 10, uint8_t(x < 20 ? 255 : 0)};
                                                            }))},
                  {"wide.png", cgtools::WritePNG(Solid(100, 80, {0, 200, 0, 255}))},
                  {"square.png", cgtools::WritePNG(Solid(30, 30, {0, 0, 200, 255}))}});
        // This has to come before the first Make, because View dereferences the result of ViewAs
        // without a check and so needs components that were given a parts view.
        partsengine::RegisterPartsView();
    }
    void TearDown() override {
        // The map goes first, so that components and views die while the view types and the base
        // fixture's modules still stand. Left to the member's destructor, it would go after the
        // whole of TearDown.
        map.reset();
        partsengine::ResetViewTypes();
        partsengine::SetAlphaClipperSourceFunction(nullptr);
        CSpritesFixture::TearDown();
    }

    std::shared_ptr<CGUIComponent> Make(int32_t number) { return map->GetOrCreateComponent(number); }
    static CGUIPartsView& View(const std::shared_ptr<CGUIComponent>& c) { return *c->ViewAs<CGUIPartsView>(); }
    static CLLParts& Parts(const std::shared_ptr<CGUIComponent>& c) { return View(c).GetParts(); }
    // The cast is unchecked: the slot must hold a CG sprite (kind 19) at the time of the call.
    // After PrepareSprite with a kind such as 21 or 24 this helper must not be used on that state.
    static CCGSprite& CG(const std::shared_ptr<CGUIComponent>& c, int32_t state) {
        return *static_cast<CCGSprite*>(Parts(c).GetSprite(state));
    }
    // Serialises one part object alone, without its component, so that tests can compare the bytes
    // or cut and patch them.
    static std::vector<uint8_t> SavedParts(CLLParts& parts) {
        fileimage::CFileImageMaker maker;
        EXPECT_TRUE(parts.Save(maker));
        return maker.GetVector();
    }
    // The version chooses the record layout that Load expects. The answer is Load's own, so tests
    // can feed in damaged records and look for false.
    static bool LoadParts(CLLParts& parts, int32_t version, const std::vector<uint8_t>& bytes) {
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        return parts.Load(version, reader);
    }

    partstest::CNotingObserver messages;
    // Declared after the observer whose address it is given, so it is built later and, if still
    // alive, destroyed earlier.
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
};

TEST_F(PartsViewTest, ANewPartHoldsFourCGSpritesAndPrepareKeepsOrReplaces) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    CLLParts& parts = view.GetParts();
    for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(parts.GetSprite(s)->GetKind(), 19) << s;
    EXPECT_EQ(parts.currentState, 1);
    EXPECT_TRUE(parts.fallback);
    EXPECT_EQ(view.GetViewType(), 18);

    ASSERT_TRUE(view.SetCG("wide", 0, 1));
    // The pointer is kept to show that preparing a slot for the kind it already has leaves the
    // same sprite object in place, and not just an equal one.
    partsengine::CSprite* kept = parts.GetSprite(1);
    view.PrepareSprite(19, 1);
    EXPECT_EQ(parts.GetSprite(1), kept);
    EXPECT_EQ(view.GetCGName(1), "wide");
    // Another kind loses the content; kinds that have no class of their own
    // give a fresh CG sprite on every call.
    for (const int32_t kind : {21, 18, 31, -4}) {
        // Puts a named CG back at the start of each round. Without it the slot would already be
        // empty after the round before, and the name check below would prove nothing.
        ASSERT_TRUE(view.SetCG("wide", 0, 1));
        view.PrepareSprite(kind, 1);
        // Of the four kinds tried, 21 is the one that keeps its number; 18, 31 and -4 all end up
        // as 19.
        const int32_t expected = kind == 21 ? 21 : 19;
        EXPECT_EQ(view.GetType(1), expected) << kind;
        if (expected == 19) {
            EXPECT_EQ(CG(c, 1).GetName(), std::string()) << kind;
        }
    }
    // A getter of another kind prepares too, and answers the fresh default.
    view.PrepareSprite(24, 2);
    // GetType reports the kind without preparing anything, so it is asked on both sides of
    // GetCGName, which turns the slot from 24 into 19.
    EXPECT_EQ(view.GetType(2), 24);
    EXPECT_EQ(view.GetCGName(2), "");
    EXPECT_EQ(view.GetType(2), 19);
    // A stand-in kind (the flat kind, with no flat module registered) shows
    // nothing and hits nothing.
    view.PrepareSprite(28, 3);
    EXPECT_FALSE(parts.GetSprite(3)->HasSprite());
    EXPECT_FALSE(view.HitTestState(0, 0, 3, false));
}

TEST_F(PartsViewTest, StatesOutsideTheSlotsReachNothing) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    std::vector<partsengine::CSprite*> before;
    // Remembers the sprite objects so that the end of the test can show that none was replaced by
    // a call with a bad state, PrepareSprite included.
    for (int32_t s = 0; s < 4; ++s) before.push_back(view.GetParts().GetSprite(s));
    for (const int32_t state : {-1, 4, 7, 1 << 30}) {
        EXPECT_FALSE(view.SetCG("wide", 0, state)) << state;
        EXPECT_FALSE(view.SetCGByName("wide", state)) << state;
        EXPECT_FALSE(view.SetCGSurfaceArea(1, 2, 3, 4, state)) << state;
        EXPECT_EQ(view.GetCGName(state), "") << state;
        EXPECT_EQ(view.GetCGTransform(state), 0) << state;
        // Starting from 9 shows that a refused getter still writes its outputs: all four come back
        // as 0 and are not left as they were.
        int32_t x = 9, y = 9, w = 9, h = 9;
        EXPECT_FALSE(view.GetCGSurfaceArea(x, y, w, h, state));
        EXPECT_EQ(x + y + w + h, 0);
        EXPECT_EQ(view.GetCGSprite(state), nullptr);
        EXPECT_EQ(view.GetWidth(state), 0);
        // The neutral answer for a scale is 1, while sizes and transforms answer 0.
        EXPECT_EQ(view.GetScaleX(state), 1.0f);
        EXPECT_EQ(view.GetType(state), 19);
        EXPECT_FALSE(view.HitTestState(0, 0, state, false));
        EXPECT_FALSE(view.IsSurfaceEmpty(state));
        view.PrepareSprite(21, state);
        view.SetState(state);
        // A state outside the slots is ignored by SetState, so the part stays in its starting
        // state 1.
        EXPECT_EQ(view.GetState(), 1);
        view.GetParts().SetSound("click", state);
        EXPECT_EQ(view.GetParts().GetSoundName(state), "");
    }
    for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(view.GetParts().GetSprite(s), before[size_t(s)]);
    // State 0 is a real slot.
    EXPECT_TRUE(view.SetCG("square", 0, 0));
    EXPECT_EQ(view.GetWidth(0), 30);
}

TEST_F(PartsViewTest, TheShownStateFallsBackToAStateWithAPicture) {
    // pictures[s] says whether state s gets a CG; asked goes into ResolveState and shown is what
    // must come out.
    struct SCase {
        bool fallback;
        bool pictures[4];
        int32_t asked, shown;
    };
    // With fallback on, the search steps down from the asked state: asked 3 with pictures in 1 and
    // 2 gives 2, and with a picture in 1 alone gives 1. It ends at 1 even when nothing has a
    // picture, so asked 0 with no pictures also gives 1. With fallback off the asked state comes
    // back unchanged, picture or not.
    const SCase cases[] = {
        {true, {false, true, true, false}, 3, 2},  {true, {false, true, false, false}, 3, 1},
        {true, {false, true, false, false}, 2, 1}, {true, {false, false, false, false}, 1, 1},
        {true, {false, false, false, false}, 0, 1}, {true, {true, true, true, true}, 3, 3},
        {false, {false, false, false, false}, 3, 3}, {false, {false, false, false, false}, 0, 0},
    };
    for (const SCase& k : cases) {
        const auto c = Make(5);
        CLLParts& parts = Parts(c);
        parts.fallback = k.fallback;
        for (int32_t s = 0; s < 4; ++s) {
            if (k.pictures[s]) {
                ASSERT_TRUE(View(c).SetCG("square", 0, s));
            }
        }
        EXPECT_EQ(parts.ResolveState(k.asked), k.shown) << k.fallback << " asked " << k.asked;
        // Dropping number 5 makes the next round's Make(5) build a new part with four empty slots;
        // otherwise pictures from earlier cases would pile up.
        map->RemoveComponents({5});
    }
}

TEST_F(PartsViewTest, TheDrawPlacesAllThreeAndShowsOne) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    // State 0 is left without a picture, so the checks below cover states 1 to 3.
    for (int32_t s = 1; s < 4; ++s) ASSERT_TRUE(view.SetCG("square", 0, s));
    c->GetModel().MipMap = true;
    view.SetState(2);
    EXPECT_EQ(view.GetState(), 2);
    // Setting a CG marks its sprite dirty, and the Update that follows clears the mark on all
    // three, the two that are not shown included.
    for (int32_t s = 1; s < 4; ++s) EXPECT_TRUE(Parts(c).GetSprite(s)->IsDirty());
    view.Update(16, ViewStateAt(10, 20), 0, 0);
    for (int32_t s = 1; s < 4; ++s) {
        const dalvet::CSprite& sprite = *CG(c, s).Surface().sprite;
        // Position and mipmap setting reach every one of the three sprites, but the shown flag is
        // set for state 2 alone. A later change of state therefore finds its picture already
        // placed.
        EXPECT_EQ(sprite.Shown(), s == 2 ? 1 : 0) << s;
        EXPECT_EQ(sprite.MipMap(), 1) << s;
        EXPECT_NEAR(sprite.ProjectedCorner(0).x, 10.0f, 0.01f) << s;
        EXPECT_FALSE(Parts(c).GetSprite(s)->IsDirty()) << s;
    }
    // A hidden component shows none.
    SDrawState hidden = ViewStateAt(10, 20);
    // Visibility comes from the draw state handed to Update, not from the part's own state, which
    // is still 2 here.
    hidden.Visible = false;
    view.Update(16, hidden, 0, 0);
    EXPECT_EQ(CG(c, 2).Surface().sprite->Shown(), 0);
}

TEST_F(PartsViewTest, SetStateIsLockedByTheExtraFlagAndRestartsOnlyOnChange) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    ASSERT_TRUE(view.SetCG("square", 0, 1));
    view.SetState(3);  // nothing to show in 3 or 2: stays 1
    EXPECT_EQ(Parts(c).currentState, 1);
    // With a picture in state 3 the fallback no longer holds the part back, so the extra flag is
    // the one thing that can stop the next SetState.
    ASSERT_TRUE(view.SetCG("square", 0, 3));
    c->GetModel().ExtraFlag = true;
    view.SetState(3);
    EXPECT_EQ(Parts(c).currentState, 1);
    c->GetModel().ExtraFlag = false;
    view.SetState(3);
    EXPECT_EQ(Parts(c).currentState, 3);
    // Each draw makes the fallback flag the negation of the extra flag.
    c->GetModel().ExtraFlag = true;
    // Update overwrites the fallback flag on each call, so a value set by hand lasts until the
    // next draw.
    view.Update(0, ViewStateAt(0, 0), 0, 0);
    EXPECT_FALSE(Parts(c).fallback);
    c->GetModel().ExtraFlag = false;
    view.Update(0, ViewStateAt(0, 0), 0, 0);
    EXPECT_TRUE(Parts(c).fallback);
}

TEST_F(PartsViewTest, AChildThatCannotBeClickedTakesItsParentsStateEachFrame) {
    const auto parent = Make(1);
    const auto child = Make(2);
    ASSERT_TRUE(parent->AttachChild(2));
    parent->GetModel().AddChild(2);
    for (int32_t s = 1; s < 4; ++s) {
        ASSERT_TRUE(View(parent).SetCG("square", 0, s));
        ASSERT_TRUE(View(child).SetCG("square", 0, s));
    }
    View(parent).SetState(3);
    View(child).SetState(2);
    // The child was just set to 2 and has a picture there, yet its own Update takes the parent's
    // 3. The parent needs no Update first, since its state is read as it stands.
    View(child).Update(0, ViewStateAt(0, 0), 0, 0);
    EXPECT_EQ(View(child).GetState(), 3);
    // A clickable child keeps its own.
    child->GetModel().Clickable = true;
    View(child).SetState(2);
    View(child).Update(0, ViewStateAt(0, 0), 0, 0);
    EXPECT_EQ(View(child).GetState(), 2);
}

TEST_F(PartsViewTest, TheSaveRecordHoldsFourSlotsAndOldCountsStillRead) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    ASSERT_TRUE(view.SetCG("wide", 1, 1));
    ASSERT_TRUE(view.SetCGSurfaceArea(1, 2, 3, 4, 1));
    Parts(c).fallback = false;
    const std::vector<uint8_t> image = SavedParts(Parts(c));
    // Writes the expected layout by hand: a byte for the fallback flag (0, as it was switched off
    // above), a byte for the slot count, then per slot an int32 kind, the CG name, a transform
    // byte and the four int32 values of the surface area. A change to any width or order here
    // means that stored records no longer read back.
    fileimage::CFileImageMaker expected;
    expected.WriteUInt8(0);
    expected.WriteUInt8(4);
    for (int32_t s = 0; s < 4; ++s) {
        expected.WriteInt32(19);
        expected.WriteString(s == 1 ? "wide" : "");
        expected.WriteUInt8(s == 1 ? 1 : 0);
        for (const int32_t v : {1, 2, 3, 4}) expected.WriteInt32(s == 1 ? v : 0);
    }
    EXPECT_EQ(image, expected.GetVector());

    const auto copy = Make(2);
    ASSERT_TRUE(LoadParts(Parts(copy), 48, image));
    EXPECT_FALSE(Parts(copy).fallback);
    EXPECT_EQ(View(copy).GetCGName(1), "wide");
    EXPECT_EQ(View(copy).GetCGTransform(1), 1);
    // The width is 3 from the restored area (1, 2, 3, 4), not the 100 of the whole picture, so the
    // area took effect on loading.
    EXPECT_EQ(View(copy).GetWidth(1), 3);

    // Version 38: an int32 count (low byte) and int32 modes.
    partstools::SPartRecordSpec old;
    // Just the low byte counts: 0x7702 means 2 slots, and the transform 0x102 below reads as 2.
    // The upper bytes are filled so that a reader taking the whole int32 would fail this test.
    old.count = 0x7702;
    old.slots.resize(2);
    old.slots[1].cgName = "square";
    old.slots[1].transform = 0x102;
    const auto older = Make(3);
    ASSERT_TRUE(LoadParts(Parts(older), 38, partstools::PartRecord(old, 38)));
    EXPECT_EQ(View(older).GetCGName(1), "square");
    EXPECT_EQ(View(older).GetCGTransform(1), 2);

    // Five slots cannot go into four; a short record fails too.
    std::vector<uint8_t> five = image;
    // Byte 0 is the fallback flag and byte 1 the slot count, so this changes the count and nothing
    // else.
    five[1] = 5;
    EXPECT_FALSE(LoadParts(Parts(copy), 48, five));
    // The cuts leave nothing at all, the flag without a count, three of the four bytes of the
    // first slot's kind, and a record lacking its very last byte.
    for (const size_t cut : {size_t(0), size_t(1), size_t(5), image.size() - 1})
        EXPECT_FALSE(LoadParts(Parts(copy), 48, std::vector<uint8_t>(image.begin(), image.begin() + long(cut))))
            << cut;
    // A record naming a CG that is gone fails.
    partstools::SPartRecordSpec gone;
    // One slot is a valid count for a part with four, so the missing CG is what makes this record
    // fail.
    gone.count = 1;
    gone.slots.resize(1);
    gone.slots[0].cgName = "gone";
    EXPECT_FALSE(LoadParts(Parts(copy), 48, partstools::PartRecord(gone, 48)));
    // A stand-in kind refuses to be stored.
    View(copy).PrepareSprite(28, 3);
    fileimage::CFileImageMaker refused;
    EXPECT_FALSE(Parts(copy).Save(refused));
}

TEST_F(PartsViewTest, EXDefinitionsNameKindsByNameOrOldNumber) {
    struct SCase {
        int32_t activityVersion;
        const char* kindLine;
        int32_t kind;
    };
    // Below activity version 4 the kind is an old number with its own mapping: 21 becomes 29 and
    // 22 becomes 30, so an old 21 is not the text kind 21. Number 11 and the unlisted 5 both give
    // 19. Version 4 names the kind in a string, and an unknown name or a missing line falls back
    // to 19.
    const SCase cases[] = {
        {3, "** 组件类型 = 11\n", 19},          {3, "** 组件类型 = 21\n", 29},
        {3, "** 组件类型 = 22\n", 30},          {3, "** 组件类型 = 5\n", 19},
        {4, "** 组件类型 = \"文本组件\"\n", 21}, {4, "** 组件类型 = \"?\"\n", 19},
        {4, "", 19},
    };
    for (const SCase& k : cases) {
        // The stars give the nesting depth: the clip permission and the state are keys of P, and
        // the kind, CG name and area belong to the state.
        const std::string text = std::string("P\n* クリップ许可 = 1\n* 通常状态\n") + k.kindLine +
                                 "** ＣＧ名 = \"wide\"\n** サーフェイス区域 = [1, 2, 3, 4]\n";
        const std::string cp = Cp(text);
        const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
        ASSERT_TRUE(source.IsValid());
        const common::CEXTreeReader tree(common::FindEXData(source, "P"));
        const auto c = Make(7);
        // Switched off beforehand so that the check after loading shows the definition's
        // permission line turning it on again.
        Parts(c).fallback = false;
        const bool ok = View(c).LoadEX(48, k.activityVersion, tree);
        EXPECT_EQ(View(c).GetType(1), k.kind) << k.kindLine;
        // Each of these kinds reads its own keys (the 3D layer has none).
        EXPECT_TRUE(ok) << k.kindLine;
        EXPECT_TRUE(Parts(c).fallback);
        // The CG keys mean something to the CG kind alone, so name and area are compared just for
        // that kind.
        if (k.kind == 19) {
            EXPECT_EQ(View(c).GetCGName(1), "wide");
            int32_t x = 0, y = 0, w = 0, h = 0;
            View(c).GetCGSurfaceArea(x, y, w, h, 1);
            EXPECT_EQ(common::CRect(x, y, w, h), common::CRect(1, 2, 3, 4));
        }
        map->RemoveComponents({7});
    }
}

TEST_F(PartsViewTest, CGSpriteEXAreasAndDumps) {
    const auto c = Make(1);
    CCGSprite& sprite = *View(c).GetCGSprite(1);
    sprite.SetSurfaceArea(5, 6, 7, 8);
    struct SCase {
        const char* areaLine;
        common::CRect area;
    };
    // The cases run in order on one sprite and build on each other. The area with -1 is ignored
    // and leaves the (5, 6, 7, 8) set above, the valid one replaces it, and a definition with no
    // area line resets it to an empty rectangle.
    const SCase cases[] = {{"* サーフェイス区域 = [0, -1, 5, 5]\n", common::CRect(5, 6, 7, 8)},
                           {"* サーフェイス区域 = [9, 8, 7, 6]\n", common::CRect(9, 8, 7, 6)},
                           {"", common::CRect()}};
    for (const SCase& k : cases) {
        const std::string cp = Cp(std::string("S\n* 変形 = 2\n* ＣＧ名 = \"square\"\n") + k.areaLine);
        const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
        EXPECT_TRUE(sprite.LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), false));
        EXPECT_EQ(sprite.GetSurfaceArea(), k.area) << k.areaLine;
        EXPECT_EQ(sprite.GetTransform(), 2);
    }
    // A CG that cannot be found does not stop the definition.
    const std::string cp = Cp("S\n* ＣＧ名 = \"gone\"\n* サーフェイス区域 = [1, 1, 1, 1]\n");
    const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
    EXPECT_TRUE(sprite.LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), false));
    // The sprite keeps the name of the CG it still shows, while the area from the same definition
    // is applied all the same.
    EXPECT_EQ(sprite.GetName(), "square");
    EXPECT_EQ(sprite.GetSurfaceArea(), common::CRect(1, 1, 1, 1));
    TakeLog();

    // The default part's dump, then one with a CG whose name needs escapes.
    const auto d = Make(2);
    std::string out;
    ASSERT_TRUE(View(d).DumpModel("\t", out, partsengine::SDumpContext{}));
    // The given prefix starts each line, and keys inside a state add a star and a tab after it.
    // The dump covers states 1 to 3; state 0 has no section even though it is a real slot.
    std::string expected = Cp("\tクリップ许可 = 1\r\n");
    for (const char* state : {"通常状态", "オン光标状态", "キー下降状态"})
        expected += Cp(std::string("\t") + state + "\r\n\t*\t组件类型 = \"ＣＧ组件\"\r\n\t*\tＣＧ名 = \"\"\r\n\t*\t変形 = " +
                       "0\r\n\t*\tサーフェイス区域 = [0, 0, 0, 0]\r\n");
    EXPECT_EQ(out, expected);
    out.clear();
    ASSERT_TRUE(CG(c, 1).DumpText("", out));
    EXPECT_EQ(out, Cp("ＣＧ名 = \"square\"\r\n変形 = 2\r\nサーフェイス区域 = [1, 1, 1, 1]\r\n"));
    // A stand-in stops the dump after its state's type line.
    View(d).PrepareSprite(28, 2);
    out.clear();
    EXPECT_FALSE(View(d).DumpModel("", out, partsengine::SDumpContext{}));
    EXPECT_NE(out.find(Cp("缺省组件")), std::string::npos);
    // State 3's heading must be missing: the dump ends at state 2, and the text written up to
    // there stays in the output string although the call answers false.
    EXPECT_EQ(out.find(Cp("キー下降状态")), std::string::npos);
}

TEST_F(PartsViewTest, SetCGLoadsRefusesAndKeepsPictureAndNameTogether) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    CCGSprite& sprite = *view.GetCGSprite(1);
    ASSERT_TRUE(view.SetCG("half", 0, 1));
    EXPECT_EQ(view.GetWidth(1), 40);
    // Clears the mark left by the first load, so that a clean sprite after the repeated call shows
    // that nothing was reloaded.
    sprite.ClearDirty();
    // The same name and mode: nothing reloaded, not even looked up.
    const auto shown = sprite.Surface().sprite;
    EXPECT_TRUE(view.SetCG("half", 0, 1));
    EXPECT_EQ(sprite.Surface().sprite, shown);
    EXPECT_FALSE(sprite.IsDirty());
    // Another mode reloads mirrored: the opaque half moves right.
    ASSERT_TRUE(view.SetCG("half", 1, 1));
    EXPECT_TRUE(sprite.IsDirty());
    // In the source x 0 is opaque and x 39 transparent; after mirroring the two have changed
    // places.
    EXPECT_EQ(PixelOf(sprite.Surface().GetSurface().Get(), 0, 0)[3], 0);
    EXPECT_EQ(PixelOf(sprite.Surface().GetSurface().Get(), 39, 0)[3], 255);
    // Modes 3 and up are refused before anything loads.
    const auto mirrored = sprite.Surface().sprite;
    // 200 would fit in the byte that the save record uses for the mode and -1 would not, yet both
    // are refused just like 3, the first value past the valid 0 to 2.
    for (const int32_t mode : {3, 200, -1}) {
        EXPECT_FALSE(view.SetCG("wide", mode, 1)) << mode;
        EXPECT_EQ(sprite.Surface().sprite, mirrored);
        EXPECT_EQ(view.GetCGName(1), "half");
        EXPECT_EQ(view.GetCGTransform(1), 1);
        EXPECT_EQ(view.GetWidth(1), 40);
    }
    // A name the CG manager does not know: the log line, nothing changed.
    TakeLog();
    EXPECT_FALSE(view.SetCG("gone", 0, 1));
    EXPECT_EQ(TakeLog(), "ＣＧ文件が存在しませんでした。【gone】\n\n");
    // Set again at every frame, it is told once.
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(view.SetCG("gone", 0, 1));
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(view.GetCGName(1), "half");
    EXPECT_EQ(sprite.Surface().sprite, mirrored);
    // An empty name drops the picture.
    sprite.ClearDirty();
    EXPECT_TRUE(view.SetCG("", 0, 1));
    EXPECT_FALSE(sprite.HasSprite());
    EXPECT_TRUE(sprite.IsDirty());
    std::vector<dalvet::CSprite*> collected;
    sprite.CollectSprites(collected);
    // An empty CG sprite still adds one entry to the list, and that entry is null, so code that
    // walks collected sprites has to check each one.
    EXPECT_EQ(collected, std::vector<dalvet::CSprite*>{nullptr});
}

TEST_F(PartsViewTest, SurfaceAreasCutTheVisibleRectangle) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    ASSERT_TRUE(view.SetCG("wide", 0, 1));
    struct SCase {
        common::CRect area;
        int32_t width, height;
    };
    // On a 100 x 80 picture a zero width means no cut, so the whole picture counts and the height
    // of 50 is ignored. Otherwise the area is trimmed to the picture: 90 + 20 passes 100 and
    // leaves 10 columns, 70 + 30 passes 80 and leaves 10 rows. The last case lies inside and stays
    // 40 x 10.
    const SCase cases[] = {{{10, 10, 0, 50}, 100, 80},
                           {{90, 0, 20, 80}, 10, 80},
                           {{0, 70, 5, 30}, 5, 10},
                           {{20, 30, 40, 10}, 40, 10}};
    for (const SCase& k : cases) {
        EXPECT_TRUE(view.SetCGSurfaceArea(k.area.pos.x, k.area.pos.y, k.area.size.width, k.area.size.height, 1));
        EXPECT_EQ(view.GetWidth(1), k.width) << k.area.pos.x;
        EXPECT_EQ(view.GetHeight(1), k.height) << k.area.pos.x;
    }
    // A negative value leaves the area and still answers true.
    EXPECT_TRUE(view.SetCGSurfaceArea(1, 1, -5, 1, 1));
    // The area read back is the last valid one from the loop, so the true answered for the
    // negative width does not mean that it was stored.
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(view.GetCGSurfaceArea(x, y, w, h, 1));
    EXPECT_EQ(common::CRect(x, y, w, h), common::CRect(20, 30, 40, 10));
}

TEST_F(PartsViewTest, HitTestsClipThenAskTheAlphaClipperThenThePicture) {
    const auto part = Make(1);
    const auto clipper = Make(2);
    ASSERT_TRUE(View(part).SetCG("wide", 0, 1));
    ASSERT_TRUE(View(clipper).SetCG("half", 0, 1));
    // The hit test reads the component's stored draw state, so setting it directly is enough and
    // no Update is needed.
    part->GetDrawState() = ViewStateAt(0, 0);
    clipper->GetDrawState() = ViewStateAt(10, 10);
    EXPECT_TRUE(part->HitTest(50, 50, true));
    EXPECT_FALSE(part->HitTest(150, 50, true));

    // The clip covers 20 to 29 on both axes: its first pixel hits, and 30, the first one past the
    // width or height, misses. The four misses below each leave the clip on one side and would hit
    // the 100 x 80 picture without it.
    part->GetDrawState().ClipValid = true;
    part->GetDrawState().ClipX = 20;
    part->GetDrawState().ClipY = 20;
    part->GetDrawState().ClipWidth = 10;
    part->GetDrawState().ClipHeight = 10;
    EXPECT_TRUE(part->HitTest(20, 20, true));
    for (const auto& [x, y] : {std::pair{19, 25}, {30, 25}, {25, 19}, {25, 30}}) EXPECT_FALSE(part->HitTest(x, y, true));
    part->GetDrawState().ClipValid = false;

    // The clipper's opaque pixels (10..29 x 10..29) let points through; it
    // is asked by its pixels for the call, its own flag left as it was.
    part->GetDrawState().AlphaClipper = clipper;
    struct SCase {
        int32_t x, y;
        bool hit;
    };
    // All four points lie on the part's own picture, so the clipper decides. Its picture starts at
    // 10, so x 35 falls on its transparent right half and x 5 lies left of it altogether.
    for (const SCase& k : {SCase{15, 15, true}, SCase{29, 29, true}, SCase{35, 15, false}, SCase{5, 15, false}}) {
        EXPECT_EQ(part->HitTest(k.x, k.y, true), k.hit) << k.x << "," << k.y;
        EXPECT_FALSE(clipper->GetModel().PixelHitTest);
    }
    // Clippers that clip each other end after a few rounds, with no hit and
    // both flags put back.
    clipper->GetDrawState().AlphaClipper = part;
    EXPECT_FALSE(part->HitTest(15, 15, true));
    EXPECT_FALSE(clipper->GetModel().PixelHitTest);
    EXPECT_FALSE(part->GetModel().PixelHitTest);
    // A part that clips itself asks only its own picture.
    part->GetDrawState().AlphaClipper = part;
    EXPECT_TRUE(part->HitTest(60, 60, true));
    // Both links are dropped so that no component still names itself or its partner when the map
    // is torn down.
    part->GetDrawState().AlphaClipper.reset();
    clipper->GetDrawState().AlphaClipper.reset();
}

TEST_F(PartsViewTest, EventsPassOnExceptFocusAndFocusIsRaisedOnTheController) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    partstest::CNotingObserver onController;
    view.GetController()->Subject().AddObserver(&onController);
    // Forgets whatever was noted while the part was being made, so that the comparison below sees
    // just the two events sent here.
    messages.codes.clear();
    partsengine::SMouseClickEventArgs click(1, 2, 3);
    partsengine::SFocusEventArgs focus;
    // Focus goes first and the click second, yet the map's observer notes a single code, 4, which
    // is the click's.
    view.GetController()->Subject().Notify(&focus, nullptr);
    view.GetController()->Subject().Notify(&click, nullptr);
    EXPECT_EQ(messages.codes, std::vector<int32_t>{4});
    onController.codes.clear();
    view.SetFocus(true);
    view.SetFocus(true);
    EXPECT_TRUE(view.HasFocus());
    view.SetFocus(false);
    // The second SetFocus(true) changes nothing and raises nothing, so gaining and losing focus
    // leave exactly one 19 and one 20 on the controller.
    EXPECT_EQ(onController.codes, (std::vector<int32_t>{19, 20}));
    EXPECT_FALSE(view.HasFocus());
    EXPECT_EQ(messages.codes, std::vector<int32_t>{4});
    // The observer lives on this test's stack while the controller lives on with the component, so
    // it has to be taken off before the function returns.
    view.GetController()->Subject().RemoveObserver(&onController);
    EXPECT_TRUE(view.reportsClickedNumber);
}

TEST_F(PartsViewTest, AControllerOutlivingItsViewReachesNothing) {
    const auto c = Make(1);
    // This shared pointer keeps the controller alive once its view is destroyed below.
    std::shared_ptr<partsengine::CPartsController> held = View(c).GetController();
    std::vector<partsengine::CPartsController*> targets, second;
    View(c).CollectInputTargets(targets, second, false);
    EXPECT_EQ(targets, std::vector<partsengine::CPartsController*>{held.get()});
    // The component's view is replaced (a placeholder type): the parts view
    // goes, the controller stays in the layer's targets.
    c->CreateView(3, 1);
    // A view that goes must clear this back pointer; the calls below reach the component through
    // it and would otherwise follow a dangling one.
    EXPECT_EQ(held->view, nullptr);
    partsengine::SMouseClickEventArgs click(0, 0, 0);
    held->Subject().Notify(&click, nullptr);  // AddressSanitizer watches this
    // Nor does the input state's own work reach it.
    EXPECT_EQ(held->GetComponent(), nullptr);
    EXPECT_FALSE(held->IsHit(0, 0));
    // Without a view these handlers have no component to act on and must simply return, leaving
    // the clicked flag unset.
    held->OnCursor();
    held->KeyReleased(1);
    EXPECT_FALSE(held->clicked);
}

TEST_F(PartsViewTest, TheInputStateReadsItsComponentThroughTheView) {
    const auto c = Make(1);
    c->GetModel().Clickable = true;
    c->GetModel().Swipe = 3;
    partsengine::CPartsController& controller = *View(c).GetController();
    // The controller holds no settings of its own for these: clickability, swipe mode and the
    // reported number, here the component's 1, are looked up through the view and follow the
    // model.
    EXPECT_EQ(controller.GetComponent(), c.get());
    EXPECT_TRUE(controller.IsClickable());
    EXPECT_EQ(controller.GetSwipeMode(), 3);
    EXPECT_EQ(controller.GetReportedNumber(), 1);
    EXPECT_TRUE(View(c).ReportsClickedNumber());
    View(c).SetReportsClickedNumber(false);
    EXPECT_FALSE(View(c).reportsClickedNumber);
}

}  // namespace
}  // namespace spritestest
