// The message window (component type 10): the window picture, the message
// text revealed character by character at the game's speed, and the
// key-wait mark, each a child parts view. Read text is shown in the colour
// the game script gives; an inactive window, and one the message-window
// effect dims, is tinted. Every event of the children goes on to the owner.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/control_view.h"
#include "parts/controls/message_window_model.h"

namespace partsengine {

class CGUIPartsView;

// The reveal time per character: the model's time scaled by the game's
// rate, truncated; 0 shows the whole text at once.
int32_t MessageCharTime(int32_t charSpeed, float rate);

class CGUIMessageWindowView final : public CGUIControlView {
public:
    // The default size of a window without picture.
    static constexpr int32_t kPlainWidth = 1024;
    static constexpr int32_t kPlainHeight = 256;

    explicit CGUIMessageWindowView(CGUIComponent& owner);
    ~CGUIMessageWindowView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // The window picture's size, or 1024 x 256 without one.
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    // The frame, and the message drawn in it as a text part draws it.
    int64_t DrawCharge() override;
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    CGUIMessageWindowModel& Model() { return m_model; }
    // A new text or number restarts the reveal from an empty text.
    void SetMessage(const std::string& text, int32_t number, const std::string& readKey, int32_t readKeyId,
                    int32_t readPosition);
    // The three children built again from the model at once.
    void Rebuild();
    // The model applied now and the whole text shown, without waiting for
    // the next frame or the reveal.
    void FinishText();
    // False while the model waits to be applied; then whether every
    // character of the text shows.
    bool IsTextFinished();
    // The text part set from the model: the script's speed rate, and its
    // read colour for a read message, asked again each time.
    void BuildText();
    // The window part's parts view, whose state 1 shows the window picture.
    CGUIPartsView* WindowParts() { return PartsOf(*m_window); }
    // Restoring: no Created, and the whole text shown at once.
    bool LoadModel(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool ReadModelEX(const common::CEXTreeReader& tree);

    CGUIComponent& Window() const { return *m_window; }
    CGUIComponent& TextPart() const { return *m_textPart; }
    CGUIComponent& Mark() const { return *m_mark; }
    // The main EX file's colour the window shows at brightness 0.
    const int32_t* BrightColor() const { return m_brightColor; }

private:
    IEventSender* PassedSender(IEventSender*) override { return nullptr; }
    void BuildWindow();
    void BuildMark();
    void ApplyTint(const SDrawState& drawState);
    void LayoutChildren();

    CGUIComponent* m_window;
    CGUIComponent* m_textPart;
    CGUIComponent* m_mark;
    int32_t m_brightColor[3] = {};
    CGUIMessageWindowModel m_model;
};

// Fills the view factory's type 10 with the message window.
void RegisterMessageWindowView();

}  // namespace partsengine
