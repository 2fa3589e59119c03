#include "model/face_groups.h"

#include <algorithm>
#include <functional>

#include "model/counted_array.h"
#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

constexpr uint32_t kSplitEdgeFlag = 0x10;  // the split runs along the edge

// The corner edges of a polygon of mesh 0 in one edge list: the scene edges
// through cornerEdges, or the UV edges of one UV set through the
// uvEdgeIndices of the channel of that set.
template <typename Edge>
struct EdgeSource {
  const ModelMesh* mesh;  // null when the model has no mesh
  const Edge* edges;
  int32_t edgeCount;
  int32_t channel;  // -1: cornerEdges

  // The polygon's corner edge indices (cornerCount of them), or null.
  const int32_t* CornerEdges(int32_t polygon) const {
    if (!mesh || !mesh->polygons || polygon < 0 || polygon >= mesh->polygonCount) return nullptr;
    const ModelPolygon& p = mesh->polygons[polygon];
    if (channel < 0) return p.cornerEdges;
    if (!p.uvChannels || channel >= p.uvChannelCount) return nullptr;
    return p.uvChannels[channel].uvEdgeIndices;
  }
  int32_t CornerCount(int32_t polygon) const { return mesh->polygons[polygon].cornerCount; }
};

struct FaceInGroup {
  int32_t face;
  int32_t group;
};

struct Arrow {
  int32_t from;
  int32_t to;
  bool operator<(const Arrow& o) const { return from != o.from ? from < o.from : to < o.to; }
  bool operator==(const Arrow& o) const { return from == o.from && to == o.to; }
};

// n elements of working storage: on the stack up to N, else a model block
// (test ok()). Most vertices have a handful of faces, so most joins
// allocate nothing.
template <typename T, int32_t N>
class SmallScratch {
 public:
  explicit SmallScratch(int64_t n) : heap_(n > N ? n : 0) { items_ = n > N ? heap_.data() : local_; }
  SmallScratch(const SmallScratch&) = delete;
  SmallScratch& operator=(const SmallScratch&) = delete;
  bool ok() const { return items_ != nullptr; }
  T* data() { return items_; }
  T& operator[](int64_t i) { return items_[i]; }

 private:
  T local_[N];
  ScratchArray<T> heap_;
  T* items_;
};

constexpr int32_t kLocalGroups = 32;
constexpr int32_t kLocalArrows = 128;

// Calls visit(d) for every face d != a that one of polygon a's corner edges
// without the split flag has on either side.
template <typename Edge, typename Visit>
void ForEachJoinedFace(const EdgeSource<Edge>& source, int32_t a, Visit visit) {
  const int32_t* cornerEdges = source.CornerEdges(a);
  if (!cornerEdges || !source.edges) return;
  const int32_t n = source.CornerCount(a);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t e = cornerEdges[k];
    if (e < 0 || e >= source.edgeCount) continue;
    const Edge& edge = source.edges[e];
    if (edge.flags & kSplitEdgeFlag) continue;
    if (edge.polygon0 >= 0 && edge.polygon0 != a) visit(edge.polygon0);
    if (edge.polygon1 >= 0 && edge.polygon1 != a) visit(edge.polygon1);
  }
}

// The blocks of groups, each named by its lowest group (its root).
class GroupBlocks {
 public:
  explicit GroupBlocks(int32_t n) : parent_(n), next_(n), tail_(n), n_(n) {
    if (!ok()) return;
    for (int32_t g = 0; g < n; ++g) {
      parent_[g] = g;
      next_[g] = -1;
      tail_[g] = g;
    }
  }
  bool ok() const { return parent_.ok() && next_.ok() && tail_.ok(); }

