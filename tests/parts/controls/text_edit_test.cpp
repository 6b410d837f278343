// The editing the text boxes share: the character rule with lone lead
// bytes, the character limit on insertion and on the model's text, the
// clipboard's filters in both variants, typed text (and read-only boxes
// discarding it), caret blink, the highlight of a selection and the single
// Changed report after a text set from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parts/controls/fake_input_string.h"
#include "parts/controls/text_edit.h"
#include "parts/core/event_args.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_test_host.h"
#include "platform/window/dialog.h"

namespace partstest {
namespace {

using partsengine::CTextEditor;
using partsengine::ETextEditVariant;

// Two-byte characters of the code page, 啊 and 阿 in code page 936 (as
// bytes: the death tests run this program again under code page 932, where
// converting them at start would fail outside any test).
const std::string kA = "\xb0\xa1";
const std::string kB = "\xb0\xa2";
const std::string kLone = "\x81";

TEST(TextCharRule, CountTruncateAndPop) {
    const struct {
        std::string text;
        int32_t count;
        int32_t cutTo;
        std::string cut;
        std::string first;   // what PopFirstChar answers
        std::string afterFirst;
        std::string last;    // what PopLastChar answers
        std::string afterLast;
    } rows[] = {
        {"", 0, 2, "", "", "", "", ""},
        {"ab" + kA, 3, 2, "ab", "a", "b" + kA, kA, "ab"},
        {"ab" + kA, 3, 0, "", "a", "b" + kA, kA, "ab"},
        {kA + "b", 2, 1, kA, kA, "b", "b", kA},
        // A lead byte at the very end counts as a character, but is no
        // whole one to pop.
        {"ab" + kLone, 3, 3, "ab" + kLone, "a", "b" + kLone, "", "ab" + kLone},
        {kLone, 1, 1, kLone, "", "", "", kLone},
        // 0x80 and 0xFF are one-byte characters.
        {"\x80\xFF", 2, 1, "\x80", "\x80", "\xFF", "\xFF", "\x80"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(partsengine::CountChars(r.text), r.count) << r.text;
        std::string cut = r.text;
        partsengine::TruncateToCharCount(cut, r.cutTo);
        EXPECT_EQ(cut, r.cut) << r.text;
        std::string popped = r.text;
        EXPECT_EQ(partsengine::PopFirstChar(popped), r.first) << r.text;
        EXPECT_EQ(popped, r.afterFirst) << r.text;
        popped = r.text;
        EXPECT_EQ(partsengine::PopLastChar(popped), r.last) << r.text;
        EXPECT_EQ(popped, r.afterLast) << r.text;
    }
    // A cut never splits a two-byte character.
    std::string text = kA + kB + kA;
    partsengine::TruncateToCharCount(text, 2);
    EXPECT_EQ(text, kA + kB);
}

TEST(TextCharRule, ModelSetterCutsByCharacters) {
    std::string stored = "x";
    EXPECT_FALSE(partsengine::StoreTextCut(stored, 2, "x"));
    EXPECT_TRUE(partsengine::StoreTextCut(stored, 2, kA + kB + "c"));
    EXPECT_EQ(stored, kA + kB);
}

// A model holding the text and its limit.
class CEditTarget final : public partsengine::ITextEditTarget {
public:
    void StoreText(const std::string& value) override {
        if (partsengine::StoreTextCut(text, maxChars, value)) ++stores;
    }
    int32_t GetMaxChars() override { return maxChars; }
    void OnRangeDeleted(const std::string& value) override { deleted.push_back(value); }
    void OnTextInserted() override { ++inserted; }

    std::string text;
    int32_t maxChars = 2000;
    int32_t stores = 0;
    int32_t inserted = 0;
    std::vector<std::string> deleted;
};

class TextEditorTest : public ::testing::Test {
protected:
    void SetUp() override { host.inputString = &input; }
    CTextEditor Editor(ETextEditVariant variant = ETextEditVariant::SingleLine) { return CTextEditor(variant, target); }
    static std::string Repeat(const std::string& one, int32_t n) {
        std::string out;
        for (int32_t i = 0; i < n; ++i) out += one;
        return out;
    }

    CPartsTestHost host;
    CFakeInputString input;
    CEditTarget target;
};

TEST_F(TextEditorTest, InsertionKeepsToTheLimit) {
    CTextEditor e = Editor();
    e.before = Repeat(kA, 1000);
    e.after = Repeat("b", 1000);
    e.InsertText("xyz");
    EXPECT_EQ(e.before, Repeat(kA, 1000)) << "no room, nothing inserted";
    EXPECT_EQ(partsengine::CountChars(target.text), 2000);

    // With 3 characters selected, 5 pasted replace them by the first 3.
    e.anchor = 997;
    platform::SetClipboardText("12345");
    e.Paste();
    EXPECT_EQ(e.before, Repeat(kA, 997) + "123");
    EXPECT_EQ(e.CaretIndex(), 1000);
    EXPECT_EQ(e.anchor, -1);
    EXPECT_EQ(target.text, e.before + e.after);

    // Typed text is cut by characters, never inside one.
    target.maxChars = 2001;
    e.anchor = -1;
    input.Type(kB + kB);
    e.TakeTypedText(false);
    EXPECT_EQ(e.before, Repeat(kA, 997) + "123" + kB);
    EXPECT_EQ(input.Typed(), "");
}

TEST_F(TextEditorTest, RangesOutsideTheTextDoNothing) {
    CTextEditor e = Editor();
    e.before = "ab";
    e.after = kA;
    e.anchor = 1;
    EXPECT_EQ(e.GetRangeText(3, 1), "b" + kA);
    EXPECT_EQ(e.GetRangeText(1, 4), "");
    EXPECT_EQ(e.GetRangeText(2, 2), "");
    e.DeleteRange(0, 4);
    EXPECT_EQ(e.WholeText(), "ab" + kA);
    EXPECT_EQ(e.anchor, -1) << "the selection goes even when nothing was cut";
    EXPECT_TRUE(target.deleted.empty());
    e.DeleteRange(3, 1);
    EXPECT_EQ(e.before, "a");
    EXPECT_EQ(e.after, "");
    EXPECT_EQ(target.deleted, std::vector<std::string>{"b" + kA});
}

TEST_F(TextEditorTest, ClipboardFiltersOfBothVariants) {
    const struct {
        ETextEditVariant variant;
        std::string copied;     // the selected text
        std::string clipboard;  // what the copy puts there (UTF-8)
        std::string pasted;     // clipboard text to paste (UTF-8)
        std::string inserted;
    } rows[] = {
        {ETextEditVariant::MultiLine, "a\nb", "a\r\nb", "x\r\ny", "x\ny"},
        {ETextEditVariant::MultiLine, "a\r\nb\n", "a\r\nb\r\n", "\tq\x01\x7F", " q"},
        {ETextEditVariant::SingleLine, "a\nb", "a\nb", "a\tb\nc", "a b c"},
        {ETextEditVariant::SingleLine, kA, "啊", "啊\r😀", kA},
    };
    for (const auto& r : rows) {
        target = CEditTarget();
        CTextEditor e = Editor(r.variant);
        e.before = r.copied;
        e.anchor = 0;
        e.Copy();
        EXPECT_EQ(platform::GetClipboardText(), r.clipboard) << r.copied;
        e.anchor = -1;
        e.before.clear();
        platform::SetClipboardText(r.pasted);
        e.Paste();
        EXPECT_EQ(e.before, r.inserted) << r.pasted;
    }
}

TEST_F(TextEditorTest, CutAndSelectAll) {
    CTextEditor e = Editor();
    e.before = "abc";
    e.SelectAll();
    EXPECT_EQ(e.anchor, 0);
    EXPECT_EQ(e.before, "abc");
    e.after = "";
    platform::SetClipboardText("");
    e.Cut();
    EXPECT_EQ(platform::GetClipboardText(), "abc");
    EXPECT_EQ(e.WholeText(), "");
    EXPECT_EQ(target.text, "");
    // Without a selection nothing is copied.
    e.before = "z";
    e.Copy();
    EXPECT_EQ(platform::GetClipboardText(), "abc");
}

TEST_F(TextEditorTest, ReadOnlyDiscardsTypedText) {
    CTextEditor e = Editor(ETextEditVariant::SingleLine);
    input.Type("a\nb");
    e.TakeTypedText(true);
    EXPECT_EQ(e.WholeText(), "");
    EXPECT_EQ(input.Typed(), "") << "the input method's buffer is cleared all the same";
    input.Type("a\nb");
    e.TakeTypedText(false);
    EXPECT_EQ(e.WholeText(), "ab") << "a single line takes no line feed";
    host.inputString = nullptr;
    e.TakeTypedText(false);
    EXPECT_EQ(e.WholeText(), "ab");
}

TEST_F(TextEditorTest, BlinkPhases) {
    CTextEditor e = Editor();
    const struct {
        int32_t clock;
        bool on;
    } rows[] = {{0, true}, {499, true}, {500, false}, {999, false}, {1000, true}, {1499, true}, {1500, false}};
    for (const auto& r : rows) {
        e.ResetBlink();
        e.AdvanceBlink(r.clock);
        EXPECT_EQ(e.IsCaretBlinkOn(), r.on) << r.clock;
    }
    e.ResetBlink();
    for (int i = 0; i < 3000; ++i) e.AdvanceBlink(INT32_MAX);
    EXPECT_GE(e.blinkClock, 0);
}

TEST_F(TextEditorTest, TextSetFromOutsideMovesTheCaretAndReportsOnce) {
    CTextEditor e = Editor();
    partsengine::CEventSubject subject;
    CNotingObserver heard;
    subject.AddObserver(&heard);
    e.before = "ab";
    e.reported = "ab";
    EXPECT_FALSE(e.ReportChange(subject));
    e.Resynchronise("new");
    EXPECT_EQ(e.before, "");
    EXPECT_EQ(e.after, "new");
    EXPECT_TRUE(e.ReportChange(subject));
    EXPECT_FALSE(e.ReportChange(subject));
    e.Resynchronise("new");
    EXPECT_EQ(heard.codes, std::vector<int32_t>{22});
}

TEST_F(TextEditorTest, ShiftAnchorsAndMovesExtend) {
    CTextEditor e = Editor();
    e.before = "ab";
    e.after = "cd";
    e.PressShift();
    EXPECT_EQ(e.anchor, 2);
    e.before += partsengine::PopFirstChar(e.after);
    e.AfterCaretMove();
    EXPECT_EQ(e.anchor, 2) << "Shift held: the selection grows";
    e.ReleaseShift();
    EXPECT_EQ(e.anchor, 2);
    e.AfterCaretMove();
    EXPECT_EQ(e.anchor, -1);
    e.PressShift();
    e.ReleaseShift();
    EXPECT_EQ(e.anchor, -1) << "released on the anchor: no selection left";
}

TEST(TextGlyphMetrics, AdvancesCellAndQuarter) {
    textsurface::CTextSurfaceProperty p;
    p.SetSize(15);
    p.SetBoldWeight(1.5f);
    const partsengine::STextGlyphMetrics m(p, 2);
    EXPECT_EQ(m.singleAdvance, 8 + 4);
    EXPECT_EQ(m.doubleAdvance, 15 + 4);
    EXPECT_EQ(m.cellHeight, 16 + 4);
    EXPECT_EQ(m.Quarter(), 5);
    EXPECT_EQ(m.RunWidth("a" + kA, false), 12 + 2 + 19 + 2);
    EXPECT_EQ(m.RunWidth("a" + kA, true), 12 + 2 + 19);
}

}  // namespace
}  // namespace partstest
