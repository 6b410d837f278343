// The engine's frame after a change: a layer that changed nothing for a
// frame hands the same sprites over again without updating its tree, while
// a layer beside it that animates is updated every frame; every kind of
// change must reach the very next frame's draw list (which sprites, in
// which order, where, with which picture).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cg/text/text_surface_cache.h"
#include "foundation/fast_buffers.h"
#include "foundation/format.h"
#include "foundation/id_manager.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/control_views.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_scene.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/script/parts_engine_library.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/first_picture_scene.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "parts/sprites/parts_view.h"
#include "support/frame_watch.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"

namespace spritestest {
namespace {

using Lines = std::vector<std::string>;

class PartsFrameChanges : public CPartsFrameTest {
public:
    static constexpr int32_t kLoopCGKind = 20;
    // The message window's show state handed to every frame; part 2 follows it.
    bool windowShown = true;
    partstest::CMainEXFileScope mainEX;
    partsengine::CGUIEngine* engine = nullptr;

    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        StartCGs(CFirstPictureScene::Archive());
        // The pointer, when input is on, rests where no part is.
        host.input.x = 600;
        host.input.y = 600;
        partsengine::RegisterPartsView();
        // The controls' plain pictures are constructions.
        partsengine::RegisterConstructionService();
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        engine = partsengine::GetPartsEngine();
        // A layer below whose looping CG part keeps it updating every frame; the
        // parts made afterwards go to a layer of their own above it.
        engine->GetComponent(3)->CreateView(kLoopCGKind, 1);
        ASSERT_FALSE(engine->FindComponent(3)->GetView()->IsSteady());
        partsengine::CGUIControllerStack& stack = engine->GetMainScene().GetStack();
        common::CIDManager& ids = stack.GetRegistry().GetSystemIds();
        const int32_t aux = ids.CreateID();
        stack.PushController(aux, ids.CreateID(), -1);
    }
    void TearDown() override {
        WaitForLoads();
        partsengine::DestroyPartsEngine();
        partsengine::ClearPartsEngineHost();
        partsengine::ResetViewTypes();
        partsengine::SetConstructionServiceMaker(nullptr);
        partsengine::SetAlphaClipperSourceFunction(nullptr);
        CPartsFrameTest::TearDown();
    }

    void RestPointer(int32_t x, int32_t y) {
        host.input.x = x;
        host.input.y = y;
    }
    std::shared_ptr<partsengine::CGUIComponent> Part(int32_t number) { return engine->FindComponent(number); }
    partsengine::CGUIPartsView& View(int32_t number) { return *Part(number)->ViewAs<partsengine::CGUIPartsView>(); }

    void MakePart(int32_t number, float x, float y) {
        const auto c = engine->GetComponent(number);
        ASSERT_TRUE(View(number).SetCG("white.png", 0, 1));
        ASSERT_TRUE(View(number).SetCG("green.png", 0, 2));
        c->GetModel().PosX = x;
        c->GetModel().PosY = y;
        // Its own state, not its parent's.
        c->GetModel().Clickable = true;
        c->GetModel().MessageWindowShowLink = number == 2;
    }

    // The child hangs under the parent, both made when missing.
    void Hang(int32_t parent, int32_t child) {
        const auto p = engine->GetComponent(parent);
        ASSERT_TRUE(p->AttachChild(child));
        p->GetModel().AddChild(child);
    }

    // Parts 1 and 2 made anew (the numbers in `gone` removed first) in the
    // top layer, the window shown, the pointer off them; then the layer
    // brought to stand still: `before` is the frame it hands over.
    void StandTwoParts(const std::function<void(PartsFrameChanges&)>& prepare, const std::vector<int32_t>& gone,
                       std::vector<std::string>& before, bool inputOn) {
        windowShown = true;
        RestPointer(600, 600);
        for (const int32_t number : gone)
            if (engine->FindComponent(number))
                engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({number});
        MakePart(1, 10.0f, 10.0f);
        MakePart(2, 100.0f, 10.0f);
        if (const auto layer = Part(1)->FindParent()) layer->SetModelValue(&partsengine::CGUIModel::ClipEnable, false);
        if (prepare) prepare(*this);
        // With input on, parts made this frame are hit where their first
        // update has not placed them yet: the frame after is the first
        // that stands.
        if (inputOn) static_cast<void>(Frame());
        before = Frame();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), before) << "frame " << i;
    }

    // One frame of the engine: each sprite handed over as "part:state at
    // x,y wWIDTH", found among the states of parts 1, 2 and 4.
    Lines Frame() {
        engine->UpdateFrame(16, 16, windowShown, 1.0f, 1.0f);
        Lines lines;
        for (const auto& sprite : Sprites().Renderer()->CurrentList().Sprites()) {
            std::string who = "?";
            for (const int32_t number : {1, 2, 4})
                for (int32_t s = 1; s <= 3 && Part(number); ++s) {
                    partsengine::CSprite* state = View(number).GetParts().GetSprite(s);
                    if (state->GetKind() == partsengine::kCGSpriteKind &&
                        static_cast<partsengine::CCGSprite*>(state)->Surface().sprite == sprite)
                        who = common::Format("%d:%d", number, s);
                }
            const Vector4& corner = sprite->ProjectedCorner(0);
            std::string line = common::Format("%s at %d,%d w%d", who.c_str(), int32_t(corner.x), int32_t(corner.y),
                                              sprite->Surface() ? sprite->Surface()->GetWidth() : -1);
            // What of the picture shows: its clip and where its area starts.
            if (sprite->Clip())
                line += common::Format(" clip %d,%d %dx%d", sprite->ClipRect().pos.x, sprite->ClipRect().pos.y,
                                       sprite->ClipRect().size.width, sprite->ClipRect().size.height);
            if (sprite->TexCoord(0) != 0.0f || sprite->TexCoord(1) != 0.0f)
                line += common::Format(" from %g,%g", double(sprite->TexCoord(0)), double(sprite->TexCoord(1)));
            lines.push_back(line);
        }
        Sprites().ClearDrawList();
        return lines;
    }

    // One frame of the engine as every sprite's place and alpha.
    Lines FrameWithAlphas() {
        engine->UpdateFrame(16, 16, windowShown, 1.0f, 1.0f);
        Lines lines;
        for (const auto& sprite : Sprites().Renderer()->CurrentList().Sprites()) {
            const Vector4& corner = sprite->ProjectedCorner(0);
            lines.push_back(common::Format("%d,%d a%d", int32_t(corner.x), int32_t(corner.y), sprite->Alpha()));
        }
        Sprites().ClearDrawList();
        return lines;
    }

    // One frame of the engine as every sprite's place, size, alpha and the
    // colour at the middle of its picture.
    Lines FrameLooks() {
        engine->UpdateFrame(16, 16, windowShown, 1.0f, 1.0f);
        Lines lines;
        for (const auto& sprite : Sprites().Renderer()->CurrentList().Sprites()) {
            const Vector4& corner = sprite->ProjectedCorner(0);
            ISurface* surface = sprite->Surface();
            std::string line = common::Format("%d,%d a%d", int32_t(corner.x), int32_t(corner.y), sprite->Alpha());
            if (surface && surface->GetWidth() > 0 && surface->GetHeight() > 0) {
                const uint8_t* p = surface->GetPixelAddress(surface->GetWidth() / 2, surface->GetHeight() / 2);
                line += common::Format(" %dx%d #%02x%02x%02x%02x", surface->GetWidth(), surface->GetHeight(), p[0],
                                       p[1], p[2], p[3]);
            }
            lines.push_back(line);
        }
        Sprites().ClearDrawList();
        return lines;
    }

    // A PartsEngine function called as the script's call instruction calls
    // it: each argument popped off a stack as the function's row declares
    // it (I int, F float, B bool). The result's value word.
    static int32_t Call(const char* name, const std::vector<float>& arguments) {
        const partsengine::SPartsFunctionRow* row = nullptr;
        for (uint32_t i = 0; i < partsengine::kPartsFunctionCount && !row; ++i)
            if (std::strcmp(partsengine::GetPartsFunctionRow(i)->name, name) == 0)
                row = partsengine::GetPartsFunctionRow(i);
        EXPECT_TRUE(row && std::strlen(row->kinds) == arguments.size()) << name;
        if (!row || std::strlen(row->kinds) != arguments.size()) return 0;
        std::vector<vant3vm::SHLLArg> owned(arguments.size());
        std::vector<vant3vm::SHLLArg*> args;
        for (size_t i = 0; i < arguments.size(); ++i) {
            const char kind = row->kinds[i];
            const int32_t code =
                kind == 'F' ? vant3vm::kTypeFloat : (kind == 'B' ? vant3vm::kTypeBool : vant3vm::kTypeInt);
            memory::CFastIntVector stack;
            EXPECT_TRUE(stack.PushBack(kind == 'F' ? std::bit_cast<int32_t>(arguments[i]) : int32_t(arguments[i])));
            EXPECT_TRUE(owned[i].PopFromStack(vant3vm::CObjType(code), stack)) << name << " " << i;
            args.push_back(&owned[i]);
        }
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, row->index, args.data());
        return result.payload;
    }
};

