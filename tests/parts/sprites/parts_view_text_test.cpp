// The parts view's text and numeral accessors: each makes the state's sprite
// one of its kind (getters too), the highlight pair, the two accessors that
// always act on state 1, and the numeral setters' refusals.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "parts/core/gui_component.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/numeral_sprite.h"
#include "parts/sprites/parts_view.h"
#include "text_fixture.h"

namespace spritestest {
namespace {

// Gives each test one component, number 1, with a parts view over the text fixture's modules. View
// is looked up afresh on each call and needs the component to have been made in SetUp.
class PartsViewTextTest : public CTextFixture {
protected:
    void SetUp() override {
        CTextFixture::SetUp();
        partsengine::RegisterPartsView();
        component = map->GetOrCreateComponent(1);
    }
    void TearDown() override {
        // The test's own reference goes before the map, so that the component can die with it,
        // while the view types and text modules are still there.
        component.reset();
        map.reset();
        partsengine::ResetViewTypes();
        CTextFixture::TearDown();
    }
    partsengine::CGUIPartsView& View() { return *component->ViewAs<partsengine::CGUIPartsView>(); }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    std::shared_ptr<partsengine::CGUIComponent> component;
};

TEST_F(PartsViewTextTest, AccessorsMakeTheStatesSpriteTheirKind) {
    EXPECT_EQ(View().GetType(2), 19);
    EXPECT_EQ(View().GetTextPosition(2), 7);  // a getter prepares too
    EXPECT_EQ(View().GetType(2), partsengine::kTextSpriteKind);
    ASSERT_TRUE(View().SetText("ab", 2));
    EXPECT_EQ(View().GetText(2), "ab");
    // Asking for a numeral value turns the text sprite into a numeral one, so the text "ab" is
    // lost by a mere read; the empty text two lines on shows it.
    EXPECT_EQ(View().GetNumeralValue(2), 0);
    EXPECT_EQ(View().GetType(2), partsengine::kNumeralSpriteKind);
    EXPECT_EQ(View().GetText(2), "");  // a new, empty text sprite
    // States 4 and -1 lie just outside the four slots: the setter answers false and the sprite
    // getter gives null.
    EXPECT_FALSE(View().SetText("x", 4));
    EXPECT_EQ(View().GetTextSprite(-1), nullptr);
}

TEST_F(PartsViewTextTest, TextAccessors) {
    auto& v = View();
    ASSERT_TRUE(v.AddTextHighlightRange(0, 1, 1, 2, 3, 1));
    ASSERT_TRUE(v.AddTextHighlightRange(2, 1, 1, 2, 3, 1));
    ASSERT_TRUE(v.AddTextHighlight(5, 2, 9, 9, 9, 1));
    // All three calls above answer true, yet one highlight is in the list, so true does not
    // promise a new entry. It ends at 6: start 5 and length 2 give 5 + 2 - 1, the last position
    // included.
    ASSERT_EQ(v.GetTextSprite(1)->Highlights().size(), 1u);
    EXPECT_EQ(v.GetTextSprite(1)->Highlights()[0].end, 6);
    ASSERT_TRUE(v.ClearTextHighlights(1));
    EXPECT_TRUE(v.GetTextSprite(1)->Highlights().empty());

    ASSERT_TRUE(v.SetTextFontSize(24, 1));
    ASSERT_TRUE(v.SetTextFontType(2, 1));
    ASSERT_TRUE(v.SetTextWeight(1.5f, 1));
    ASSERT_TRUE(v.SetTextEdgeWidth(2.0f, 1));
    // Channels are clamped to 0 to 255, not refused: 300 becomes 255 and -1 becomes 0.
    ASSERT_TRUE(v.SetTextColor(300, -1, 7, 1));
    ASSERT_TRUE(v.SetTextEdgeColor(1, 2, 3, 1));
    const textsurface::CTextSurfaceProperty p = v.GetTextProperty(1);
    EXPECT_EQ(p.GetSize(), 24);
    EXPECT_EQ(p.GetFontType(), 2);
    EXPECT_FLOAT_EQ(p.GetBoldWeight(), 1.5f);
    EXPECT_FLOAT_EQ(p.GetEdgeWeight(), 2.0f);
    EXPECT_EQ(p.GetColor().r, 255);
    EXPECT_EQ(p.GetColor().g, 0);
    EXPECT_EQ(p.GetEdgeColor().b, 3);

    // Wrap size and ruby line space always go to state 1.
    v.GetTextSprite(3)->SetText("aaa bbb");
    v.GetTextSprite(1)->SetText("aaa bbb");
    ASSERT_TRUE(v.SetTextWrapSize(1));
    EXPECT_EQ(v.GetTextSprite(1)->Runs().size(), 5u);  // every word behind a break
    // State 3 got the same text but still has a single run, which shows that the wrap size did not
    // reach it.
    EXPECT_EQ(v.GetTextSprite(3)->Runs().size(), 1u);
    ASSERT_TRUE(v.SetRubyLineSpace(4));
    std::string dump;
    v.GetTextSprite(1)->DumpText("", dump);
    // The search starts 12 characters before the end, so a 4 in some earlier key cannot satisfy
    // it. The dump must hold at least 12 characters, or the unsigned subtraction wraps and nothing
    // is found.
    EXPECT_NE(dump.find(" = 4\r\n", dump.size() - 12), std::string::npos);

    // The time per character is set before the text, so that the new text starts unrevealed and
    // FinishTextReveal has something to finish.
    ASSERT_TRUE(v.SetTextCharTime(30, 1));
    EXPECT_EQ(v.GetTextCharTime(1), 30);
    ASSERT_TRUE(v.SetText("ab", 1));
    EXPECT_FALSE(v.IsTextRevealFinished(1));
    ASSERT_TRUE(v.FinishTextReveal(1));
    EXPECT_TRUE(v.IsTextRevealFinished(1));
    ASSERT_TRUE(v.AddText("\ncd", 1));
    ASSERT_TRUE(v.RemoveFirstTextLine(1));
    EXPECT_EQ(v.GetText(1), "cd");
    int32_t x = -1, y = -1, w = -1, h = -1;
    // Unlike the CG area setter, which answers true and keeps the old area, the text one answers
    // false for a negative size.
    EXPECT_FALSE(v.SetTextSurfaceArea(0, 0, -1, 0, 1));
    ASSERT_TRUE(v.SetTextSurfaceArea(1, 2, 3, 4, 1));
    ASSERT_TRUE(v.GetTextSurfaceArea(x, y, w, h, 1));
    EXPECT_EQ(common::CRect(x, y, w, h), common::CRect(1, 2, 3, 4));
}

TEST_F(PartsViewTextTest, NumeralAccessors) {
    auto& v = View();
    // Type 3 is not taken although the call answers true, so the type stays 0; the setter's answer
    // alone does not tell whether a value was accepted.
    ASSERT_TRUE(v.SetNumeralDisplayType(3, 1));
    EXPECT_EQ(v.GetNumeralDisplayType(1), 0);
    ASSERT_TRUE(v.SetNumeralDisplayType(2, 1));
    EXPECT_EQ(v.GetNumeralDisplayType(1), 2);
    // A negative digit count is stored as 0.
    ASSERT_TRUE(v.SetNumeralDigitCount(-3, 1));
    EXPECT_EQ(v.GetNumeralDigitCount(1), 0);
    EXPECT_TRUE(v.GetNumeralZeroPadding(1));
    ASSERT_TRUE(v.SetNumeralValue(-42, 1));
    EXPECT_EQ(v.GetNumeralValue(1), -42);
    ASSERT_TRUE(v.SetNumeralSurfaceArea(-1, 0, 5, 5, 1));  // taken as given
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(v.GetNumeralSurfaceArea(x, y, w, h, 1));
    EXPECT_EQ(common::CRect(x, y, w, h), common::CRect(-1, 0, 5, 5));
    std::vector<int32_t> widths;
    ASSERT_TRUE(v.GetNumeralWidthList(widths, 1));
    // The list has a fixed 12 entries here, although no widths were set beforehand.
    EXPECT_EQ(widths.size(), 12u);
}

}  // namespace
}  // namespace spritestest
