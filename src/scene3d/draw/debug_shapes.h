// The shapes debug displays fill line lists with: single lines, spheres of
// three circles, cones, and the arrows that show directions.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math3d.h"
#include "scene3d/draw/line_list.h"

namespace varrowengine {

class CInstance;

using LineList = std::vector<SLineRecord>;

void AddDebugLine(LineList& list, const Vector3& start, uint32_t startColour, const Vector3& end,
                  uint32_t endColour);
// Three circles of 20 segments about Y, X and Z (60 records).
void AddSphere(LineList& list, float radius, const Vector3& centre, uint32_t colour);
// 20 base points under the orientation: the base ring and the lines from the
// apex (40 records).
void AddCone(LineList& list, float radius, float height, const Vector3& baseCentre, uint32_t colour,
             const Matrix4& orientation);
// A shaft of 0.4 along the direction and a head across direction x up; a
// direction parallel to up gives a head of zero width.
void AddArrow(LineList& list, const Vector3& start, const Vector3& direction, const Vector3& up);
// A line of 0.75 along the rotated Y axis with a small cone on its tip.
void AddArrowWithCone(LineList& list, const Vector3& point, const Quaternion& rotation);

// The line-list instance's debug lines become the target's bone collision
// shapes where they are now: spheres, and capsules as a sphere on each end
// joined by four lines. Shape i is highlighted as A or B by its place among
// all shapes, also those whose bone the target does not have (they add
// nothing).
void AddBoneDebugLines(CInstance& lineInstance, CInstance& target, int32_t highlightA, int32_t highlightB);

}  // namespace varrowengine
