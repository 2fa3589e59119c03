// Copies of polygons: whole polygons for the mesh merges, and the per-corner
// values that a copy carries.
#include <algorithm>
#include <cstring>

#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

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
  if (source.cornerCount <= 0) return true;
  if (!target.AllocCorners(source.cornerCount)) return false;
  CopyCornerArrays(target, source);
  return true;
}

void CopyPolygon(ModelPolygon* target, const ModelPolygon* source) {
  if (target && source) CopyPolygonChecked(*target, *source);
}
