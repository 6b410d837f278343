/*
 * Edits 8-bit text held as two strings, before and after the caret, so the caret index is counted
 * from the first string and never stored. Insertions and deletions change that split and then hand
 * the joined text to the box through StoreText. The anchor is a character index into the joined
 * text, while the strings are cut at byte offsets, so ranges are converted by walking from the
 * front. During an update the box resynchronises first, then takes typed text, draws the highlight
 * and reports the change.
 */
#include "parts/controls/text_edit.h"

#include <algorithm>

#include "cg/text/text_surface_cache.h"
#include "foundation/main_system.h"
#include "parts/controls/text_input.h"
#include "parts/core/event_args.h"
#include "parts/core/parts_host.h"
#include "parts/sprites/parts_view.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"

namespace partsengine {

namespace {

// One step of the character walk from offset: 2 for a lead byte, else 1.
size_t CharLength(std::string_view text, size_t offset) { return IsTextLeadByte(uint8_t(text[offset])) ? 2 : 1; }

// Clipboard text comes in as UTF-8; a character the code page lacks is
// dropped rather than turned into a stand-in the user never copied.
std::string FromClipboard(const std::string& utf8) {
    std::string out;
    if (platform::text::Utf8ToCodePage(utf8, out)) return out;
    out.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = uint8_t(utf8[i]);
        // The lead byte gives the sequence length: 0xE3 means 3 bytes. A stray continuation byte
        // counts as 1, so the walk still moves on, and the next line shortens a sequence broken
        // off at the end.
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, utf8.size() - i);
        std::string one;
        if (platform::text::Utf8ToCodePage(std::string_view(utf8).substr(i, length), one)) out += one;
        i += length;
    }
    return out;
}

// Keeps the first count UTF-8 characters (a byte that is no character's
// continuation starts one).
void CutToUtf8Chars(std::string& utf8, int32_t count) {
    if (count < 0) count = 0;
    if (utf8.size() <= size_t(count)) return;
    int32_t started = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((uint8_t(utf8[i]) & 0xC0) == 0x80) continue;
        // Keeping 2 characters of the bytes 61 C3 A9 62: characters start at offsets 0, 1 and 3,
        // and the third start cuts the text to 3 bytes.
        if (started++ == count) {
            utf8.resize(i);
            return;
        }
    }
}

std::string ToClipboard(const std::string& text) {
    std::string out;
    if (platform::text::CodePageToUtf8(text, out)) return out;
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const size_t length = std::min(CharLength(text, i), text.size() - i);
        std::string one;
        if (platform::text::CodePageToUtf8(std::string_view(text).substr(i, length), one)) out += one;
        i += length;
    }
    return out;
}

}  // namespace

int32_t CountChars(std::string_view text) {
    int32_t count = 0;
    // A lone lead byte at the end steps one past the size, which ends the loop with that byte
    // counted as a character.
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
    return count;
}

void TruncateToCharCount(std::string& text, int32_t count) {
    if (count <= 0) {
        text.clear();
        return;
    }
    if (text.size() <= size_t(count)) return;
    size_t i = 0;
    for (int32_t walked = 0; walked < count && i < text.size(); ++walked) i += CharLength(text, i);
    if (i < text.size()) text.resize(i);
}

std::string PopFirstChar(std::string& text) {
    if (text.empty()) return {};
    if (IsTextLeadByte(uint8_t(text[0]))) {
        if (text.size() < 2) {
            text.clear();
            return {};
        }
        std::string first = text.substr(0, 2);
        text.erase(0, 2);
        return first;
    }
    std::string first = text.substr(0, 1);
    text.erase(0, 1);
    return first;
}

// Walks from the front because a trail byte can have the value of a lead byte or a plain letter,
// so the last byte alone doesn't tell where its character begins.
std::string PopLastChar(std::string& text) {
    size_t last = 0;
    size_t i = 0;
    while (i < text.size()) {
        last = i;
        i += CharLength(text, i);
    }
    // A walk past the end: the text ends in a lead byte without its trail.
    if (text.empty() || i > text.size()) return {};
    std::string popped = text.substr(last);
    text.resize(last);
    return popped;
}

// For a two-byte character followed by A, indexes 0, 1 and 2 give offsets 0, 2 and 3, and index 3
// gives npos.
size_t CharByteOffset(std::string_view text, int32_t index) {
    if (index < 0) return std::string_view::npos;
    size_t i = 0;
    for (int32_t walked = 0; walked < index; ++walked) {
        if (i >= text.size()) return std::string_view::npos;
        i += CharLength(text, i);
    }
    return std::min(i, text.size());
}

bool StoreTextCut(std::string& stored, int32_t maximum, const std::string& text) {
    // Compared before the cut: with "abc" stored and a maximum of 3, storing "abcd" leaves "abc"
    // but still answers true.
    if (text == stored) return false;
    stored = text;
    TruncateToCharCount(stored, maximum);
    return true;
}

// ---- metrics

