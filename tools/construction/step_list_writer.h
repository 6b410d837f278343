// Step lists written by hand, one step a line: the code or the setter's name
// without "Set" (or "CreateSurface", "CreatePixelOnlySurface",
// "CreateCGSurface", "Fill" for codes 0 to 3), then field=value items for
// the fields of the code's row in the runtime's table, e.g.
//   BlendFill X=0 Y=0 W=8 H=8 R=255 G=0 B=0 A=128 Whole=0
//   TextBlend X=2 Y=2 Text="a b" TextProperty=0,16,255,255,255,0,0,0,0,0
// Integers are decimal, flags 0 or 1, texts between double quotes (inside
// them \" for a quote, \\ for a backslash, \n for a line feed), points and
// text properties comma-separated. Lines that are empty or start with # are
// skipped.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "parts/sprites/construction_process.h"
#include "tools/ex/ex_binary_writer.h"

namespace constructiontools {

// False with the reason (naming the line) on a line it cannot read.
bool ParseStepList(const std::string& text, partsengine::CConstructionProcessList& list, std::string& error);

// The tree "手順列表" (code page of the game) with one sub-tree per step, at
// the given depth of stars, as the EX text reader reads it. Keys named in
// omit (game code page) are left out, so that the reader's defaults apply.
std::string WriteStepListEXText(const partsengine::CConstructionProcessList& list, int depth,
                                const std::set<std::string>& omit = {});

// One state of a parts view (1 to 3) as a template's kind section holds it,
// its name at the given depth of stars: the state, its sprite type (a
// construction) and the step list one star below it.
std::string WriteConstructionStateEXText(const partsengine::CConstructionProcessList& list, int state, int depth);

// A surface of that size made and filled whole in that red.
partsengine::CConstructionProcessList FilledSurfaceSteps(int32_t width, int32_t height, int32_t red);

// An activity template of parts whose states (three a part, count in all)
// are each FilledSurfaceSteps of that size in a red of its own, so that the
// construction cache shares none of their builds: a few KB of EX text in
// the game's code page.
std::string WriteFilledConstructionTemplate(int32_t count, int32_t width, int32_t height);

// The same tree compiled: a node whose children are "手順列表" and, under
// it, one sub-tree per step, each key typed as the EX reader expects it
// (ints, the two weights as floats, arrays of ints, strings). Keys named in
// omit are left out.
extools::SEXNode StepListEXNode(const partsengine::CConstructionProcessList& list,
                                const std::set<std::string>& omit = {});

// A compiled EX image of one record, recordName, whose tree holds the steps
// as StepListEXNode gives them; empty only when packing fails.
std::string WriteStepListEXImage(const partsengine::CConstructionProcessList& list, const std::string& recordName,
                                 const std::set<std::string>& omit = {});

}  // namespace constructiontools
