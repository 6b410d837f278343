// The slider bar's model (component types 12 and 13): the extent along and
// across the sliding axis, the total and shown amounts whose difference is
// the range, the position in it with its rate, the names of the bar's and
// the strip's pictures, and the components whose sizes can stand in for the
// two amounts.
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

class CGUISliderBarModel : public CGUIBarAmounts {
public:
    CGUISliderBarModel() = default;
    virtual ~CGUISliderBarModel() = default;

    // Each stores and sets changed only when the name differs.
    void SetCGName(const std::string& name);
    void SetBarCGName(const std::string& name);
    void SetBackgroundCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    void SetBarFlatName(const std::string& name);
    void SetBackgroundFlatName(const std::string& name);
    // The override, else the base name with the element's suffix; empty
    // whenever the base name is empty.
    std::string GetBarCGName() const;
    std::string GetBackgroundCGName() const;
    std::string GetBarFlatName() const;
    std::string GetBackgroundFlatName() const;

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read, with what was read kept, or once the
    // CGs or flats it shows pass what the load has left; the version is not
    // consulted.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const;
    // Missing values read as 0 (not the defaults) and are stored unclamped.
    // False in a script's build of a template once its CGs or flats pass
    // what it may make.
    bool ReadEX(const common::CEXTreeReader& tree, const SEXReadContext& context);

    std::string cgName;
    std::string barCGName;
    std::string backgroundCGName;
    std::string flatName;
    std::string barFlatName;
    std::string backgroundFlatName;
    // The parts context its view was made in: the flats the record names
    // are charged from its flat files. Set by the view; not saved.
    const SPartsContext* partsContext = nullptr;
    // The flats its last load or save read to charge them, held until its
    // view has shown them (a cache hit, not a second decoding); not part of
    // its value.
    mutable StateChargeHold heldFlats;
};

// The override, else base + suffix; empty for an empty base. The scroll bar
// model names its elements the same way.
std::string ElementName(const std::string& base, const std::string& override, const std::string& suffix);
// Stores a differing name and marks changed.
void SetName(std::string& field, const std::string& name, bool& changed);
// A size link as a component name in a dump; empty without the caller's
// function.
std::string LinkName(const SDumpContext& context, int32_t number);
// A size link read as a component name from EX; 0 without the function.
int32_t LinkNumber(const SEXReadContext& context, const common::CEXTreeReader& tree, const std::string& key);

}  // namespace partsengine
