/*
 * Turns a base name into the pictures of a control's states, and answers whether such a picture
 * exists, how large it is and which source supplies it. The four charge functions run through one
 * template, which derives the names and hands them one by one to the CG or the flat charge until
 * one is refused. The lookups ask the context's flat files or the CG manager afresh on each call,
 * so no result is kept here.
 */
#include "parts/controls/state_pictures.h"

#include "cg/manager/cg_manager.h"
#include "parts/controls/control_texts.h"
#include "parts/core/parts_context.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

void SStatePictureNames::Derive(const std::string& base) {
    // Without this branch an empty base would leave the bare suffixes as names, and the checks for
    // an empty name elsewhere would let them through.
    if (base.empty()) {
        normal.clear();
        cursorOn.clear();
        pressed.clear();
        disabled.clear();
        return;
    }
    normal = base + ControlText(EControlText::SuffixNormal);
    cursorOn = base + ControlText(EControlText::SuffixCursorOn);
    pressed = base + ControlText(EControlText::SuffixPressed);
    disabled = base + ControlText(EControlText::SuffixDisabled);
}

// The enabled flag is tested first, so state 3 of a disabled control gives the disabled name.
// States other than 2 and 3 fall to the normal one. The reference points into this object and must
// not outlive it.
const std::string& SStatePictureNames::ForState(int32_t state, bool enabled) const {
    if (!enabled) return disabled;
    if (state == 2) return cursorOn;
    if (state == 3) return pressed;
    return normal;
}

namespace {

// The charge of each picture a base name's states show, in the order the
// view shows them.
template <class TCharge>
bool ChargeStates(const std::string& base, bool enabled, TCharge&& charge) {
    if (base.empty()) return true;
    SStatePictureNames names;
    names.Derive(base);
    if (!enabled) return charge(names.disabled);
    // A refusal ends the loop: later names are not tried, and charges already made are not taken
    // back here.
    for (const std::string* name : {&names.normal, &names.cursorOn, &names.pressed})
        if (!charge(*name)) return false;
    return true;
}

}  // namespace

bool ChargeStateCGs(const std::string& base, bool enabled, const char* kind, const char* what, const char* made) {
    return ChargeStates(base, enabled,
                        [&](const std::string& name) { return ChargeShownCG(name, kind, what, made); });
}

bool ChargeEveryStateCG(const std::string& base, const char* kind, const char* what, const char* made) {
    return ChargeStateCGs(base, true, kind, what, made) && ChargeStateCGs(base, false, kind, what, made);
}

bool ChargeStateFlats(const SPartsContext* context, StateChargeHold* held, const std::string& base, bool enabled,
                      const char* kind, const char* what, const char* made) {
    return ChargeStates(base, enabled, [&](const std::string& name) {
        return ChargeShownFlat(context, held, name, kind, what, made);
    });
}

bool ChargeEveryStateFlat(const SPartsContext* context, StateChargeHold* held, const std::string& base,
                          const char* kind, const char* what, const char* made) {
    return ChargeStateFlats(context, held, base, true, kind, what, made) &&
           ChargeStateFlats(context, held, base, false, kind, what, made);
}

bool FlatPictureExists(const SPartsContext* context, const std::string& name) {
    if (name.empty() || !context) return false;
    // Flat files of another type, or none, give null here, which counts as not found.
    auto* manager = dynamic_cast<CFlatFileManager*>(context->flatFiles);
    return manager && manager->Exists(name);
}

bool CGPictureExists(const std::string& name) {
    if (name.empty()) return false;
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    return manager && manager->IsExist(name);
}

bool GetCGPictureSize(const std::string& name, int32_t& width, int32_t& height) {
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    return manager && !name.empty() && manager->GetCGSize(name, width, height);
}

void GetNamedPictureSize(const SPartsContext* context, const std::string& flatName, const std::string& cgName,
                         int32_t plainWidth, int32_t plainHeight, int32_t& width, int32_t& height) {
    // A given flat name settles the choice even if no such flat exists, while ChooseStatePicture
    // moves on to the CG. Outputs may stay untouched, so callers set them beforehand.
    if (!flatName.empty()) {
        if (context) context->GetFlatSize(flatName, width, height);
    } else if (!cgName.empty()) {
        GetCGPictureSize(cgName, width, height);
    } else {
        width = plainWidth;
        height = plainHeight;
    }
}

EStatePicture ChooseStatePicture(const SPartsContext* context, const std::string& flatName,
                                 const std::string& cgName) {
    if (FlatPictureExists(context, flatName)) return EStatePicture::Flat;
    if (CGPictureExists(cgName)) return EStatePicture::CG;
    return EStatePicture::PlainFrame;
}

}  // namespace partsengine
