// One model instance as the text of an FBX 7.4.0 ASCII file, for outside 3D
// tools: a fixed template around the instance's positions, its polygon
// index list and its name and position.
#pragma once

#include <cstdint>
#include <string>

namespace varrowengine {

class CInstance;

// The text in the runtime's code page; empty while the instance has no model
// data. number is the instance's number in its scene, part of the model name.
std::string ExportFBX(const CInstance& instance, int32_t number);

}  // namespace varrowengine
