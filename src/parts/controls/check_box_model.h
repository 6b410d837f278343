// The check box's model: the box's size when no picture gives one, whether
// it is enabled and checked, the colour of its drawn box, the caption with
// font, spacing and placement (used in button mode), and the base names of
// its pictures with the overrides that replace them. The names of a look
// are derived when asked, never stored.
#pragma once

#include <cstdint>
#include <string>

#include "cg/text/text_property.h"
#include "parts/core/gui_state_charge.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

struct SPartsContext;

// The first data version whose check box images hold the four override
// names.
inline constexpr int32_t kCheckBoxOverrideVersion = 37;

class CGUICheckBoxModel {
public:
    // A white caption of size 16, as the text surface's own default.
    CGUICheckBoxModel() = default;
    virtual ~CGUICheckBoxModel() = default;

    // Each stores and sets changed only when the string differs.
    void SetCGName(const std::string& name);
    void SetOverrideCGName(const std::string& name);
    void SetOverrideCheckCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    void SetOverrideFlatName(const std::string& name);
    void SetOverrideCheckFlatName(const std::string& name);
    void SetText(const std::string& value);
    // The six font fields, compared and copied together.
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    // The script's setters: changed only on a difference.
    void SetSize(int32_t w, int32_t h);
    void SetEnabled(bool on);
    void SetButtonColor(int32_t r, int32_t g, int32_t b);
    void SetTextPosition(int32_t position);
    void SetButtonMode(bool on);
    void SetCharSpace(int32_t space);
    void SetLineSpace(int32_t space);

    // The picture names of a look with its suffix ("／通常" and so on).
    // Empty while the base name is empty, whatever the overrides hold.
    std::string GetBoxCGName(const std::string& suffix) const;
    std::string GetCheckCGName(const std::string& suffix) const;
    std::string GetBoxFlatName(const std::string& suffix) const;
    std::string GetCheckFlatName(const std::string& suffix) const;

    // Always the current layout: all seven names, a one-byte placement.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read, with what was read kept, or once the
    // CGs or flats its states show (its check's when checked) pass what the
    // load has left; below data version 37 the override names stay as they were,
    // below 39 the placement is an int32.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool DumpText(const std::string& indent, std::string& out) const;
    // Missing values take the new box's defaults. False in a script's build
    // of a template once its CGs or flats pass what it may make.
    bool ReadEX(const common::CEXTreeReader& tree);

    int32_t width = 16;
    int32_t height = 16;
    bool enabled = true;
    bool checked = false;
    int32_t buttonColor[3] = {200, 200, 200};
    textsurface::CTextSurfaceProperty textProperty;
    std::string cgName;
    std::string overrideCGName;
    std::string overrideCheckCGName;
    std::string flatName;
    std::string overrideFlatName;
    std::string overrideCheckFlatName;
    std::string text;
    uint8_t textPosition = 4;
    bool buttonMode = false;
    int32_t charSpace = 0;
    int32_t lineSpace = 0;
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
