// Per-vertex face groups of the hard-edge split: the polygons (faces) that
// meet at a vertex, grouped by the edges that join them, one vertex copy per
// group.
#pragma once

#include <cstdint>

struct SceneModel;

// A list of int32 values that grows by one element per append.
struct IntList {
  int32_t count;
  int32_t* values;

  // Appends the value; the new element, or null when memory cannot be had.
  int32_t* Append(int32_t value);
  // Appends the value when it is absent; the new element, null when it was
  // present or memory cannot be had.
  int32_t* AddUnique(int32_t value);
  // The index of the first element equal to value, -1 when none is.
  int32_t Find(int32_t value) const;
  void Free();
};

struct FaceGroup {
  IntList faces;   // polygon indices
  int32_t copy;    // index of the vertex copy made for the group
  int32_t uvCopy;  // the same for the grouping by UV edges
};

// The faces of one vertex and their groups. A face is expected in one group
// at most.
struct FaceGroupSet {
  int32_t copyCount;  // copies made for the vertex
  IntList faces;
  int32_t groupCount;
  FaceGroup* groups;

  // n empty groups, the old ones freed; 0 for n of 0 or less or a failed
  // allocation.
  int InitGroups(int32_t n);
  void FreeGroups();
  // Frees the groups and the face list; copyCount 0.
  void Free();

  // Joins the groups whose faces are connected across edges that are not
  // hard: groups i < j are joined when a face a of group i has a corner edge
  // (cornerEdges of polygon a of mesh 0, -1 and indices outside the edge list
  // skipped) without flag 0x10 whose polygon0 or polygon1 is a face d != a
  // of group j. Passes over the pairs (i, j), i ascending and j ascending,
  // move group j into group i at every join, and repeat until a pass joins
  // nothing; the result is that of those passes, computed in time near
  // linear in the faces' corners. A joined group holds its own faces, then
  // those of the groups it took, in ascending group order; the groups it
  // took stay empty. 1, or 0 when memory cannot be had (nothing changes).
  int MergeConnected(const SceneModel& model);
  // The same across the UV edges of scene UV set `uvSet`: a polygon's corner
  // edges are the uvEdgeIndices of its channel uvSet, indices into that
  // set's UV edges.
  int MergeUvConnected(const SceneModel& model, int32_t uvSet);

  // Appends the faces of group j that group i lacks to group i, then
  // empties group j. Nothing for i equal to j or an index outside the groups;
  // 0 when memory cannot be had (group j then keeps its faces).
  int MoveGroup(int32_t i, int32_t j);
  // The copy index of the first group holding the face, -1 when none does.
  int32_t FindGroup(int32_t face) const;
  // The uvCopy index of the first group holding the face, -1 when none does.
  int32_t FindUvGroup(int32_t face) const;
};

// One FaceGroupSet per scene vertex.
class VertexFaceTable {
 public:
  VertexFaceTable() = default;
  ~VertexFaceTable();
  VertexFaceTable(const VertexFaceTable&) = delete;
  VertexFaceTable& operator=(const VertexFaceTable&) = delete;

  // n sets, all zero, the old ones freed; 0 for n of 0 or less or a failed
  // allocation.
  int Init(int32_t n);
  // Frees every set.
  void Clear();

  int32_t count = 0;
  FaceGroupSet* sets = nullptr;
};
