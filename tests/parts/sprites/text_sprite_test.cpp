// The text sprite over the real text-surface service: layout into runs and
// lines (line feeds, column changes, word wrap with hanging indent, ruby),
// extents, highlights, the reveal, joined dashes, clipping, the size cap,
// and the save record, EX definition and dump; a text drawn frame after
// frame placed as a fresh one would be after any change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/core/draw_state.h"
#include "parts/core/projection.h"
#include "parts/sprites/text_line_sprite.h"
#include "parts/sprites/text_markup.h"
#include "support/fake_main_system.h"
#include "text_fixture.h"
#include "tools/parts/text_record_writer.h"

namespace spritestest {
namespace {

using partsengine::CTextLineSprite;
using partsengine::SDrawState;
using testsupport::Cp;
using Texts = std::vector<std::string>;

class TextSpriteTest : public CTextFixture {
protected:
    void Draw() {
        SDrawState state;
        Text().Draw(state);
    }
    const CTextLineSprite& Run(size_t i) { return *Text().Runs()[i]; }
    std::vector<int32_t> CharAlphas(size_t run) {
        std::vector<int32_t> alphas;
        for (const auto& s : Run(run).CharSprites()) alphas.push_back(s->sprite ? s->sprite->Alpha() : -1);
        return alphas;
    }
    bool LoadRecord(const std::vector<uint8_t>& bytes, int32_t version) {
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        return Text().Load(version, reader, false);
    }
};

TEST_F(TextSpriteTest, AnEmptyTextHasNothing) {
    int32_t w = -1, h = -1;
    Text().MeasureText(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(Text().HasSprite());
    EXPECT_TRUE(Text().IsRevealFinished());
}

TEST_F(TextSpriteTest, LinesAndExtents) {
    const int32_t cell = Cell();
    struct Case {
        std::string text;
        int32_t lineSpace;
        Texts runs;
        int32_t width;
        int32_t height;
    };
    const int32_t ab = TextWidth("ab"), abc = TextWidth("abc");
    const Case cases[] = {
        {"ab", 0, {"ab"}, ab, cell},
        {"ab\nabc", 0, {"ab", "\n", "abc"}, abc, 2 * cell},
        {"ab\nabc", 5, {"ab", "\n", "abc"}, abc, 2 * cell + 5},
        // A trailing line feed adds an empty line; two make one between.
        {"ab\n", 5, {"ab", "\n"}, ab, cell + 5 + cell},
        {"ab\n\nabc", 0, {"ab", "\n", "\n", "abc"}, abc, 3 * cell},
    };
    for (const Case& c : cases) {
        Text().SetLineSpace(c.lineSpace);
        Text().SetText(c.text);
        EXPECT_EQ(RunTexts(), c.runs) << c.text;
        int32_t w = 0, h = 0;
        Text().MeasureText(w, h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
    // Character space goes between characters and between runs.
    Text().SetTagEnabled(true);
    Text().SetLineSpace(0);
    Text().SetCharSpace(3);
    Text().SetText("ab${time 1}c");
    int32_t w = 0, h = 0;
    Text().MeasureText(w, h);
    EXPECT_EQ(w, abc + 2 * 3);
}

TEST_F(TextSpriteTest, AColumnChangeBreaksTheLineAndARowChangeDoesNot) {
    Text().SetTagEnabled(true);
    struct Case {
        std::string text;
        Texts runs;
    };
    const Case cases[] = {
        {Cp("ab${pos 中上}cd"), {"ab", "\n", "cd"}},
        {Cp("ab${pos 左上}cd"), {"ab", "cd"}},
        {Cp("ab${pos 中上}\ncd"), {"ab", "\n", "cd"}},
        {Cp("${pos 中上}cd"), {"cd"}},
        {Cp("ab${pos 右下}cd${/pos}ef"), {"ab", "\n", "cd", "\n", "ef"}},
        // Tags the sprite does not know are shown as written.
        {"a${bold}b", {"a", "${bold}", "b"}},
    };
    for (const Case& c : cases) {
        Text().SetText(c.text);
        EXPECT_EQ(RunTexts(), c.runs) << c.text;
    }
    Text().SetText(Cp("ab${pos 中上}cd"));
    EXPECT_EQ(Run(0).positionCode, 7);
    EXPECT_EQ(Run(2).positionCode, 2);
    // With tags off the same text is one run.
    Text().SetTagEnabled(false);
    EXPECT_EQ(RunTexts(), Texts{Cp("ab${pos 中上}cd")});
}

TEST_F(TextSpriteTest, WordWrapDropsTheSpaceAndIndentsAfterAnOpeningMark) {
    Text().SetText("aaa bbb");
    Text().SetWrapSize(TextWidth("aaa"));
    EXPECT_EQ(RunTexts(), (Texts{"aaa", "\n", "bbb"}));
    Text().SetWrapSize(TextWidth("aaa "));
    EXPECT_EQ(RunTexts(), (Texts{"aaa", " ", "\n", "bbb"}));
    Text().SetText("(aa b");
    Text().SetWrapSize(TextWidth("(aa"));
    EXPECT_EQ(RunTexts(), (Texts{"(aa", "\n", " ", "b"}));
    // A word wider than the wrap size still moves behind a break.
    Text().SetText("aaaa");
    Text().SetWrapSize(1);
    EXPECT_EQ(RunTexts(), (Texts{"\n", "aaaa"}));
    Text().SetWrapSize(0);
    Text().SetText("aaa bbb");
    EXPECT_EQ(RunTexts(), Texts{"aaa bbb"});
}

TEST_F(TextSpriteTest, RubyMakesOneRunOverItsBase) {
    Text().SetTagEnabled(true);
    Text().SetText("x${ruby text=\"abc\"}de${/ruby}f");
    ASSERT_EQ(RunTexts(), (Texts{"x", "de", "f"}));
    EXPECT_EQ(Run(1).GetRubyText(), "abc");
    EXPECT_EQ(Run(1).RubySprites().size(), 3u);
    EXPECT_EQ(Run(1).GetRubyDecoration().property.GetSize(), 10);
    // An unclosed ruby is dropped with its base.
    Text().SetText("x${ruby text=a}de");
    EXPECT_EQ(RunTexts(), Texts{"x"});
}

TEST_F(TextSpriteTest, RubyIsCentredAboveItsBaseAndSharesItsTime) {
    Text().SetTagEnabled(true);
    Text().SetCharTime(100);
    Text().SetText("${ruby text=abc}de${/ruby}");
    ASSERT_EQ(Text().Runs().size(), 1u);
    EXPECT_EQ(Run(0).GetStartTime(), 0);
    EXPECT_EQ(Run(0).GetEndTime(), 200);
    // The ruby starts its characters at 0, 66.7 and 133.3 ms: at 34 ms only
    // the first has begun.
    Text().Advance(34);
    Draw();
    const auto& ruby = Run(0).RubySprites();
    EXPECT_GT(ruby[0]->sprite->Alpha(), 0);
    EXPECT_EQ(ruby[1]->sprite->Alpha(), 0);
    EXPECT_EQ(ruby[2]->sprite->Alpha(), 0);
}

TEST_F(TextSpriteTest, HighlightsCountCharactersNotBytesLineFeedsOrRuby) {
    Text().SetTagEnabled(true);
    Text().SetText(Cp("a中b\n${ruby text=xy}cd${/ruby}"));
    Text().AddHighlight(1, 2, 255, 0, 0);   // 中 and b
    Text().AddHighlight(3, 1, 0, 255, 0);   // c
    Text().AddHighlight(5, 10, 0, 0, 255);  // nothing: touches the end only
    Draw();
    ASSERT_EQ(RunTexts(), (Texts{Cp("a中b"), "\n", "cd"}));
    EXPECT_EQ(Run(0).HighlightSprites().size(), 2u);
    EXPECT_EQ(Run(2).HighlightSprites().size(), 1u);
    // A cell is the character's width plus the character space, and the
    // run's height.
    const auto& cell = *Run(0).HighlightSprites()[0];
    EXPECT_EQ(cell.GetWidth(), Run(0).CharSprites()[1]->GetWidth());
    EXPECT_EQ(cell.GetHeight(), Run(0).MeasureRunHeight());
    Text().ClearHighlights();
    Draw();
    EXPECT_TRUE(Run(0).HighlightSprites().empty());
}

TEST_F(TextSpriteTest, HighlightEndsDoNotOverflow) {
    Text().SetText("abc");
    Text().AddHighlight(INT32_MAX, INT32_MAX, 1, 2, 3);
    Text().AddHighlight(INT32_MIN, INT32_MAX, 1, 2, 3);
    EXPECT_EQ(Text().Highlights()[0].end, INT32_MAX);
    Draw();
    EXPECT_EQ(Run(0).HighlightSprites().size(), 0u);
}

TEST_F(TextSpriteTest, TheRevealFadesEachCharacterInAfterItsPredecessor) {
    Text().SetCharTime(100);
    Text().SetText("abc");
    struct Step {
        int32_t advance;
        std::vector<int32_t> alphas;
        bool finished;
    };
    const Step steps[] = {
        {100, {127, 0, 0}, false},
        {200, {255, 255, 127}, false},
        {100, {255, 255, 255}, true},
    };
    for (const Step& s : steps) {
        Text().Advance(s.advance);
        Draw();
        EXPECT_EQ(CharAlphas(0), s.alphas) << Text().GetRevealClock();
        EXPECT_EQ(Text().IsRevealFinished(), s.finished);
    }
    // Finished for good: a new clock changes nothing.
    Text().Restart();
    Draw();
    EXPECT_EQ(CharAlphas(0), (std::vector<int32_t>{255, 255, 255}));
    // A negative time is ignored.
    Text().Advance(-5);
    EXPECT_EQ(Text().GetRevealClock(), 0);
}

TEST_F(TextSpriteTest, FinishRevealShowsEverythingAndCharTimeWaitsForTheNextLayout) {
    Text().SetCharTime(100);
    Text().SetText("ab");
    EXPECT_FALSE(Text().IsRevealFinished());
    Text().FinishReveal();
    EXPECT_TRUE(Text().IsRevealFinished());
    Text().SetCharTime(50);
    EXPECT_EQ(Run(0).GetCharTime(), 0);
    Text().Relayout();
    EXPECT_EQ(Run(0).GetCharTime(), 50);
}

// What a drawn character's sprite shows: where, in which colours, how
// clipped and how opaque.
std::string Placement(const partsengine::CSpriteSurface& s) {
    const dalvet::CSprite* d = s.sprite.get();
    if (!d) return "none";
    std::string out = std::to_string(d->Shown()) + " " + std::to_string(d->Alpha()) + " " + std::to_string(d->Clip());
    for (int32_t i = 0; i < 4; ++i) out += " " + std::to_string(d->Color(i));
    for (int32_t i = 0; i < 4; ++i) out += " " + std::to_string(d->ColorOffset(i));
    out += " [" + std::to_string(d->ClipRect().pos.x) + " " + std::to_string(d->ClipRect().pos.y) + " " +
           std::to_string(d->ClipRect().size.width) + " " + std::to_string(d->ClipRect().size.height) + "]";
    for (int32_t k = 0; k < 4; ++k) {
        const Vector4& c = d->ProjectedCorner(k);
        out += " (" + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.w) + ")";
    }
    return out;
}

std::vector<std::string> Placements(partsengine::CTextSprite& text) {
    std::vector<std::string> out;
    for (const auto& run : text.Runs()) {
        for (const auto& s : run->CharSprites()) out.push_back(Placement(*s));
        for (const auto& s : run->HighlightSprites()) out.push_back("highlight " + Placement(*s));
        for (const auto& s : run->RubySprites()) out.push_back("ruby " + Placement(*s));
    }
    return out;
}

TEST_F(TextSpriteTest, ATextDrawnAgainAfterAChangeIsPlacedAsAFreshOne) {
    using Change = std::function<void(partsengine::CTextSprite&, SDrawState&)>;
    struct Case {
        const char* name;
        int32_t charTime;
        Change change;
    };
    const Case cases[] = {
        {"nothing", 0, [](auto&, auto&) {}},
        {"moved", 0, [](auto&, SDrawState& s) { s.Translate(5.0f, 7.0f); }},
        {"alpha", 0, [](auto&, SDrawState& s) { s.Alpha = 100; }},
        {"hidden", 0, [](auto&, SDrawState& s) { s.Visible = false; }},
        {"clipped", 0,
         [](auto&, SDrawState& s) {
             s.ClipValid = true;
             s.ClipWidth = s.ClipHeight = 10;
         }},
        {"colours", 0,
         [](auto&, SDrawState& s) {
             s.MulColorR = 10;
             s.AddColorB = 20;
         }},
        {"origin", 0, [](auto&, SDrawState& s) { s.OriginType = 5; }},
        {"area", 0, [](partsengine::CTextSprite& t, auto&) { t.SetSurfaceArea(3, 0, 20, 40); }},
        {"highlight", 0, [](partsengine::CTextSprite& t, auto&) { t.AddHighlight(1, 2, 9, 8, 7); }},
        {"text", 0, [](partsengine::CTextSprite& t, auto&) { t.SetText("xy\nz"); }},
        {"view size", 0, [](auto&, auto&) { partsengine::ResetGlobalProjection(640, 480); }},
        {"revealing", 100, [](partsengine::CTextSprite& t, auto&) { t.Advance(150); }},
        {"reveal finished", 100, [](partsengine::CTextSprite& t, auto&) { t.FinishReveal(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        partsengine::ResetGlobalProjection(1280, 720);
        const auto start = [&](partsengine::CTextSprite& t) {
            t.SetCharTime(c.charTime);
            t.SetText("ab\xB0\xA1\nc");
        };
        // Drawn frame after frame, then changed and drawn again.
        common::CInterfacePtr<partsengine::CTextSprite> kept(new partsengine::CTextSprite);
        start(*kept.Get());
        for (int frame = 0; frame < 2; ++frame) {
            SDrawState unchanged;
            kept->Draw(unchanged);
        }
        SDrawState state;
        c.change(*kept.Get(), state);
        kept->Draw(state);
        // Made anew with the same change and drawn once.
        partsengine::ResetGlobalProjection(1280, 720);
        common::CInterfacePtr<partsengine::CTextSprite> fresh(new partsengine::CTextSprite);
        start(*fresh.Get());
        SDrawState freshState;
        c.change(*fresh.Get(), freshState);
        fresh->Draw(freshState);
        const std::vector<std::string> expected = Placements(*fresh.Get());
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Placements(*kept.Get()), expected);
    }
    partsengine::ReleaseGlobalProjection();
}

// A frame that only moves the reveal clock on places again only what fades
// in; every frame must still show what a text made anew and drawn once at
// that clock shows: runs over several lines, ruby longer and shorter than
// its base (and opaque once its base is), highlights, a wrapped line whose
// hanging indent starts after the word it follows, joined dashes, an area
// that cuts the text, times changed by tags.
TEST_F(TextSpriteTest, EachFrameOfARevealShowsWhatAFreshTextShowsAtItsClock) {
    const std::string dash = Cp("―");
    struct Case {
        const char* name;
        std::string text;
        int32_t charTime;
        std::function<void(partsengine::CTextSprite&)> setUp;
    };
    const Case cases[] = {
        {"lines and highlights", "abcdef\ngh\xB0\xA1ij\n\nklm", 10,
         [](partsengine::CTextSprite& t) {
             t.AddHighlight(1, 3, 9, 8, 7);
             t.AddHighlight(7, 4, 1, 2, 3);
         }},
        {"ruby", "x${ruby text=\"abcdefg\"}de${/ruby}f${ruby text=a}ghij${/ruby}k", 30,
         [](partsengine::CTextSprite& t) { t.SetTagEnabled(true); }},
        {"ruby past a slow base", "${ruby text=abcdefghij}x${/ruby}y", 1000,
         [](partsengine::CTextSprite& t) { t.SetTagEnabled(true); }},
        {"hanging indent", "(aaa bbbbb ccc", 20,
         [](partsengine::CTextSprite& t) { t.SetWrapSize(TextWidth("(aaa")); }},
        {"dashes", "a" + dash + dash + dash + dash + "b", 10, [](partsengine::CTextSprite&) {}},
        {"area", "abcdef\nghijkl\nmnopqr", 12,
         [](partsengine::CTextSprite& t) { ASSERT_TRUE(t.SetSurfaceArea(3, 4, 20, 30)); }},
        {"time tags", "ab${time 3}cdefgh${/time}ij${time 0}kl${/time}m", 25,
         [](partsengine::CTextSprite& t) { t.SetTagEnabled(true); }},
    };
    const int32_t steps[] = {7, 16, 16, 33, 1, 50, 16, 0, 16, 5, 120, 16, 16, 250, 1000, 16};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = [&](partsengine::CTextSprite& t) {
            c.setUp(t);
            t.SetCharTime(c.charTime);
            t.SetText(c.text);
        };
        common::CInterfacePtr<partsengine::CTextSprite> kept(new partsengine::CTextSprite);
        start(*kept.Get());
        SDrawState first;
        kept->Draw(first);
        for (const int32_t step : steps) {
            kept->Advance(step);
            SDrawState state;
            kept->Draw(state);
            common::CInterfacePtr<partsengine::CTextSprite> fresh(new partsengine::CTextSprite);
            start(*fresh.Get());
            fresh->Advance(kept->GetRevealClock());
            SDrawState freshState;
            fresh->Draw(freshState);
            const std::vector<std::string> expected = Placements(*fresh.Get());
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(Placements(*kept.Get()), expected) << "at " << kept->GetRevealClock();
            EXPECT_EQ(kept->IsRevealFinished(), fresh->IsRevealFinished()) << "at " << kept->GetRevealClock();
        }
        EXPECT_TRUE(kept->IsRevealFinished());
    }
}

// A long text still revealing: a frame that only moves the clock on leaves
// the characters already shown (and those yet to show) as they were placed,
// instead of placing the whole text again every frame.
TEST_F(TextSpriteTest, AFrameOfARevealPlacesOnlyTheCharactersStillFadingIn) {
    Text().SetCharTime(16);
    Text().SetText(std::string(400, 'a') + "\n" + std::string(400, 'b'));
    Draw();
    Text().Advance(16 * 300);
    Draw();
    ASSERT_EQ(CharAlphas(0)[10], 255);
    // Marked behind the text's back: a character placed again loses it.
    const auto mark = [&](size_t run, size_t i) { Run(run).CharSprites()[i]->sprite->SetAlpha(7); };
    mark(0, 10);
    mark(2, 100);
    Text().Advance(16);
    Draw();
    EXPECT_EQ(CharAlphas(0)[10], 7);
    EXPECT_EQ(CharAlphas(2)[100], 7);
    // The characters fading in were placed: at 4,816 ms, 32 and 16 ms in.
    EXPECT_EQ(CharAlphas(0)[299], 40);
    EXPECT_EQ(CharAlphas(0)[300], 20);
    EXPECT_EQ(CharAlphas(0)[301], 0);
    // Any other change places the whole text again.
    SDrawState moved;
    moved.Translate(1.0f, 0.0f);
    Text().Draw(moved);
    EXPECT_EQ(CharAlphas(0)[10], 255);
    EXPECT_EQ(CharAlphas(2)[100], 0);
}

TEST_F(TextSpriteTest, AppendingKeepsEarlierStartTimesAndOpenTags) {
    Text().SetTagEnabled(true);
    Text().SetCharTime(100);
    Text().SetText("${font size=20}ab\n");
    Text().AppendText("cd");
    ASSERT_EQ(RunTexts(), (Texts{"ab", "\n", "cd"}));
    EXPECT_EQ(Run(0).GetStartTime(), 0);
    EXPECT_EQ(Run(2).GetStartTime(), 200);
    EXPECT_EQ(Run(2).GetDecoration().property.GetSize(), 20);
    EXPECT_EQ(Text().GetText(), "${font size=20}ab\ncd");
    Text().RemoveFirstLine();
    EXPECT_EQ(Text().GetText(), "cd");
}

// What layout made of each run: its text and ruby, reveal times, size and
// alignment.
std::vector<std::string> RunFacts(partsengine::CTextSprite& text) {
    std::vector<std::string> out;
    for (const auto& run : text.Runs())
        out.push_back(run->GetText() + "|" + run->GetRubyText() + "|" + std::to_string(run->GetStartTime()) + " " +
                      std::to_string(run->GetEndTime()) + " " + std::to_string(run->GetCharTime()) + " " +
                      std::to_string(run->GetDecoration().property.GetSize()) + " " +
                      std::to_string(run->positionCode));
    return out;
}

// What each character's sprite shows: the pixels of its place on its page
// (or of its own surface), as a checksum.
std::vector<uint64_t> ShownPixels(partsengine::CTextSprite& text) {
    std::vector<uint64_t> out;
    for (const auto& run : text.Runs())
        for (const auto& s : run->CharSprites()) {
            const common::CInterfacePtr<ISurface> surface = s->GetSurface();
            if (!surface.IsValid()) {
                out.push_back(0);
                continue;
            }
            const common::CRect area =
                s->useArea ? s->area : common::CRect(0, 0, surface->GetWidth(), surface->GetHeight());
            uint64_t sum = 1469598103934665603ull ^ uint64_t(area.size.width) << 32 ^ uint64_t(area.size.height);
            for (int32_t y = 0; y < area.size.height; ++y)
                for (int32_t x = 0; x < area.size.width; ++x)
                    for (const uint8_t b : PixelOf(surface.Get(), area.pos.x + x, area.pos.y + y))
                        sum = (sum ^ b) * 1099511628211ull;
            out.push_back(sum);
        }
    return out;
}

// One character a piece.
Texts EachCharacter(const std::string& text) {
    Texts pieces;
    for (const std::string& c : partsengine::SplitCharacters(text)) pieces.push_back(c);
    return pieces;
}

// A text grown piece by piece, advanced and drawn after each piece, shows
// after each what the text so far set at once and drawn at the same clock
// shows: pieces that cut a word, a two-byte character, a tag opener that a
// later piece closes (even lines later), a ruby base; lines that wrap with
// a hanging indent, shown line feeds, a column change, time tags,
// highlights; a reveal finished or a time changed before a piece; one
// long line grown a character at a time (new glyphs and ones its pages
// hold, dashes that join those before them, a wrapped word longer than the
// width, centred and right-aligned under a shorter line, its reveal over
// before it grows).
TEST_F(TextSpriteTest, AppendedPiecesShowWhatTheTextSetAtOnceShows) {
    using SetUp = std::function<void(partsengine::CTextSprite&)>;
    const SetUp none = [](partsengine::CTextSprite&) {};
    const SetUp tags = [](partsengine::CTextSprite& t) { t.SetTagEnabled(true); };
    struct Case {
        const char* name;
        Texts pieces;
        int32_t charTime;
        SetUp setUp;
        // Done before the piece of this index.
        size_t before = SIZE_MAX;
        SetUp change = nullptr;
    };
    const Case cases[] = {
        {"lines", {"abc\nde", "f\ngh", "\n", "ij\n\nk", ""}, 10, none},
        {"wrapped words", {"", "(aa", "a bb", "bbb c", "cc dd", "d"}, 20,
         [](partsengine::CTextSprite& t) { t.SetWrapSize(TextWidth("(aaa")); }},
        {"two-byte characters cut", {"ab\xB0", "\xA1" "c\n\xB0", "\xA1", "\xB0\xA1"}, 10, none},
        {"a tag opener closed later", {"ab\nc${font si", "ze=20}cd\ne", "f${/font}g"}, 10, tags},
        {"a tag opener closed lines later", {"${font size=20 \nab\n", "cd", "}ef\ng"}, 10, tags},
        {"ruby", {"x${ruby text=\"abc\"}d", "e\nf${/ru", "by}g", "h"}, 30, tags},
        {"shown line feeds", {"a\nb", "c\n", "d", "\n"}, 10,
         [](partsengine::CTextSprite& t) { t.SetShowNewline(true); }},
        {"column changes", {Cp("ab${pos 中上}"), "cd\n", Cp("${pos 右下}e"), "f${/pos}", "g"}, 10, tags},
        {"time tags", {"ab${time 3}cd", "ef${/time}g", "h${time 0}i", "j${/time}k"}, 25, tags},
        {"highlights", {"abc", "def\ng", "hi", "j"}, 10,
         [](partsengine::CTextSprite& t) {
             t.AddHighlight(1, 5, 9, 8, 7);
             t.AddHighlight(7, 2, 1, 2, 3);
         }},
        {"reveal finished", {"abc\nd", "ef\ng", "h"}, 30, none, 1,
         [](partsengine::CTextSprite& t) { t.FinishReveal(); }},
        {"time changed", {"abc\nd", "ef\ng", "h"}, 30, none, 1,
         [](partsengine::CTextSprite& t) { t.SetCharTime(50); }},
        {"one line a character at a time", EachCharacter(Cp("abあba漢字ab字cc")), 10, none},
        {"dashes joining those before", EachCharacter(Cp("a―――b―a――")), 0, none},
        {"one line shown at once", EachCharacter(Cp("abあba漢字ab字cc")), 0, none},
        {"a line under a wider one", EachCharacter("abcdef\nab") , 0, none},
        {"a second line", {"ab\ncd", "e", "${font size=30}", "f", "g"}, 0, tags},
        {"a wrapped word longer than the width", EachCharacter("(aaaaaaaaa bb"), 10,
         [](partsengine::CTextSprite& t) { t.SetWrapSize(TextWidth("aaaa")); }},
        {"a centred line", EachCharacter("abc\ndefgh"), 10,
         [](partsengine::CTextSprite& t) { t.SetTextPosition(8); }},
        {"a right-aligned line", EachCharacter("abc\ndefgh"), 0,
         [](partsengine::CTextSprite& t) { t.SetTextPosition(9); }},
        {"a line revealed before it grows", {"ab", "c", "d"}, 300, none, 1,
         [](partsengine::CTextSprite& t) {
             t.Advance(700);
             SDrawState state;
             t.Draw(state);
         }},
        {"a wrapped text whose first piece a later one makes a tag", {"$", "{/font}(aa", "a bb", "bbb c"}, 20,
         [](partsengine::CTextSprite& t) {
             t.SetTagEnabled(true);
             t.SetWrapSize(TextWidth("(aaa"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::CInterfacePtr<partsengine::CTextSprite> grown(new partsengine::CTextSprite);
        c.setUp(*grown.Get());
        grown->SetCharTime(c.charTime);
        std::string whole;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            if (i == c.before) c.change(*grown.Get());
            grown->AppendText(c.pieces[i]);
            whole += c.pieces[i];
            grown->Advance(16);
            SDrawState state;
            grown->Draw(state);
            common::CInterfacePtr<partsengine::CTextSprite> fresh(new partsengine::CTextSprite);
            c.setUp(*fresh.Get());
            fresh->SetCharTime(c.charTime);
            if (i >= c.before) c.change(*fresh.Get());
            fresh->SetText(whole);
            fresh->Advance(grown->GetRevealClock());
            SDrawState freshState;
            fresh->Draw(freshState);
            SCOPED_TRACE("after " + whole);
            EXPECT_EQ(RunFacts(*grown.Get()), RunFacts(*fresh.Get()));
            EXPECT_EQ(Placements(*grown.Get()), Placements(*fresh.Get()));
            EXPECT_EQ(ShownPixels(*grown.Get()), ShownPixels(*fresh.Get()));
            int32_t w = 0, h = 0, freshW = 0, freshH = 0;
            grown->MeasureText(w, h);
            fresh->MeasureText(freshW, freshH);
            EXPECT_EQ(std::make_pair(w, h), std::make_pair(freshW, freshH));
            EXPECT_EQ(grown->IsRevealFinished(), fresh->IsRevealFinished());
        }
    }
}

// An append lays out again only what it can change: the runs of the lines
// before stay as they were made, and the last word of a wrapped line, which
// the piece may continue, is made again.
TEST_F(TextSpriteTest, AnAppendKeepsTheRunsBeforeTheTextsLastToken) {
    Text().SetText("abc\ndef\ngh");
    const std::vector<const CTextLineSprite*> before = {&Run(0), &Run(1), &Run(2), &Run(3)};
    Text().AppendText("i\nj");
    ASSERT_EQ(RunTexts(), (Texts{"abc", "\n", "def", "\n", "ghi", "\n", "j"}));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(&Run(i), before[i]) << i;
    Text().SetWrapSize(TextWidth("aaaa"));
    Text().SetText("aa bb cc");
    const std::vector<const CTextLineSprite*> wrapped = {&Run(0), &Run(1), &Run(2), &Run(3)};
    ASSERT_EQ(RunTexts(), (Texts{"aa", " ", "\n", "bb", " ", "\n", "cc"}));
    Text().AppendText("c");
    ASSERT_EQ(RunTexts(), (Texts{"aa", " ", "\n", "bb", " ", "\n", "ccc"}));
    for (size_t i = 0; i < wrapped.size(); ++i) EXPECT_EQ(&Run(i), wrapped[i]) << i;
}

// An append to a long line makes only the characters appended: the line's
// run and its characters stay, but for a stretch of dashes the new ones
// join, which is made again; a word wrapped to a line of its own grows so
// too.
TEST_F(TextSpriteTest, AnAppendToALongLineMakesOnlyTheCharactersAppended) {
    const std::string dash = Cp("―");
    struct Case {
        const char* name;
        std::string text;
        std::string piece;
        int32_t wrap;
        // The characters of the line that stay.
        size_t kept;
    };
    const Case cases[] = {
        {"a line", std::string(300, 'a'), "b", 0, 300},
        {"new glyphs", std::string(300, 'a'), Cp("漢字"), 0, 300},
        {"dashes joined", std::string(300, 'a') + dash + dash, dash, 0, 300},
        {"a wrapped word", std::string(300, 'a'), "b", 1, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::CInterfacePtr<partsengine::CTextSprite> text(new partsengine::CTextSprite);
        if (c.wrap > 0) text->SetWrapSize(TextWidth("aaaa"));
        text->SetText(c.text);
        ASSERT_FALSE(text->Runs().empty());
        const CTextLineSprite* line = text->Runs().back().get();
        std::vector<const partsengine::CSpriteSurface*> before;
        for (const auto& s : line->CharSprites()) before.push_back(s.get());
        ASSERT_GE(before.size(), c.kept);
        text->AppendText(c.piece);
        ASSERT_EQ(text->Runs().back().get(), line);
        EXPECT_EQ(line->GetText(), c.text + c.piece);
        for (size_t i = 0; i < c.kept; ++i) ASSERT_EQ(line->CharSprites()[i].get(), before[i]) << i;
    }
}

// The frame after an append that only lengthens the last line places the
// characters it adds and leaves the others as they were placed (placing
// every character of a long line at each append made its frames cost its
// length squared); where the text's alignment moves the others (a shorter
// line centred above it), all are placed again.
TEST_F(TextSpriteTest, AFrameAfterAnAppendToALinePlacesOnlyTheCharactersItAdds) {
    struct Case {
        const char* name;
        int32_t position;
        bool kept;
    };
    const Case cases[] = {
        {"left", 7, true},
        {"centred", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::CInterfacePtr<partsengine::CTextSprite> text(new partsengine::CTextSprite);
        text->SetTextPosition(c.position);
        text->SetText("ab\n" + std::string(300, 'a'));
        SDrawState state;
        text->Draw(state);
        // Marked behind the text's back: a character placed again loses it.
        partsengine::CSpriteSurface* first = text->Runs().back()->CharSprites()[10].get();
        first->sprite->SetAlpha(7);
        text->AppendText("bc");
        SDrawState again;
        text->Draw(again);
        EXPECT_EQ(first->sprite->Alpha() == 7, c.kept);
        common::CInterfacePtr<partsengine::CTextSprite> fresh(new partsengine::CTextSprite);
        fresh->SetTextPosition(c.position);
        fresh->SetText("ab\n" + std::string(300, 'a') + "bc");
        SDrawState freshState;
        fresh->Draw(freshState);
        first->sprite->SetAlpha(fresh->Runs().back()->CharSprites()[10]->sprite->Alpha());
        EXPECT_EQ(Placements(*text.Get()), Placements(*fresh.Get()));
    }
}

TEST_F(TextSpriteTest, ShowNewlinePutsACountedSpaceBeforeEachLineFeed) {
    Text().SetShowNewline(true);
    Text().SetText("a\nb");
    EXPECT_EQ(RunTexts(), (Texts{"a", " ", "\n", "b"}));
    Text().AddHighlight(2, 1, 1, 1, 1);
    Draw();
    EXPECT_EQ(Run(3).HighlightSprites().size(), 1u);
}

TEST_F(TextSpriteTest, DashesJoinIntoOneLineWithinARun) {
    const std::string dash = Cp("―");
    textsurface::CTextSurfaceProperty p;
    int32_t w = 0;
    ASSERT_TRUE(textsurface::GetCharCellWidth(p, dash, w));
    const int32_t h = p.GetCellSize();
    Text().SetText(dash + dash + dash);
    const auto& sprites = Run(0).CharSprites();
    ASSERT_EQ(sprites.size(), 3u);
    for (const auto& s : sprites) {
        EXPECT_FALSE(s->useArea);
        EXPECT_EQ(s->GetWidth(), w);
        EXPECT_EQ(s->GetHeight(), h);
    }
    // The pieces are the ends and the middle of one dash.
    partsengine::CSpriteSurface two;
    two.textProperty = p;
    ASSERT_TRUE(two.CreateDashSurface(2 * w, h));
    const common::CInterfacePtr<ISurface> whole = two.GetSurface();
    const common::CInterfacePtr<ISurface> left = sprites[0]->GetSurface();
    const common::CInterfacePtr<ISurface> middle = sprites[1]->GetSurface();
    const common::CInterfacePtr<ISurface> right = sprites[2]->GetSurface();
    partsengine::CSpriteSurface three;
    three.textProperty = p;
    ASSERT_TRUE(three.CreateDashSurface(3 * w, h));
    const common::CInterfacePtr<ISurface> wide = three.GetSurface();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            ASSERT_EQ(PixelOf(left.Get(), x, y), PixelOf(whole.Get(), x, y)) << x << "," << y;
            ASSERT_EQ(PixelOf(middle.Get(), x, y), PixelOf(wide.Get(), x + w, y)) << x << "," << y;
            ASSERT_EQ(PixelOf(right.Get(), x, y), PixelOf(whole.Get(), x + w, y)) << x << "," << y;
        }
    // One dash, dash join off, or dashes split by a tag stay characters.
    Text().SetText(dash);
    EXPECT_TRUE(Run(0).CharSprites()[0]->useArea);
    Text().SetTagEnabled(true);
    Text().SetText(dash + "${time 0}" + dash);
    EXPECT_TRUE(Run(0).CharSprites()[0]->useArea);
    EXPECT_TRUE(Run(1).CharSprites()[0]->useArea);
}

TEST_F(TextSpriteTest, CharactersShareAPackedPage) {
    Text().SetText("abca");
    const auto& sprites = Run(0).CharSprites();
    ASSERT_EQ(sprites.size(), 4u);
    const common::CInterfacePtr<ISurface> page = sprites[0]->GetSurface();
    for (const auto& s : sprites) {
        EXPECT_TRUE(s->useArea);
        EXPECT_EQ(s->GetSurface().Get(), page.Get());
    }
    EXPECT_EQ(sprites[0]->area, sprites[3]->area);
    EXPECT_EQ(sprites[0]->GetWidth(), CharWidth("a"));
}

TEST(TextClipTest, ClipToAreaCases) {
    struct Case {
        const char* name;
        common::CRect clip;
        float x, y;
        bool visible;
        float dx, dy;
        common::CRect cut;
    };
    // A 10 x 10 box, origin offsets (0, 0).
    const Case cases[] = {
        {"no clip", {0, 0, 0, 0}, 5, 6, true, 5, 6, {0, 0, 0, 0}},
        {"no clip keeps its rectangle", {3, 4, 0, 9}, 5, 6, true, 5, 6, {3, 4, 0, 9}},
        {"wholly inside scrolls", {10, 0, 50, 20}, 20, 5, true, 10, 5, {0, 0, 0, 0}},
        {"left part cut", {10, 0, 50, 20}, 5, 5, true, 0, 5, {5, 0, 5, 15}},
        {"right part cut", {10, 0, 50, 20}, 55, 5, true, 45, 5, {0, 0, 5, 15}},
        {"over both sides", {10, 0, 5, 20}, 8, 5, true, 0, 5, {2, 0, 5, 15}},
        {"outside right", {10, 0, 50, 20}, 60, 5, false, 60, 5, {0, 0, 0, 0}},
        {"outside left", {10, 0, 50, 20}, 0, 5, false, 0, 5, {0, 0, 0, 0}},
        {"outside below", {10, 0, 50, 20}, 20, 20, false, 20, 20, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const partsengine::SClippedBox box = partsengine::ClipToArea(10, 10, 0, 0, c.clip, c.x, c.y);
        EXPECT_EQ(box.visible, c.visible) << c.name;
        if (!c.visible) continue;
        EXPECT_FLOAT_EQ(box.x, c.dx) << c.name;
        EXPECT_FLOAT_EQ(box.y, c.dy) << c.name;
        EXPECT_EQ(box.cut, c.cut) << c.name << " " << box.cut.pos.x << "," << box.cut.pos.y << ","
                                  << box.cut.size.width << "," << box.cut.size.height;
    }
}

TEST_F(TextSpriteTest, TheAreaCutsTheReportedSize) {
    Text().SetText("abcdefghijklmnop");
    int32_t w = 0, h = 0;
    Text().MeasureText(w, h);
    ASSERT_GT(w, 60);
    EXPECT_EQ(Text().GetWidth(), w);
    EXPECT_TRUE(Text().SetSurfaceArea(10, 0, 50, 20));
    EXPECT_EQ(Text().GetWidth(), 50);
    EXPECT_EQ(Text().GetHeight(), std::min(h, 20));
    EXPECT_FALSE(Text().SetSurfaceArea(-1, 0, 5, 5));
    EXPECT_EQ(Text().GetSurfaceArea(), common::CRect(10, 0, 50, 20));
}

TEST_F(TextSpriteTest, HugeFontSizesRenderAt1024) {
    Text().SetTagEnabled(true);
    Text().SetText("${font size=100000}.");
    EXPECT_EQ(Run(0).GetDecoration().property.GetSize(), 1024);
    EXPECT_EQ(Run(0).MeasureRunHeight(), std::max(Cell(1024), Run(0).CharSprites()[0]->GetHeight()));
    partstools::STextDecorationSpec huge;
    huge.size = 100000;
    const std::vector<uint8_t> record = partstools::TextDecorationRecord(huge);
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    partsengine::CTextDecoration d;
    ASSERT_TRUE(d.Load(reader));
    EXPECT_EQ(d.property.GetSize(), 1024);
    textsurface::CTextSurfaceProperty p;
    p.SetSize(5000);
    Text().SetTextProperty(p);
    EXPECT_EQ(Text().GetTextProperty().GetSize(), 1024);
}

TEST_F(TextSpriteTest, ADecorationRecordIsBlueGreenRedWithAlphasRestored) {
    partstools::STextDecorationSpec spec;
    spec.red = 300;
    spec.green = 2;
    spec.blue = 1;
    spec.edgeRed = 7;
    spec.edgeBlue = -3;
    spec.charSpace = 4;
    spec.lineSpace = 5;
    const std::vector<uint8_t> record = partstools::TextDecorationRecord(spec);
    ASSERT_EQ(record.size(), 48u);
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    partsengine::CTextDecoration d;
    d.property.SetColor(common::SColor(9, 9, 9, 9));
    ASSERT_TRUE(d.Load(reader));
    EXPECT_EQ(d.property.GetColor().r, 255);
    EXPECT_EQ(d.property.GetColor().g, 2);
    EXPECT_EQ(d.property.GetColor().b, 1);
    EXPECT_EQ(d.property.GetColor().a, 255);
    EXPECT_EQ(d.property.GetEdgeColor().r, 7);
    EXPECT_EQ(d.property.GetEdgeColor().b, 0);
    EXPECT_EQ(d.property.GetEdgeColor().a, 255);
    EXPECT_EQ(d.charSpace, 4);
    EXPECT_EQ(d.lineSpace, 5);
    // A short record changes nothing.
    fileimage::CFileImageAnalyser shortReader(record.data(), 47);
    partsengine::CTextDecoration kept;
    EXPECT_FALSE(kept.Load(shortReader));
    EXPECT_EQ(kept.property.GetSize(), 16);
    // Written back byte for byte.
    fileimage::CFileImageMaker maker;
    partstools::STextDecorationSpec clamped = spec;
    clamped.red = 255;
    clamped.edgeBlue = 0;
    d.Save(maker);
    EXPECT_EQ(maker.GetVector(), partstools::TextDecorationRecord(clamped));
}

TEST_F(TextSpriteTest, SaveRecordsRoundTripAndOlderLayoutsLoad) {
    partstools::STextRecordSpec spec;
    spec.text.size = 20;
    spec.clock = 30;
    spec.charTime = 40;
    spec.position = 0x105;  // only the low byte counts
    spec.area = {1, 2, 300, 400};
    spec.highlights = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    spec.textBytes = "ab${pos x}\ncd";
    spec.tags = 1;
    spec.dashJoin = 0;
    spec.wrapSize = 77;
    ASSERT_TRUE(LoadRecord(partstools::TextSpriteRecord(spec, 48), 48));
    EXPECT_EQ(Text().GetTextProperty().GetSize(), 20);
    EXPECT_EQ(Text().GetRevealClock(), 30);
    EXPECT_EQ(Text().GetCharTime(), 40);
    EXPECT_EQ(Text().GetTextPosition(), 5);
    EXPECT_EQ(Text().GetSurfaceArea(), common::CRect(1, 2, 300, 400));
    ASSERT_EQ(Text().Highlights().size(), 2u);
    EXPECT_EQ(Text().Highlights()[1].end, 12);
    EXPECT_TRUE(Text().GetTagEnabled());
    EXPECT_EQ(RunTexts(), (Texts{"ab", "\n", "cd"}));
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(Text().Save(maker));
    spec.position = 5;
    EXPECT_EQ(maker.GetVector(), partstools::TextSpriteRecord(spec, 48));

    // Version 47 has no wrap size; below 39 the position is an int32.
    for (const int32_t version : {47, 38}) {
        spec.wrapSize = 0;
        ASSERT_TRUE(LoadRecord(partstools::TextSpriteRecord(spec, version), version)) << version;
        EXPECT_EQ(Text().GetTextPosition(), 5);
        fileimage::CFileImageMaker again;
        Text().Save(again);
        EXPECT_EQ(again.GetVector(), partstools::TextSpriteRecord(spec, 48)) << version;
    }
    // A negative highlight count reads none; a negative area keeps the old.
    spec.overrideHighlightCount = true;
    spec.highlightCount = -3;
    spec.highlights.clear();
    spec.area = {-1, 0, 0, 0};
    ASSERT_TRUE(LoadRecord(partstools::TextSpriteRecord(spec, 48), 48));
    EXPECT_TRUE(Text().Highlights().empty());
    EXPECT_EQ(Text().GetSurfaceArea(), common::CRect(1, 2, 300, 400));
    // Every cut short fails.
    const std::vector<uint8_t> full = partstools::TextSpriteRecord(spec, 48);
    for (size_t n = 0; n < full.size(); ++n)
        EXPECT_FALSE(LoadRecord(std::vector<uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(n)), 48)) << n;
}

TEST_F(TextSpriteTest, EXDefinitionAndDump) {
    const std::string ex = Cp(
        "S\n*\tサーフェイス区域 = [1, 2, 3, 4]\n*\t改行を显示する = 1\n*\t一文字辺りの显示时间 = 25\n"
        "*\t文本位置 = 2\n*\t文本 = \"ab\"\n*\tタグ処理生效 = 1\n*\tダッシュ結合生效 = 0\n"
        "*\t英文自动折り返し尺寸 = 9\n*\tハイライト\n*\t*\tA\n*\t*\t*\t开始位置 = 1\n*\t*\t*\t文字数 = 2\n"
        "*\t*\t*\t色 = [3, 4, 5]\n*\t文本装飾\n*\t*\t字体尺寸 = 20\n*\t*\t字体色 = [300, 1, 2]\n"
        "*\t*\t字间距 = 6\n*\tルビ装飾\n*\t*\t行间距 = 7\n");
    const auto source = exfile::CreateTextEXReader(ex.data(), ex.size());
    ASSERT_TRUE(Text().LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), false));
    EXPECT_EQ(Text().GetSurfaceArea(), common::CRect(1, 2, 3, 4));
    EXPECT_TRUE(Text().GetShowNewline());
    EXPECT_EQ(Text().GetCharTime(), 25);
    EXPECT_EQ(Text().GetTextPosition(), 2);
    EXPECT_EQ(Text().GetText(), "ab");
    EXPECT_TRUE(Text().GetTagEnabled());
    ASSERT_EQ(Text().Highlights().size(), 1u);
    EXPECT_EQ(Text().Highlights()[0].count, 2);
    EXPECT_EQ(Text().Highlights()[0].blue, 5);
    EXPECT_EQ(Text().GetTextProperty().GetSize(), 20);
    EXPECT_EQ(Text().GetTextProperty().GetColor().r, 255);
    EXPECT_EQ(Text().GetCharSpace(), 6);
    // A missing size reads as 0.
    EXPECT_EQ(Text().GetRubyTextProperty().GetSize(), 0);
    // "ab" is wider than the wrap size of 9.
    EXPECT_EQ(RunTexts(), (Texts{"\n", "ab"}));

    std::string dump;
    ASSERT_TRUE(Text().DumpText("> ", dump));
    const std::string expected = Cp(
        "> 改行を显示する = 1\r\n> 一文字辺りの显示时间 = 25\r\n> 文本位置 = 2\r\n"
        "> サーフェイス区域 = [1, 2, 3, 4]\r\n> 文本 = \"ab\"\r\n> タグ処理生效 = 1\r\n"
        "> ダッシュ結合生效 = 0\r\n> 英文自动折り返し尺寸 = 9\r\n> ハイライト\r\n> *\t要素0\r\n"
        "> *\t*\t开始位置 = 1\r\n> *\t*\t文字数 = 2\r\n> *\t*\t色 = [3, 4, 5]\r\n> 文本装飾\r\n"
        "> *\t字体类型 = 0\r\n> *\t字体尺寸 = 20\r\n> *\t字体色 = [255, 1, 2]\r\n> *\t字体粗细 = 0.000000\r\n"
        "> *\t字体描边 = 0.000000\r\n> *\t字体描边颜色 = [0, 0, 0]\r\n> *\t字间距 = 6\r\n> *\t行间距 = 0\r\n"
        "> ルビ装飾\r\n> *\t字体类型 = 0\r\n> *\t字体尺寸 = 0\r\n> *\t字体色 = [0, 0, 0]\r\n"
        "> *\t字体粗细 = 0.000000\r\n> *\t字体描边 = 0.000000\r\n> *\t字体描边颜色 = [0, 0, 0]\r\n"
        "> *\t字间距 = 0\r\n> *\t行间距 = 7\r\n");
    EXPECT_EQ(dump, expected);
}

}  // namespace
}  // namespace spritestest

namespace spritestest {
namespace {

// Every layout hands each highlight to each run: their number is bounded,
// by a call and by a saved record alike, and the refusal is logged.
TEST_F(TextSpriteTest, HighlightsPastTheBoundAreRefusedWithALogLine) {
    TakeLog();
    Text().SetText("abc");
    for (int32_t i = 0; i < partsengine::kMaxTextHighlights; ++i) ASSERT_TRUE(Text().AddHighlight(i % 3, 1, 1, 2, 3));
    EXPECT_FALSE(Text().AddHighlight(0, 1, 1, 2, 3));
    EXPECT_EQ(Text().Highlights().size(), size_t(partsengine::kMaxTextHighlights));
    EXPECT_NE(TakeLog().find("text sprite: highlight past 1024 refused"), std::string::npos);

    partstools::STextRecordSpec spec;
    spec.textBytes = "ab";
    spec.highlights.assign(size_t(partsengine::kMaxTextHighlights) + 1, {0, 1, 1, 2, 3});
    EXPECT_FALSE(LoadRecord(partstools::TextSpriteRecord(spec, 48), 48));
    EXPECT_NE(TakeLog().find("text sprite record: 1025 highlights refused (at most 1024)"), std::string::npos);
    // The game goes on: a record at the bound loads.
    spec.highlights.pop_back();
    ASSERT_TRUE(LoadRecord(partstools::TextSpriteRecord(spec, 48), 48));
    EXPECT_EQ(Text().Highlights().size(), size_t(partsengine::kMaxTextHighlights));
    EXPECT_EQ(Text().GetText(), "ab");
}

}  // namespace
}  // namespace spritestest
