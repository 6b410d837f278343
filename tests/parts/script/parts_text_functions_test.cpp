// The text rows through a stand-in of the text sprite's accessor (the text
// sprite's module hands in the real one): the rows reach the state's text
// sprite, build properties from their ten arguments, replace one field of
// the current property, and refuse bad states and reference lists.
#include <map>
#include <string>
#include <vector>

#include "parts/script/parts_sprite_access.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Keeps what the rows hand it per sprite; highlights as a count.
class CTextDouble final : public partsengine::ITextSpriteAccess {
public:
    // What one sprite was told. Text and ruby keep separate properties but share the one character
    // spacing, so a test cannot tell the two spacings apart here.
    struct SText {
        std::string text;
        int32_t highlights = 0;
        textsurface::CTextSurfaceProperty property;
        textsurface::CTextSurfaceProperty ruby;
        int32_t charSpace = 0;
    };
    // Keyed by the sprite's address, which is never followed. A record appears at the first
    // access, even a read, and stays after its state has stopped being text, so tests can still
    // inspect it then.
    std::map<partsengine::CSprite*, SText> sprites;
    int32_t propertySets = 0;

    void SetText(partsengine::CSprite& s, const std::string& text) override { sprites[&s].text = text; }
    std::string GetText(partsengine::CSprite& s) override { return sprites[&s].text; }
    void AddText(partsengine::CSprite& s, const std::string& text) override { sprites[&s].text += text; }
    // Cuts up to and including the first line break: in "one\ntwo" it is found at 3, four
    // characters go and "two" is left. A text without a break stays whole.
    void RemoveFirstLine(partsengine::CSprite& s) override {
        std::string& text = sprites[&s].text;
        const size_t end = text.find('\n');
        if (end != std::string::npos) text.erase(0, end + 1);
    }
    // From here on, several setters drop their value and their getters give a fixed answer. A test
    // of those rows needs a field in SText first.
    void SetSurfaceArea(partsengine::CSprite&, const common::CRect&) override {}
    common::CRect GetSurfaceArea(partsengine::CSprite&) override { return common::CRect(1, 2, 3, 4); }
    void ClearHighlights(partsengine::CSprite& s) override { sprites[&s].highlights = 0; }
    // The range and colour are dropped; only the number of calls since the last clear is kept.
    void AddHighlight(partsengine::CSprite& s, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        ++sprites[&s].highlights;
    }
    void SetShowNewline(partsengine::CSprite&, bool) override {}
    bool IsShowNewline(partsengine::CSprite&) override { return false; }
    void SetCharTime(partsengine::CSprite&, int32_t) override {}
    int32_t GetCharTime(partsengine::CSprite&) override { return 0; }
    void SetTextPosition(partsengine::CSprite&, uint8_t) override {}
    uint8_t GetTextPosition(partsengine::CSprite&) override { return 0; }
    void SetTagProcessing(partsengine::CSprite&, bool) override {}
    bool IsTagProcessing(partsengine::CSprite&) override { return true; }
    void SkipReveal(partsengine::CSprite&) override {}
    bool IsRevealFinished(partsengine::CSprite&) override { return true; }
    void SetProperty(partsengine::CSprite& s, EDecoration which,
                     const textsurface::CTextSurfaceProperty& property) override {
        ++propertySets;
        (which == EDecoration::Text ? sprites[&s].property : sprites[&s].ruby) = property;
    }
    // Properties pass only as a whole, so a row that changes one field has to fetch the current
    // property here and hand the full one back through SetProperty. Returning a fresh property
    // instead would lose the other fields.
    textsurface::CTextSurfaceProperty GetProperty(partsengine::CSprite& s, EDecoration which) override {
        return which == EDecoration::Text ? sprites[&s].property : sprites[&s].ruby;
    }
    void SetCharSpace(partsengine::CSprite& s, EDecoration, int32_t space) override { sprites[&s].charSpace = space; }
    int32_t GetCharSpace(partsengine::CSprite& s, EDecoration) override { return sprites[&s].charSpace; }
    void SetLineSpace(partsengine::CSprite&, int32_t) override {}
    int32_t GetLineSpace(partsengine::CSprite&) override { return 0; }
};

class PartsTextFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // The access is registered as a bare pointer to a member of this fixture, so it must be
        // withdrawn before the fixture goes, or later rows would reach a dead object.
        partsengine::SetTextSpriteAccess(&text);
    }
    void TearDown() override {
        partsengine::SetTextSpriteAccess(nullptr);
        CPartsScriptTest::TearDown();
    }
    CTextDouble text;
};

