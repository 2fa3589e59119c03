// Polygon objects from the mesh build records, with their phong, texture,
// UVW and polygon selection tags, and the choice between one object per
// group and one merged skinned object.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/import/import_context.h"
#include "model/counted_array.h"

namespace {

enum : Int32 {
  PHONG_ANGLE_LIMIT = 1001,
  PHONG_ANGLE = 1002,
  PHONG_USE_EDGES = 1003,
  TEXTURE_PROJECTION = 1004,
  TEXTURE_SIDE = 1005,
  TEXTURE_RESTRICTION = 1006,
  TEXTURE_TILE = 1007,
  PROJECTION_UVW = 6,
  OPTIMIZE_TOLERANCE = 2076,
  OPTIMIZE_POINTS = 2077,
  OPTIMIZE_POLYGONS = 2078,
};

// 80 degrees in radians, in single precision.
constexpr float kPhongAngle = 1.3962634f;

// The tags of one object are appended after its last tag; the importer keeps
// the last one instead of walking the list for every new tag.
struct TagAppender {
  BaseObject* object;
  BaseTag* last;
  void Append(BaseTag* tag) {
    object->InsertTag(tag, last);
    last = tag;
  }
};

void AddPhongTag(TagAppender& tags) {
  BaseTag* tag = BaseTag::Alloc(TAG_PHONG);
  if (!tag) return;
  BaseContainer* bc = tag->GetDataInstance();
  if (!bc) {
    BaseTag::Free(tag);
    return;
  }
  bc->SetBool(PHONG_ANGLE_LIMIT, true);
  bc->SetBool(PHONG_USE_EDGES, true);
  bc->SetFloat(PHONG_ANGLE, double(kPhongAngle));
  tags.Append(tag);
}

Vector UvwPoint(const BuildVertex& v, int slot) {
  const float* uv = slot == 0 ? v.uv0 : v.uv1;
  return Vector{double(uv[0]), double(uv[1]), 0.0};
}

void AddUVWTag(TagAppender& tags, const MeshBuildRecord& record, int slot) {
  UVWTag* tag = UVWTag::Alloc(record.faceCount);
  if (!tag) return;
  for (int32_t i = 0; i < record.faceCount; ++i) {
    const BuildFace& face = record.faces[i];
    UVWStruct entry{};
    if (face.cornerCount == 3 || face.cornerCount == 4) {
      Vector* corners[4] = {&entry.a, &entry.b, &entry.c, &entry.d};
      for (int32_t k = 0; k < face.cornerCount; ++k) *corners[k] = UvwPoint(record.vertices[face.corners[k]], slot);
    }
    tag->Set(i, entry);
  }
  tags.Append(tag);
}

// The label of the n-th used material's texture and selection tags.
String SelectionLabel(int32_t n) {
  char label[128] = {};
  std::snprintf(label, sizeof label, "Selection %d", int(n));
  char16_t wide[128] = {};
  for (size_t i = 0; i < sizeof label && label[i]; ++i) wide[i] = char16_t(label[i]);
  String s;
  s.SetUtf16(wide);
  return s;
}

// The faces of one object grouped by material: (material, face) pairs in
// ascending order, so that each used material is one run and its faces
// ascend within it. Null (no material counts as used) when the table cannot
// be made.
struct MaterialRuns {
  int64_t* pairs = nullptr;
  int32_t count = 0;
  int32_t usedCount = 0;

  static int32_t Material(int64_t pair) { return int32_t(pair >> 32); }
  static int32_t Face(int64_t pair) { return int32_t(pair & 0xFFFFFFFF); }

  MaterialRuns(const MeshBuildRecord& record, int32_t materialCount) {
    size_t bytes = 0;
    if (!ElementBytes(record.faceCount, sizeof(int64_t), bytes) || bytes == 0) return;
    pairs = static_cast<int64_t*>(ModelAllocate(bytes));
    if (!pairs) return;
    for (int32_t i = 0; i < record.faceCount; ++i) {
      const int32_t m = record.faces[i].material;
      if (m >= 0 && m < materialCount) pairs[count++] = (int64_t(m) << 32) | int64_t(uint32_t(i));
    }
    std::sort(pairs, pairs + count);
    for (int32_t i = 0; i < count; ++i) {
      if (i == 0 || Material(pairs[i]) != Material(pairs[i - 1])) ++usedCount;
    }
  }
  ~MaterialRuns() { ModelRelease(pairs); }
  MaterialRuns(const MaterialRuns&) = delete;
  MaterialRuns& operator=(const MaterialRuns&) = delete;