  int32_t Root(int32_t g) {
    int32_t r = g;
    while (parent_[r] != r) r = parent_[r];
    while (parent_[g] != r) {
      const int32_t up = parent_[g];
      parent_[g] = r;
      g = up;
    }
    return r;
  }
  // Block `from` joins block `into` (both roots, into < from).
  void Join(int32_t into, int32_t from) {
    parent_[from] = into;
    next_[tail_[into]] = from;
    tail_[into] = tail_[from];
  }
  // The groups of a block, root first, then in the order they joined.
  int32_t NextMember(int32_t g) { return next_[g]; }
  int32_t size() const { return n_; }

 private:
  SmallScratch<int32_t, kLocalGroups> parent_;
  SmallScratch<int32_t, kLocalGroups> next_;
  SmallScratch<int32_t, kLocalGroups> tail_;
  int32_t n_;
};

// The passes over the group pairs, where the relation between groups is not
// symmetric. Within the pass of group i, the next group it takes is the
// lowest block above the last one taken that one of its faces reaches, so a
// min-heap of the blocks reached replaces the scan over j.
void JoinByPasses(GroupBlocks& blocks, const Arrow* arrows, const int32_t* firstArrow, int32_t* heap) {
  const int32_t n = blocks.size();
  auto push = [&](int32_t& size, int32_t g) {
    heap[size++] = g;
    std::push_heap(heap, heap + size, std::greater<int32_t>());
  };
  auto reach = [&](int32_t& size, int32_t member, int32_t above) {
    for (int32_t a = firstArrow[member]; a < firstArrow[member + 1]; ++a) {
      const int32_t g = blocks.Root(arrows[a].to);
      if (g > above) push(size, g);
    }
  };
  bool joined = true;
  while (joined) {
    joined = false;
    for (int32_t i = 0; i < n; ++i) {
      if (blocks.Root(i) != i) continue;
      int32_t size = 0;
      for (int32_t m = i; m >= 0; m = blocks.NextMember(m)) reach(size, m, i);
      int32_t scanned = i;  // blocks up to here are passed
      while (size > 0) {
        std::pop_heap(heap, heap + size, std::greater<int32_t>());
        const int32_t g = heap[--size];
        if (g <= scanned) continue;
        blocks.Join(i, g);
        joined = true;
        scanned = g;
        for (int32_t m = g; m >= 0; m = blocks.NextMember(m)) reach(size, m, g);
      }
    }
  }
}

