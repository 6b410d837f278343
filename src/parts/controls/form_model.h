// The form's model (component type 15): the close step, the size with its
// limits and whether the grips may change it, the title band's extra
// height, icon and title, the frame's and the client area's colours, folding
// and the close button. The form view keeps it; the component core saves,
// loads, dumps and reads it through the view.
#pragma once

#include <cstdint>
#include <string>

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

// The height of a folded form: its title bar and frame.
inline constexpr int32_t kFoldedFormHeight = 24;

class CGUIFormModel {
public:
    // The steps of a close: open, requested, Closing raised.
    enum ECloseStep : int32_t { kOpen = 0, kCloseRequested = 1, kClosingRaised = 2 };

    CGUIFormModel() = default;
    virtual ~CGUIFormModel() = default;

    // 24 while folded, else the height.
    int32_t GetShownHeight() const { return folded ? kFoldedFormHeight : height; }
    // Each value into the limits of its axis (the minimum wins when a loaded
    // minimum lies above the maximum); changed when either differs. Folding
    // is not looked at.
    void SetSize(int32_t w, int32_t h);
    // At least 50 × 24 and at most the maximum; a change clamps the width
    // and the shown height again.
    void SetMinSize(int32_t w, int32_t h);
    // At most 2000 × 2000 and at least the minimum; then as SetMinSize.
    void SetMaxSize(int32_t w, int32_t h);
    // Each stores and sets changed only when the value differs; colours are
    // kept as given.
    void SetIcon(const std::string& name);
    void SetTitle(const std::string& text);
    void SetTitleBarIncrease(int32_t pixels);
    void SetCaptionColor(int32_t r, int32_t g, int32_t b);
    void SetClientColor(int32_t r, int32_t g, int32_t b);
    void SetCloseButtonEnabled(bool on);
    // Nothing of the form's look depends on it: no rebuild.
    void SetResizable(bool on) { resizable = on; }
    // Folding keeps the height to come back to; unfolding restores it.
    void SetFolded(bool on);
    void RequestClose() { closeStep = kCloseRequested; }
    void CancelClose() { closeStep = kOpen; }

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read, with what was read kept, or once its
    // icon's CG passes what the load has left; the version is not
    // consulted. A complete read sets changed.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    // The strings as they are, unescaped.
    bool DumpText(const std::string& indent, std::string& out) const;
    // Stored as read, not clamped: the view's next update brings the size
    // within the limits. False only in a script's build of a template, once
    // its icon's CG passes what it may make.
    bool ReadEX(const common::CEXTreeReader& tree);

    int32_t closeStep = kOpen;
    int32_t width = 200;
    int32_t height = 200;
    int32_t minWidth = 50;
    int32_t minHeight = kFoldedFormHeight;
    int32_t maxWidth = 2000;
    int32_t maxHeight = 2000;
    bool resizable = false;
    int32_t titleBarIncrease = 0;
    std::string icon;
    std::string title;
    int32_t captionColor[3] = {50, 50, 50};
    int32_t clientColor[3] = {120, 120, 120};
    bool folded = false;
    int32_t foldHeight = 200;
    bool closeButtonEnabled = true;
    bool changed = true;

private:
    void ClampSize();
};

}  // namespace partsengine
