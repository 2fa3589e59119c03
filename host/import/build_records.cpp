// The bone and mesh build records: one record per bone, and one per group
// holding the group's polygons as faces over a list of vertices in which
// every combination of scene vertex and UV pair occurs once. Positions get
// their z negated and faces their corner order reversed (the host's space is
// the model's mirrored in z).
#include <cstring>
#include <limits>

#include "host/import/import_context.h"
#include "maths/vector_math.h"
#include "model/counted_array.h"

bool ElementBytes(int64_t n, size_t size, size_t& bytes) {
  if (n < 0 || size == 0) return false;
  if (uint64_t(n) > uint64_t(std::numeric_limits<size_t>::max()) / size) return false;
  bytes = size_t(n) * size;
  return true;
}

namespace {

// n zero-filled elements of model memory (n > 0); null on failure.
template <typename T>
T* AllocZeroed(int64_t n) {
  size_t bytes = 0;
  if (n <= 0 || !ElementBytes(n, sizeof(T), bytes)) return nullptr;
  void* block = ModelAllocate(bytes);
  if (block) std::memset(block, 0, bytes);
  return static_cast<T*>(block);
}

}  // namespace

int32_t GrowStorage(void*& items, int32_t& count, int32_t& capacity, int32_t n, size_t elementSize) {
  if (n < 0) return kResultInvalidArgument;
  if (n == 0) {
    ModelRelease(items);
    items = nullptr;
    count = 0;
    capacity = 0;
    return kResultOk;
  }
  if (items && capacity >= n) return kResultOk;
  int64_t grown = capacity > 0 && items ? int64_t(capacity) * 2 : 16;
  if (grown < n) grown = n;
  if (grown > std::numeric_limits<int32_t>::max()) grown = std::numeric_limits<int32_t>::max();
  size_t bytes = 0;
  if (!ElementBytes(grown, elementSize, bytes)) return kResultOutOfMemory;
  void* block = ModelAllocate(bytes);
  if (!block) return kResultOutOfMemory;
  if (items) {
    const int32_t kept = count < capacity ? count : capacity;
    if (kept > 0) std::memcpy(block, items, size_t(kept) * elementSize);
    ModelRelease(items);
  }
  items = block;
  capacity = int32_t(grown);
  return kResultOk;
}

void FreeBoneBuildRecords(ImportContext& context) {
  ModelRelease(context.bones);
  context.bones = nullptr;
  context.boneCount = 0;
}

void FreeMeshBuildRecords(ImportContext& context) {
  for (int32_t i = 0; context.meshes && i < context.meshCount; ++i) {
    MeshBuildRecord& r = context.meshes[i];
    for (int32_t f = 0; r.faces && f < r.faceCount; ++f) {
      ModelRelease(r.faces[f].corners);
      r.faces[f].corners = nullptr;
      r.faces[f].cornerCount = 0;
    }
    ModelRelease(r.faces);
    r.faces = nullptr;
    r.faceCount = 0;
    ModelRelease(r.vertices);
    r.vertices = nullptr;
    r.vertexCount = 0;
  }
  ModelRelease(context.meshes);
  context.meshes = nullptr;
  context.meshCount = 0;
}

int32_t BuildBoneRecords(ImportContext& context) {
  FreeBoneBuildRecords(context);
  const SceneModel& model = context.file->model;
  const int32_t n = model.bones ? model.boneCount : 0;
  if (n <= 0) return 1;
  BoneBuildRecord* records = AllocZeroed<BoneBuildRecord>(n);
  if (!records) return 0;
  for (int32_t i = 0; i < n; ++i) {
    const ModelBone& bone = model.bones[i];
    BoneBuildRecord& r = records[i];
    CopyWideName(r.name, bone.name.wide);
    r.parent = bone.parent;
    r.transform.origin = bone.transform.origin;
    r.transform.scale = bone.transform.scale;
    r.transform.rotation = bone.transform.rotation;
    r.jointIndex = -1;
    r.joint = nullptr;
  }
  context.bones = records;
  context.boneCount = n;
  return 1;
}