// The joining of MergeConnected over any edge list.
template <typename Edge>
int MergeGroups(FaceGroupSet& set, const EdgeSource<Edge>& source) {
  const int32_t n = set.groups ? set.groupCount : 0;
  if (n <= 1) return 1;

  // Which group holds each face: (face, group) sorted by face, the lowest
  // group first.
  int64_t faceTotal = 0;
  for (int32_t g = 0; g < n; ++g) faceTotal += set.groups[g].faces.values ? set.groups[g].faces.count : 0;
  SmallScratch<FaceInGroup, kLocalGroups> holders(faceTotal);
  if (faceTotal > 0 && !holders.ok()) return 0;
  int64_t h = 0;
  for (int32_t g = 0; g < n; ++g) {
    const IntList& faces = set.groups[g].faces;
    for (int32_t k = 0; faces.values && k < faces.count; ++k) holders[h++] = {faces.values[k], g};
  }
  std::sort(holders.data(), holders.data() + faceTotal, [](const FaceInGroup& a, const FaceInGroup& b) {
    return a.face != b.face ? a.face < b.face : a.group < b.group;
  });
  auto groupOf = [&](int32_t face) {
    const FaceInGroup* begin = holders.data();
    const FaceInGroup* end = begin + faceTotal;
    const FaceInGroup* at =
        std::lower_bound(begin, end, face, [](const FaceInGroup& x, int32_t f) { return x.face < f; });
    return at != end && at->face == face ? at->group : -1;
  };

  // Arrows between groups: counted, then stored, sorted and made unique.
  auto forEachArrow = [&](auto emit) {
    for (int32_t g = 0; g < n; ++g) {
      const IntList& faces = set.groups[g].faces;
      for (int32_t k = 0; faces.values && k < faces.count; ++k) {
        ForEachJoinedFace(source, faces.values[k], [&](int32_t d) {
          const int32_t j = groupOf(d);
          if (j >= 0 && j != g) emit(Arrow{g, j});
        });
      }
    }
  };
  int64_t arrowTotal = 0;
  forEachArrow([&](Arrow) { ++arrowTotal; });
  if (arrowTotal == 0) return 1;
  SmallScratch<Arrow, kLocalArrows> arrows(arrowTotal);
  SmallScratch<int32_t, kLocalGroups + 1> firstArrow(int64_t(n) + 1);
  GroupBlocks blocks(n);
  if (!arrows.ok() || !firstArrow.ok() || !blocks.ok()) return 0;
  int64_t stored = 0;
  forEachArrow([&](Arrow arrow) { arrows[stored++] = arrow; });
  std::sort(arrows.data(), arrows.data() + arrowTotal);
  const int32_t arrowCount = int32_t(std::unique(arrows.data(), arrows.data() + arrowTotal) - arrows.data());

  bool symmetric = true;
  for (int32_t a = 0; a < arrowCount && symmetric; ++a) {
    symmetric = std::binary_search(arrows.data(), arrows.data() + arrowCount, Arrow{arrows[a].to, arrows[a].from});
  }
  if (symmetric) {
    // Every join can be made from either side, so the passes end with the
    // connected blocks, each held by its lowest group.
    for (int32_t a = 0; a < arrowCount; ++a) {
      const int32_t x = blocks.Root(arrows[a].from);
      const int32_t y = blocks.Root(arrows[a].to);
      if (x != y) blocks.Join(x < y ? x : y, x < y ? y : x);
    }
  } else {
    SmallScratch<int32_t, kLocalArrows> heap(arrowCount);
    if (!heap.ok()) return 0;
    int32_t a = 0;
    for (int32_t g = 0; g <= n; ++g) {
      while (a < arrowCount && arrows[a].from < g) ++a;
      firstArrow[g] = a;
    }
    JoinByPasses(blocks, arrows.data(), firstArrow.data(), heap.data());
  }

  // Every block root gets the faces of its block, groups in ascending order;
  // the lists are made first, so that a failure changes nothing.
  SmallScratch<IntList, kLocalGroups> joined(n);
  SmallScratch<int32_t, kLocalGroups> sizes(n);
  if (!joined.ok() || !sizes.ok()) return 0;
  for (int32_t g = 0; g < n; ++g) {
    joined[g] = {0, nullptr};
    sizes[g] = 0;
  }
  for (int32_t g = 0; g < n; ++g) sizes[blocks.Root(g)] += set.groups[g].faces.values ? set.groups[g].faces.count : 0;
  bool made = true;
  for (int32_t g = 0; g < n && made; ++g) {
    if (blocks.Root(g) == g && sizes[g] > (set.groups[g].faces.values ? set.groups[g].faces.count : 0)) {
      made = AllocArray(joined[g].count, joined[g].values, sizes[g], NoRelease{}, NoDefaults{}) == 1;
      joined[g].count = 0;
    }
  }
  if (!made) {
    for (int32_t g = 0; g < n; ++g) ArrayBlockRelease(joined[g].values);
    return 0;
  }
  for (int32_t g = 0; g < n; ++g) {
    IntList& target = joined[blocks.Root(g)];
    if (!target.values) continue;  // a block of one group keeps its list
    IntList& faces = set.groups[g].faces;
    for (int32_t k = 0; faces.values && k < faces.count; ++k) target.values[target.count++] = faces.values[k];
  }
  for (int32_t g = 0; g < n; ++g) {
    const int32_t r = blocks.Root(g);
    if (!joined[r].values) continue;
    set.groups[g].faces.Free();
    if (r == g) set.groups[g].faces = joined[g];
  }
  return 1;
}

}  // namespace

