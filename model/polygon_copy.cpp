// Copies of polygons: whole polygons for the mesh merges, and the per-corner
// values that a copy carries.
#include <algorithm>
#include <cstring>

#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

// Copies nothing when either array is missing; n must not exceed the corner count of either
// polygon.
void CopyValues(int32_t* to, const int32_t* from, int32_t n) {
  if (to && from) std::memcpy(to, from, sizeof(int32_t) * size_t(n));
}

}  // namespace

void CopyCornerArrays(ModelPolygon& target, const ModelPolygon& source) {
  const int32_t n = std::min(target.cornerCount, source.cornerCount);
  if (n <= 0) return;
  CopyValues(target.cornerVertices, source.cornerVertices, n);
  CopyValues(target.cornerEdges, source.cornerEdges, n);
  CopyValues(target.cornerColors, source.cornerColors, n);
  CopyValues(target.cornerEdgeFlags, source.cornerEdgeFlags, n);
  if (!target.uvChannels || !source.uvChannels) return;
  // Only channels present in both polygons are copied, each over the same n corners.
  const int32_t channels = std::min(target.uvChannelCount, source.uvChannelCount);
  for (int32_t k = 0; k < channels; ++k) {
    CopyValues(target.uvChannels[k].uvIndices, source.uvChannels[k].uvIndices, n);
    CopyValues(target.uvChannels[k].uvEdgeIndices, source.uvChannels[k].uvEdgeIndices, n);
  }
}

bool CopyPolygonChecked(ModelPolygon& target, const ModelPolygon& source) {
  target.flags = source.flags;
  target.group = source.group;
  target.material = source.material;
  target.reserved = source.reserved;
  // The four scalar fields are written first, so they are copied even when AllocCorners fails and
  // false is returned.
  if (source.cornerCount <= 0) return true;
  if (!target.AllocCorners(source.cornerCount)) return false;
  CopyCornerArrays(target, source);
  return true;
}

bool HasFullCorners(const ModelPolygon& polygon) {
  if (polygon.cornerCount < 3 || !polygon.cornerVertices || !polygon.cornerEdges || !polygon.cornerColors ||
      !polygon.cornerEdgeFlags || !polygon.uvChannels || polygon.uvChannelCount != 2) {
    return false;
  }
  // uvChannelCount was checked to be 2 above, so both reads stay in range.
  for (int32_t k = 0; k < 2; ++k) {
    if (!polygon.uvChannels[k].uvIndices || !polygon.uvChannels[k].uvEdgeIndices) return false;
  }
  return true;
}

void MovePolygon(ModelPolygon& target, ModelPolygon& source) {
  target = source;
  // Resetting the source means the arrays are not held by two polygons at once.
  source = ModelPolygon{};
}

void CopyPolygon(ModelPolygon* target, const ModelPolygon* source) {
  // The allocation result is dropped; a null target or source does nothing.
  if (target && source) CopyPolygonChecked(*target, *source);
}
