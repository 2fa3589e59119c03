// Model records that free what they own at the end of a test's scope.
#pragma once

#include "model/scene_model.h"

// Copying is deleted so that two wrappers can never free the same storage; each destructor hands
// the base record to its own release call (Clear, FreeCorners or FreeLayers).
struct ScopedModel : SceneModel {
  ScopedModel() = default;
  ScopedModel(const ScopedModel&) = delete;
  ScopedModel& operator=(const ScopedModel&) = delete;
  ~ScopedModel() { Clear(); }
};

struct ScopedMesh : ModelMesh {
  // ModelMesh{} value-initialises the base, so nothing the destructor's Clear looks at is left
  // indeterminate.
  ScopedMesh() : ModelMesh{} {}
  ScopedMesh(const ScopedMesh&) = delete;
  ScopedMesh& operator=(const ScopedMesh&) = delete;
  ~ScopedMesh() { Clear(); }
};

struct ScopedPolygon : ModelPolygon {
  ScopedPolygon() : ModelPolygon{} {}
  ScopedPolygon(const ScopedPolygon&) = delete;
  ScopedPolygon& operator=(const ScopedPolygon&) = delete;
  ~ScopedPolygon() { FreeCorners(); }
};

struct ScopedMaterial : ModelMaterial {
  ScopedMaterial() : ModelMaterial{} {}
  ScopedMaterial(const ScopedMaterial&) = delete;
  ScopedMaterial& operator=(const ScopedMaterial&) = delete;
  ~ScopedMaterial() { FreeLayers(); }
};