// Each table runs with the layers' input off and on: with input on, the
// input fits its hit shapes at every update, and the pointer rests where
// no part is.
class PartsFrameChangesInput : public PartsFrameChanges, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PartsFrameChanges::SetUp();
        if (HasFatalFailure() || !GetParam()) return;
        Call("BeginInputGuard", {});
        ASSERT_TRUE(engine->GetMainScene().GetStack().GetCurrent()->GetInput().enabled);
    }
};

INSTANTIATE_TEST_SUITE_P(Input, PartsFrameChangesInput, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& run) { return run.param ? "On" : "Off"; });

TEST_P(PartsFrameChangesInput, TheFrameAfterAChangeShowsIt) {
    const testsupport::CFrameCheckOff off("draw states poked past every writer show whether a layer was updated");
    struct SCase {
        const char* what;
        std::function<void(PartsFrameChanges&)> change;
        Lines expected;
        // Written before the layer comes to stand still.
        std::function<void(PartsFrameChanges&)> prepare = nullptr;
        // With input on, where the input decides differently.
        Lines expectedWithInput = {};
        // With input on, the first frame after shows the input's answer
        // for the shapes before the change.
        bool inputFollowsAFrameLater = false;
    };
    const SCase cases[] = {
        {"a model value", [](PartsFrameChanges& t) { t.Part(1)->GetModel().PosX = 50.0f; },
         {"1:1 at 50,10 w32", "2:1 at 100,10 w32"}},
        {"visibility", [](PartsFrameChanges& t) { t.Part(2)->GetModel().Show = false; }, {"1:1 at 10,10 w32"}},
        {"z order", [](PartsFrameChanges& t) { t.Part(1)->GetModel().PosZ = 5; },
         {"2:1 at 100,10 w32", "1:1 at 10,10 w32"}},
        // With input on, the input sets the state of a part it can hit
        // from the pointer at every update: off the part, the normal one.
        {"the shown state", [](PartsFrameChanges& t) { t.View(1).SetState(2); },
         {"1:2 at 10,10 w40", "2:1 at 100,10 w32"}, nullptr, {"1:1 at 10,10 w32", "2:1 at 100,10 w32"}},
        {"a state's sprite replaced by another kind",
         [](PartsFrameChanges& t) { t.View(2).GetParts().PrepareSprite(partsengine::kRectangleDetectionSpriteKind, 1); },
         {"1:1 at 10,10 w32"}},
        {"a CG that finishes loading while the layer stands still",
         [](PartsFrameChanges& t) {
             ASSERT_TRUE(t.View(2).SetCGByName("green.png", 1));
             (void)t.Frame();
             WaitForLoads();
         },
         {"1:1 at 10,10 w32", "2:1 at 100,10 w40"}},
        {"the message window hidden", [](PartsFrameChanges& t) { t.windowShown = false; }, {"1:1 at 10,10 w32"}},
        {"a part removed", [](PartsFrameChanges& t) { t.engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({2}); },
         {"1:1 at 10,10 w32"}},
        {"the clip area", [](PartsFrameChanges& t) { t.Part(1)->SetClipArea(0, 0, 20, 20); },
         {"1:1 at 10,10 w32 clip 10,9 20x20", "2:1 at 100,10 w32"}},
        {"a CG's surface area",
         [](PartsFrameChanges& t) {
             static_cast<partsengine::CCGSprite*>(t.View(1).GetParts().GetSprite(1))->SetSurfaceArea(8, 4, 16, 16);
         },
         {"1:1 at 10,10 w32 from 8,4", "2:1 at 100,10 w32"}},
        {"the clip no longer inherited", [](PartsFrameChanges& t) { t.Part(2)->SetInheritsClipping(false); },
         {"1:1 at 10,10 w32 clip 0,0 400x300", "2:1 at 100,10 w32"},
         [](PartsFrameChanges& t) {
             const auto layer = t.Part(2)->FindParent();
             ASSERT_TRUE(layer);
             layer->SetClipArea(0, 0, 400, 300);
         }},
        // A part moved past another is drawn in its new place in the order
        // at once. With input on, the pointer resting over the same shapes
        // is not tested again while the layer stands; a part moved from
        // under it or under it is. The input tests the shapes of the frame
        // before the layer's update, so the part's look follows a frame
        // later.
        {"a part moved from under the resting pointer", [](PartsFrameChanges& t) { t.Part(1)->SetPos(300.0f, 10.0f); },
         {"2:1 at 100,10 w32", "1:1 at 300,10 w32"}, [](PartsFrameChanges& t) { t.RestPointer(20, 20); }, {}, true},
        {"a part moved under the resting pointer", [](PartsFrameChanges& t) { t.Part(1)->SetPos(300.0f, 10.0f); },
         {"2:1 at 100,10 w32", "1:1 at 300,10 w32"}, [](PartsFrameChanges& t) { t.RestPointer(320, 20); },
         {"2:1 at 100,10 w32", "1:2 at 300,10 w40"}, true},
        // Two parts under the resting pointer: the one raised above the
        // other takes the pointer from it.
        {"a part raised over another under the resting pointer",
         [](PartsFrameChanges& t) { t.Part(1)->GetModel().PosZ = 5; }, {"2:1 at 20,20 w32", "1:1 at 10,10 w32"},
         [](PartsFrameChanges& t) {
             t.Part(2)->SetPos(20.0f, 20.0f);
             t.RestPointer(30, 30);
         },
         {"2:1 at 20,20 w32", "1:2 at 10,10 w40"}, true},
        // The part over another under the resting pointer moved away: the
        // one beneath, which it hid from the pointer, takes it.
        {"a part moved off another under the resting pointer",
         [](PartsFrameChanges& t) { t.Part(2)->SetPos(300.0f, 10.0f); }, {"1:1 at 10,10 w32", "2:1 at 300,10 w32"},
         [](PartsFrameChanges& t) {
             t.Part(2)->SetPos(20.0f, 20.0f);
             t.RestPointer(30, 30);
         },
         {"1:2 at 10,10 w40", "2:1 at 300,10 w32"}, true},
    };
    const Lines still = {"1:1 at 10,10 w32", "2:1 at 100,10 w32"};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lines before;
        StandTwoParts(c.prepare, {1, 2}, before, GetParam());
        if (HasFatalFailure()) return;
        // Standing still, the layer's tree is not updated, though the layer
        // below updates every frame: a draw state written past every writer
        // stays as written.
        Part(1)->GetDrawState().Alpha = 7;
        ASSERT_EQ(Frame(), before);
        if (!c.prepare) {
            EXPECT_EQ(before, still);
        }
        ASSERT_EQ(Part(1)->GetDrawState().Alpha, 7) << "the still frame was not handed over again";

        c.change(*this);
        const Lines& expected = GetParam() && !c.expectedWithInput.empty() ? c.expectedWithInput : c.expected;
        if (GetParam() && c.inputFollowsAFrameLater) {
            static_cast<void>(Frame());
        } else {
            EXPECT_EQ(Frame(), expected) << "the first frame after";
        }
        EXPECT_EQ(Frame(), expected) << "and the frames after it";
        EXPECT_EQ(Frame(), expected);
    }
}

