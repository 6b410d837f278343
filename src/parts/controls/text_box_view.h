// The single-line text box (component type 4): a drawn (or CG) background,
// the text and the caret, each a child parts view. The text scrolls
// sideways to keep the caret inside the box; keys edit it, the mouse places
// the caret and selects, and typed text arrives through the main window's
// input method. The box reports Changed when its text changed and Fixed
// after Enter or when it loses the focus.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/control_view.h"
#include "parts/controls/text_box_model.h"
#include "parts/controls/text_edit.h"

namespace partsengine {

class CGUIPartsView;

class CGUITextBoxView final : public CGUIControlView, private ITextEditTarget {
public:
    explicit CGUITextBoxView(CGUIComponent& owner);
    ~CGUITextBoxView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // The model's size (never below 0), raised to its CG's size.
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    // The focus and its loss.
    void BeginTextInput() override;
    void EndTextInput() override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    int64_t DrawCharge() override { return m_model.DrawCharge(DrawProperty()); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.Dump(indent, out);
    }

    // Opens or closes the input method, focused or not, and keeps the flag
    // without rebuilding anything.
    void SetInputState(bool on);
    // The caret to the end with the whole text selected; the model stays.
    void SelectAll();
    // A load or an EX read: no Created follows, and the caret starts at the
    // beginning of the text read, already reported.
    bool LoadModel(fileimage::CFileImageAnalyser& reader);
    bool LoadModelEX(const common::CEXTreeReader& tree);

    CGUITextBoxModel& Model() { return m_model; }
    CTextEditor& Editor() { return m_editor; }
    int32_t GetScroll() const { return m_scroll; }
    CGUIComponent& Background() const { return *m_background; }
    CGUIComponent& TextPart() const { return *m_textPart; }
    CGUIComponent& Caret() const { return *m_caret; }
    // The property the text is drawn with: its size follows the box height.
    textsurface::CTextSurfaceProperty DrawProperty();

private:
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    void OnKey(int32_t type, int32_t key);
    void Rebuild();
    void UpdateContent(const SDrawState& drawState);
    // The box's parts placed and its text drawn from the model and the
    // editor.
    void ShowContent(const SDrawState& drawState);
    void FollowCaret(int32_t caretX, int32_t width);
    void ClickToCaret();

    // ITextEditTarget
    void StoreText(const std::string& text) override { m_model.SetText(text); }
    int32_t GetMaxChars() override { return m_model.maxChars; }
    void OnRangeDeleted(const std::string& deleted) override;

    CGUIComponent* m_background;
    CGUIComponent* m_textPart;
    CGUIComponent* m_caret;
    CTextEditor m_editor;
    // How far the text is shifted left inside the box: 0 or less.
    int32_t m_scroll = 0;
    bool m_enterPressed = false;
    bool m_fixedPending = false;
    // The caret was placed in a focused, active box this update: the
    // composition follows it.
    bool m_placeComposition = false;
    // What the text part was last given, so that an idle box sets nothing.
    std::string m_shownText;
    bool m_textShown = false;
    STextGlyphMetrics m_metrics;
    CGUITextBoxModel m_model;
};

// Fills the view factory's type 4 with the text box.
void RegisterTextBoxView();

}  // namespace partsengine