TEST_F(PartsTextFunctions, RowsReachTheStatesTextSprite) {
    // State 2 holds a CG and state 1 a text, so the view kinds show that each row touches only the
    // state it names. Deleting the first line a second time still answers 1 though no break is
    // left. The CG getter has to come after the text and highlight rows, because it turns state 1
    // back into a CG. The last row names a state that is refused and answers 0.
    RunCalls({{{"5", "\"red\"", "0", "2"}, "SetPartsCG", {1}},
              {{"5", "\"one\\n\"", "1"}, "SetPartsText", {1}},
              {{"5", "\"two\"", "1"}, "AddPartsText", {1}},
              {{"5", "1"}, "GetPartsText", {}, "one\ntwo"},
              {{"5", "1"}, "DeletePartsTextFirstLine", {1}},
              {{"5", "1"}, "GetPartsText", {}, "two"},
              {{"5", "1"}, "DeletePartsTextFirstLine", {1}},
              {{"5", "1"}, "GetPartsText", {}, "two"},
              {{"5", "0", "2", "1", "1", "1", "1"}, "AddPartsTextHighlight", {}},
              {{"5", "3", "2", "1", "1", "1", "1"}, "AddPartsTextHighlight", {}},
              {{"5", "0", "1", "9", "9", "9", "1"}, "SetPartsTextHighlight", {}},
              // The CG of state 2 stays; state 1 is text.
              {{"5", "1"}, "GetComponentViewKind", {21}},
              {{"5", "2"}, "GetComponentViewKind", {19}},
              // A CG getter on the text state makes it a CG sprite again.
              {{"5", "1"}, "GetPartsCGName", {}, ""},
              {{"5", "1"}, "GetComponentViewKind", {19}},
              {{"5", "\"x\"", "7"}, "SetPartsText", {0}}});
    // One record only: neither the CG of state 2 nor the refused state 7 may reach the text
    // accessor.
    ASSERT_EQ(text.sprites.size(), size_t(1));
    // Two highlights were added before the setting row, which must clear them and add its own: 2,
    // then 0, then 1. Without the clearing it would be 3.
    EXPECT_EQ(text.sprites.begin()->second.highlights, 1);
}

TEST_F(PartsTextFunctions, PropertiesAreBuiltFromTheirArgumentsAndOneFieldChanges) {
    // The colour 300, -5, 128 is out of range on purpose and must arrive as 255, 0, 128. The size
    // starts at 24 and a later row changes it alone to 30, so the weights and the edge colour
    // checked below must outlive both one-field rows.
    RunCalls({{{"6", "256", "24", "300", "-5", "128", "1.5", "1", "2", "3", "2.5", "1"},
               "SetPartsTextSurfaceProperty", {1}},
              {{"6", "300", "-5", "128", "1"}, "SetPartsTextFontColor", {1}},
              {{"6", "30", "1"}, "SetPartsTextFontSize", {1}},
              // Ten references: each written.
              {{"6", "&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7", "&2", "&3", "1"},
               "GetPartsTextSurfaceProperty", {}}},
             "");
    // Only one state of one component is used, so the first record is the one wanted.
    const textsurface::CTextSurfaceProperty& p = text.sprites.begin()->second.property;
    EXPECT_EQ(p.GetFontType(), 256);
    EXPECT_EQ(p.GetSize(), 30);
    EXPECT_EQ(p.GetColor().r, 255);
    EXPECT_EQ(p.GetColor().g, 0);
    EXPECT_EQ(p.GetColor().b, 128);
    // No argument carries an alpha; the colour is expected to be opaque.
    EXPECT_EQ(p.GetColor().a, 255);
    EXPECT_FLOAT_EQ(p.GetBoldWeight(), 1.5f);
    EXPECT_FLOAT_EQ(p.GetEdgeWeight(), 2.5f);
    EXPECT_EQ(p.GetEdgeColor().r, 1);
    EXPECT_EQ(p.GetEdgeColor().b, 3);
    // The getter's ten references name only eight variables, 2 and 3 being passed twice. Variables
    // 0 and 1 are passed once each, so what they hold is surely the font type and the size.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 256);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 30);
}

TEST_F(PartsTextFunctions, TheRubyGetterWantsAllTenReferences) {
    // The code file declares the fifth reference an int where a float one
    // is wanted: nothing is written, and the number is not even looked up.
    std::string library = partsengine::PartsEngineDeclarations();
    // The piece searched for ends at bold_weight, the one parameter whose type is swapped; the
    // rest of the declaration stays as it is.
    const std::string declared =
        "function void GetPartsTextRubyProperty(int number, ref int font_type, ref int font_size, ref int r, ref int g, "
        "ref int b, ref float bold_weight,";
    const size_t at = library.find(declared);
    // The match is exact, so a reworded declaration fails here, before replace is given a position
    // outside the string.
    ASSERT_NE(at, std::string::npos);
    library.replace(at, declared.size(),
                    "function void GetPartsTextRubyProperty(int number, ref int font_type, ref int font_size, ref int r, "
                    "ref int g, ref int b, ref int bold_weight,");
    // Component 9 is named by no earlier row, so its absence afterwards shows that the refused
    // getter did not create it.
    RunCalls({{{"9", "&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7", "&0", "&1", "1"}, "GetPartsTextRubyProperty", {}},
              {{"9"}, "IsComponentExist", {0}}},
             library);
    // This variable stands for the font size, whose type is right and which comes before the wrong
    // one. Still being 0 means that all references are checked before the first is written.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 0);
}

}  // namespace
}  // namespace partsscripttest