namespace {

// True when every corner of the polygon names a scene vertex.
bool CornersValid(const ModelPolygon& p, int32_t vertexCount) {
  if (p.cornerCount <= 0) return true;
  if (!p.cornerVertices) return false;
  for (int32_t k = 0; k < p.cornerCount; ++k) {
    const int32_t v = p.cornerVertices[k];
    if (v < 0 || v >= vertexCount) return false;
  }
  return true;
}

// The UV pair of corner k of a polygon in UV channel c from scene UV set c;
// (0, 0) when any of them is missing or the index lies outside the set.
void CornerUv(const SceneModel& model, const ModelPolygon& p, int32_t c, int32_t k, float (&uv)[2]) {
  uv[0] = uv[1] = 0.0f;
  if (!model.uvSets || model.uvSetCount <= c || !p.uvChannels || p.uvChannelCount <= c) return;
  const int32_t* indices = p.uvChannels[c].uvIndices;
  const UvSet& set = model.uvSets[c];
  if (!indices || !set.coords) return;
  const int32_t j = indices[k];
  if (j < 0 || j >= set.coordCount) return;
  uv[0] = set.coords[j].u;
  uv[1] = set.coords[j].v;
}

// The de-duplication table of one record. Chains run through `next` in
// order of first appearance; head and tail are indexed by scene vertex and
// shared by every record of one build (a record resets the slots it used),
// so that a table costs O(corners) and not O(scene vertices).
struct DedupTable {
  int32_t* head = nullptr;  // per scene vertex: first vertex id of its chain, -1 none
  int32_t* tail = nullptr;  // per scene vertex: last vertex id of its chain
  GrowableArray<BuildVertex> vertices;
  GrowableArray<int32_t> next;  // per vertex id: the next id in its chain, -1 none
};

bool SameVertex(const SceneFile& file, const BuildVertex& a, const BuildVertex& b) {
  if (file.importUvSet1 == 1) {
    if (!(a.uv0[0] == b.uv0[0] && a.uv0[1] == b.uv0[1] && a.uv1[0] == b.uv1[0] && a.uv1[1] == b.uv1[1])) {
      return false;
    }
  } else if (file.importUvSet0 == 1) {
    if (!(a.uv0[0] == b.uv0[0] && a.uv0[1] == b.uv0[1])) return false;
  }
  return Vec3NearlyEqual(a.position, b.position);
}

// The id of a vertex equal to the candidate (the oldest of its chain), or of
// the candidate just appended, or kResultOutOfMemory.
int32_t FindOrAddVertex(const SceneFile& file, DedupTable& table, const BuildVertex& candidate) {
  const int32_t s = candidate.sourceVertex;
  for (int32_t id = table.head[s]; id >= 0; id = table.next.items[id]) {
    if (SameVertex(file, table.vertices.items[id], candidate)) return id;
  }
  const int32_t id = table.vertices.count;
  if (id == std::numeric_limits<int32_t>::max()) return kResultOutOfMemory;
  if (Grow(table.vertices, id + 1) != kResultOk) return kResultOutOfMemory;
  if (Grow(table.next, id + 1) != kResultOk) return kResultOutOfMemory;
  table.vertices.items[id] = candidate;
  table.vertices.count = id + 1;
  table.next.items[id] = -1;
  table.next.count = id + 1;
  if (table.head[s] < 0) {
    table.head[s] = id;
  } else {
    table.next.items[table.tail[s]] = id;
  }
  table.tail[s] = id;
  return id;
}

// Builds the vertices of one record and turns it into the host's space.
// false when memory ran out (the record then has no vertices).
bool BuildRecordVertices(const SceneFile& file, MeshBuildRecord& record, DedupTable& table) {
  const SceneModel& model = file.model;
  bool ok = true;
  for (int32_t f = 0; ok && f < record.faceCount; ++f) {
    BuildFace& face = record.faces[f];
    const ModelPolygon& p = *face.source;
    for (int32_t k = 0; k < face.cornerCount; ++k) {
      BuildVertex candidate{};
      candidate.sourceVertex = p.cornerVertices[k];
      candidate.position = model.vertices[candidate.sourceVertex].position;
      CornerUv(model, p, 0, k, candidate.uv0);
      CornerUv(model, p, 1, k, candidate.uv1);
      const int32_t id = FindOrAddVertex(file, table, candidate);
      if (id < 0) {
        ok = false;
        break;
      }
      face.corners[k] = id;
    }
  }
  for (int32_t i = 0; i < table.vertices.count; ++i) table.head[table.vertices.items[i].sourceVertex] = -1;
  Grow(table.next, 0);
  if (!ok) {
    Grow(table.vertices, 0);
    return false;
  }
  record.vertices = table.vertices.items;
  record.vertexCount = table.vertices.count;
  table.vertices = {};
  for (int32_t i = 0; i < record.vertexCount; ++i) record.vertices[i].position.z = -record.vertices[i].position.z;
  for (int32_t f = 0; f < record.faceCount; ++f) {
    BuildFace& face = record.faces[f];
    if (face.cornerCount <= 2) continue;
    for (int32_t a = 0, b = face.cornerCount - 1; a < b; ++a, --b) {
      const int32_t t = face.corners[a];
      face.corners[a] = face.corners[b];
      face.corners[b] = t;
    }
  }
  return true;
}

}  // namespace