STextGlyphMetrics::STextGlyphMetrics(const textsurface::CTextSurfaceProperty& property, int32_t space)
    : cellHeight(property.GetCellSize()), charSpace(space) {
    // The text module's own advances, asked once for each kind of character.
    textsurface::GetCharCellWidth(property, "A", singleAdvance);
    // One two-byte sample stands for all of its kind, so Advance needs only a character's first
    // byte.
    textsurface::GetCharCellWidth(property, "\x81\x40", doubleAdvance);
}

// With advances of 8 and 16 and a spacing of 2, a two-byte character and an A measure 18 + 10 =
// 28, or 26 without the last spacing.
int32_t STextGlyphMetrics::RunWidth(std::string_view text, bool dropLastSpace) const {
    int64_t width = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        width += int64_t(Advance(text.substr(i))) + charSpace;
    if (dropLastSpace && !text.empty()) width -= charSpace;
    return int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

// ---- editing

bool CTextEditor::WholeTextEquals(std::string_view text) const {
    return text.size() == before.size() + after.size() && text.substr(0, before.size()) == before &&
           text.substr(before.size()) == after;
}

// The ends may come in either order and run from 0 to the character count: 3 and 1 in "abcd"
// delete "bc" and leave the caret after "a". Equal or outlying ends delete nothing, but the text
// is still written back and the selection dropped. The target hears of the deletion once the split
// is new and before the model is.
void CTextEditor::DeleteRange(int32_t first, int32_t second) {
    const std::string whole = before + after;
    const int32_t count = CountChars(whole);
    if (first != second && first >= 0 && second >= 0 && first <= count && second <= count) {
        const size_t lo = CharByteOffset(whole, std::min(first, second));
        const size_t hi = CharByteOffset(whole, std::max(first, second));
        const std::string deleted = whole.substr(lo, hi - lo);
        before = whole.substr(0, lo);
        after = whole.substr(hi);
        m_target->OnRangeDeleted(deleted);
    }
    WriteBack();
    ClearSelection();
}

std::string CTextEditor::GetRangeText(int32_t first, int32_t second) const {
    const std::string whole = before + after;
    const int32_t count = CountChars(whole);
    if (first == second || first < 0 || second < 0 || first > count || second > count) return {};
    const size_t lo = CharByteOffset(whole, std::min(first, second));
    const size_t hi = CharByteOffset(whole, std::max(first, second));
    return whole.substr(lo, hi - lo);
}

void CTextEditor::InsertText(std::string text) {
    if (HasSelection()) {
        const int32_t caret = CaretIndex();
        DeleteRange(std::min(caret, anchor), std::max(caret, anchor));
    }
    // A lone lead byte before the caret would take the first inserted byte
    // as its trail: the text goes in before the byte, which stays as it was.
    if (std::string rest = before; !rest.empty() && PopLastChar(rest).empty()) {
        after.insert(0, 1, before.back());
        before.pop_back();
    }
    // Counted after the selection is gone, so its characters make room. With a maximum of 10 and 8
    // kept, a text of 5 is cut to 2; a full box takes none.
    const int64_t kept = int64_t(CountChars(before)) + CountChars(after);
    const int64_t maximum = m_target->GetMaxChars();
    if (kept + CountChars(text) > maximum) TruncateToCharCount(text, int32_t(std::max<int64_t>(maximum - kept, 0)));
    before += text;
    m_target->OnTextInserted();
    WriteBack();
}

bool CTextEditor::StepRight() {
    // PopFirstChar would remove a lone lead byte and answer nothing, so stepping over it would
    // lose it from the text.
    if (after.empty() || (after.size() == 1 && IsTextLeadByte(uint8_t(after[0])))) return false;
    before += PopFirstChar(after);
    return true;
}

void CTextEditor::SelectAll() {
    anchor = 0;
    // The caret may already be where the last highlight was drawn for
    // another anchor: the whole text is highlighted anew.
    lastHighlighted = -1;
    before += after;
    after.clear();
    m_target->StoreText(before);
}

std::string CTextEditor::PrepareCopiedText(std::string_view text, ETextEditVariant variant) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Other programs want CR LF line ends.
        if (variant == ETextEditVariant::MultiLine && text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// A carriage return is dropped with the other control characters, so a CR LF pair becomes one line
// end or one space: "a", CR, LF, "b" pastes as "a b" in a single-line box.
std::string CTextEditor::FilterPastedText(std::string_view text, ETextEditVariant variant) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = uint8_t(c);
        if (byte >= 0x80) {
            out += c;
        } else if (byte == '\t') {
            out += ' ';
        } else if (byte == '\n') {
            out += variant == ETextEditVariant::MultiLine ? '\n' : ' ';
        } else if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        }
    }
    return out;
}

void CTextEditor::Copy() {
    if (!HasSelection()) return;
    const std::string text = GetRangeText(anchor, CaretIndex());
    if (text.empty()) return;
    platform::SetClipboardText(ToClipboard(PrepareCopiedText(text, m_variant)));
}

void CTextEditor::Cut() {
    if (!HasSelection()) return;
    // Copies first, while the range still exists.
    Copy();
    const int32_t caret = CaretIndex();
    DeleteRange(std::min(caret, anchor), std::max(caret, anchor));
}