// ---- IntList --------------------------------------------------------------

int32_t* IntList::Append(int32_t value) {
  int32_t* element = AppendToArray(count, values, NoDefaults{});
  if (element) *element = value;
  return element;
}

int32_t* IntList::AddUnique(int32_t value) { return Find(value) >= 0 ? nullptr : Append(value); }

int32_t IntList::Find(int32_t value) const {
  for (int32_t i = 0; values && i < count; ++i) {
    if (values[i] == value) return i;
  }
  return -1;
}

void IntList::Free() { FreeArray(count, values, NoRelease{}); }

// ---- FaceGroupSet -----------------------------------------------------------

namespace {
void FreeGroup(FaceGroup& group) { group.faces.Free(); }
}  // namespace

int FaceGroupSet::InitGroups(int32_t n) {
  if (n <= 0) return 0;
  return AllocArray(groupCount, groups, n, FreeGroup, NoDefaults{});
}

void FaceGroupSet::FreeGroups() { FreeArray(groupCount, groups, FreeGroup); }

void FaceGroupSet::Free() {
  FreeGroups();
  faces.Free();
  copyCount = 0;
}

int FaceGroupSet::MergeConnected(const SceneModel& model) {
  const ModelMesh* mesh = model.meshes && model.meshCount > 0 ? &model.meshes[0] : nullptr;
  return MergeGroups(*this, EdgeSource<ModelEdge>{mesh, model.edges, model.edges ? model.edgeCount : 0, -1});
}

int FaceGroupSet::MergeUvConnected(const SceneModel& model, int32_t uvSet) {
  if (!model.uvSets || uvSet < 0 || uvSet >= model.uvSetCount) return 1;
  const ModelMesh* mesh = model.meshes && model.meshCount > 0 ? &model.meshes[0] : nullptr;
  const UvSet& set = model.uvSets[uvSet];
  return MergeGroups(*this, EdgeSource<UvEdge>{mesh, set.edges, set.edges ? set.edgeCount : 0, uvSet});
}

int FaceGroupSet::MoveGroup(int32_t i, int32_t j) {
  if (!groups || i == j || i < 0 || j < 0 || i >= groupCount || j >= groupCount) return 1;
  IntList& into = groups[i].faces;
  IntList& from = groups[j].faces;
  // The faces are appended to a copy of group i, which replaces it only when
  // every append succeeded.
  IntList moved = {0, nullptr};
  bool ok = true;
  for (int32_t k = 0; ok && into.values && k < into.count; ++k) ok = moved.Append(into.values[k]) != nullptr;
  for (int32_t k = 0; ok && from.values && k < from.count; ++k) {
    ok = moved.Find(from.values[k]) >= 0 || moved.Append(from.values[k]) != nullptr;
  }
  if (!ok) {
    moved.Free();
    return 0;
  }
  into.Free();
  into = moved;
  from.Free();
  return 1;
}

int32_t FaceGroupSet::FindGroup(int32_t face) const {
  for (int32_t g = 0; groups && g < groupCount; ++g) {
    if (groups[g].faces.Find(face) >= 0) return groups[g].copy;
  }
  return -1;
}

int32_t FaceGroupSet::FindUvGroup(int32_t face) const {
  for (int32_t g = 0; groups && g < groupCount; ++g) {
    if (groups[g].faces.Find(face) >= 0) return groups[g].uvCopy;
  }
  return -1;
}

// ---- VertexFaceTable --------------------------------------------------------

namespace {
void FreeSet(FaceGroupSet& set) { set.Free(); }
}  // namespace

VertexFaceTable::~VertexFaceTable() { Clear(); }

int VertexFaceTable::Init(int32_t n) {
  Clear();
  if (n <= 0) return 0;
  return AllocArray(count, sets, n, FreeSet, NoDefaults{});
}

void VertexFaceTable::Clear() { FreeArray(count, sets, FreeSet); }
