// What a message window (component type 10) shows: its window picture, the
// message with its area, placement, text and ruby fonts and spacing, the
// per-character time before the game's speed rate, the key-wait mark,
// whether the window is active (an inactive one is tinted), whether the
// message was read before and the number it is recorded as read under.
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

// The mark shown while the window waits for a key.
struct SKeyWaitMark {
    std::string cgName;
    std::string flatName;
    // A looping CG sequence: first number, pictures, time per picture; all
    // 0 for a plain CG.
    int32_t loopStart = 0;
    int32_t loopCount = 0;
    int32_t loopTime = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    // Switched by the script; not saved.
    bool visible = false;

    // Whether the mark is a looping sequence rather than a plain CG.
    bool Loops() const { return loopStart != 0 || loopCount != 0 || loopTime != 0; }
};

class CGUIMessageWindowModel {
public:
    // The first data version with the ruby block, and with the wrap flag.
    static constexpr int32_t kRubyVersion = 46;
    static constexpr int32_t kWrapVersion = 48;

    CGUIMessageWindowModel();
    virtual ~CGUIMessageWindowModel() = default;

    // Each stores and sets changed only when the value differs.
    void SetCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    void SetKeyWaitMarkLoopCG(const std::string& name, int32_t start, int32_t count, int32_t time);
    void SetKeyWaitMarkFlatName(const std::string& name);
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetRubyTextProperty(const textsurface::CTextSurfaceProperty& property);
    // Nothing for the text and number already held. Otherwise a number
    // above 0 takes the read flag from the store's bits, and a read key
    // decides instead by its entry's id and position; with neither the flag
    // stays.
    void SetMessage(const std::string& message, int32_t number, const std::string& readKey, int32_t readKeyId,
                    int32_t readPosition);

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // Fields an older image lacks keep their values; false at the first
    // short read, with what was read kept, or once the CGs and flats it
    // shows (its picture, its mark's) pass what the load has left. Hides the mark.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool DumpText(const std::string& indent, std::string& out) const;
    // Missing values read as 0 for most fields; without "ルビ" the ruby
    // font is the text font at size 10. False only in a script's build of
    // a template, once its CGs or flats pass what it may make.
    bool ReadEX(const common::CEXTreeReader& tree);

    bool active = false;
    int32_t inactiveColor[3] = {255, 255, 255};
    std::string cgName;
    std::string flatName;
    // A frame number the script keeps; not saved.
    int32_t flatFrameMark = 0;
    SKeyWaitMark keyWaitMark;
    std::string text;
    // x, y, width, height.
    int32_t textArea[4] = {10, 15, 0, 0};
    uint8_t textPosition = 1;
    textsurface::CTextSurfaceProperty textProperty;
    int32_t charSpeed = 23;
    int32_t charSpace = 0;
    int32_t lineSpace = 3;
    textsurface::CTextSurfaceProperty rubyProperty;
    int32_t rubyCharSpace = 0;
    int32_t rubyLineSpace = 0;
    bool wrap = false;
    bool read = false;
    int32_t contentNumber = -1;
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
