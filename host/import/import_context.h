// The importer: builds host materials, lights, polygon objects, joints, skin,
// weights and tracks from a scene model that the reader has cleaned.
//
// One import runs on the host thread that called Load, one at a time. The
// build records of one import live in an ImportContext on the stack of
// ImportScene; nothing of an import outlives the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/host_classes.h"
#include "model/record_types.h"
#include "scenefile/scene_file.h"

// ---- build records --------------------------------------------------------------

// One per model bone, same index.
struct BoneBuildRecord {
  int32_t parent;           // the bone's parent (-1 for a root)
  NodeTransform transform;  // origin, scale and rotation of the bone; the rest 0
  char16_t name[kNameCapacity];
  int32_t jointIndex;  // the joint's index in the weight tag; -1 until it is added
  BaseObject* joint;   // the joint made for the bone; null until then
};

// One vertex of a build record: a scene vertex with the UV pairs of one
// corner. Every distinct combination occurs once in a record.
struct BuildVertex {
  int32_t sourceVertex;  // a valid index into the scene's vertex list
  Vec3f position;        // z negated once the record is complete
  float uv0[2];
  float uv1[2];
};

struct BuildFace {
  int32_t cornerCount;
  int32_t* corners;  // indices into the record's vertices; ModelAllocate block
  int32_t material;
  const ModelPolygon* source;  // the polygon it was made from, while the record is built
};

// One per model group, same index.
struct MeshBuildRecord {
  int32_t vertexCount;
  BuildVertex* vertices;  // ModelAllocate block
  int32_t faceCount;
  BuildFace* faces;  // ModelAllocate block
  char16_t name[kNameCapacity];
};

// What the document held when the import began, so that a failed import can
// take back what it inserted. Every object the import puts at the top level
// and every material it makes goes in front of the first ones of that moment,
// so the two first nodes and the time settings are all it takes.
struct DocumentMark {
  BaseObject* firstObject = nullptr;
  BaseMaterial* firstMaterial = nullptr;
  bool timeSet = false;  // the import set the document's time
  Int32 fps = 0;
  DocumentTime time{};
  DocumentTime minTime{};
  DocumentTime maxTime{};
};

// The state of one import. Every count matches its array: an absent array
// has count 0.
struct ImportContext {
  SceneFile* file = nullptr;
  BaseDocument* doc = nullptr;
  int32_t boneCount = 0;
  BoneBuildRecord* bones = nullptr;
  int32_t meshCount = 0;
  MeshBuildRecord* meshes = nullptr;
  DocumentMark mark;
  uint64_t allocationFailuresAtStart = 0;  // ModelAllocationFailures when the import began

  ImportContext() = default;
  ImportContext(const ImportContext&) = delete;
  ImportContext& operator=(const ImportContext&) = delete;
  ~ImportContext();
};

// Result codes of the growth and de-duplication steps.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultInvalidArgument = int32_t(0x80070057u);
inline constexpr int32_t kResultOutOfMemory = int32_t(0x8007000Eu);

