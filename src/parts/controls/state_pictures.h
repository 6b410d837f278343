// How controls name and choose the pictures of their parts' states. A
// picture is named by a base name and a state suffix ("／通常" normal,
// "／オン" cursor on, "／下降" pressed, and "／无效" for every state of a
// disabled control), and taken from the first source that has it: a flat
// animation, then a CG, else a plain frame painted in grey.
#pragma once

#include <cstdint>
#include <string>

#include "parts/core/gui_state_charge.h"

namespace partsengine {

struct SPartsContext;

// The four state names of a base name; all empty for an empty base.
struct SStatePictureNames {
    std::string normal;
    std::string cursorOn;
    std::string pressed;
    std::string disabled;

    void Derive(const std::string& base);
    // The name for a parts state (1 normal, 2 cursor on, 3 pressed); the
    // disabled one whenever the control is disabled.
    const std::string& ForState(int32_t state, bool enabled) const;
};

enum class EStatePicture { Flat, CG, PlainFrame };

// Charges the game's CGs a control of that kind shows for a base name (the
// normal, cursor on and pressed ones while enabled, else the disabled one),
// each once a load as every picture shown as it is, before any is loaded:
// its view loads them only once the load is over, and a record of a few
// dozen bytes names any of the game's pictures. Past the scope's limit
// false, with a line naming the CG; without a scope nothing is counted.
bool ChargeStateCGs(const std::string& base, bool enabled, const char* kind, const char* what, const char* made);
// The same for a part whose enabled look follows values read after the
// load (a bar's range from its links): both looks.
bool ChargeEveryStateCG(const std::string& base, const char* kind, const char* what, const char* made);

// The same for the flats a control of that kind shows for a base name from
// the context's flat files, each charged its pictures once a load as a part
// showing it is (see ChargeShownFlat), refused before the picture past what
// the load has left is decoded, and added to `held`.
bool ChargeStateFlats(const SPartsContext* context, StateChargeHold* held, const std::string& base, bool enabled,
                      const char* kind, const char* what, const char* made);
bool ChargeEveryStateFlat(const SPartsContext* context, StateChargeHold* held, const std::string& base,
                          const char* kind, const char* what, const char* made);

// Whether the engine's flat files hold a flat of that name; false for an
// empty name or without flat files.
bool FlatPictureExists(const SPartsContext* context, const std::string& name);
// Whether the CG manager knows a CG of that name; false without a manager.
bool CGPictureExists(const std::string& name);
// The CG's size; false and the outputs untouched without one.
bool GetCGPictureSize(const std::string& name, int32_t& width, int32_t& height);

// The size of the named flat when it has a name (outputs untouched without
// the engine's context), else of the named CG (untouched without one), else
// the plain frame's size.
void GetNamedPictureSize(const SPartsContext* context, const std::string& flatName, const std::string& cgName,
                         int32_t plainWidth, int32_t plainHeight, int32_t& width, int32_t& height);

EStatePicture ChooseStatePicture(const SPartsContext* context, const std::string& flatName,
                                 const std::string& cgName);

// The grey of a plain frame.
inline int32_t PlainFrameGrey(bool enabled) { return enabled ? 150 : 200; }

}  // namespace partsengine
