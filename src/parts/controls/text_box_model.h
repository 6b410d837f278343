// The models of the single-line text box (component type 4) and of the
// multi-line text box (type 7). Both begin with the same fields in the same
// order in their save images, dumps and EX definitions: size, font, the
// read-only flag, the text and its character limit, and the four colours of
// the drawn box. The rest is each box's own.
#pragma once

#include <cstdint>
#include <string>

#include "cg/text/text_property.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

struct SDumpWriter;

// An RGB colour as the script gives it, not clamped.
struct STextBoxColor {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    bool operator==(const STextBoxColor&) const = default;
};

class CTextBoxModelBase {
public:
    virtual ~CTextBoxModelBase() = default;

    // The six font fields, compared and copied together.
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    // An equal text stays; otherwise stored, cut to the maximum character
    // count, changed.
    void SetText(const std::string& value);

    // What drawing the box costs (the view's DrawCharge): its background
    // built at the box's size as a construction is, and every character of
    // its text as a character of a text part is, with a picture of its own
    // at the size drawn (a wrapped or edited text is laid out again in runs
    // of any length). A record may state a long text and a box as tall as a
    // surface may be.
    int64_t DrawCharge(const textsurface::CTextSurfaceProperty& drawn) const;

    int32_t width;
    int32_t height;
    textsurface::CTextSurfaceProperty textProperty;
    bool readOnly = false;
    std::string text;
    int32_t maxChars = 2000;
    STextBoxColor backgroundColor{255, 255, 255};
    STextBoxColor readOnlyBackgroundColor{150, 150, 150};
    STextBoxColor frameColor{100, 100, 100};
    STextBoxColor selectionColor{200, 200, 200};
    bool changed = true;

protected:
    CTextBoxModelBase(int32_t w, int32_t h, int32_t fontSize);

    // The shared fields (15 in the image), in order.
    void SaveShared(fileimage::CFileImageMaker& maker) const;
    // False at the first short read, what was read before kept.
    bool LoadShared(fileimage::CFileImageAnalyser& reader);
    void DumpShared(const SDumpWriter& writer) const;
    // Missing values take the defaults given; the font size defaults to the
    // size fallback the box gives for the height read.
    void ReadSharedEX(const common::CEXTreeReader& tree, int32_t defaultWidth, int32_t defaultHeight,
                      bool fontSizeFromHeight, int32_t defaultFontSize);
};

// The single-line box.
class CGUITextBoxModel : public CTextBoxModelBase {
public:
    CGUITextBoxModel() : CTextBoxModelBase(200, 30, 24) {}

    void SetCGName(const std::string& name);

    // 30 fields; always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read (what was read before kept) or once its
    // CG passes what the load has left; a complete read cuts the text to the
    // maximum and sets changed.
    bool Load(fileimage::CFileImageAnalyser& reader);
    bool Dump(const std::string& indent, std::string& out) const;
    // False only in a script's build of a template, once its CG passes what
    // it may make.
    bool LoadEX(const common::CEXTreeReader& tree);

    // The font the text is drawn with in a box of that height: the model's,
    // sized to fill the box inside its frame and the weights' margin, at
    // least 1 and at most kMaxTextFontSize.
    textsurface::CTextSurfaceProperty DrawnProperty(int64_t boxHeight) const;

    std::string cgName;
    int32_t charSpace = 0;
    // Whether the input method opens when the box takes the focus.
    bool inputState = true;
};

// The multi-line box.
class CGUIMultiTextBoxModel : public CTextBoxModelBase {
public:
    CGUIMultiTextBoxModel() : CTextBoxModelBase(256, 256, 16) {}

    // The name and the four names derived from it (all empty for an empty
    // name).
    void SetCGName(const std::string& name);

    // 38 fields; always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read (what was read before kept), or once
    // the CGs its backgrounds and bars show pass what the load has left; a
    // complete read sets changed and keeps the text whole, even beyond the
    // maximum.
    bool Load(fileimage::CFileImageAnalyser& reader);
    bool Dump(const std::string& indent, std::string& out) const;
    // False only in a script's build of a template, once its CGs pass what
    // it may make.
    bool LoadEX(const common::CEXTreeReader& tree);

    int32_t verticalScroll = 0;
    int32_t horizontalScroll = 0;
    bool verticalBarEnabled = true;
    bool horizontalBarEnabled = true;
    std::string cgName;
    std::string horizontalBarCGName;
    std::string verticalBarCGName;
    std::string backgroundCGName;
    std::string smallBackgroundCGName;
    int32_t charSpace = 0;
    int32_t lineSpace = 0;
    int32_t paddingTop = 3;
    int32_t paddingBottom = 3;
    int32_t paddingLeft = 3;
    int32_t paddingRight = 3;
    // 1: the compact one-line display until focused. Not saved.
    int32_t displayMode = 0;
};

}  // namespace partsengine
