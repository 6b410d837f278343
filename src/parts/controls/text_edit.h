// The editing both text boxes share: 8-bit text split into characters by the
// lead-byte rule, the caret as the split of the text into what lies before
// and after it, the selection from an anchor, the character limit, the
// clipboard, typed text from the input method, caret blink, the selection
// highlight and the report of changes. The single-line and multi-line boxes
// differ in a few places; the editor takes the box's variant and asks the
// box (its target) for what only the box knows. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cg/text/text_property.h"
#include "platform/text/lead_bytes.h"

namespace partsengine {

class CEventSubject;
class CGUIPartsView;

// Whether the byte leads a two-byte character in the game's code page.
inline bool IsTextLeadByte(uint8_t byte) { return platform::text::IsActiveLeadByte(byte); }

// Characters, a lead byte at the very end counting as one.
int32_t CountChars(std::string_view text);
// Keeps the first count characters; 0 or less empties the text.
void TruncateToCharCount(std::string& text, int32_t count);
// Removes and answers the first character. A lone lead byte that is the
// whole text is removed, and the empty string answered.
std::string PopFirstChar(std::string& text);
// Removes and answers the last character; a text ending in a lone lead byte
// stays as it is and the empty string is answered.
std::string PopLastChar(std::string& text);
// The byte offset where character index begins (the size at the end); npos
// beyond the end.
size_t CharByteOffset(std::string_view text, int32_t index);
// A model's text setter: an equal text stays; otherwise it is stored, cut to
// the maximum and true is answered (the model is changed).
bool StoreTextCut(std::string& stored, int32_t maximum, const std::string& text);

// Pixel measures of the text as the box draws it.
struct STextGlyphMetrics {
    STextGlyphMetrics() = default;
    STextGlyphMetrics(const textsurface::CTextSurfaceProperty& property, int32_t charSpace);

    // The advance of the character the bytes begin with.
    int32_t Advance(std::string_view character) const {
        return !character.empty() && IsTextLeadByte(uint8_t(character[0])) ? doubleAdvance : singleAdvance;
    }
    // Advance plus spacing for every character; dropLastSpace leaves the
    // spacing after the last one out (a caret at the end of a line).
    int32_t RunWidth(std::string_view text, bool dropLastSpace) const;
    // A click counts as past a character when it lies more than this right
    // of the character's left edge.
    int32_t Quarter() const { return cellHeight / 4; }

    int32_t singleAdvance = 0;
    int32_t doubleAdvance = 0;
    int32_t cellHeight = 0;
    int32_t charSpace = 0;
};

enum class ETextEditVariant : uint8_t { SingleLine, MultiLine };

// What the editor asks of its box.
class ITextEditTarget {
public:
    // The model's text setter (StoreTextCut).
    virtual void StoreText(const std::string& text) = 0;
    virtual int32_t GetMaxChars() = 0;
    // The characters DeleteRange removed (the single-line box scrolls by
    // their width).
    virtual void OnRangeDeleted(const std::string&) {}
    // Text was inserted (the multi-line box brings the caret into view).
    virtual void OnTextInserted() {}

protected:
    ~ITextEditTarget() = default;
};

class CTextEditor {
public:
    CTextEditor(ETextEditVariant variant, ITextEditTarget& target) : m_variant(variant), m_target(&target) {}

    // ---- the edit state
    std::string before;
    std::string after;
    // Character index of the selection's other end; -1 without one.
    int32_t anchor = -1;
    // The caret index the highlight was last drawn for; -1 for none.
    int32_t lastHighlighted = -1;
    bool shiftHeld = false;
    bool ctrlHeld = false;
    // Milliseconds since the last reset, kept below the blink period.
    int32_t blinkClock = 0;
    // The whole text as the last Changed announced it.
    std::string reported;

    int32_t CaretIndex() const { return CountChars(before); }
    bool HasSelection() const { return anchor != -1; }
    std::string WholeText() const { return before + after; }
    // Whether before + after equals the text, without building it.
    bool WholeTextEquals(std::string_view text) const;

    void DeleteRange(int32_t first, int32_t second);
    std::string GetRangeText(int32_t first, int32_t second) const;
    void InsertText(std::string text);
    void SelectAll();
    // Right arrow: the caret past the next character; a lone lead byte at
    // the end is no whole character and the caret stays before it. True
    // when the caret moved.
    bool StepRight();
    void Copy();
    void Cut();
    void Paste();
    // What a paste of clipboard text inserts in the variant.
    static std::string FilterPastedText(std::string_view text, ETextEditVariant variant);
    // What a copy puts on the clipboard in the variant.
    static std::string PrepareCopiedText(std::string_view text, ETextEditVariant variant);
    // Takes the input method's typed text into the box (nothing when read
    // only) and always empties the input method's buffer.
    void TakeTypedText(bool readOnly);

    // ---- key rules both boxes share
    void PressShift();
    void ReleaseShift();
    void PressCtrl() { ctrlHeld = true; }
    void ReleaseCtrl() { ctrlHeld = false; }
    // Releasing the left button or Shift with the caret on the anchor: no
    // selection is left.
    void DropEmptySelection();
    // After a caret movement key: the selection goes unless Shift is held.
    void AfterCaretMove();
    // Backspace (backward) or Delete: the selection, else the character
    // before or after the caret; no selection is left.
    void DeleteAtCaret(bool backward);
    // With Ctrl held, the virtual keys of C (copy), X (cut), V (paste) and A
    // (select all); a read-only box neither cuts nor pastes.
    void ClipboardKey(int32_t key, bool readOnly);
    void ClearSelection() { anchor = lastHighlighted = -1; }

    // ---- the update's parts
    void AdvanceBlink(int32_t elapsed);
    void ResetBlink() { blinkClock = 0; }
    bool IsCaretBlinkOn() const { return blinkClock < kBlinkPeriod / 2; }
    // A text set from outside puts the caret at the start.
    void Resynchronise(const std::string& modelText);
    // After a load: the caret at the start and the text already reported.
    void ResetTo(const std::string& modelText);
    void UpdateHighlight(CGUIPartsView* textPart, bool focused, int32_t r, int32_t g, int32_t b);
    // Raises Changed when the text differs from the reported one; true when
    // it did.
    bool ReportChange(CEventSubject& subject);

    static constexpr int32_t kBlinkPeriod = 1000;

private:
    void WriteBack() { m_target->StoreText(before + after); }

    ETextEditVariant m_variant;
    ITextEditTarget* m_target;
};

}  // namespace partsengine