  // Calls run(material, first, end) for every used material in ascending order.
  template <typename Run>
  void ForEach(Run run) const {
    for (int32_t i = 0; i < count;) {
      int32_t j = i + 1;
      while (j < count && Material(pairs[j]) == Material(pairs[i])) ++j;
      run(Material(pairs[i]), i, j);
      i = j;
    }
  }
};

void AddTextureTags(ImportContext& context, TagAppender& tags, const MaterialRuns& runs) {
  const SceneModel& model = context.file->model;
  int32_t counter = 1;
  runs.ForEach([&](int32_t k, int32_t, int32_t) {
    const String label = runs.usedCount > 1 ? SelectionLabel(counter) : String();
    if (context.file->importMaterials == 1) {
      if (TextureTag* tag = TextureTag::Alloc()) {
        tag->SetMaterial(reinterpret_cast<BaseMaterial*>(uintptr_t(model.materials[k].hostMaterial)));
        if (BaseContainer* bc = tag->GetDataInstance()) {
          bc->SetInt32(TEXTURE_PROJECTION, PROJECTION_UVW);
          bc->SetInt32(TEXTURE_SIDE, 0);
          bc->SetInt32(TEXTURE_TILE, 1);
          bc->SetString(TEXTURE_RESTRICTION, label);
        }
        tags.Append(tag);
      }
    }
    ++counter;
  });
}

void AddSelectionTags(ImportContext& context, TagAppender& tags, const MaterialRuns& runs) {
  if (runs.usedCount <= 1) return;
  int32_t counter = 1;
  runs.ForEach([&](int32_t, int32_t first, int32_t end) {
    const String label = SelectionLabel(counter);
    if (context.file->importMaterials == 1) {
      if (SelectionTag* tag = SelectionTag::Alloc(TAG_POLYGONSELECTION)) {
        tag->SetName(label);
        if (BaseSelect* select = tag->GetBaseSelect()) {
          for (int32_t i = first; i < end; ++i) select->Select(MaterialRuns::Face(runs.pairs[i]));
        }
        tags.Append(tag);
      }
    }
    ++counter;
  });
}

// Runs the optimise command on the object. A failure leaves the object as
// it is: it is complete and already in the document.
void Optimize(BaseDocument* doc, BaseObject* object, BaseContainer* settings) {
  settings->SetBool(OPTIMIZE_POINTS, true);
  settings->SetBool(OPTIMIZE_POLYGONS, true);
  settings->SetFloat(OPTIMIZE_TOLERANCE, 0.0);
  ModelingCommandData data{};
  data.doc = doc;
  data.op = object;
  data.bc = settings;
  SendModelingCommand(MCOMMAND_OPTIMIZE, data);
  if (data.result) AtomArray::Free(data.result);
}

// What the polygon objects need once the joints and their keys are made: a
// table of used materials per object (one object at a time, so the
// largest); beside the skinned object's, the weight tag's table of used
// bones and the weights the tag is given. Those are the host's, not model
// memory, but every point carries all the weights of its scene vertex, so a
// vertex shared by many points with UVs of their own multiplies its weights
// by their number: counted as if the model held them (at most one
// VertexWeight per weight of each point's scene vertex), they cannot pass
// what the load may hold.
uint64_t ObjectsCharge(const ImportContext& context, bool skinned) {
  int32_t faces = 0;
  const int32_t records = skinned ? std::min(context.meshCount, 1) : context.meshCount;
  for (int32_t i = 0; context.meshes && i < records; ++i) {
    const MeshBuildRecord& record = context.meshes[i];
    if (record.vertexCount > 0) faces = std::max(faces, record.faceCount);
  }
  uint64_t charge = faces > 0 ? ModelBlockCharge(uint64_t(faces) * sizeof(int64_t)) : 0;
  if (skinned && context.file->importBones == 1 && context.bones && context.boneCount > 0 && faces > 0) {
    charge += ModelBlockCharge(uint64_t(context.boneCount));
    const SceneModel& model = context.file->model;
    const MeshBuildRecord& record = context.meshes[0];
    uint64_t weights = 0;
    for (int32_t i = 0; i < record.vertexCount; ++i) {
      const ModelVertex& v = model.vertices[record.vertices[i].sourceVertex];
      if (v.weights && v.weightCount > 0) weights += uint64_t(v.weightCount);
    }
    // Below 2^62 (under 2^31 points of under 2^31 weights); held to 2^56,
    // which passes any budget, so that the bytes cannot wrap.
    charge += std::min(weights, uint64_t(1) << 56) * sizeof(VertexWeight);
  }
  return charge;
}

}  // namespace