void CTextEditor::Paste() {
    std::string utf8 = platform::GetClipboardText();
    // Cuts at the first NUL; without one, find answers npos and the size stays.
    utf8.resize(std::min(utf8.size(), utf8.find('\0')));
    // No more characters than the box can hold are converted and filtered:
    // a clipboard of many megabytes would stall the frame for a few kept.
    CutToUtf8Chars(utf8, m_target->GetMaxChars());
    std::string text = FilterPastedText(FromClipboard(utf8), m_variant);
    // An empty clipboard leaves a selection where it is.
    if (!text.empty()) InsertText(std::move(text));
}

void CTextEditor::TakeTypedText(bool readOnly) {
    if (!readOnly) {
        std::string typed;
        ReadInputText(typed);
        if (m_variant == ETextEditVariant::SingleLine) std::erase(typed, '\n');
        if (!typed.empty()) InsertText(std::move(typed));
    }
    // Cleared for a read-only box too; otherwise its typed text would wait there and be inserted
    // later.
    if (mainwindow::IInputString* input = GetInputString()) input->Clear();
}

// ---- keys

void CTextEditor::PressShift() {
    // An existing anchor stays, so pressing Shift again extends the selection from its old end.
    if (anchor == -1) anchor = CaretIndex();
    shiftHeld = true;
}

void CTextEditor::ReleaseShift() {
    shiftHeld = false;
    DropEmptySelection();
}

void CTextEditor::DropEmptySelection() {
    if (CaretIndex() == anchor) ClearSelection();
}

void CTextEditor::DeleteAtCaret(bool backward) {
    if (HasSelection()) {
        DeleteRange(anchor, CaretIndex());
    } else {
        const int32_t caret = CaretIndex();
        if (backward) {
            // A lone lead byte before the caret is no whole character:
            // nothing goes.
            std::string rest = before;
            // Equal ends make DeleteRange delete nothing, which covers the start of the text as
            // well. The pop works on a copy, so before stays whole until DeleteRange splits it.
            DeleteRange(caret, PopLastChar(rest).empty() ? caret : caret - 1);
        } else {
            // CountChars counts a lone lead byte as a character, so Delete removes one at the end
            // although Backspace leaves it.
            DeleteRange(caret, after.empty() ? caret : caret + 1);
        }
    }
    ClearSelection();
}

void CTextEditor::ClipboardKey(int32_t key, bool readOnly) {
    if (!ctrlHeld) return;
    switch (key) {
    // The virtual key codes of letters equal their capital letters' character codes.
    case 'C': Copy(); return;
    case 'X':
        if (!readOnly) Cut();
        return;
    case 'V':
        if (!readOnly) Paste();
        return;
    case 'A': SelectAll(); return;
    default: return;
    }
}

void CTextEditor::AfterCaretMove() {
    if (!shiftHeld) ClearSelection();
}

// ---- update

void CTextEditor::AdvanceBlink(int32_t elapsed) {
    // Only the phase matters; keeping the clock within one period keeps it
    // from overflowing in a box left focused for weeks.
    const int64_t clock = (int64_t(blinkClock) + std::max(elapsed, 0)) % kBlinkPeriod;
    // A clock of 950 with 100 elapsed becomes 50, which turns the caret on again, as it is below
    // 500. Negative elapsed time counts as 0.
    blinkClock = int32_t(clock);
}

void CTextEditor::Resynchronise(const std::string& modelText) {
    // The box's own edits are already in the model, so they end here and keep their caret. A text
    // from outside doesn't touch reported, so ReportChange announces it later.
    if (WholeTextEquals(modelText)) return;
    before.clear();
    after = modelText;
}

void CTextEditor::ResetTo(const std::string& modelText) {
    before.clear();
    after = modelText;
    reported = modelText;
}

void CTextEditor::UpdateHighlight(CGUIPartsView* textPart, bool focused, int32_t r, int32_t g, int32_t b) {
    if (!textPart) return;
    if (anchor == -1 || !focused) {
        textPart->ClearTextHighlights(1);
        return;
    }
    const int32_t caret = CaretIndex();
    // Only the caret is compared, so a new anchor alone redraws nothing; SelectAll and
    // ClearSelection set lastHighlighted to -1 for this reason.
    if (caret == lastHighlighted) return;
    // The highlight takes a start and a length: anchor 5 and caret 2 give start 2 and length 3.
    const int32_t lo = std::min(caret, anchor);
    const int32_t hi = std::max(caret, anchor);
    if (lo == hi)
        textPart->ClearTextHighlights(1);
    else
        textPart->AddTextHighlight(lo, hi - lo, r, g, b, 1);
    lastHighlighted = caret;
}

bool CTextEditor::ReportChange(CEventSubject& subject) {
    if (WholeTextEquals(reported)) return false;
    SChangedEventArgs changed;
    subject.Notify(&changed, nullptr);
    // Read after the listeners ran, so text they put straight into the editor counts as announced.
    // A text they set in the model arrives with Resynchronise and gets its own Changed.
    reported = before + after;
    return true;
}

}  // namespace partsengine
