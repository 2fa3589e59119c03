// Vertices, weights, edges, UV sets, meshes and polygon corners: their
// allocation and freeing.
#include "model/buffers.h"
#include "model/counted_array.h"
#include "model/scene_model.h"

namespace {

void VertexDefaults(ModelVertex& vertex, int32_t) { vertex.color = {1, 1, 1, 1}; }
// Bone -1 means none; the weight starts at 1.0, so a single appended weight given only a bone
// carries the full share.
void WeightDefaults(VertexWeight& weight, int32_t) { weight = {-1, 1.0f}; }
void ColorDefaults(Rgba& color, int32_t) { color = {1, 1, 1, 1}; }

// Every polygon and neighbour-edge field starts at -1, meaning none.
void EdgeDefaults(ModelEdge& edge, int32_t) {
  edge.polygon0 = edge.polygon1 = -1;
  edge.next0 = edge.next1 = -1;
  edge.prev0 = edge.prev1 = -1;
}

void PolygonDefaults(ModelPolygon& polygon, int32_t) {
  polygon.group = -1;
  polygon.material = -1;
}

// The number passed is i + 1, so UV sets are numbered from 1, while MeshName below passes i and
// starts at 0.
void UvSetName(UvSet& set, int32_t i) {
  FormatIndexedName(set.name.wide, u"UVSet", i + 1);
  set.name.SetWide(set.name.wide);
}

void MeshName(ModelMesh& mesh, int32_t i) { FormatIndexedName(mesh.name, u"TVXMesh", i); }

// An index buffer of n int32, every one set to value; null on failure.
int32_t* NewIndices(int32_t n, int32_t value, CornerPool* pool) {
  // The pool, when given, is passed on to NewIndexBuffer; a failed buffer is returned as null
  // without filling.
  int32_t* indices = NewIndexBuffer(n, pool);
  if (indices) {
    for (int32_t i = 0; i < n; ++i) indices[i] = value;
  }
  return indices;
}

}  // namespace

// ---- vertices and weights -------------------------------------------------

int ModelVertex::AllocWeights(int32_t n) { return AllocArray(weightCount, weights, n, NoRelease{}, WeightDefaults); }
VertexWeight* ModelVertex::AddWeight() { return AppendToArray(weightCount, weights, WeightDefaults); }
void ModelVertex::FreeWeights() { FreeArray(weightCount, weights, NoRelease{}); }

// Each old vertex releases its weight list as the array is replaced.
int SceneModel::AllocVertices(int32_t n) {
  return AllocArray(vertexCount, vertices, n, &ModelVertex::FreeWeights, VertexDefaults);
}
void SceneModel::FreeVertices() { FreeArray(vertexCount, vertices, &ModelVertex::FreeWeights); }

int SceneModel::AllocEdges(int32_t n) { return AllocArray(edgeCount, edges, n, NoRelease{}, EdgeDefaults); }
// Unlike AllocEdges no EdgeDefaults run, so the -1 markers are not set here.
int SceneModel::AllocEdgesUnfilled(int32_t n) { return AllocArrayUnfilled(edgeCount, edges, n, NoRelease{}); }
void SceneModel::FreeEdges() { FreeArray(edgeCount, edges, NoRelease{}); }

// ---- UV sets --------------------------------------------------------------

int UvSet::AllocCoords(int32_t n) { return AllocArray(coordCount, coords, n, NoRelease{}, NoDefaults{}); }
int UvSet::AllocEdges(int32_t n) { return AllocArray(edgeCount, edges, n, NoRelease{}, NoDefaults{}); }
void UvSet::FreeCoords() { FreeArray(coordCount, coords, NoRelease{}); }
void UvSet::FreeEdges() { FreeArray(edgeCount, edges, NoRelease{}); }

// The per-set release for both UV set arrays below, so each set frees its coordinates and UV edges
// together.
void UvSet::FreeArrays() {
  FreeCoords();
  FreeEdges();
}

// The scene's sets are named through UvSetName; a mesh's sets (ModelMesh::AllocUvSets) use
// NoDefaults and get no name.
int SceneModel::AllocUvSets(int32_t n) { return AllocArray(uvSetCount, uvSets, n, &UvSet::FreeArrays, UvSetName); }
void SceneModel::FreeUvSets() { FreeArray(uvSetCount, uvSets, &UvSet::FreeArrays); }

// ---- meshes ---------------------------------------------------------------

int SceneModel::AllocMeshes(int32_t n) { return AllocArray(meshCount, meshes, n, &ModelMesh::Clear, MeshName); }
ModelMesh* SceneModel::AddMesh() { return AppendToArray(meshCount, meshes, MeshName); }
void SceneModel::FreeMeshes() { FreeArray(meshCount, meshes, &ModelMesh::Clear); }

MeshMaterialRef* ModelMesh::AddMaterialRef(const char16_t* refName) {
  if (!refName) return nullptr;
  char16_t copy[kNameCapacity];  // the name may lie in the array that moves
  CopyWideName(copy, refName);
  MeshMaterialRef* ref = AppendToArray(materialRefCount, materialRefs, NoDefaults{});
  if (ref) CopyWideName(ref->name, copy);
  return ref;
}

