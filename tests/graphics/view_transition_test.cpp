// The view transition player: its targets, the effect numbers it takes and
// refuses, the order of its states, and the cross-fade on the screen.
#include <gtest/gtest.h>

#include "engine_draw_fixture.h"
#include "graphics/view_transition.h"

namespace graphicstest {
namespace {

using viewtrans::CDXTransition;

class ViewTransition : public CEngineDrawTest {
protected:
    void SetUp() override {
        CEngineDrawTest::SetUp();
        if (HasFatalFailure()) return;
        player.Attach(new CDXTransition);
    }
    void TearDown() override {
        player.Reset();
        CEngineDrawTest::TearDown();
    }
    CDXTransition* Player() { return static_cast<CDXTransition*>(player.Get()); }

    // Fills the current target with a colour through a render texture's clear.
    void Paint(bool first, uint32_t argb) {
        ASSERT_TRUE(first ? player->BeginFirst(engine.get()) : player->BeginSecond(engine.get()));
        ASSERT_TRUE(engine->Clear(argb, 1.0f));
        ASSERT_TRUE(first ? player->EndFirst() : player->EndSecond());
    }

    Held<IViewTransition> player;
};

TEST_F(ViewTransition, EffectNumbersOutsideTheTableOr53AreRefused) {
    ASSERT_TRUE(player->SetTargets(engine.get(), kWidth, kHeight, 0));
    struct SCase {
        int32_t number;
        bool accepted;
    };
    const SCase cases[] = {{0, false}, {61, false}, {-1, false}, {53, false}, {1, true}, {2, true}, {60, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(player->SetEffect(c.number), c.accepted);
        EXPECT_EQ(player->IsActive(), c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(player->SetEffect(1));  // one at a time
            EXPECT_TRUE(player->IsActive());
            EXPECT_TRUE(player->EndEffect());
        }
        EXPECT_FALSE(player->EndEffect());
    }
    // Cross-fade for every number that has no effect class of its own.
    for (int32_t number : {2, 10, 33, 47, 52}) EXPECT_NE(viewtrans::FindEffectMaker(number), nullptr) << number;
    EXPECT_EQ(viewtrans::FindEffectMaker(53), nullptr);
}

TEST_F(ViewTransition, TargetsAreRemadeOnlyForAnotherSizeOrTag) {
    EXPECT_FALSE(player->BeginFirst(engine.get()));
    ASSERT_TRUE(player->SetTargets(engine.get(), kWidth, kHeight, 0));
    IRenderTexture* first = Player()->FirstTarget();
    ASSERT_TRUE(player->SetEffect(1));
    ASSERT_TRUE(player->SetTargets(engine.get(), kWidth, kHeight, 0));
    EXPECT_TRUE(player->IsActive());
    EXPECT_EQ(Player()->FirstTarget(), first);
    ASSERT_TRUE(player->SetTargets(engine.get(), kWidth, kHeight, 1));
    EXPECT_FALSE(player->IsActive());
    EXPECT_NE(Player()->FirstTarget(), first);
    EXPECT_EQ(Player()->FirstTarget()->GetWidth(), kWidth);
    // Without an effect, nothing draws into or from the targets.
    EXPECT_FALSE(player->BeginSecond(engine.get()));
    EXPECT_FALSE(player->EndFirst());
    EXPECT_FALSE(player->Draw(engine.get()));
}

TEST_F(ViewTransition, TheCrossFadeShowsTheSecondPictureAtZeroAndTheFirstAtOne) {
    ASSERT_TRUE(player->SetTargets(engine.get(), kWidth, kHeight, 0));
    ASSERT_TRUE(player->SetEffect(1));
    Paint(true, 0xFFFF0000u);   // led to: red
    Paint(false, 0xFF0000FFu);  // led away from: blue
    struct SCase {
        float progress;
        Rgba expected;
    };
    // Alpha int(p x 255), clamped: values outside 0..1 saturate.
    const SCase cases[] = {{0.0f, {0, 0, 255, 0}}, {0.5f, {127, 0, 128, 0}}, {1.0f, {255, 0, 0, 0}},
                           {-3.0f, {0, 0, 255, 0}}, {7.0f, {255, 0, 0, 0}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.progress);
        player->SetProgress(c.progress);
        EXPECT_FLOAT_EQ(Player()->Progress(), c.progress);
        ASSERT_TRUE(player->Draw(engine.get()));
        std::vector<uint8_t> frame = ReadBackBuffer();
        Rgba got = At(frame, kWidth, kWidth / 2, kHeight / 2);
        got[3] = 0;
        EXPECT_TRUE(Near(got, c.expected));
        got = At(frame, kWidth, 0, kHeight - 1);
        got[3] = 0;
        EXPECT_TRUE(Near(got, c.expected));
    }
    EXPECT_EQ(viewtrans::CDXTransitionCrossFade::FadeAlpha(0.5f), 127u);
}

}  // namespace
}  // namespace graphicstest
