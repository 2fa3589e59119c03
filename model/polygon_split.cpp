// Splitting polygons into triangles: those of more than four corners (quads
// stay), or every polygon.
#include <algorithm>
#include <cstring>
#include <limits>

#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

// Calls emit(a, b, c) for the triangles of a polygon of n >= 3 corners, as
// corner positions. A triangle gives itself; a larger polygon is cut from
// both ends of its corner list towards the middle, so that n - 2 triangles
// alternate between the two ends.
template <typename Emit>
bool ForEachTriangle(int32_t n, Emit emit) {
  if (n == 3) return emit(0, 1, 2);
  const int32_t half = (n - 2) / 2;
  for (int32_t k = 0; k < half; ++k) {
    if (!emit(n - 1 - k, k, n - 2 - k) || !emit(k, k + 1, n - 2 - k)) return false;
  }
  if (n % 2 == 1) return emit(n - 1 - half, half, n - 2 - half);
  return true;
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

// What becomes of a polygon in the split.
enum class Fate {
  kSplit,       // made into n - 2 triangles
  kCopiedQuad,  // copied after the triangles
  kMoved,       // a triangle or kept quad with every array: moved whole, the
                // same as making or copying it
};

// Calls visit(source, fate, slot) for every polygon of 3 or more corners, in
// order; slot is the first new polygon it fills: triangles from 0 on, kept
// quads from firstQuad on.
template <typename Visit>
void ForEachSource(ModelMesh& mesh, bool keepQuads, int32_t firstQuad, Visit visit) {
  int32_t triangle = 0;
  int32_t quad = firstQuad;
  for (int32_t p = 0; p < mesh.polygonCount; ++p) {
    ModelPolygon& source = mesh.polygons[p];
    const int32_t n = source.cornerCount;
    if (n < 3) continue;
    const bool keptQuad = n == 4 && keepQuads;
    const bool whole = (n == 3 || keptQuad) && HasFullCorners(source);
    const Fate fate = whole ? Fate::kMoved : keptQuad ? Fate::kCopiedQuad : Fate::kSplit;
    visit(source, fate, keptQuad ? quad++ : triangle);
    if (!keptQuad) triangle += n - 2;
  }
}

// The split of mesh m; with keepQuads the quads come after the triangles,
// otherwise they are split like every other polygon. Everything that can
// fail happens before the first polygon is moved out of the old list.
int32_t SplitMesh(SceneModel& model, int32_t m, bool keepQuads) {
  if (!model.meshes || model.meshCount <= 0 || !model.vertices || model.vertexCount <= 0) return 0;
  if (m < 0 || m >= model.meshCount) return 0;
  ModelMesh& mesh = model.meshes[m];
  if (!mesh.polygons) return 1;
  const int32_t firstSplit = keepQuads ? 5 : 4;  // fewest corners that are split
  int64_t triangles = 0;
  int64_t quads = 0;
  bool anySplit = false;
  for (int32_t p = 0; p < mesh.polygonCount; ++p) {
    const int32_t n = mesh.polygons[p].cornerCount;
    anySplit = anySplit || n >= firstSplit;
    if (n == 4 && keepQuads) {
      ++quads;
    } else if (n >= 3) {
      triangles += n - 2;
    }
  }
  if (!anySplit) return 1;
  if (triangles + quads > std::numeric_limits<int32_t>::max()) return 0;

  SpareMesh built;
  if (!built.AllocPolygons(int32_t(triangles + quads))) return 0;
  ModelPolygon* out = built.polygons;
  const int32_t firstQuad = int32_t(triangles);
  bool ok = true;
  ForEachSource(mesh, keepQuads, firstQuad, [&](ModelPolygon& source, Fate fate, int32_t slot) {
    if (fate == Fate::kCopiedQuad) {
      ok = ok && out[slot].AllocCorners(4);
    } else if (fate == Fate::kSplit) {
      for (int32_t t = 0; ok && t < source.cornerCount - 2; ++t) ok = out[slot + t].AllocCorners(3);
    }
  });
  if (!ok) return 0;
  ForEachSource(mesh, keepQuads, firstQuad, [&](ModelPolygon& source, Fate fate, int32_t slot) {
    if (fate == Fate::kCopiedQuad) {
      CopyQuad(out[slot], source);
    } else if (fate == Fate::kSplit && ok) {
      ok = ForEachTriangle(source.cornerCount, [&](int32_t a, int32_t b, int32_t c) {
        return MakeTriangleFromCorners(&source, &out[slot++], a, b, c) == 1;
      });
    }
  });
  if (!ok) return 0;
  ForEachSource(mesh, keepQuads, firstQuad, [&](ModelPolygon& source, Fate fate, int32_t slot) {
    if (fate != Fate::kMoved) return;
    MovePolygon(out[slot], source);
    out[slot].flags = 0;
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

int32_t MakeTriangleFromCorners(const ModelPolygon* source, ModelPolygon* target, int32_t p,
                                int32_t q, int32_t r) {
  if (!source || !target) return 0;
  const int32_t n = source->cornerCount;
  const int32_t corners[3] = {p, q, r};
  for (int32_t c : corners) {
    if (c < 0 || c >= n) return 0;
  }
  if (target->cornerCount != 3) return 0;
  if (!source->cornerVertices || !source->cornerEdges || !source->uvChannels ||
      !target->cornerVertices || !target->cornerEdges || !target->uvChannels) {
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
