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
#include "model/pair_index.h"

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

// The de-duplication table of the records of one build.
//
// Two corners make one vertex of a record when they name the same scene
// vertex, their positions are nearly equal (Vec3NearlyEqual) and the UV
// values the options compare are equal as floats (-0 equals +0, a NaN equals
// nothing): uv0 and uv1 with importUvSet1 on, else uv0 with importUvSet0 on,
// else none. A record's vertices are kept in order of first appearance, the
// index of a vertex being its id, and a corner gets the id of the oldest
// vertex equal to it, or that of its own candidate, appended.
//
// `first` holds, per scene vertex, the record's oldest vertex of it, so the
// common case (a corner equal to that vertex) costs one comparison. Every
// other vertex of one scene vertex carries the same position, and float
// equality on values other than NaN is an equivalence, so the oldest equal
// vertex among the others is the first of the candidate's key: the scene
// vertex with the compared UV values, each zero taken as +0. The index holds,
// for every such key met, that vertex. A candidate that equals nothing (a
// NaN among its compared UV values, or a position not nearly equal to
// itself: a NaN or an infinite component) is appended without entering it.
//
// `first` is allocated once per build and shared by its records, each
// resetting the entries it set; the index is a record's own: open
// addressing with linear probing, at most half of its slots used, doubling
// from 16, hashed from HashSeed, so that UV values chosen to crowd its slots
// spread like any others. Both are model memory, which the allocation-
// failure seam and a load's budget reach. A corner costs O(1) expected, and
// a record O(its corners): nothing per record walks the scene's vertices.
struct DedupTable {
  struct Slot {
    int32_t id;     // a vertex id, -1 free
    uint32_t hash;  // the hash of that vertex's key
  };
  int32_t compared = 0;      // UV values compared: 0, 2 (uv0) or 4 (uv0, uv1)
  int32_t* first = nullptr;  // per scene vertex: the record's oldest vertex of it, -1 none
  GrowableArray<BuildVertex> vertices;
  Slot* slots = nullptr;
  int64_t slotCount = 0;  // a power of two, or 0
  int64_t indexed = 0;    // slots in use
};

constexpr int64_t kMinDedupSlots = 16;

float ComparedUv(const BuildVertex& v, int32_t i) { return i < 2 ? v.uv0[i] : v.uv1[i - 2]; }

