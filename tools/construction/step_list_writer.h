// Step lists written by hand, one step a line: the code or the setter's name
// without "Set" (or "CreateSurface", "CreatePixelOnlySurface",
// "CreateCGSurface", "Fill" for codes 0 to 3), then field=value items for
// the fields of the code's row in the runtime's table, e.g.
//   BlendFill X=0 Y=0 W=8 H=8 R=255 G=0 B=0 A=128 Whole=0
//   TextBlend X=2 Y=2 Text="a b" TextProperty=0,16,255,255,255,0,0,0,0,0
// Integers are decimal, flags 0 or 1, texts between double quotes (\" and
// \\ inside), points and text properties comma-separated. Lines that are
// empty or start with # are skipped.
#pragma once

#include <set>
#include <string>

#include "parts/sprites/construction_process.h"

namespace constructiontools {

// False with the reason (naming the line) on a line it cannot read.
bool ParseStepList(const std::string& text, partsengine::CConstructionProcessList& list, std::string& error);

// The tree "手順列表" (code page of the game) with one sub-tree per step, at
// the given depth of stars, as the EX text reader reads it. Keys named in
// omit (game code page) are left out, so that the reader's defaults apply.
std::string WriteStepListEXText(const partsengine::CConstructionProcessList& list, int depth,
                                const std::set<std::string>& omit = {});

}  // namespace constructiontools