// What only reads changes nothing a frame draws: a layer standing still is
// handed over as it was through any number of reads, as a script that polls
// its parts every frame makes them. A write through the same way in shows
// at the very next frame.
TEST_P(PartsFrameChangesInput, ReadsLeaveTheLayerStillAndWritesThroughTheSameWayShow) {
    const testsupport::CFrameCheckOff off("draw states poked past every writer show whether a layer was updated");
    const auto bits = [](float value) { return std::bit_cast<int32_t>(value); };
    struct SCase {
        const char* what;
        // Written before the layer comes to stand still.
        std::function<void(PartsFrameChanges&)> prepare;
        std::function<void(PartsFrameChanges&)> read;
        std::function<void(PartsFrameChanges&)> write;
        Lines written;
        // With input on, where the input decides differently.
        Lines writtenWithInput = {};
    };
    const SCase cases[] = {
        {"the library's model getters", nullptr,
         [&](PartsFrameChanges&) {
             EXPECT_EQ(Call("GetComponentPosX", {1}), bits(10.0f));
             EXPECT_EQ(Call("GetComponentZ", {2}), 0);
             EXPECT_EQ(Call("GetComponentAlpha", {1}), 255);
             EXPECT_EQ(Call("IsComponentShow", {2}), 1);
             EXPECT_EQ(Call("IsComponentClipEnabled", {1}), 0);
             EXPECT_EQ(Call("GetComponentChildCount", {1}), 0);
             EXPECT_EQ(Call("IsComponentPixelHitTest", {2}), 0);
         },
         [](PartsFrameChanges&) { Call("SetComponentPos", {1, 50.0f, 10.0f}); },
         {"1:1 at 50,10 w32", "2:1 at 100,10 w32"}},
        {"the library's screen geometry", nullptr,
         [](PartsFrameChanges&) {
             EXPECT_NEAR(std::bit_cast<float>(Call("GetComponentScreenX", {2})), 100.0f, 0.01f);
             static_cast<void>(Call("GetComponentAbsoluteZ", {1}));
         },
         [](PartsFrameChanges&) { Call("SetComponentShow", {2, 0}); }, {"1:1 at 10,10 w32"}},
        {"the library's reads of a part's view and sprite", nullptr,
         [](PartsFrameChanges&) {
             EXPECT_EQ(Call("GetComponentViewKind", {1, 1}), partsengine::kCGSpriteKind);
             EXPECT_EQ(Call("GetComponentState", {1}), 1);
             EXPECT_EQ(Call("GetPartsCGTransform", {2, 2}), 0);
         },
         [](PartsFrameChanges&) { Call("SetComponentZ", {1, 5}); }, {"2:1 at 100,10 w32", "1:1 at 10,10 w32"}},
        {"a typed view accessor", nullptr,
         [](PartsFrameChanges& t) {
             EXPECT_EQ(t.Part(1)->GetPartsView(), t.Part(1)->GetView());
             EXPECT_NE(t.engine->GetPartsViewByNumber(2), nullptr);
         },
         // With input on, the input sets a part's state from the pointer.
         [](PartsFrameChanges&) { Call("SetComponentState", {1, 2}); }, {"1:2 at 10,10 w40", "2:1 at 100,10 w32"},
         {"1:1 at 10,10 w32", "2:1 at 100,10 w32"}},
        {"a hit test through an alpha clipper",
         [](PartsFrameChanges&) { Call("SetComponentAlphaClipper", {2, 1}); },
         [](PartsFrameChanges& t) {
             ASSERT_EQ(t.Part(2)->GetDrawState().AlphaClipper, t.Part(1));
             // On part 2 but off its clipper, part 1.
             EXPECT_EQ(Call("HitTestComponent", {2, 110, 20, 1}), 0);
             EXPECT_FALSE(std::as_const(*t.Part(1)).GetModel().PixelHitTest);
         },
         [](PartsFrameChanges&) { Call("SetComponentPos", {2, 120.0f, 10.0f}); },
         {"1:1 at 10,10 w32", "2:1 at 120,10 w32"}},
    };
    const Lines still = {"1:1 at 10,10 w32", "2:1 at 100,10 w32"};
    // Each case on its own: one that fails does not hide the next.
    const auto run = [&](const SCase& c) {
        for (const int32_t number : {1, 2})
            if (engine->FindComponent(number))
                engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({number});
        MakePart(1, 10.0f, 10.0f);
        MakePart(2, 100.0f, 10.0f);
        if (c.prepare) c.prepare(*this);
        if (GetParam()) static_cast<void>(Frame());
        for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), still) << "frame " << i;
        // A draw state written past every writer stays as written only while
        // the layer is handed over without an update.
        Part(1)->GetDrawState().Alpha = 7;
        for (int i = 0; i < 3; ++i) {
            c.read(*this);
            ASSERT_EQ(Frame(), still) << "frame " << i;
            ASSERT_EQ(Part(1)->GetDrawState().Alpha, 7) << "the layer was updated after a read, frame " << i;
        }
        c.write(*this);
        const Lines& written = GetParam() && !c.writtenWithInput.empty() ? c.writtenWithInput : c.written;
        EXPECT_EQ(Frame(), written) << "the first frame after the write";
        EXPECT_EQ(Frame(), written);
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
}