// A growable array of plain elements in model memory: pointer, elements in
// use, elements allocated. Growing never changes count.
template <typename T>
struct GrowableArray {
  T* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

// Makes room for at least n elements of elementSize bytes: n below 0 is
// refused (kResultInvalidArgument, nothing changes); n of 0 releases the
// storage; otherwise a capacity below n is doubled (16 from nothing) and
// raised to n when still short, the elements kept. kResultOutOfMemory, with
// the storage unchanged, when the doubled size does not fit in int32 or in
// size_t, or memory cannot be had.
int32_t GrowStorage(void*& items, int32_t& count, int32_t& capacity, int32_t n, size_t elementSize);
template <typename T>
int32_t Grow(GrowableArray<T>& array, int32_t n) {
  void* items = array.items;
  const int32_t result = GrowStorage(items, array.count, array.capacity, n, sizeof(T));
  array.items = static_cast<T*>(items);
  return result;
}

// Bytes of n elements of size bytes each; false when the product does not
// fit in size_t.
bool ElementBytes(int64_t n, size_t size, size_t& bytes);

// ---- the steps --------------------------------------------------------------------

// The importer's road (ImportDocument calls it): 0 when the path or the
// document is missing; 0 when a model allocation of the import failed or the
// open load budget refused one, after taking back what the import inserted
// (the document then holds what it held before) and writing the reason to
// the debug log; else 1, also when the host refused some of its objects,
// tags, materials, tracks or keys.
//
// An import that has failed asks the host for nothing more: every step
// below, every animation's resampling and every joint (with its tracks and
// keys), polygon object (with its tags), material and light begins with
// ImportFailed, and once it answers true the step makes no host object,
// tag, track or key and returns (with its usual result, or 0 where it
// answers whether something was made). What the polygon objects will need
// after the joints is announced to the budget before them (ImportMeshes),
// so that a budget it passes fails the import before the first joint.
int32_t ImportScene(SceneFile& file, const char16_t* path, BaseDocument* doc);

// Why the import has failed, or null while every model allocation since it
// began was made: "the load budget is exceeded" while the open budget
// (model/counted_array.h) is marked, "a model allocation failed" when
// ModelAllocationFailures moved past allocationFailuresAtStart. Two reads
// of counters, cheap enough to ask before every host object; never asked
// per key (a key makes no model allocation).
const char* ImportFailure(const ImportContext& context);
inline bool ImportFailed(const ImportContext& context) { return ImportFailure(context) != nullptr; }

// Notes the document's first object and material and its time settings.
void MarkDocument(ImportContext& context);
// Takes back what the import inserted in front of the marked first object
// and material (objects with their tags, tracks and children, deepest
// first), and restores the time settings when the import set them. Nothing
// is removed from a list in which the marked node is no longer found.
void TakeBackImport(ImportContext& context);

// The document's frame rate and time range from the first animation, with
// int32 conversions that saturate (NaN gives 0) and a rate that is not a
// positive finite number taken as 30.
void SetDocumentTime(const ModelAnimation& animation, BaseDocument* doc);

// Materials and lights of the context's file: 0 without a document, else 1.
// Cameras (no filter imports them): the same, without a context.
int32_t ImportMaterials(ImportContext& context);
int32_t ImportLights(ImportContext& context);
int32_t ImportCameras(SceneFile& file, BaseDocument* doc);
// Sets the texture file of a channel of a standard material; nothing when
// the path is empty or names no file (it ends in a separator).
void SetChannelTexture(BaseMaterial* material, Int32 channel, const char16_t* path);

// The build records. BuildBoneRecords and BuildMeshRecords replace what the
// context held: 1, or 0 when an allocation failed (the arrays stay
// consistent; what could not be made has count 0). A polygon with a corner
// naming no scene vertex is not built.
int32_t BuildBoneRecords(ImportContext& context);
int32_t BuildMeshRecords(ImportContext& context);
void FreeMeshBuildRecords(ImportContext& context);
void FreeBoneBuildRecords(ImportContext& context);

// Polygon objects, skin and weights: 0 without a document, else 1.
int32_t ImportMeshes(ImportContext& context);
int32_t CreatePolygonObject(ImportContext& context, const MeshBuildRecord* record, bool skinned);
void AddWeightTag(ImportContext& context, BaseObject* object, const MeshBuildRecord* record);

// Joints from the bone records (every root and what lies below it, each
// parent before its children, siblings in record order) and their tracks.
int32_t CreateRootJoints(ImportContext& context);
int32_t CreateJoint(ImportContext& context, int32_t b);
int32_t AddPositionTracks(BaseDocument* doc, BaseObject* joint, const ModelBone* bone, const AnimTrack* track);
int32_t AddRotationTracks(BaseDocument* doc, BaseObject* joint, const ModelBone* bone, const AnimTrack* track);
int32_t AddScaleTracks(BaseDocument* doc, BaseObject* joint, const ModelBone* bone, const AnimTrack* track);
