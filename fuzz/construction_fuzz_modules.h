// The modules a construction build needs, started once for a fuzz program:
// the surface factory, the graph, the CG decoders, a CG manager over an
// archive held in memory (a picture with alpha, a gradient, a half-scale
// cut-out of it, a tile) and the text-surface cache on the system font.
#pragma once

namespace constructionfuzz {

// True when every module started; later calls return the first answer.
bool StartConstructionModules();
// The same without the text-surface cache: pictures only.
bool StartCGModules();

}  // namespace constructionfuzz