// Two layers of still parts: parts 1 and 2 in the lower, part 4 in the
// upper. A change marks only the layer whose tree holds what changed: that
// layer shows it at the next frame, the other is handed over as it was
// (its tree not updated). A change that moves something into the other
// layer, or reaches it through a parent there, shows there; what no single
// layer owns updates both.
TEST_P(PartsFrameChangesInput, AChangeInOneLayerLeavesTheOtherHandedOver) {
    const testsupport::CFrameCheckOff off("draw states poked past every writer show whether a layer was updated");
    partsengine::CGUIControllerStack& stack = engine->GetMainScene().GetStack();
    const int32_t lower = stack.GetCurrent()->GetRootNumber();
    common::CIDManager& ids = stack.GetRegistry().GetSystemIds();
    const int32_t aux = ids.CreateID();
    const int32_t upper = ids.CreateID();
    stack.PushController(aux, upper, -1);
    const auto moveTo = [this](int32_t root, int32_t number) {
        const auto parent = engine->FindComponent(root);
        ASSERT_TRUE(parent && parent->AttachChild(number));
        parent->GetModel().AddChild(number);
    };
    struct SCase {
        const char* what;
        // Written before the layers come to stand still.
        std::function<void(PartsFrameChanges&)> prepare;
        std::function<void(PartsFrameChanges&)> change;
        Lines expected;
        // The part whose layer must be handed over unchanged; 0 for none.
        int32_t standing = 0;
        // With input on, where the input decides differently.
        Lines expectedWithInput = {};
        // The part whose layer must be updated though nothing in it changed.
        int32_t reached = 0;
    };
    // Part 1 clips part 4: its mask reaches the upper layer.
    const auto clipFourByOne = [](PartsFrameChanges&) { Call("SetComponentAlphaClipper", {4, 1}); };
    const SCase cases[] = {
        {"a model value in the lower layer", nullptr, [](PartsFrameChanges& t) { t.Part(1)->GetModel().PosX = 50.0f; },
         {"1:1 at 50,10 w32", "2:1 at 100,10 w32", "4:1 at 200,100 w32"}, 4},
        {"a position in the upper layer", nullptr, [](PartsFrameChanges& t) { t.Part(4)->SetPos(250.0f, 100.0f); },
         {"1:1 at 10,10 w32", "2:1 at 100,10 w32", "4:1 at 250,100 w32"}, 1},
        {"a clip area in the upper layer", nullptr, [](PartsFrameChanges& t) { t.Part(4)->SetClipArea(0, 0, 20, 20); },
         {"1:1 at 10,10 w32", "2:1 at 100,10 w32", "4:1 at 200,100 w32 clip 200,99 20x20"}, 1},
        {"a part moved under a parent in the upper layer", nullptr, [&](PartsFrameChanges&) { moveTo(4, 2); },
         {"1:1 at 10,10 w32", "4:1 at 200,100 w32", "2:1 at 300,110 w32"}},
        {"a part moved to the upper layer, then changed there", [&](PartsFrameChanges&) { moveTo(upper, 2); },
         [](PartsFrameChanges& t) { t.Part(2)->SetPos(120.0f, 10.0f); },
         {"1:1 at 10,10 w32", "2:1 at 120,10 w32", "4:1 at 200,100 w32"}, 1},
        {"a part moved back to the lower layer", [&](PartsFrameChanges&) { moveTo(upper, 1); },
         [&](PartsFrameChanges& t) {
             moveTo(lower, 1);
             t.Part(1)->SetPos(30.0f, 10.0f);
         },
         {"1:1 at 30,10 w32", "2:1 at 100,10 w32", "4:1 at 200,100 w32"}},
        {"a parent in the upper layer moved", [&](PartsFrameChanges&) { moveTo(4, 2); },
         [](PartsFrameChanges& t) { t.Part(4)->SetPos(250.0f, 100.0f); },
         {"1:1 at 10,10 w32", "4:1 at 250,100 w32", "2:1 at 350,110 w32"}, 1},
        {"a parent in the upper layer hidden", [&](PartsFrameChanges&) { moveTo(4, 2); },
         [](PartsFrameChanges& t) { t.Part(4)->GetModel().Show = false; }, {"1:1 at 10,10 w32"}, 1},
        {"the message window hidden", nullptr, [](PartsFrameChanges& t) { t.windowShown = false; },
         {"1:1 at 10,10 w32", "4:1 at 200,100 w32"}},
        {"a part of the upper layer removed", nullptr,
         [](PartsFrameChanges& t) { t.engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({4}); },
         {"1:1 at 10,10 w32", "2:1 at 100,10 w32"}},
        // The input is the lower layer's: the pointer coming to rest over
        // part 1 shows its hover state there alone.
        {"the pointer resting over a part of the lower layer", nullptr,
         [](PartsFrameChanges& t) { t.RestPointer(20, 20); },
         {"1:1 at 10,10 w32", "2:1 at 100,10 w32", "4:1 at 200,100 w32"}, 4,
         {"1:2 at 10,10 w40", "2:1 at 100,10 w32", "4:1 at 200,100 w32"}},
        // Last: a clipper's entry stays for the engine's life, and with it
        // every mark reaches every layer.
        {"a clipper in the lower layer moved", clipFourByOne,
         [](PartsFrameChanges& t) { t.Part(1)->SetPos(30.0f, 10.0f); },
         {"1:1 at 30,10 w32", "2:1 at 100,10 w32", "4:1 at 200,100 w32"}, 0, {}, 4},
        {"the pointer resting over a clipper in the lower layer", clipFourByOne,
         [](PartsFrameChanges& t) { t.RestPointer(20, 20); },
         {"1:1 at 10,10 w32", "2:1 at 100,10 w32", "4:1 at 200,100 w32"}, 0,
         {"1:2 at 10,10 w40", "2:1 at 100,10 w32", "4:1 at 200,100 w32"}, 4},
    };
    const Lines still = {"1:1 at 10,10 w32", "2:1 at 100,10 w32", "4:1 at 200,100 w32"};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        windowShown = true;
        RestPointer(600, 600);
        for (const int32_t number : {1, 2, 4})
            if (engine->FindComponent(number)) stack.GetRegistry().RemoveComponents({number});
        stack.SetCurrentController(upper);
        MakePart(4, 200.0f, 100.0f);
        stack.SetCurrentController(lower);
        MakePart(1, 10.0f, 10.0f);
        MakePart(2, 100.0f, 10.0f);
        for (const int32_t root : {lower, upper})
            engine->FindComponent(root)->SetModelValue(&partsengine::CGUIModel::ClipEnable, false);
        if (c.prepare) c.prepare(*this);
        if (GetParam()) static_cast<void>(Frame());
        const Lines before = Frame();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), before) << "frame " << i;
        if (!c.prepare) {
            EXPECT_EQ(before, still);
        }
        // A draw state written past every writer stays as written only
        // while its layer is handed over without an update.
        for (const int32_t number : {1, 4}) Part(number)->GetDrawState().Alpha = 7;
        ASSERT_EQ(Frame(), before);
        for (const int32_t number : {1, 4})
            ASSERT_EQ(Part(number)->GetDrawState().Alpha, 7) << "part " << number << "'s layer was updated";

        c.change(*this);
        const Lines& expected = GetParam() && !c.expectedWithInput.empty() ? c.expectedWithInput : c.expected;
        EXPECT_EQ(Frame(), expected) << "the first frame after";
        if (c.standing != 0) {
            EXPECT_EQ(Part(c.standing)->GetDrawState().Alpha, 7) << "the other layer was updated";
        }
        EXPECT_EQ(Frame(), expected) << "and the frames after it";
        EXPECT_EQ(Frame(), expected);
        if (c.standing != 0) {
            EXPECT_EQ(Part(c.standing)->GetDrawState().Alpha, 7) << "the other layer was updated later";
        }
        // Reached only through the change: without input the pointer
        // rests on nothing that shows.
        if (c.reached != 0 && (GetParam() || c.expectedWithInput.empty())) {
            EXPECT_NE(Part(c.reached)->GetDrawState().Alpha, 7) << "the layer the change reaches was handed over";
        }
    }
}

