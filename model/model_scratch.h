// Working storage of the model operations: plain arrays that live for one
// operation, and a mesh list built on the side before it replaces a model's
// meshes. Both release what they hold when they go out of scope.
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

// A mesh list made apart from the model; freed with everything its meshes own
// unless it was handed over.
class SpareMeshes {
 public:
  SpareMeshes() = default;
  ~SpareMeshes() { FreeArray(count_, meshes_, &ModelMesh::Clear); }
  SpareMeshes(const SpareMeshes&) = delete;
  SpareMeshes& operator=(const SpareMeshes&) = delete;

  // One mesh as SceneModel::AllocMeshes makes mesh 0: key 0, named
  // "TVXMesh0", every list empty. 1, or 0 when memory cannot be had.
  int MakeOne() {
    SceneModel list;
    if (!list.AllocMeshes(1)) return 0;
    count_ = list.meshCount;
    meshes_ = list.meshes;
    return 1;
  }
  ModelMesh& mesh() { return meshes_[0]; }

  // Frees the model's meshes and gives it this list instead.
  void HandTo(SceneModel& model) {
    model.FreeMeshes();
    model.meshCount = count_;
    model.meshes = meshes_;
    count_ = 0;
    meshes_ = nullptr;
  }

 private:
  int32_t count_ = 0;
  ModelMesh* meshes_ = nullptr;
};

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
