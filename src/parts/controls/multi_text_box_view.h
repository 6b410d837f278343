// The multi-line text box (component type 7): a background, the text, the
// caret and two scroll bars, each a child component. Lines end at line
// feeds; the text part shows the part of the text the scroll bars select,
// inside the padding. Keys edit and move the caret by lines (Up and Down
// keep the byte column), the mouse places the caret and selects, the wheel
// scrolls, and typed text arrives through the main window's input method.
// The bars follow the caret. Enter inserts a line feed, so the box reports
// Changed but never Fixed. In the compact display mode an unfocused box
// shows one line, its line feeds as spaces, and grows with its text while
// it has the focus.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/control_view.h"
#include "parts/controls/text_box_model.h"
#include "parts/controls/text_edit.h"

namespace partsengine {

class CGUIPartsView;
class CGUIScrollbarView;

// Caret movement by lines, on the text split at the caret. Columns count
// bytes; a landing inside a two-byte character moves past it.
void MoveCaretUp(std::string& before, std::string& after);
void MoveCaretDown(std::string& before, std::string& after);
// To the start or the end of the caret's line.
void MoveCaretToLineStart(std::string& before, std::string& after);
void MoveCaretToLineEnd(std::string& before, std::string& after);

class CGUIMultiTextBoxView final : public CGUIControlView, private ITextEditTarget {
public:
    explicit CGUIMultiTextBoxView(CGUIComponent& owner);
    ~CGUIMultiTextBoxView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // The model's size as stored.
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    // The focus and its loss.
    void BeginTextInput() override;
    void EndTextInput() override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    int64_t DrawCharge() override { return m_model.DrawCharge(m_model.textProperty); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.Dump(indent, out);
    }

    // A load or an EX read: no Created follows, the bars take the saved
    // scroll positions and the caret starts at the beginning of the text
    // read, already reported.
    bool LoadModel(fileimage::CFileImageAnalyser& reader);
    bool LoadModelEX(const common::CEXTreeReader& tree);

    CGUIMultiTextBoxModel& Model() { return m_model; }
    CTextEditor& Editor() { return m_editor; }
    CGUIComponent& Background() const { return *m_background; }
    CGUIComponent& TextPart() const { return *m_textPart; }
    CGUIComponent& Caret() const { return *m_caret; }
    CGUIComponent& VerticalBar() const { return *m_verticalBar; }
    CGUIComponent& HorizontalBar() const { return *m_horizontalBar; }
    // The bars' views; null while a bar has none of the scroll bar kind.
    CGUIScrollbarView* VerticalBarView() const;
    CGUIScrollbarView* HorizontalBarView() const;
    // Width and height of the text as drawn: the widest line, and the lines
    // with the spacing between them; 0 by 0 for no text.
    void MeasureText(const std::string& text, int32_t& width, int32_t& height) const;

private:
    // Where things are this update, in the box's coordinates (the origin
    // offset included).
    struct SLayout {
        int32_t cell = 0;
        int32_t line = 0;
        int32_t ox = 0;
        int32_t oy = 0;
        int64_t left = 0;
        int64_t top = 0;
        int64_t right = 0;
        int64_t bottom = 0;
        int32_t visibleWidth = 0;
        int32_t visibleHeight = 0;
        int32_t verticalScroll = 0;
        int32_t horizontalScroll = 0;
        // The caret's top left.
        int64_t caretX = 0;
        int64_t caretY = 0;
    };
    SLayout ComputeLayout();
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    void OnKey(IEventSender* sender, int32_t type, int32_t key);
    bool OnWheel(IEventArgs* args);
    bool IsBusy();
    void Rebuild();
    // Bar thickness from the bar's track picture, or the default.
    int32_t BarThickness(CGUIScrollbarView* bar, bool vertical, bool enabled);
    void ShownBars(bool focus, int32_t textWidth, int32_t textHeight, int32_t verticalThickness,
                   int32_t horizontalThickness, bool& vertical, bool& horizontal) const;
    void BuildCompactBackground(bool focus, int32_t textHeight, int32_t verticalThickness,
                                int32_t horizontalThickness, bool verticalShown, bool horizontalShown);
    void BuildPlainBackground(int32_t width, int32_t height);
    void BuildCGBackground(const std::string& name, int32_t width, int32_t height);
    void BuildCaretSurface();
    void Relayout(bool focus);
    void UpdateContent(const SDrawState& drawState);
    void PlaceCaret(const SLayout& layout);
    void ScrollToCaret();
    void ClickToCaret();
    void PlaceComposition();
    void ScrollBarsToModel();

    // ITextEditTarget
    void StoreText(const std::string& text) override { m_model.SetText(text); }
    int32_t GetMaxChars() override { return m_model.maxChars; }
    void OnTextInserted() override { m_scrollToCaret = true; }

    CGUIComponent* m_background;
    CGUIComponent* m_textPart;
    CGUIComponent* m_caret;
    CGUIComponent* m_verticalBar;
    CGUIComponent* m_horizontalBar;
    int32_t m_defaultBarThickness = 16;
    CTextEditor m_editor;
    bool m_scrollToCaret = false;
    // Loaded scroll positions wait for the bars' amounts, which the next
    // rebuild sets from the text.
    bool m_pendingScroll = false;
    bool m_placeComposition = false;
    // What the text part was last given, so that an idle box sets nothing.
    std::string m_shownText;
    bool m_textShown = false;
    STextGlyphMetrics m_metrics;
    CGUIMultiTextBoxModel m_model;
};

// Fills the view factory's type 7 with the multi-line text box.
void RegisterMultiTextBoxView();

}  // namespace partsengine
