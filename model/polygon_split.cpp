// Splitting polygons into triangles: those of more than four corners (quads
// stay), or every polygon.
#include <algorithm>
#include <cstring>
#include <limits>

#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

// Triangle t (0 to n - 3) of a polygon of n >= 3 corners, as corner
// positions. A triangle gives itself; a larger polygon is cut from both ends
// of its corner list towards the middle, the triangles alternating between
// the two ends.
void TriangleCorners(int32_t n, int32_t t, int32_t (&at)[3]) {
  const int32_t half = (n - 2) / 2;
  const int32_t k = t / 2;
  if (n == 3) {
    at[0] = 0, at[1] = 1, at[2] = 2;
  } else if (t == 2 * half) {  // the last one of an odd corner count
    at[0] = n - 1 - half, at[1] = half, at[2] = n - 2 - half;
  } else if (t % 2 == 0) {
    at[0] = n - 1 - k, at[1] = k, at[2] = n - 2 - k;
  } else {
    at[0] = k, at[1] = k + 1, at[2] = n - 2 - k;
  }
}

// Whether corners a and b follow each other in the cyclic order of n corners.
bool Adjacent(int32_t a, int32_t b, int32_t n) {
  return a == b + 1 || b == a + 1 || (a == n - 1 && b == 0) || (b == n - 1 && a == 0);
}

// A quad into its slot after the triangles: group, material, reserved and
// the corner values it has. A quad without vertices leaves the slot as it is.
void CopyQuad(ModelPolygon& target, const ModelPolygon& source) {
  if (!source.cornerVertices) return;
  target.group = source.group;
  target.material = source.material;
  target.reserved = source.reserved;
  CopyCornerArrays(target, source);
}

// Turns a polygon with every array (HasFullCorners) into its triangle of the
// corners at, in its own arrays: the values MakeTriangleFromCorners gives a
// new triangle, flags 0 included.
void ShrinkToTriangle(ModelPolygon& polygon, const int32_t (&at)[3]) {
  auto pick = [&](int32_t* values) {
    const int32_t picked[3] = {values[at[0]], values[at[1]], values[at[2]]};
    std::copy(picked, picked + 3, values);
  };
  pick(polygon.cornerVertices);
  pick(polygon.cornerEdges);
  pick(polygon.cornerColors);
  pick(polygon.cornerEdgeFlags);
  for (int32_t k = 0; k < 2; ++k) {
    pick(polygon.uvChannels[k].uvIndices);
    pick(polygon.uvChannels[k].uvEdgeIndices);
  }
  for (int32_t k = 0; k < 3; ++k) {
    if (!Adjacent(at[k], at[(k + 1) % 3], polygon.cornerCount)) polygon.cornerEdgeFlags[k] = 0;
  }
  polygon.cornerCount = 3;
  polygon.flags = 0;
}

// What becomes of a polygon in the split. A polygon with every array gives
// its arrays to its last triangle, or, as a kept quad, to its copy: the same
// values as new ones would hold, without allocating them.
enum class Fate : uint8_t {
  kDropped,     // fewer than 3 corners
  kMade,        // n - 2 new triangles
  kReused,      // n - 3 new triangles, the last one in the polygon's arrays
  kCopiedQuad,  // a new quad after the triangles
  kMovedQuad,   // moved whole after the triangles
};

// Calls visit(source, fate, slot) for every polygon that is not dropped, in
// order; slot is the first new polygon it fills: triangles from 0 on, kept
// quads from firstQuad on.
template <typename Visit>
void ForEachSource(ModelMesh& mesh, const Fate* fates, int32_t firstQuad, Visit visit) {
  int32_t triangle = 0;
  int32_t quad = firstQuad;
  for (int32_t p = 0; p < mesh.polygonCount; ++p) {
    const Fate fate = fates[p];
    if (fate == Fate::kDropped) continue;
    ModelPolygon& source = mesh.polygons[p];
    const int32_t n = source.cornerCount;  // before visit may shrink the polygon
    const bool keptQuad = fate == Fate::kCopiedQuad || fate == Fate::kMovedQuad;
    visit(source, fate, keptQuad ? quad++ : triangle);
    if (!keptQuad) triangle += n - 2;
  }
}

