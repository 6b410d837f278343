// The scroll bar's model, shared by the scroll bar view, the boxes that
// embed a scroll bar, the script functions and the component image: the
// extent along and across the bar, the sizes of its two arrow buttons, the
// amounts with the position and rate (kept as the slider keeps them), the
// step of one button click, the names of the pictures of its five elements
// and the components whose sizes can stand in for the two amounts.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/scroll_amounts.h"
#include "parts/core/gui_state_charge.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

struct SDumpContext;
struct SEXReadContext;
struct SPartsContext;

// Images below this version hold only the two base names.
inline constexpr int32_t kScrollbarOverrideNamesVersion = 37;

class CGUIScrollbarModel : public CGUIBarAmounts {
public:
    CGUIScrollbarModel() = default;
    virtual ~CGUIScrollbarModel() = default;

    // The scroll bar's names for the shared position and rate.
    void SetScrollPos(int32_t value) { SetPos(value); }
    void SetScrollRate(float value) { SetRate(value); }

    // Each stores and sets changed only when the name differs.
    void SetCGName(const std::string& name);
    void SetPrevButtonCGName(const std::string& name);
    void SetNextButtonCGName(const std::string& name);
    void SetBarCGName(const std::string& name);
    void SetBackgroundCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    void SetPrevButtonFlatName(const std::string& name);
    void SetNextButtonFlatName(const std::string& name);
    void SetBarFlatName(const std::string& name);
    void SetBackgroundFlatName(const std::string& name);
    void SetPrevButtonName(const std::string& name);
    void SetNextButtonName(const std::string& name);
    // The buttons' element names of a vertical (up, down) or horizontal
    // (left, right) bar.
    void SetButtonNames(bool vertical);

    // The override, else the base name, "／" and the element's name; empty
    // whenever the base name is empty.
    std::string GetPrevButtonCGName() const;
    std::string GetNextButtonCGName() const;
    std::string GetBarCGName() const;
    std::string GetBackgroundCGName() const;
    std::string GetPrevButtonFlatName() const;
    std::string GetNextButtonFlatName() const;
    std::string GetBarFlatName() const;
    std::string GetBackgroundFlatName() const;

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read, with what was read kept, or once the
    // CGs it shows pass what the load has left. Below version 37 the
    // overrides are not in the image and keep their values.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const;
    // Missing values read as 0 (not the defaults) and are stored unclamped.
    // False in a script's build of a template once its CGs or flats pass
    // what it may make.
    bool ReadEX(const common::CEXTreeReader& tree, const SEXReadContext& context);

    int32_t prevSize = 24;
    int32_t nextSize = 24;
    int32_t step = 1;
    std::string cgName;
    std::string prevCGName;
    std::string nextCGName;
    std::string barCGName;
    std::string backgroundCGName;
    std::string flatName;
    std::string prevFlatName;
    std::string nextFlatName;
    std::string barFlatName;
    std::string backgroundFlatName;
    // Written by the view when it is made; neither saved nor dumped.
    std::string prevButtonName;
    std::string nextButtonName;
    // The parts context its view was made in: the flats the record names
    // are charged from its flat files. Set by the view; not saved.
    const SPartsContext* partsContext = nullptr;
    // The flats its last load or save read to charge them, held until its
    // view has shown them (a cache hit, not a second decoding); not part of
    // its value.
    mutable StateChargeHold heldFlats;
};

// Charges the game's CGs and flats a scroll bar of that model shows, each
// once a load, before its view loads any once the load is over, for a
// record or template of that kind (as ChargeShownCG and ChargeShownFlat):
// its buttons' states, enabled or not as its range (read through its links
// after the load) decides, its bar's and its track's. Past the scope's
// limit false, with a line naming the picture.
bool ChargeScrollbarPictures(const CGUIScrollbarModel& model, const char* kind, const char* what, const char* made);

}  // namespace partsengine