int32_t BuildMeshRecords(ImportContext& context) {
  FreeMeshBuildRecords(context);
  const SceneFile& file = *context.file;
  const SceneModel& model = file.model;
  const int32_t n = model.groups ? model.groupCount : 0;
  if (n <= 0) return 1;
  MeshBuildRecord* records = AllocZeroed<MeshBuildRecord>(n);
  if (!records) return 0;
  context.meshes = records;
  context.meshCount = n;
  for (int32_t i = 0; i < n; ++i) CopyWideName(records[i].name, model.groups[i].name.wide);

  // One pass counts the faces of every record; a polygon of no record or
  // with a corner that names no scene vertex is not built.
  const int32_t vertexCount = model.vertices ? model.vertexCount : 0;
  auto builds = [&](const ModelPolygon& p) { return p.group >= 0 && p.group < n && CornersValid(p, vertexCount); };
  for (int32_t m = 0; model.meshes && m < model.meshCount; ++m) {
    const ModelMesh& mesh = model.meshes[m];
    for (int32_t q = 0; mesh.polygons && q < mesh.polygonCount; ++q) {
      const ModelPolygon& p = mesh.polygons[q];
      if (builds(p) && records[p.group].faceCount < std::numeric_limits<int32_t>::max()) ++records[p.group].faceCount;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (records[i].faceCount <= 0) continue;
    records[i].faces = AllocZeroed<BuildFace>(records[i].faceCount);
    if (!records[i].faces) {
      for (int32_t j = i; j < n; ++j) records[j].faceCount = 0;
      return 0;
    }
  }
  // A second pass fills them in mesh and polygon order; faceCount counts the
  // faces filled, so that it stays true when memory runs out on the way.
  // The second pass meets the same polygons as the first.
  for (int32_t i = 0; i < n; ++i) records[i].faceCount = 0;
  for (int32_t m = 0; model.meshes && m < model.meshCount; ++m) {
    const ModelMesh& mesh = model.meshes[m];
    for (int32_t q = 0; mesh.polygons && q < mesh.polygonCount; ++q) {
      const ModelPolygon& p = mesh.polygons[q];
      if (!builds(p)) continue;
      MeshBuildRecord& r = records[p.group];
      if (!r.faces) continue;
      BuildFace& face = r.faces[r.faceCount];
      face.material = p.material;
      face.source = &p;
      if (p.cornerCount > 0) {
        face.corners = AllocZeroed<int32_t>(p.cornerCount);
        if (!face.corners) return 0;
        face.cornerCount = p.cornerCount;
      }
      ++r.faceCount;
    }
  }

  // The vertices of every record, through one table whose slots every record
  // leaves empty again.
  DedupTable table;
  if (vertexCount > 0) {
    table.head = AllocZeroed<int32_t>(vertexCount);
    table.tail = AllocZeroed<int32_t>(vertexCount);
  }
  int32_t result = 1;
  if (vertexCount > 0 && (!table.head || !table.tail)) {
    result = 0;
  } else {
    for (int32_t v = 0; v < vertexCount; ++v) table.head[v] = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (records[i].faceCount > 0 && !BuildRecordVertices(file, records[i], table)) {
        result = 0;
        break;
      }
    }
  }
  ModelRelease(table.head);
  ModelRelease(table.tail);
  return result;
}
