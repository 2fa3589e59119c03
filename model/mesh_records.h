// The geometric records of the scene model: vertices with their bone
// weights, edges, UV sets, meshes and polygons.
//
// Every (count, pointer) pair here is a counted array (model/counted_array.h),
// a polygon's (uvChannelCount, uvChannels) too. A polygon's per-corner arrays
// and its channels' index arrays are index buffers (model/buffers.h) of
// cornerCount int32 each, owned by the polygon; an operation that reads
// cornerColors or cornerEdgeFlags checks that they exist.
#pragma once

#include <cstdint>

#include "maths/math_types.h"
#include "model/record_types.h"

class CornerPool;

// One bone weight of a vertex.
struct VertexWeight {
  int32_t bone;  // bone index, -1 none
  float weight;
};

struct ModelVertex {
  uint32_t flags;
  Vec3f position;
  Vec3f normal;
  float reserved[6];  // carried with the vertex
  Rgba color;
  int32_t weightCount;
  VertexWeight* weights;

  // N weights of bone -1 and weight 1.0.
  int AllocWeights(int32_t n);
  // Appends a weight of bone -1 and weight 1.0 for the caller to fill.
  VertexWeight* AddWeight();
  void FreeWeights();
  // Gives weights of a negative bone 0 and scales the weights to sum to 1,
  // unless they sum to exactly 1 or 0 already.
  void NormalizeWeights();
};

// An edge between two vertices with the polygons on both sides and the
// neighbouring edges in each. -1 marks "none".
struct ModelEdge {
  uint32_t flags;  // 0x10: hard edge
  int32_t index;   // the edge's own index
  int32_t vertex0;
  int32_t vertex1;
  int32_t polygon0;  // the edge runs from vertex0 to vertex1 in it
  int32_t polygon1;  // the edge runs from vertex1 to vertex0 in it
  int32_t next0;
  int32_t next1;
  int32_t prev0;
  int32_t prev1;
  float length;
};

// One UV coordinate, stored byte for byte.
struct UvCoord {
  uint32_t reserved;
  float u;
  float v;
};

// An edge between UV coordinates, laid out like ModelEdge; carried, not
// interpreted.
struct UvEdge {
  uint32_t flags;
  int32_t index;
  int32_t coord0;
  int32_t coord1;
  int32_t polygon0;
  int32_t polygon1;
  int32_t next0;
  int32_t next1;
  int32_t prev0;
  int32_t prev1;
  float length;
};

struct UvSet {
  NameString name;
  int32_t coordCount;
  UvCoord* coords;
  int32_t edgeCount;
  UvEdge* edges;

  int AllocCoords(int32_t n);  // N coordinates, all 0
  int AllocEdges(int32_t n);   // N UV edges, all 0
  void FreeCoords();
  void FreeEdges();
  void FreeArrays();  // coordinates and UV edges
};

// A material the exporter found on a host object, by name and key.
struct MeshMaterialRef {
  char16_t name[kNameCapacity];
  uint64_t key;
};

// The UV indices of a polygon's corners in one UV set (channel k: set k).
struct PolygonUvChannel {
  int32_t* uvIndices;
  int32_t* uvEdgeIndices;
};

struct ModelPolygon {
  uint32_t flags;
  int32_t group;     // group index, -1 none
  int32_t material;  // index into the scene's materials, -1 none
  uint32_t reserved;
  int32_t cornerCount;
  int32_t uvChannelCount;  // beside cornerCount: no padding after either
  int32_t* cornerVertices;
  int32_t* cornerEdges;      // edge from this corner to the next
  int32_t* cornerColors;     // indices into the mesh's colors, -1 none
  int32_t* cornerEdgeFlags;  // flags of the edge from this corner to the next
  PolygonUvChannel* uvChannels;

  // Gives the polygon max(n, 3) corners: vertex, edge and colour indices -1,
  // edge flags 0, two UV channels of -1; the index buffers and the array of
  // channels come from pool when one is given. Refused (0) when any corner array or the channel
  // array exists. All or nothing: a failure leaves the polygon as it was.
  int AllocCorners(int32_t n, CornerPool* pool = nullptr);
  // Frees corners and channels; cornerCount and uvChannelCount 0, group and
  // material -1, reserved 0.
  void FreeCorners();
  // Each frees one per-corner array and sets cornerCount to 0.
  void FreeCornerVertices();
  void FreeCornerEdges();
  void FreeCornerColors();
  void FreeCornerEdgeFlags();
  // Frees the UV channels with their arrays; uvChannelCount 0.
  void FreeUvChannels();
  // Reverses the corner order of the vertices, colours, every channel's UV
  // indices and the edge flags; edges and UV-edge indices keep their order.
  // Nothing for fewer than 3 corners.
  void ReverseWinding();
};
// A large load holds millions of polygons: the record has no padding
// (64 bytes with 8-byte pointers).
static_assert(sizeof(ModelPolygon) == 6 * sizeof(int32_t) + 5 * sizeof(void*));

// The model memory a stored polygon of n corners (n > 0) comes to after
// reading and the clean-up, for the counting pass's plan: its record, its
// corner arrays as AllocCorners makes them and, with more than four corners,
// the n - 2 triangles the clean-up's split makes of it.
uint64_t PolygonCostBytes(int32_t n);

struct ModelMesh {
  uint64_t key;     // the host object it came from, 0 none
  int32_t skinned;  // nonzero: carries its own vertex weights
  int32_t materialRefCount;
  MeshMaterialRef* materialRefs;
  int32_t colorCount;
  Rgba* colors;
  int32_t uvSetCount;
  UvSet* uvSets;
  int32_t vertexCount;
  ModelVertex* vertices;
  int32_t polygonCount;
  ModelPolygon* polygons;
  char16_t name[kNameCapacity];

  // A reference holding a copy of the name and key 0; null for a null name.
  MeshMaterialRef* AddMaterialRef(const char16_t* name);
  int AllocMaterialRefs(int32_t n);  // N empty references
  int AllocColors(int32_t n);        // N colours 1, 1, 1, 1
  int AllocUvSets(int32_t n);        // N UV sets with empty names
  int AllocVertices(int32_t n);      // N vertices of colour 1, 1, 1, 1
  int AllocPolygons(int32_t n);      // N polygons of group and material -1
  // AllocPolygons, then 3 corners on every polygon; 0 as soon as one fails.
  int AllocPolygonsWithCorners(int32_t n);
  void FreePolygons();
  void FreeVertices();
  void FreeUvSets();
  void FreeColors();
  void FreeMaterialRefs();
  // Frees polygons, vertices, UV sets, colours and material references;
  // key, skinned and name stay.
  void Clear();
  // Frees every own vertex's weight list; the vertices stay.
  void FreeVertexWeights();
  // The unit normal of the polygon's corners 0, 1 and last, from the mesh's
  // own vertices; (0, 0, 0) when it cannot be formed.
  Vec3f FaceNormal(const ModelPolygon* polygon) const;
};

static_assert(sizeof(UvCoord) == 12 && sizeof(UvEdge) == 44 && sizeof(ModelEdge) == 44);
