// The parts view's construction sprite (kind 26): its list of steps, built
// now or on the construction worker, and one step in the script's form of
// four arrays. Ints, 40 of them: 0 command, 1 interpolation (its low byte),
// 2-5 source x, y, width, height, 6-11 destination x, y, x2, y2, width,
// height, 12-15 and 16-19 the two colours r, g, b, a, 20 character and 21
// line spacing, 22 font type, 23 font size, 24-26 font colour, 27-29 edge
// colour, 30 whole surface, 31 blur, 32-33 the radii, 34 line width, 35-36
// end and corner rounding, 37 rotation, 38-39 arc start and sweep. Floats:
// bold weight, edge weight. Strings: text, CG name. Points: any number of
// ints. Arrays too short, or of another element type, are refused whole
// before anything is read or written.
#include <string>

#include "cg/text/text_property.h"
#include "parts/script/parts_call.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/parts_view.h"
#include "foundation/strings.h"
#include "vm/heap/vm_views.h"

namespace partsengine {

namespace {

constexpr int32_t kStepInts = 40;
constexpr int32_t kStepFloats = 2;
constexpr int32_t kStepTexts = 2;

struct SStepArrays {
    vant3vm::IVMArray* ints = nullptr;
    vant3vm::IVMArray* floats = nullptr;
    vant3vm::IVMArray* texts = nullptr;
    vant3vm::IVMArray* points = nullptr;
};

// The four arrays from argument `first` on, when each holds enough elements
// of its type (every element the step uses is looked at here).
bool TakeArrays(const SPartsCall& call, size_t first, SStepArrays& arrays) {
    arrays = {call.Array(first), call.Array(first + 1), call.Array(first + 2), call.Array(first + 3)};
    if (!arrays.ints || !arrays.floats || !arrays.texts || !arrays.points) return false;
    if (arrays.ints->GetCount() < kStepInts || arrays.floats->GetCount() < kStepFloats ||
        arrays.texts->GetCount() < kStepTexts)
        return false;
    for (int32_t i = 0; i < kStepInts; ++i)
        if (!arrays.ints->GetIntPointer(i)) return false;
    for (int32_t i = 0; i < kStepFloats; ++i)
        if (!arrays.floats->GetFloatPointer(i)) return false;
    for (int32_t i = 0; i < kStepTexts; ++i)
        if (!arrays.texts->GetString(i)) return false;
    // Any length; only an array of ints.
    const int32_t count = arrays.points->GetCount();
    return count == 0 || arrays.points->GetIntPointer(0) != nullptr;
}

CConstructionProcess ReadStep(SStepArrays& arrays) {
    int32_t v[kStepInts];
    for (int32_t i = 0; i < kStepInts; ++i) v[i] = *arrays.ints->GetIntPointer(i);
    CConstructionProcess step;
    step.command = v[0];
    step.interpolation = uint8_t(v[1] & 0xFF);
    step.source = {v[2], v[3], v[4], v[5]};
    step.dest = {v[6], v[7], v[8], v[9], v[10], v[11]};
    step.color1 = common::SColor(v[12], v[13], v[14], v[15]);
    step.color2 = common::SColor(v[16], v[17], v[18], v[19]);
    step.charSpacing = v[20];
    step.lineSpacing = v[21];
    // The colours clamped, both alphas 255.
    step.textProperty = textsurface::CTextSurfaceProperty(v[22], v[23], v[24], v[25], v[26],
                                                          *arrays.floats->GetFloatPointer(0),
                                                          *arrays.floats->GetFloatPointer(1), v[27], v[28], v[29]);
    step.whole = v[30] != 0;
    step.blur = v[31];
    step.radius1 = v[32];
    step.radius2 = v[33];
    step.lineWidth = v[34];
    step.endRounding = v[35] != 0;
    step.cornerRounding = v[36] != 0;
    step.rotation = v[37];
    step.arcStart = v[38];
    step.arcSweep = v[39];
    const char* text = arrays.texts->GetString(0)->GetString();
    const char* cgName = arrays.texts->GetString(1)->GetString();
    step.text = text ? text : "";
    step.cgName = cgName ? cgName : "";
    const int32_t count = arrays.points->GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (const int32_t* point = arrays.points->GetIntPointer(i)) step.points.push_back(*point);
    return step;
}

void WriteStep(SStepArrays& arrays, const CConstructionProcess& step) {
    const textsurface::CTextSurfaceProperty& font = step.textProperty;
    const int32_t v[kStepInts] = {step.command,
                                  step.interpolation,
                                  step.source.sx,
                                  step.source.sy,
                                  step.source.sw,
                                  step.source.sh,
                                  step.dest.x,
                                  step.dest.y,
                                  step.dest.x2,
                                  step.dest.y2,
                                  step.dest.w,
                                  step.dest.h,
                                  step.color1.r,
                                  step.color1.g,
                                  step.color1.b,
                                  step.color1.a,
                                  step.color2.r,
                                  step.color2.g,
                                  step.color2.b,
                                  step.color2.a,
                                  step.charSpacing,
                                  step.lineSpacing,
                                  font.GetFontType(),
                                  font.GetSize(),
                                  font.GetColor().r,
                                  font.GetColor().g,
                                  font.GetColor().b,
                                  font.GetEdgeColor().r,
                                  font.GetEdgeColor().g,
                                  font.GetEdgeColor().b,
                                  step.whole ? 1 : 0,
                                  step.blur,
                                  step.radius1,
                                  step.radius2,
                                  step.lineWidth,
                                  step.endRounding ? 1 : 0,
                                  step.cornerRounding ? 1 : 0,
                                  step.rotation,
                                  step.arcStart,
                                  step.arcSweep};
    for (int32_t i = 0; i < kStepInts; ++i) static_cast<void>(arrays.ints->SetInt(i, v[i]));
    static_cast<void>(arrays.floats->SetFloat(0, font.GetBoldWeight()));
    static_cast<void>(arrays.floats->SetFloat(1, font.GetEdgeWeight()));
    static_cast<void>(arrays.texts->SetString(0, step.text.c_str()));
    static_cast<void>(arrays.texts->SetString(1, step.cgName.c_str()));
    if (!arrays.points->Resize(step.GetPointValueCount())) return;
    for (int32_t i = 0; i < step.GetPointValueCount(); ++i)
        static_cast<void>(arrays.points->SetInt(i, step.points[size_t(i)]));
}

}  // namespace

void HandlePartsConstruction(SPartsCall& call) {
    SStepArrays arrays;
    // The arrays first: a refused shape makes nothing, not even the part.
    if (call.index == 840 && !TakeArrays(call, 1, arrays)) return;
    if (call.index == 841 && !TakeArrays(call, 2, arrays)) return;
    int32_t state = 0;
    CGUIPartsView* view = call.StateView(state);
    if (!view) return;
    switch (call.index) {
    case 834: call.ReturnBool(view->ClearConstruction(state)); return;
    case 835: call.ReturnBool(view->BuildConstruction(state)); return;
    case 836: call.ReturnBool(view->BuildConstructionAsync(state)); return;
    case 837:
        static_cast<void>(view->SetConstructionSurfaceArea(call.Int(1), call.Int(2), call.Int(3), call.Int(4), state));
        return;
    case 838: {
        int32_t x = 0, y = 0, width = 0, height = 0;
        static_cast<void>(view->GetConstructionSurfaceArea(x, y, width, height, state));
        WriteRef(call.IntRef(1), x);
        WriteRef(call.IntRef(2), y);
        WriteRef(call.IntRef(3), width);
        WriteRef(call.IntRef(4), height);
        return;
    }
    case 839: call.ReturnInt(view->GetConstructionProcessCount(state)); return;
    case 840: static_cast<void>(view->AddConstructionStep(ReadStep(arrays), state)); return;
    case 841: {
        CConstructionProcess step;
        if (view->GetConstructionStep(call.Int(1), step, state)) WriteStep(arrays, step);
        return;
    }
    default: return;
    }
}

}  // namespace partsengine
