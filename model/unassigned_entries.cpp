// The "Unassigned" group and material that collect the polygons without one.
#include <cstdint>
#include <cstring>
#include <limits>

#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

constexpr char16_t kUnassigned[] = u"Unassigned";

// One of the two lists with what differs between them.
template <typename T>
struct AssignedList {
  int32_t SceneModel::*count;
  T* SceneModel::*items;
  T* (SceneModel::*add)(const char16_t*);
  int (SceneModel::*alloc)(int32_t);  // N entries with the entry defaults
  int32_t ModelPolygon::*index;       // the polygons' index into the list
};

template <typename T>
int32_t EnsureAssigned(SceneModel& model, const AssignedList<T>& list) {
  int32_t& count = model.*list.count;
  T*& items = model.*list.items;
  if (!items) {
    if (!(model.*list.add)(kUnassigned)) return 0;
    ForEachPolygon(model, [&](ModelPolygon& polygon) {
      if (polygon.*list.index < 0) polygon.*list.index = 0;
    });
    return 1;
  }
  bool unassigned = false;
  ForEachPolygon(model, [&](ModelPolygon& polygon) { unassigned |= polygon.*list.index < 0; });
  if (!unassigned) return 1;  // also when there are no meshes

  SpareModel spare;
  if (count == std::numeric_limits<int32_t>::max() || !(spare.*list.alloc)(count + 1)) return 0;
  T* grown = spare.*list.items;
  grown[0].name.SetWide(kUnassigned);
  // The entries move whole, with what they own, one slot up.
  std::memcpy(static_cast<void*>(grown + 1), items, sizeof(T) * size_t(count));
  ForEachPolygon(model, [&](ModelPolygon& polygon) {
    int32_t& index = polygon.*list.index;
    if (index < 0) {
      index = 0;
    } else if (index < std::numeric_limits<int32_t>::max()) {
      ++index;
    }
  });
  ReplaceList(count, items, spare.*list.count, spare.*list.items, NoRelease{});
  return 1;
}

}  // namespace

int32_t SceneModel::EnsureGroupAssigned() {
  return EnsureAssigned(*this,
                        AssignedList<ModelGroup>{&SceneModel::groupCount, &SceneModel::groups, &SceneModel::AddGroup,
                                                 &SceneModel::AllocGroups, &ModelPolygon::group});
}

int32_t SceneModel::EnsureMaterialAssigned() {
  return EnsureAssigned(
      *this, AssignedList<ModelMaterial>{&SceneModel::materialCount, &SceneModel::materials, &SceneModel::AddMaterial,
                                         &SceneModel::AllocMaterials, &ModelPolygon::material});
}