// A change updates what it marks: the changed part and its subtree, or the
// subtree of a view above it other than a part's, which may place its
// children; every other part of the layer hands its sprites over as they
// were, its draw state not composed again (its pass number stays). What the
// frame shows is what a pass over the whole tree shows.
TEST_P(PartsFrameChangesInput, AChangeUpdatesOnlyWhatItMarks) {
    const testsupport::CFrameCheckOff off("the pass numbers show which parts a frame composed again");
    partsengine::RegisterControlViews();
    struct SCase {
        const char* what;
        std::function<void(PartsFrameChanges&)> prepare;
        std::function<void(PartsFrameChanges&)> change;
        Lines expected;
        // The parts whose draw states the frame composes again, and the
        // ones it leaves as they were.
        std::vector<int32_t> composed;
        std::vector<int32_t> kept;
        // With input on, where the input decides differently.
        Lines expectedWithInput = {};
        std::vector<int32_t> composedWithInput = {};
    };
    const SCase cases[] = {
        {"a value of one part", nullptr, [](PartsFrameChanges& t) { t.Part(1)->SetPos(50.0f, 10.0f); },
         {"1:1 at 50,10 w32", "2:1 at 100,10 w32"}, {1}, {2}},
        {"a parent's value reaches its child", [](PartsFrameChanges& t) { t.Hang(1, 2); },
         [](PartsFrameChanges& t) { t.Part(1)->SetPos(50.0f, 10.0f); }, {"1:1 at 50,10 w32", "2:1 at 150,20 w32"},
         {1, 2}, {}},
        {"a child's value leaves its parent", [](PartsFrameChanges& t) { t.Hang(1, 2); },
         [](PartsFrameChanges& t) { t.Part(2)->SetPos(120.0f, 10.0f); }, {"1:1 at 10,10 w32", "2:1 at 130,20 w32"},
         {2}, {1}},
        // The box places part 2 at its own origin.
        {"a part under a view that places its children",
         [](PartsFrameChanges& t) {
             t.engine->GetComponent(5)->CreateView(partsengine::viewtype::kLayoutBox, 1);
             t.Hang(5, 2);
         },
         [](PartsFrameChanges& t) { t.Part(2)->GetModel().Alpha = 128; }, {"2:1 at 0,0 w32", "1:1 at 10,10 w32"},
         {5, 2}, {1}},
        {"a part under a held lock",
         [](PartsFrameChanges& t) {
             t.Hang(1, 2);
             static_cast<void>(t.Frame());
             t.Part(1)->GetModel().UpdateLock = 2;
         },
         [](PartsFrameChanges& t) { t.Part(2)->SetPos(120.0f, 10.0f); }, {"1:1 at 10,10 w32", "2:1 at 110,20 w32"},
         {}, {1, 2}},
        {"a part raised past its sibling", nullptr, [](PartsFrameChanges& t) { t.Part(1)->GetModel().PosZ = 5; },
         {"2:1 at 100,10 w32", "1:1 at 10,10 w32"}, {1}, {2}},
        {"a part hidden", nullptr, [](PartsFrameChanges& t) { t.Part(2)->GetModel().Show = false; },
         {"1:1 at 10,10 w32"}, {2}, {1}},
        // With input on, the input shows part 1's hover state: that part alone.
        {"the pointer coming to rest over a part", nullptr, [](PartsFrameChanges& t) { t.RestPointer(20, 20); },
         {"1:1 at 10,10 w32", "2:1 at 100,10 w32"}, {}, {1, 2}, {"1:2 at 10,10 w40", "2:1 at 100,10 w32"}, {1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lines before;
        StandTwoParts(c.prepare, {5, 1, 2}, before, GetParam());
        if (HasFatalFailure()) return;
        std::vector<int32_t> watched = c.composed;
        watched.insert(watched.end(), c.kept.begin(), c.kept.end());
        std::vector<uint64_t> passes;
        for (const int32_t number : watched) passes.push_back(Part(number)->GetPassNumber());

        c.change(*this);
        const bool input = GetParam() && !c.expectedWithInput.empty();
        const Lines& expected = input ? c.expectedWithInput : c.expected;
        const std::vector<int32_t>& composed = input ? c.composedWithInput : c.composed;
        EXPECT_EQ(Frame(), expected) << "the first frame after";
        for (size_t i = 0; i < watched.size(); ++i) {
            const int32_t number = watched[i];
            const bool again = std::find(composed.begin(), composed.end(), number) != composed.end();
            EXPECT_EQ(Part(number)->GetPassNumber() != passes[i], again)
                << "part " << number << (again ? " was not composed again" : " was composed again");
        }
        EXPECT_EQ(Frame(), expected) << "and the frames after it";
        // A pass over the whole tree finds the same.
        partsengine::MarkDrawnChanged();
        EXPECT_EQ(Frame(), expected) << "after a pass over the whole tree";
    }
}

// Many parts, some hanging under others and one under a layout box, a few
// of them changed at each frame (place, depth, visibility, alpha, lock,
// shown state, clip area) while the pointer moves among them: every frame
// the passes over the marked parts hand over is the one a pass over the
// whole tree hands over.
TEST_P(PartsFrameChangesInput, PassesOverMarkedPartsAgreeWithTheWholeTree) {
    partsengine::RegisterControlViews();
    constexpr int32_t kFirst = 10;
    constexpr int32_t kCount = 30;
    for (const uint32_t run : {1u, 2u, 3u}) {
        for (int32_t number = kFirst; number <= kFirst + kCount; ++number)
            if (engine->FindComponent(number))
                engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({number});
        for (int32_t i = 0; i < kCount; ++i) {
            MakePart(kFirst + i, float((i * 37) % 300), float((i * 53) % 200));
            // Every fifth part hangs under the one before it.
            if (i % 5 == 4) Hang(kFirst + i - 1, kFirst + i);
        }
        engine->GetComponent(kFirst + kCount)->CreateView(partsengine::viewtype::kLayoutBox, 1);
        Hang(kFirst + kCount, kFirst + 7);
        RestPointer(40, 40);
        static_cast<void>(Frame());
        uint32_t seed = run * 7919u;
        const auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % range;
        };
        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE(common::Format("run %u step %d", run, step));
            for (uint32_t n = next(4) + 1; n > 0; --n) {
                const auto part = Part(kFirst + int32_t(next(kCount)));
                switch (next(9)) {
                case 0: part->SetPos(float(next(300)), float(next(200))); break;
                case 1: part->GetModel().PosZ = int32_t(next(3)); break;
                case 2: part->GetModel().Show = !std::as_const(*part).GetModel().Show; break;
                case 3: part->GetModel().Alpha = int32_t(next(2)) * 200 + 55; break;
                case 4: part->GetModel().UpdateLock = uint8_t(next(3)); break;
                case 5: View(part->GetNumber()).SetState(int32_t(next(3)) + 1); break;
                case 6: RestPointer(int32_t(next(330)), int32_t(next(230))); break;
                case 7: part->SetClipArea(0, 0, int32_t(next(40)), int32_t(next(40))); break;
                default: part->SetPos(part->GetPosX() + 1.0f, part->GetPosY()); break;
                }
            }
            Lines marked = Frame();
            // With input on, the input answers the new shapes at the frame after.
            if (GetParam()) marked = Frame();
            partsengine::MarkDrawnChanged();
            ASSERT_EQ(Frame(), marked);
        }
    }
}