// The float's bits, with -0 taken as +0.
uint32_t CanonicalBits(float f) {
  uint32_t bits = 0;
  if (f != 0.0f) std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The rule: the compared UV values equal, the positions nearly equal.
bool SameVertex(const DedupTable& table, const BuildVertex& a, const BuildVertex& b) {
  for (int32_t i = 0; i < table.compared; ++i) {
    if (!(ComparedUv(a, i) == ComparedUv(b, i))) return false;
  }
  return Vec3NearlyEqual(a.position, b.position);
}

// True when the vertex can equal another vertex.
bool Indexable(const DedupTable& table, const BuildVertex& v) {
  for (int32_t i = 0; i < table.compared; ++i) {
    const float x = ComparedUv(v, i);
    if (!(x == x)) return false;
  }
  return Vec3NearlyEqual(v.position, v.position);
}

uint32_t KeyHash(const DedupTable& table, const BuildVertex& v) {
  uint32_t words[5] = {uint32_t(v.sourceVertex)};
  const int32_t n = 1 + table.compared;
  for (int32_t i = 0; i < table.compared; ++i) words[1 + i] = CanonicalBits(ComparedUv(v, i));
  uint64_t h = HashSeed();
  for (int32_t i = 0; i < n; i += 2) h = HashMix(h ^ (words[i] | (i + 1 < n ? uint64_t(words[i + 1]) << 32 : 0)));
  return uint32_t(h);
}

// The first free slot from the hash's home on.
int64_t FreeSlot(const DedupTable& table, uint32_t hash) {
  const int64_t mask = table.slotCount - 1;
  int64_t s = int64_t(hash) & mask;
  while (table.slots[s].id >= 0) s = (s + 1) & mask;
  return s;
}

// Doubles the index (16 slots from none), keeping its entries; false, with
// the index unchanged, when memory cannot be had.
bool GrowIndex(DedupTable& table) {
  const int64_t count = table.slotCount > 0 ? table.slotCount * 2 : kMinDedupSlots;
  size_t bytes = 0;
  if (!ElementBytes(count, sizeof(DedupTable::Slot), bytes)) return false;
  DedupTable::Slot* slots = static_cast<DedupTable::Slot*>(ModelAllocate(bytes));
  if (!slots) return false;
  for (int64_t s = 0; s < count; ++s) slots[s] = {-1, 0};
  DedupTable::Slot* old = table.slots;
  const int64_t oldCount = table.slotCount;
  table.slots = slots;
  table.slotCount = count;
  for (int64_t s = 0; s < oldCount; ++s) {
    if (old[s].id >= 0) table.slots[FreeSlot(table, old[s].hash)] = old[s];
  }
  ModelRelease(old);
  return true;
}

// Empties the table for the next record: the entries of `first` the record
// set, and its index.
void ResetTable(DedupTable& table) {
  for (int32_t i = 0; i < table.vertices.count; ++i) table.first[table.vertices.items[i].sourceVertex] = -1;
  ModelRelease(table.slots);
  table.slots = nullptr;
  table.slotCount = 0;
  table.indexed = 0;
}

// The id of the oldest vertex equal to the candidate, or of the candidate
// just appended, or kResultOutOfMemory (nothing appended then).
int32_t FindOrAddVertex(DedupTable& table, const BuildVertex& candidate) {
  const int32_t oldest = table.first[candidate.sourceVertex];
  if (oldest >= 0 && SameVertex(table, table.vertices.items[oldest], candidate)) return oldest;
  const bool indexable = oldest >= 0 && Indexable(table, candidate);
  uint32_t hash = 0;
  int64_t slot = -1;
  if (indexable) {
    hash = KeyHash(table, candidate);
    if (table.slotCount > 0) {
      const int64_t mask = table.slotCount - 1;
      for (slot = int64_t(hash) & mask; table.slots[slot].id >= 0; slot = (slot + 1) & mask) {
        const DedupTable::Slot& entry = table.slots[slot];
        if (entry.hash != hash) continue;
        const BuildVertex& v = table.vertices.items[entry.id];
        if (v.sourceVertex == candidate.sourceVertex && SameVertex(table, v, candidate)) return entry.id;
      }
    }
    if (2 * (table.indexed + 1) > table.slotCount) {
      if (!GrowIndex(table)) return kResultOutOfMemory;
      slot = FreeSlot(table, hash);
    }
  }
  const int32_t id = table.vertices.count;
  if (id == std::numeric_limits<int32_t>::max()) return kResultOutOfMemory;
  if (Grow(table.vertices, id + 1) != kResultOk) return kResultOutOfMemory;
  table.vertices.items[id] = candidate;
  table.vertices.count = id + 1;
  if (oldest < 0) table.first[candidate.sourceVertex] = id;
  if (indexable) {
    table.slots[slot] = {id, hash};
    ++table.indexed;
  }
  return id;
}

// Builds the vertices of one record through the build's table, which it
// leaves empty, and turns the record into the host's space. false when
// memory ran out (the record then has no vertices).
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
      const int32_t id = FindOrAddVertex(table, candidate);
      if (id < 0) {
        ok = false;
        break;
      }
      face.corners[k] = id;
    }
  }
  ResetTable(table);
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

  // The vertices of every record, through one table.
  DedupTable table;
  table.compared = file.importUvSet1 == 1 ? 4 : file.importUvSet0 == 1 ? 2 : 0;
  if (vertexCount > 0) {
    table.first = AllocZeroed<int32_t>(vertexCount);
    if (!table.first) return 0;
    for (int32_t v = 0; v < vertexCount; ++v) table.first[v] = -1;
  }
  int32_t result = 1;
  for (int32_t i = 0; i < n && result; ++i) {
    if (records[i].faceCount > 0 && !BuildRecordVertices(file, records[i], table)) result = 0;
  }
  ModelRelease(table.first);
  return result;
}