int32_t CreatePolygonObject(ImportContext& context, const MeshBuildRecord* record, bool skinned) {
  BaseDocument* doc = context.doc;
  if (!doc || !record) return 0;
  if (record->vertexCount == 0 || record->faceCount == 0) return 1;
  if (ImportFailed(context)) return 0;
  const SceneFile& file = *context.file;
  BaseContainer* settings = BaseContainer::Alloc();
  PolygonObject* object = PolygonObject::Alloc(record->vertexCount, record->faceCount);
  if (!object) {
    BaseContainer::Free(settings);
    return 0;
  }
  {
    String name;
    name.SetUtf16(record->name);
    object->SetName(name);
  }
  Vector* points = object->GetPointW();
  CPolygon* polygons = object->GetPolygonW();
  if (!points || !polygons || object->GetPointCount() != record->vertexCount ||
      object->GetPolygonCount() != record->faceCount) {
    BaseObject* op = object;
    BaseObject::Free(op);
    BaseContainer::Free(settings);
    return 0;
  }
  for (int32_t i = 0; i < record->vertexCount; ++i) {
    const Vec3f& p = record->vertices[i].position;
    points[i] = Vector{double(p.x), double(p.y), double(p.z)};
  }
  for (int32_t i = 0; i < record->faceCount; ++i) {
    const BuildFace& face = record->faces[i];
    if (face.cornerCount == 3) {
      polygons[i] = CPolygon{face.corners[0], face.corners[1], face.corners[2], face.corners[2]};
    } else if (face.cornerCount == 4) {
      polygons[i] = CPolygon{face.corners[0], face.corners[1], face.corners[2], face.corners[3]};
    }
  }

  const MaterialRuns runs(*record, file.model.materials ? file.model.materialCount : 0);
  if (ImportFailed(context)) {
    // The table of used materials was the last model block the object
    // needed; without it the import has failed, so the object is not made.
    BaseObject* op = object;
    BaseObject::Free(op);
    BaseContainer::Free(settings);
    return 0;
  }
  TagAppender tags{object, object->GetLastTag()};
  AddPhongTag(tags);
  AddTextureTags(context, tags, runs);
  AddUVWTag(tags, *record, 0);
  AddUVWTag(tags, *record, 1);
  AddSelectionTags(context, tags, runs);

  object->Message(MSG_UPDATE);
  doc->InsertObject(object, nullptr, nullptr);
  if (skinned && file.importBones == 1) {
    if (BaseObject* skin = BaseObject::Alloc(OBJECT_SKIN)) {
      skin->Message(MSG_UPDATE);
      doc->InsertObject(skin, object, nullptr);
    }
    AddWeightTag(context, object, record);
  }
  if (file.importOptimize == 1 && settings && !ImportFailed(context)) Optimize(doc, object, settings);
  BaseContainer::Free(settings);
  return 1;
}

int32_t ImportMeshes(ImportContext& context) {
  BaseDocument* doc = context.doc;
  if (!doc) return 0;
  SceneFile& file = *context.file;
  SceneModel& model = file.model;

  bool animated = false;
  for (int32_t a = 0; !animated && model.animations && a < model.animationCount; ++a) {
    const ModelAnimation& anim = model.animations[a];
    for (int32_t t = 0; !animated && anim.tracks && t < anim.trackCount; ++t) animated = anim.tracks[t].HasKeys() != 0;
  }
  bool skinned = animated;
  for (int32_t v = 0; !skinned && model.vertices && v < model.vertexCount; ++v) {
    skinned = model.vertices[v].weightCount >= 2;
  }

  if (skinned) {
    model.MergeMeshPolygons();
    for (int32_t m = 0; model.meshes && m < model.meshCount; ++m) {
      ModelMesh& mesh = model.meshes[m];
      for (int32_t q = 0; mesh.polygons && q < mesh.polygonCount; ++q) mesh.polygons[q].group = 0;
    }
  }
  // Every step only while nothing has failed; the animations one at a time,
  // so that a file of many long animations stops at the first that cannot
  // be held.
  if (!ImportFailed(context)) BuildBoneRecords(context);
  if (!ImportFailed(context)) BuildMeshRecords(context);
  for (int32_t a = 0; model.animations && a < model.animationCount && !ImportFailed(context); ++a) {
    model.ResampleAnimation(a);
  }
  // What the objects need is announced to the budget before the joints: a
  // budget it would pass fails the import here, before the host is asked for
  // a joint or a key, and not after every key was made.
  if (!ImportFailed(context)) {
    ModelBudgetPlan(ObjectsCharge(context, skinned));
    ClearModelBudgetPlan();
  }
  if (file.importBones == 1 && !ImportFailed(context)) CreateRootJoints(context);
  if (skinned) {
    if (context.meshes && context.meshCount > 0 && !ImportFailed(context)) {
      CopyWideName(context.meshes[0].name, u"TVX_Skinned_Mesh");
      CreatePolygonObject(context, &context.meshes[0], true);
    }
  } else {
    for (int32_t i = 0; i < context.meshCount && !ImportFailed(context); ++i) {
      CreatePolygonObject(context, &context.meshes[i], false);
    }
  }
  FreeBoneBuildRecords(context);
  FreeMeshBuildRecords(context);
  return 1;
}
