// The push button's model: its size when no picture gives one, whether it
// is enabled, the colour of its drawn frame, its caption with font, spacing
// and placement, the base names of its state pictures, and the construction
// procedures that replace the drawn frame for the controls that contain
// buttons. Also the caption measuring and placement that the check box
// shares.
#pragma once

#include <cstdint>
#include <string>

#include "cg/text/text_property.h"
#include "parts/controls/state_pictures.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class IAddConstructionPartsProcess;

// The caption's size: cells of the font with the weight allowance, lines
// split at line feeds; (0, 0) for an empty text.
void MeasureCaption(const textsurface::CTextSurfaceProperty& property, const std::string& text, int32_t charSpace,
                    int32_t lineSpace, int32_t& width, int32_t& height);
// Where the caption goes in an area for the placement 1..9 (the keypad's
// layout, 3 pixels from the edges); other placements leave x and y as
// given.
void GetCaptionPosition(int32_t areaWidth, int32_t areaHeight, const std::string& text,
                        const textsurface::CTextSurfaceProperty& property, int32_t charSpace, int32_t lineSpace,
                        int32_t textPosition, int32_t& x, int32_t& y);

class CGUIButtonModel {
public:
    CGUIButtonModel();
    virtual ~CGUIButtonModel() = default;

    // Each stores and sets changed only when the value differs; an empty
    // base name empties the four derived names.
    void SetCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    void SetText(const std::string& text);
    // The six font fields, compared and copied together.
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetSize(int32_t w, int32_t h);
    void SetEnabled(bool on);
    void SetButtonColor(int32_t r, int32_t g, int32_t b);
    void SetTextPosition(int32_t position);
    void SetCharSpace(int32_t space);
    void SetLineSpace(int32_t space);

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read, with what was read kept, or once the
    // CGs or flats its states show pass what the load has left; below data version
    // 39 the caption placement is an int32.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool DumpText(const std::string& indent, std::string& out) const;
    // Missing values read as 0 (a button without "生效" is disabled). False
    // in a script's build of a template once its CGs or flats pass what it may
    // make.
    bool ReadEX(const common::CEXTreeReader& tree);

    int32_t width = 200;
    int32_t height = 30;
    bool enabled = true;
    int32_t buttonColor[3] = {200, 200, 200};
    textsurface::CTextSurfaceProperty textProperty;
    std::string cgName;
    SStatePictureNames cg;
    std::string flatName;
    SStatePictureNames flat;
    std::string text;
    uint8_t textPosition = 5;
    int32_t charSpace = 0;
    int32_t lineSpace = 0;
    // Not owned; set only by the controls that contain buttons.
    IAddConstructionPartsProcess* normalProcedure = nullptr;
    IAddConstructionPartsProcess* cursorOnProcedure = nullptr;
    IAddConstructionPartsProcess* pressedProcedure = nullptr;
    IAddConstructionPartsProcess* disabledProcedure = nullptr;
    // The parts context its view was made in: the flats the record names
    // are charged from its flat files. Set by the view; not saved.
    const SPartsContext* partsContext = nullptr;
    // The flats its last load or save read to charge them, held until its
    // view has shown them (a cache hit, not a second decoding); not part of
    // its value.
    mutable StateChargeHold heldFlats;
    bool changed = true;
};

}  // namespace partsengine
