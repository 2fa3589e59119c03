// Working storage and shared steps of the model operations: plain arrays
// that live for one operation, meshes built on the side before they replace
// a model's own, and the per-corner copy of polygons. The storage releases
// what it holds when it goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "model/counted_array.h"
#include "model/scene_model.h"

// n elements of a trivially copyable type, not initialised (a model
// allocation, so the allocation-failure seam reaches it). Test with ok().
template <typename T>
class ScratchArray {
 public:
  explicit ScratchArray(int64_t n) {
    if (n > 0 && uint64_t(n) <= std::numeric_limits<size_t>::max() / sizeof(T)) {
      items_ = static_cast<T*>(ModelAllocate(sizeof(T) * size_t(n)));
    }
  }
  ~ScratchArray() { ModelRelease(items_); }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  bool ok() const { return items_ != nullptr; }
  T* data() { return items_; }
  T& operator[](int64_t i) { return items_[i]; }

  // Sets the first n elements to value.
  void Fill(int64_t n, const T& value) {
    for (int64_t i = 0; i < n; ++i) items_[i] = value;
  }

 private:
  T* items_ = nullptr;
};

// A model whose lists are built apart from the one they will replace; what
// it still holds at the end of its scope is freed.
struct SpareModel : SceneModel {
  SpareModel() = default;
  ~SpareModel() { Clear(); }
  SpareModel(const SpareModel&) = delete;
  SpareModel& operator=(const SpareModel&) = delete;
};

// Frees the list that items points at (with everything its elements own) and
// moves the spare's list into its place, leaving the spare without one.
template <typename T, typename Release>
void ReplaceList(int32_t& count, T*& items, int32_t& spareCount, T*& spareItems, Release release) {
  FreeArray(count, items, release);
  count = spareCount;
  items = spareItems;
  spareCount = 0;
  spareItems = nullptr;
}

// A mesh record built on the side; cleared (ModelMesh::Clear) at the end of
// its scope unless its lists were handed over.
struct SpareMesh : ModelMesh {
  SpareMesh() : ModelMesh{} {}
  ~SpareMesh() { Clear(); }
  SpareMesh(const SpareMesh&) = delete;
  SpareMesh& operator=(const SpareMesh&) = delete;
};

// Copies the per-corner values of the first min(source, target) corners:
// each of the four per-corner arrays that both polygons have, and the UV and
// UV-edge indices of every channel that both have. Nothing else is written.
void CopyCornerArrays(ModelPolygon& target, const ModelPolygon& source);

// CopyPolygon that tells whether the corners could be allocated (true also
// for a source without corners).
bool CopyPolygonChecked(ModelPolygon& target, const ModelPolygon& source);

// Whether the polygon has 3 or more corners with everything AllocCorners
// gives: the four per-corner arrays and two UV channels with both index
// arrays. Moving such a polygon gives what copying it would.
bool HasFullCorners(const ModelPolygon& polygon);

// Moves the source's arrays into target (which holds none) and empties the
// source: the target is then what CopyPolygon would have made of it.
void MovePolygon(ModelPolygon& target, ModelPolygon& source);

// The counts of the clean-up. Each sets the counts of its list to 0 and
// counts again; an index outside the counted list counts nowhere. Nothing
// when the counted list is missing.
// Polygons of every mesh per group (their `group`).
void CountPolygonsPerGroup(SceneModel& model);
// Polygons of every mesh per material (their `material`).
void CountPolygonsPerMaterial(SceneModel& model);
// Weight entries of every scene vertex per bone; nothing without scene
// vertices either.
void CountWeightedVertices(SceneModel& model);

// Calls visit(polygon) for every polygon of every mesh, in order.
template <typename Visit>
void ForEachPolygon(SceneModel& model, Visit visit) {
  if (!model.meshes) return;
  for (int32_t m = 0; m < model.meshCount; ++m) {
    ModelMesh& mesh = model.meshes[m];
    if (!mesh.polygons) continue;
    for (int32_t p = 0; p < mesh.polygonCount; ++p) visit(mesh.polygons[p]);
  }
}