// The split of mesh m; with keepQuads the quads come after the triangles,
// otherwise they are split like every other polygon. Everything that can
// fail happens before the first polygon gives up its arrays.
int32_t SplitMesh(SceneModel& model, int32_t m, bool keepQuads) {
  if (!model.meshes || model.meshCount <= 0 || !model.vertices || model.vertexCount <= 0) return 0;
  if (m < 0 || m >= model.meshCount) return 0;
  ModelMesh& mesh = model.meshes[m];
  if (!mesh.polygons) return 1;
  const int32_t firstSplit = keepQuads ? 5 : 4;  // fewest corners that are split
  bool anySplit = false;
  for (int32_t p = 0; p < mesh.polygonCount && !anySplit; ++p) {
    anySplit = mesh.polygons[p].cornerCount >= firstSplit;
  }
  if (!anySplit) return 1;

  ScratchArray<Fate> fates(mesh.polygonCount);
  if (!fates.ok()) return 0;
  int64_t triangles = 0;
  int64_t quads = 0;
  for (int32_t p = 0; p < mesh.polygonCount; ++p) {
    const ModelPolygon& source = mesh.polygons[p];
    const int32_t n = source.cornerCount;
    const bool full = HasFullCorners(source);
    if (n < 3) {
      fates[p] = Fate::kDropped;
    } else if (n == 4 && keepQuads) {
      fates[p] = full ? Fate::kMovedQuad : Fate::kCopiedQuad;
      ++quads;
    } else {
      fates[p] = full ? Fate::kReused : Fate::kMade;
      triangles += n - 2;
    }
  }
  if (triangles + quads > std::numeric_limits<int32_t>::max()) return 0;

  SpareMesh built;
  if (!built.AllocPolygons(int32_t(triangles + quads))) return 0;
  ModelPolygon* out = built.polygons;
  const int32_t firstQuad = int32_t(triangles);
  // New triangles 0 to made - 1 of a polygon: its triangles but the last
  // when its arrays are reused.
  auto made = [](const ModelPolygon& source, Fate fate) {
    return source.cornerCount - (fate == Fate::kReused ? 3 : 2);
  };
  bool ok = true;
  ForEachSource(mesh, fates.data(), firstQuad, [&](ModelPolygon& source, Fate fate, int32_t slot) {
    if (fate == Fate::kCopiedQuad) {
      ok = ok && out[slot].AllocCorners(4);
    } else if (fate == Fate::kMade || fate == Fate::kReused) {
      for (int32_t t = 0; ok && t < made(source, fate); ++t) ok = out[slot + t].AllocCorners(3);
    }
  });
  if (!ok) return 0;
  ForEachSource(mesh, fates.data(), firstQuad, [&](ModelPolygon& source, Fate fate, int32_t slot) {
    if (fate == Fate::kCopiedQuad) {
      CopyQuad(out[slot], source);
      return;
    }
    if (fate != Fate::kMade && fate != Fate::kReused) return;
    for (int32_t t = 0; ok && t < made(source, fate); ++t) {
      int32_t at[3];
      TriangleCorners(source.cornerCount, t, at);
      ok = MakeTriangleFromCorners(&source, &out[slot + t], at[0], at[1], at[2]) == 1;
    }
  });
  if (!ok) return 0;
  ForEachSource(mesh, fates.data(), firstQuad, [&](ModelPolygon& source, Fate fate, int32_t slot) {
    if (fate == Fate::kMovedQuad) {
      MovePolygon(out[slot], source);
      out[slot].flags = 0;
    } else if (fate == Fate::kReused) {
      const int32_t last = source.cornerCount - 3;
      int32_t at[3];
      TriangleCorners(source.cornerCount, last, at);
      ShrinkToTriangle(source, at);
      MovePolygon(out[slot + last], source);
    }
  });

  char16_t name[kNameCapacity];
  std::memcpy(name, mesh.name, sizeof name);
  mesh.Clear();
  mesh = ModelMesh{};
  std::memcpy(mesh.name, name, sizeof name);
  mesh.polygonCount = built.polygonCount;
  mesh.polygons = built.polygons;
  built.polygonCount = 0;
  built.polygons = nullptr;
  return 1;
}

// Frees the member lists, splits every mesh with split and recounts.
int32_t SplitAndCount(SceneModel& model, int32_t (SceneModel::*split)(int32_t)) {
  if (!model.meshes || model.meshCount <= 0 || !model.vertices || model.vertexCount <= 0) return 0;
  if (model.groups) {
    for (int32_t g = 0; g < model.groupCount; ++g) model.groups[g].FreeMembers();
  }
  int32_t result = 0;
  for (int32_t m = 0; m < model.meshCount; ++m) result |= (model.*split)(m);
  CountPolygonsPerGroup(model);
  CountPolygonsPerMaterial(model);
  return result;
}

}  // namespace

int32_t MakeTriangleFromCorners(const ModelPolygon* source, ModelPolygon* target, int32_t p, int32_t q, int32_t r) {
  if (!source || !target) return 0;
  const int32_t n = source->cornerCount;
  const int32_t corners[3] = {p, q, r};
  for (int32_t c : corners) {
    if (c < 0 || c >= n) return 0;
  }
  if (target->cornerCount != 3) return 0;
  if (!source->cornerVertices || !source->cornerEdges || !source->uvChannels || !target->cornerVertices ||
      !target->cornerEdges || !target->uvChannels) {
    return 0;
  }
  target->group = source->group;
  target->material = source->material;
  target->reserved = source->reserved;
  auto pick = [&](int32_t* to, const int32_t* from) {
    if (!to || !from) return;
    for (int32_t k = 0; k < 3; ++k) to[k] = from[corners[k]];
  };
  pick(target->cornerVertices, source->cornerVertices);
  pick(target->cornerEdges, source->cornerEdges);
  pick(target->cornerColors, source->cornerColors);
  pick(target->cornerEdgeFlags, source->cornerEdgeFlags);
  const int32_t channels = std::min(source->uvChannelCount, target->uvChannelCount);
  for (int32_t k = 0; k < channels; ++k) {
    pick(target->uvChannels[k].uvIndices, source->uvChannels[k].uvIndices);
    pick(target->uvChannels[k].uvEdgeIndices, source->uvChannels[k].uvEdgeIndices);
  }
  if (target->cornerEdgeFlags) {
    for (int32_t k = 0; k < 3; ++k) {
      if (!Adjacent(corners[k], corners[(k + 1) % 3], n)) target->cornerEdgeFlags[k] = 0;
    }
  }
  return 1;
}

int32_t SceneModel::TriangulateLargePolygons(int32_t m) { return SplitMesh(*this, m, true); }

int32_t SceneModel::TriangulateAllPolygons(int32_t m) { return SplitMesh(*this, m, false); }

int32_t SceneModel::TriangulateAndCountPolygons() {
  return SplitAndCount(*this, &SceneModel::TriangulateLargePolygons);
}

int32_t SceneModel::TriangulateAllAndCountPolygons() {
  return SplitAndCount(*this, &SceneModel::TriangulateAllPolygons);
}