// Where a marked part cannot be passed over alone, the frame is still the
// whole pass's: a part held by its lock, or under a held parent, is shown,
// hidden and placed in the order as its model says, and a state written
// under a view that places its children is told to the input at once.
TEST_P(PartsFrameChangesInput, MarkedPassesShowWhatTheWholeTreeShows) {
    partsengine::RegisterControlViews();
    struct SCase {
        const char* what;
        std::function<void(PartsFrameChanges&)> prepare;
        std::function<void(PartsFrameChanges&)> change;
    };
    const SCase cases[] = {
        {"a held part hidden", [](PartsFrameChanges&) { Call("SetComponentUpdateLock", {2, 1}); },
         [](PartsFrameChanges&) { Call("SetComponentShow", {2, 0}); }},
        {"a held part made transparent", [](PartsFrameChanges&) { Call("SetComponentUpdateLock", {2, 1}); },
         [](PartsFrameChanges&) { Call("SetComponentAlpha", {2, 0}); }},
        {"a held part raised over another",
         [](PartsFrameChanges& t) {
             t.Part(2)->SetPos(20.0f, 20.0f);
             Call("SetComponentUpdateLock", {1, 1});
         },
         [](PartsFrameChanges&) { Call("SetComponentZ", {1, 5}); }},
        {"a parent raised, its child held",
         [](PartsFrameChanges& t) {
             t.Hang(1, 2);
             t.MakePart(4, 105.0f, 15.0f);
             Call("SetComponentZ", {4, 3});
             Call("SetComponentUpdateLock", {2, 1});
         },
         [](PartsFrameChanges&) { Call("SetComponentZ", {1, 5}); }},
        {"a part under a held parent hidden",
         [](PartsFrameChanges& t) {
             t.Hang(1, 2);
             Call("SetComponentUpdateLock", {1, 1});
         },
         [](PartsFrameChanges&) { Call("SetComponentShow", {2, 0}); }},
        {"a state written under a view that places its children",
         [](PartsFrameChanges& t) {
             t.engine->GetComponent(5)->CreateView(partsengine::viewtype::kLayoutBox, 1);
             t.Hang(5, 1);
         },
         [](PartsFrameChanges& t) { t.View(1).SetState(2); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lines before;
        StandTwoParts(c.prepare, {5, 4, 1, 2}, before, GetParam());
        if (HasFatalFailure()) return;
        c.change(*this);
        const Lines first = Frame();
        const Lines second = Frame();
        partsengine::MarkDrawnChanged();
        const Lines whole = Frame();
        EXPECT_EQ(first, whole) << "the first frame after";
        EXPECT_EQ(second, whole) << "the frame after it";
    }
}

// With the input on, a pass over a standing layer tells the pointer only
// to what changed and to the parts it is over, and ages only the timers a
// pass can see; those of the parts it skips still count every pass. The
// hover time of the part under the resting pointer goes on at every pass
// while another part moves; a click arms its part's double click for 500 ms,
// counted while the pointer and the focus are elsewhere, so that a click
// after longer is a single one.
// A transition begun after a change starts from the frame drawn before it
// and ends on the frame after: the snapshot keeps the parts' sprites as
// they were drawn, whichever way the change reached them.
TEST_F(PartsFrameChanges, ATransitionAfterAChangeStartsFromTheFrameBefore) {
    struct SCase {
        const char* what;
        std::function<void(PartsFrameChanges&)> change;
    };
    const SCase cases[] = {
        {"a part moved", [](PartsFrameChanges& t) { t.Part(1)->SetPos(50.0f, 40.0f); }},
        {"a part hidden", [](PartsFrameChanges& t) { t.Part(2)->GetModel().Show = false; }},
        {"a part made translucent", [](PartsFrameChanges& t) { t.Part(1)->GetModel().Alpha = 100; }},
        {"another state shown", [](PartsFrameChanges& t) { t.View(1).SetState(2); }},
        {"a part removed", [](PartsFrameChanges& t) { t.engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({2}); }},
        {"the clip area", [](PartsFrameChanges& t) { t.Part(1)->SetClipArea(0, 0, 20, 20); }},
        {"a CG's surface area",
         [](PartsFrameChanges& t) {
             static_cast<partsengine::CCGSprite*>(t.View(1).GetParts().GetSprite(1))->SetSurfaceArea(8, 4, 16, 16);
         }},
    };
    // Colour channels within 2 at every pixel.
    const auto same = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (i % 4 != 3 && std::abs(int(a[i]) - int(b[i])) > 2) return false;
        return true;
    };
    const auto transitionFrame = [this](float rate) {
        EXPECT_TRUE(Sprites().UpdateTransition(rate));
        graphengined3d11::CGraphEngine& graphics = *CPartsFrameTest::engine;
        EXPECT_TRUE(Sprites().Renderer()->Draw(&graphics));
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(graphics.GetDevice()->ReadBack(graphics.Device().SwapChain()->GetBuffer(), rgba));
        return rgba;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lines standing;
        StandTwoParts(nullptr, {1, 2}, standing, false);
        if (HasFatalFailure()) return;
        engine->UpdateFrame(16, 16, windowShown, 1.0f, 1.0f);
        const std::vector<uint8_t> before = DrawFrame();
        c.change(*this);
        engine->UpdateFrame(16, 16, windowShown, 1.0f, 1.0f);
        ASSERT_TRUE(Sprites().BeginTransition(1));
        const std::vector<uint8_t> start = transitionFrame(0.0f);
        const std::vector<uint8_t> end = transitionFrame(1.0f);
        ASSERT_TRUE(Sprites().EndTransition());
        const std::vector<uint8_t> after = DrawFrame();
        ASSERT_FALSE(same(before, after)) << "the change shows";
        EXPECT_TRUE(same(start, before));
        EXPECT_TRUE(same(end, after));
    }
}

TEST_F(PartsFrameChanges, TheTimersOfThePartsAPassSkipsGoOn) {
    Call("BeginInputGuard", {});
    Lines before;
    StandTwoParts([](PartsFrameChanges& t) { t.RestPointer(20, 20); }, {1, 2}, before, true);
    if (HasFatalFailure()) return;
    partsengine::CGUIMessageList& messages = engine->GetMainScene().GetMessages();
    // Past the first 500 ms, when any click might still arm a double click.
    for (int i = 0; i < 40; ++i) static_cast<void>(Frame());
    const auto events = [&messages](int32_t number) {
        Lines lines;
        for (const partsengine::CGUIMessage& m : messages.GetList(partsengine::CGUIMessageList::kMainList))
            if (m.Number == number) {
                std::string line = partsengine::GUIEventNames[m.Code];
                for (const partsengine::CGUIMessageVariable& v : m.Variables) line += " " + v.ToText();
                lines.push_back(line);
            }
        messages.ClearAll();
        return lines;
    };
    (void)events(1);
    for (int i = 1; i <= 3; ++i) {
        Part(2)->SetPos(100.0f + float(i), 10.0f);
        static_cast<void>(Frame());
    }
    std::vector<int32_t> hover;
    for (const std::string& line : events(1))
        if (line.rfind("MouseOnCursor ", 0) == 0) hover.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
    ASSERT_EQ(hover.size(), 3u);
    EXPECT_EQ(hover[1] - hover[0], 16);
    EXPECT_EQ(hover[2] - hover[1], 16);

    const auto click = [this](int32_t x, int32_t y, int32_t releaseX, int32_t releaseY) {
        RestPointer(x, y);
        static_cast<void>(Frame());
        host.input.down[1] = true;
        static_cast<void>(Frame());
        RestPointer(releaseX, releaseY);
        static_cast<void>(Frame());
        host.input.down[1] = false;
        static_cast<void>(Frame());
    };
    click(20, 20, 20, 20);
    // The focus taken by a press on the other part, released off it.
    click(120, 20, 600, 600);
    for (int i = 0; i < 40; ++i) static_cast<void>(Frame());
    (void)events(1);
    click(20, 20, 20, 20);
    const Lines second = events(1);
    EXPECT_NE(std::find(second.begin(), second.end(), "MouseClick 20 20 1"), second.end());
    EXPECT_EQ(std::find(second.begin(), second.end(), "MouseDoubleClick 20 20 1"), second.end());
}

// The keys' timer of a part that lost the focus with a key still held goes
// on while the passes skip it: when a press as the pointer comes back gives
// it the focus again, the held key repeats at once, as it is overdue.
TEST_F(PartsFrameChanges, AKeyHeldThroughAFocusElsewhereRepeatsWhenTheFocusComesBack) {
    Call("BeginInputGuard", {});
    Lines before;
    StandTwoParts([](PartsFrameChanges& t) { t.RestPointer(20, 20); }, {1, 2}, before, true);
    if (HasFatalFailure()) return;
    constexpr int32_t kKey = 65;
    partsengine::CGUIMessageList& messages = engine->GetMainScene().GetMessages();
    for (int i = 0; i < 40; ++i) static_cast<void>(Frame());
    host.input.down[1] = true;
    static_cast<void>(Frame());
    host.input.down[1] = false;
    // Held past the click's 500 ms: the key repeats every 80 ms meanwhile.
    host.input.down[kKey] = true;
    for (int i = 0; i < 40; ++i) static_cast<void>(Frame());
    ASSERT_TRUE(View(1).HasFocus());
    // The focus moved by the views themselves, between passes.
    View(1).SetFocus(false);
    View(2).SetFocus(true);
    RestPointer(600, 600);
    for (int i = 0; i < 60; ++i) static_cast<void>(Frame());
    messages.ClearAll();
    // Pressed as the pointer comes back over it.
    RestPointer(20, 20);
    host.input.down[1] = true;
    static_cast<void>(Frame());
    bool repeated = false;
    for (const partsengine::CGUIMessage& m : messages.GetList(partsengine::CGUIMessageList::kMainList))
        if (m.Number == 1 && std::string(partsengine::GUIEventNames[m.Code]) == "KeyPress" &&
            m.Variables.size() == 1 && m.Variables[0].IntValue == kKey)
            repeated = true;
    EXPECT_TRUE(View(1).HasFocus());
    EXPECT_TRUE(repeated);
}

// A scroll bar's or a slider's total or display linked to a part's size
// follows the part from the frame after its state changes, written by the
// script or taken from the pointer: every frame is the whole tree's.
TEST_F(PartsFrameChanges, ABarLinkedToAPartsSizeFollowsItsState) {
    partsengine::RegisterControlViews();
    constexpr int32_t kLinked = 10;
    constexpr int32_t kBar = 22;
    struct SCase {
        const char* what;
        std::function<void()> make;
        bool hover;  // the state taken from the pointer, not written
    };
    const SCase cases[] = {
        {"a scroll bar's total",
         [] {
             Call("SetVScrollbarSize", {kBar, 16, 200});
             Call("SetVScrollbarDisplay", {kBar, 40});
             Call("SetVScrollbarTotalLink", {kBar, kLinked});
         },
         false},
        {"a scroll bar's display",
         [] {
             Call("SetVScrollbarSize", {kBar, 16, 200});
             Call("SetVScrollbarTotal", {kBar, 100});
             Call("SetVScrollbarDisplayLink", {kBar, kLinked});
         },
         false},
        {"a slider's total",
         [] {
             Call("SetVSliderBarSize", {kBar, 16, 200});
             Call("SetVSliderBarDisplay", {kBar, 40});
             Call("SetVSliderBarTotalLink", {kBar, kLinked});
         },
         false},
        // Last: the input stays on. With it on, the state of a part that
        // takes input is the pointer's.
        {"a scroll bar's total, the state from the pointer",
         [] {
             Call("BeginInputGuard", {});
             Call("SetVScrollbarSize", {kBar, 16, 200});
             Call("SetVScrollbarDisplay", {kBar, 40});
             Call("SetVScrollbarTotalLink", {kBar, kLinked});
         },
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int32_t number : {kBar, kLinked})
            if (engine->FindComponent(number)) engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({number});
        RestPointer(600, 600);
        // 32 high, and 64 high when hovered or written.
        const auto linked = engine->GetComponent(kLinked);
        linked->SetPos(400.0f, 100.0f);
        ASSERT_TRUE(View(kLinked).SetCG("white.png", 0, 1));
        ASSERT_TRUE(View(kLinked).SetCG("tb.png", 0, 2));
        // A part that takes no input shows its parent's state.
        linked->GetModel().Clickable = true;
        c.make();
        Part(kBar)->SetPos(200.0f, 20.0f);
        for (int i = 0; i < 3; ++i) static_cast<void>(FrameLooks());
        const Lines before = FrameLooks();
        if (c.hover)
            RestPointer(410, 110);
        else
            Call("SetComponentState", {kLinked, 2});
        const Lines first = FrameLooks();
        const Lines second = FrameLooks();
        partsengine::MarkDrawnChanged();
        const Lines whole = FrameLooks();
        EXPECT_NE(before, whole) << "the change shows";
        EXPECT_EQ(first, whole) << "the first frame after";
        EXPECT_EQ(second, whole) << "the frame after it";
    }
}

// A depth written under the resting pointer moves the hover at the very
// next frame: the part raised over the one the pointer was on is drawn
// hovered, the covered one plain, as a pass over the whole tree draws them.
TEST_F(PartsFrameChanges, ADepthWrittenUnderTheRestingPointerMovesTheHoverAtOnce) {
    Call("BeginInputGuard", {});
    struct SCase {
        const char* what;
        std::function<void(PartsFrameChanges&)> prepare;
        std::function<void(PartsFrameChanges&)> change;
        Lines after;
    };
    const SCase cases[] = {
        {"the lower part raised", nullptr, [](PartsFrameChanges&) { Call("SetComponentZ", {1, 5}); },
         {"2:1 at 20,20 w32", "1:2 at 10,10 w40"}},
        {"the upper part lowered", nullptr, [](PartsFrameChanges&) { Call("SetComponentZ", {2, -5}); },
         {"2:1 at 20,20 w32", "1:2 at 10,10 w40"}},
        {"the parent of the lower part raised",
         // A parent without a picture, at the layer's origin.
         [](PartsFrameChanges& t) { t.Hang(4, 1); }, [](PartsFrameChanges&) { Call("SetComponentZ", {4, 5}); },
         {"2:1 at 20,20 w32", "1:2 at 10,10 w40"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lines before;
        StandTwoParts(
            [&c](PartsFrameChanges& t) {
                t.Part(2)->SetPos(20.0f, 20.0f);
                if (c.prepare) c.prepare(t);
                t.RestPointer(30, 30);
            },
            {4, 1, 2}, before, true);
        if (HasFatalFailure()) return;
        ASSERT_EQ(std::count(before.begin(), before.end(), "2:2 at 20,20 w40"), 1);
        c.change(*this);
        EXPECT_EQ(Frame(), c.after) << "the first frame after";
        EXPECT_EQ(Frame(), c.after) << "the frame after it";
        partsengine::MarkDrawnChanged();
        EXPECT_EQ(Frame(), c.after) << "a pass over the whole tree";
    }
}

// A part that stopped taking input left the hit list: told once that the
// pointer left it, it is told nothing more, and moved from under the
// resting pointer afterwards it keeps its plain look.
TEST_F(PartsFrameChanges, APartThatLeftTheHitListIsToldNothingWhenItChanges) {
    Call("BeginInputGuard", {});
    Lines before;
    StandTwoParts([](PartsFrameChanges& t) { t.RestPointer(120, 20); }, {1, 2}, before, true);
    if (HasFatalFailure()) return;
    ASSERT_EQ(before, (Lines{"1:1 at 10,10 w32", "2:2 at 100,10 w40"}));
    Part(2)->GetModel().Focusable = false;
    for (int i = 0; i < 3; ++i) static_cast<void>(Frame());
    Part(2)->SetPos(300.0f, 10.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), (Lines{"1:1 at 10,10 w32", "2:1 at 300,10 w32"})) << i;
}

// A part under the resting pointer that stops answering stops looking
// hovered at the next frame, and keeps its plain look after the pointer
// leaves: whether its own input, the engine's or the input guard ends, or
// another layer becomes current.
TEST_F(PartsFrameChanges, APartThatStopsTakingInputStopsLookingHovered) {
    Call("BeginInputGuard", {});
    partsengine::CGUIControllerStack& stack = engine->GetMainScene().GetStack();
    struct SCase {
        const char* what;
        std::function<void(PartsFrameChanges&)> stop;
        std::function<void(PartsFrameChanges&)> undo;
    };
    const SCase cases[] = {
        {"its own input", [](PartsFrameChanges&) { Call("SetComponentInputEnabled", {2, 0}); },
         [](PartsFrameChanges&) {}},
        {"the engine's input", [](PartsFrameChanges&) { Call("SetInputEnabled", {0}); },
         [](PartsFrameChanges&) { Call("SetInputEnabled", {1}); }},
        {"the input guard", [](PartsFrameChanges&) { Call("EndInputGuard", {}); },
         [](PartsFrameChanges&) { Call("BeginInputGuard", {}); }},
        {"another layer current",
         [&stack](PartsFrameChanges&) {
             common::CIDManager& ids = stack.GetRegistry().GetSystemIds();
             const int32_t aux = ids.CreateID();
             stack.PushController(aux, ids.CreateID(), -1);
         },
         [&stack](PartsFrameChanges&) {
             std::vector<int32_t> out;
             stack.PopController(out, -1);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lines before;
        StandTwoParts([](PartsFrameChanges& t) { t.RestPointer(120, 20); }, {1, 2}, before, true);
        if (HasFatalFailure()) return;
        ASSERT_EQ(before, (Lines{"1:1 at 10,10 w32", "2:2 at 100,10 w40"}));
        c.stop(*this);
        const Lines plain{"1:1 at 10,10 w32", "2:1 at 100,10 w32"};
        EXPECT_EQ(Frame(), plain) << "the first frame after";
        RestPointer(600, 600);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(Frame(), plain) << "the pointer gone, frame " << i;
        partsengine::MarkDrawnChanged();
        EXPECT_EQ(Frame(), plain) << "a pass over the whole tree";
        c.undo(*this);
    }
}

// A text's reveal is the same whatever else its layer does meanwhile: with
// another part moving at every frame (the layer passed over the marked parts
// alone) it is the one whole passes show. A new text reveals from its first
// character; text added to one revealed in full reveals from where the
// reveal stood.
TEST_F(PartsFrameChanges, ATextRevealsTheSameWhateverElseMoves) {
    system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
    struct STextScope {
        ~STextScope() { textsurface::DestroyTextSurfaceManager(); }
    } const textScope;
    ASSERT_TRUE(textsurface::LoadFontPack());
    constexpr int32_t kText = 6;
    struct SCase {
        const char* what;
        const char* first;  // shown in full before the change
        std::function<bool(partsengine::CGUIPartsView&)> change;
        int32_t shownAtOnce;  // sprites in full at the first frame after, the moving part's included
    };
    const SCase cases[] = {
        {"a new text", "", [](partsengine::CGUIPartsView& v) { return v.SetText("abcdefghijklmnop", 1); }, 1},
        {"a new text after another", "abcd",
         [](partsengine::CGUIPartsView& v) { return v.SetText("efghijklmnopqrst", 1); }, 1},
        {"text added", "abcd", [](partsengine::CGUIPartsView& v) { return v.AddText("efghijklmnop", 1); }, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Lines> runs[2];
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(whole ? "whole passes" : "passes over the marked parts");
            for (const int32_t number : {1, kText})
                if (engine->FindComponent(number))
                    engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({number});
            MakePart(1, 10.0f, 10.0f);
            engine->GetComponent(kText)->SetPos(100.0f, 100.0f);
            ASSERT_TRUE(View(kText).SetTextCharTime(40, 1));
            ASSERT_TRUE(View(kText).SetText(c.first, 1));
            const auto frame = [&] {
                Part(1)->SetPos(Part(1)->GetPosX() + 1.0f, 10.0f);
                if (whole) partsengine::MarkDrawnChanged();
                return FrameWithAlphas();
            };
            for (int i = 0; i < 40; ++i) static_cast<void>(frame());
            ASSERT_TRUE(View(kText).IsTextRevealFinished(1));
            ASSERT_TRUE(c.change(View(kText)));
            for (int i = 0; i < 40; ++i) runs[whole ? 1 : 0].push_back(frame());
        }
        for (size_t i = 0; i < runs[0].size(); ++i)
            EXPECT_EQ(runs[0][i], runs[1][i]) << "frame " << i + 1 << " after";
        // It reveals: the first frame after shows less than the last.
        EXPECT_NE(runs[1].front(), runs[1].back());
        const Lines& first = runs[0].front();
        EXPECT_EQ(std::count_if(first.begin(), first.end(),
                                [](const std::string& line) { return line.ends_with(" a255"); }),
                  c.shownAtOnce);
    }
}

// Run by the test command test_main.stale_frame_fails: every test of the
// program runs under the frame check, and one whose frame differs from the
// whole redraw fails, naming the difference; one that turns the check off
// for a shortcut it watches does not.
TEST_F(PartsFrameChanges, DISABLED_AWriteThatMarksNothingFailsTheTest) {
    Lines before;
    StandTwoParts(nullptr, {}, before, false);
    // The model written past its marking writer.
    const_cast<partsengine::CGUIModel&>(std::as_const(*Part(2)).GetModel()).PosX = 300.0f;
    static_cast<void>(Frame());
}

TEST_F(PartsFrameChanges, DISABLED_AWriteThatMarksNothingUnderTheCheckTurnedOffPasses) {
    const testsupport::CFrameCheckOff off("the test command's own case");
    Lines before;
    StandTwoParts(nullptr, {}, before, false);
    const_cast<partsengine::CGUIModel&>(std::as_const(*Part(2)).GetModel()).PosX = 300.0f;
    EXPECT_EQ(Frame(), before) << "the stale frame stood";
}

}  // namespace
}  // namespace spritestest
