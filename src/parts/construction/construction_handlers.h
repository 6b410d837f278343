// The command handlers of the construction executor. Each runs one step on
// the surface under construction and answers false when the step failed
// (having written the command's failure text, except when the target has no
// surface at all), after which no further step of the list runs.
#pragma once

#include <cstdint>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/construction/construction_texts.h"

namespace partsengine {

class CConstructionProcess;
class CSpriteSurface;

using ConstructionHandler = bool (*)(CSpriteSurface& target, const CConstructionProcess& step);

// Null for a code that is passed over: outside 0 to 132, or a command
// without a handler in this build.
ConstructionHandler GetConstructionHandler(int32_t code);

// The handler of an outline or fill command (codes 10, 18, 30 to 127), null
// for any other code.
ConstructionHandler GetShapeHandler(int32_t code);

// Writes the command's failure text formatted with the values.
template <class... Args>
void WriteConstructionFailure(int32_t code, const Args&... args) {
    WriteLogString(common::Format(ConstructionFailureFormat(code), args...));
}

bool ExecuteCreateSurface(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCreatePixelOnlySurface(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCreateCGSurface(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteFill(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteBlendFill(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteAlphaFill(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteFillWithAlpha(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteGradation(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteGrayscaleFilter(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteAddFilter(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteMultiplyFilter(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteAlphaGradationVertical(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteAlphaGradationHorizontal(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteHorizontalBlur(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteVerticalBlur(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteInvertFilter(CSpriteSurface& target, const CConstructionProcess& step);

bool ExecuteTextBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteTextCopy(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteTextAlphaBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteTextAlphaPaint(CSpriteSurface& target, const CConstructionProcess& step);

bool ExecuteCGPartialBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGPartialCopy(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGPartialScaledBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGPartialScaledCopy(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGPartialAlphaBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGPartialScaledAlphaBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGPartialAlphaPaint(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGPartialScaledAlphaPaint(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGTileBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGTileCopy(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGTileAlphaBlend(CSpriteSurface& target, const CConstructionProcess& step);
bool ExecuteCGTileAlphaPaint(CSpriteSurface& target, const CConstructionProcess& step);

}  // namespace partsengine