int ModelMesh::AllocMaterialRefs(int32_t n) {
  return AllocArray(materialRefCount, materialRefs, n, NoRelease{}, NoDefaults{});
}
int ModelMesh::AllocColors(int32_t n) { return AllocArray(colorCount, colors, n, NoRelease{}, ColorDefaults); }
int ModelMesh::AllocUvSets(int32_t n) { return AllocArray(uvSetCount, uvSets, n, &UvSet::FreeArrays, NoDefaults{}); }
int ModelMesh::AllocVertices(int32_t n) {
  return AllocArray(vertexCount, vertices, n, &ModelVertex::FreeWeights, VertexDefaults);
}
int ModelMesh::AllocPolygons(int32_t n) {
  return AllocArray(polygonCount, polygons, n, &ModelPolygon::FreeCorners, PolygonDefaults);
}

int ModelMesh::AllocPolygonsWithCorners(int32_t n) {
  // On a failure the polygons before it keep their three corners and the polygon array stays
  // allocated.
  if (!AllocPolygons(n)) return 0;
  for (int32_t i = 0; i < polygonCount; ++i) {
    if (!polygons[i].AllocCorners(3)) return 0;
  }
  return 1;
}

void ModelMesh::FreePolygons() { FreeArray(polygonCount, polygons, &ModelPolygon::FreeCorners); }
void ModelMesh::FreeVertices() { FreeArray(vertexCount, vertices, &ModelVertex::FreeWeights); }
void ModelMesh::FreeUvSets() { FreeArray(uvSetCount, uvSets, &UvSet::FreeArrays); }
void ModelMesh::FreeColors() { FreeArray(colorCount, colors, NoRelease{}); }
void ModelMesh::FreeMaterialRefs() { FreeArray(materialRefCount, materialRefs, NoRelease{}); }

void ModelMesh::Clear() {
  FreePolygons();
  FreeVertices();
  FreeUvSets();
  FreeColors();
  FreeMaterialRefs();
}

// ---- polygon corners ------------------------------------------------------

uint64_t PolygonCostBytes(int32_t n) {
  // Corner counts below 3 are charged as 3, as AllocCorners makes them; eight index buffers (four
  // per-corner arrays plus two for each of two UV channels) and one block for the channel array.
  auto arrays = [](int32_t corners) {
    const uint64_t perArray = ModelBlockCharge(uint64_t(corners < 3 ? 3 : corners) * sizeof(int32_t));
    return 8 * perArray + ModelBlockCharge(16 + 2 * sizeof(PolygonUvChannel));
  };
  const uint64_t own = sizeof(ModelPolygon) + arrays(n);
  // For n = 5 the cost is the polygon's own record and arrays plus 3 triangle records with
  // 3-corner arrays; n of 4 or less is charged unsplit.
  return n > 4 ? own + uint64_t(n - 2) * (sizeof(ModelPolygon) + arrays(3)) : own;
}

int ModelPolygon::AllocCorners(int32_t n, CornerPool* pool) {
  // Existing corner arrays would otherwise be overwritten, so any one present refuses the call.
  if (cornerVertices || cornerEdges || cornerColors || cornerEdgeFlags || uvChannels) return 0;
  if (n < 3) n = 3;
  // Work is done on a copy that keeps flags, group, material and reserved; *this changes only at
  // the final assignment.
  ModelPolygon made = *this;
  made.cornerCount = n;
  made.cornerVertices = NewIndices(n, -1, pool);
  made.cornerEdges = NewIndices(n, -1, pool);
  made.cornerColors = NewIndices(n, -1, pool);
  made.cornerEdgeFlags = NewIndices(n, 0, pool);
  made.uvChannelCount = 0;
  made.uvChannels = nullptr;
  bool ok = made.cornerVertices && made.cornerEdges && made.cornerColors && made.cornerEdgeFlags &&
            AllocArray(made.uvChannelCount, made.uvChannels, 2, pool, NoRelease{}, NoDefaults{});
  for (int32_t k = 0; ok && k < made.uvChannelCount; ++k) {
    PolygonUvChannel& channel = made.uvChannels[k];
    // uvEdgeIndices is tried only when uvIndices succeeded, and the first failure ends the loop.
    ok = (channel.uvIndices = NewIndices(n, -1, pool)) && (channel.uvEdgeIndices = NewIndices(n, -1, pool));
  }
  if (!ok) {
    // Frees whatever the copy obtained; the polygon itself is untouched.
    made.FreeCorners();
    return 0;
  }
  *this = made;
  return 1;
}

void ModelPolygon::FreeCornerVertices() {
  FreeBuffer(cornerVertices);
  // cornerCount drops to 0 here even when other per-corner arrays are still held.
  cornerCount = 0;
}
void ModelPolygon::FreeCornerEdges() {
  FreeBuffer(cornerEdges);
  cornerCount = 0;
}
void ModelPolygon::FreeCornerColors() {
  FreeBuffer(cornerColors);
  cornerCount = 0;
}
void ModelPolygon::FreeCornerEdgeFlags() {
  FreeBuffer(cornerEdgeFlags);
  cornerCount = 0;
}
void ModelPolygon::FreeUvChannels() { FreeArray(uvChannelCount, uvChannels, FreeBufferPair); }

// The steps set cornerCount and uvChannelCount to 0, so both counts are 0 afterwards whatever was
// held.
void ModelPolygon::FreeCorners() {
  FreeCornerVertices();
  FreeCornerEdges();
  FreeCornerColors();
  FreeCornerEdgeFlags();
  FreeUvChannels();
  group = -1;
  material = -1;
  reserved = 0;
}
