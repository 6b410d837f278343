// One PartsEngine call as its handler sees it: its row, its arguments read by
// position (a missing argument reads as its kind's empty value, a reference
// of another kind as null) and the result it writes. Strings are copied out
// of the script heap into temporaries that die with the call. The lookups
// every group shares live here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "parts/script/parts_engine_library.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"

namespace textsurface {
class CTextSurfaceProperty;
}

namespace partsengine {

class CGUIComponent;
class CGUIEngine;
class CGUIPartsView;

struct SPartsCall : vant3vm::SHLLCall {
    const SPartsFunctionRow* row = nullptr;
    CGUIEngine* engine = nullptr;

    // ---- lookups in the main scene; numbers below 1 give nothing
    // Get or create.
    CGUIComponent* Component(int32_t number) const;
    // Never creates.
    CGUIComponent* Existing(int32_t number) const;
    // The component's parts view, replacing a view of another kind.
    CGUIPartsView* PartsView(int32_t number) const;
    // For the rows of one sprite kind, number first and state last: the
    // parts view of the number when the state is 0 to 3, else null (the
    // first refusal of the row logged) with nothing looked up or made.
    CGUIPartsView* StateView(int32_t& state) const;
};

// Writes a value through a reference the call was given; nothing through null.
template <class T, class V>
inline void WriteRef(T* target, V value) {
    if (target) *target = static_cast<T>(value);
}

// Writes an area through the references of arguments 1-4 (x, y, width, height).
inline void WriteArea(const SPartsCall& call, const common::CRect& area) {
    WriteRef(call.IntRef(1), area.pos.x);
    WriteRef(call.IntRef(2), area.pos.y);
    WriteRef(call.IntRef(3), area.size.width);
    WriteRef(call.IntRef(4), area.size.height);
}

// The ten text-property arguments from argument 1 on (the bold weight sixth,
// the edge weight tenth): colours clamped, alphas 255.
textsurface::CTextSurfaceProperty PropertyArgs(const SPartsCall& call);
// Whether all ten property arguments are references of their kind (float
// sixth and tenth, int the rest).
bool AllPropertyReferences(const SPartsCall& call);
// Through the ten references in the order of the arguments; a reference of
// another kind is skipped.
void WriteProperty(const SPartsCall& call, const textsurface::CTextSurfaceProperty& property);

// The first refused call of each index writes one log line.
void LogRefusedState(uint32_t index, int32_t state);
// Each test starts with no refused call told.
void ForgetRefusedStatesForTest();

// The group handlers; each serves every row of its group.
void HandleEngine(SPartsCall& call);
void HandleActivity(SPartsCall& call);
void HandleMessage(SPartsCall& call);
void HandleIdentity(SPartsCall& call);
void HandleGeometry(SPartsCall& call);
void HandleAppearance(SPartsCall& call);
void HandleDrawing(SPartsCall& call);
void HandleTree(SPartsCall& call);
void HandleBehaviour(SPartsCall& call);
void HandleMotion(SPartsCall& call);
void HandleButton(SPartsCall& call);
void HandlePartsCG(SPartsCall& call);
void HandlePartsText(SPartsCall& call);
void HandleScrollbar(SPartsCall& call);
void HandleSpinBox(SPartsCall& call);
void HandleSliderBar(SPartsCall& call);
void HandlePanelForm(SPartsCall& call);
void HandleFormGroup(SPartsCall& call);
void HandleTextBox(SPartsCall& call);
void HandleMessageWindow(SPartsCall& call);
void HandleListBox(SPartsCall& call);
// The combo box rows of the list box group.
void HandleComboBox(SPartsCall& call);
void HandleLayoutBox(SPartsCall& call);
void HandlePartsGauge(SPartsCall& call);
void HandlePartsFlat(SPartsCall& call);
void HandlePartsConstruction(SPartsCall& call);
void HandlePartsCommon(SPartsCall& call);
void HandleSystemScene(SPartsCall& call);

}  // namespace partsengine
