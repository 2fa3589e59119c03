/*
 * Stores each undirected vertex pair once, as a node in a growable array that is threaded onto the
 * linked list of the vertex it was added from. A PairIndex maps the key (lower vertex, higher
 * vertex) to that node. AddPair and ClearList keep three structures in step: the lists, the free
 * list of recycled nodes, and the index. Init must run first, because Valid rejects every vertex
 * while listCount_ is 0.
 */
#include "model/edge_table.h"

#include <cstring>
#include <limits>

#include "model/counted_array.h"

namespace {

void EmptyList(EdgeList& list, int32_t) { list = {0, -1}; }

}  // namespace

EdgeTable::~EdgeTable() { Clear(); }

void EdgeTable::Clear() {
  FreeArray(listCount_, lists_, NoRelease{});
  ModelRelease(nodes_);
  nodes_ = nullptr;
  nodeCount_ = 0;
  nodeCapacity_ = 0;
  freeNode_ = -1;
  pairCount_ = 0;
  index_.Clear();
}

int EdgeTable::Init(int32_t n) {
  Clear();
  if (n <= 0) return 0;
  // EmptyList starts each list with nodeCount 0 and first -1.
  return AllocArray(listCount_, lists_, n, NoRelease{}, EmptyList);
}

bool EdgeTable::GrowNodes(int64_t n) {
  if (n <= nodeCapacity_) return true;
  if (n > std::numeric_limits<int32_t>::max()) return false;
  EdgeNode* nodes = static_cast<EdgeNode*>(ModelAllocate(sizeof(EdgeNode) * size_t(n)));
  if (!nodes) return false;
  // Free nodes are copied too, because freeNode_ and the lists hold indices into this array.
  if (nodeCount_ > 0) std::memcpy(nodes, nodes_, sizeof(EdgeNode) * size_t(nodeCount_));
  ModelRelease(nodes_);
  nodes_ = nodes;
  nodeCapacity_ = int32_t(n);
  return true;
}

int EdgeTable::Reserve(int32_t n) {
  if (n <= 0) return 1;
  return GrowNodes(n) && index_.Reserve(n) ? 1 : 0;
}

void EdgeTable::ClearList(int32_t v) {
  if (!Valid(v)) return;
  EdgeList& list = lists_[v];
  for (int32_t i = list.first; i >= 0;) {
    EdgeNode& node = nodes_[i];
    // next is read before node.next is reused to link the node onto the free list.
    const int32_t next = node.next;
    index_.Remove(node.vertex0 < node.vertex1 ? node.vertex0 : node.vertex1,
                  node.vertex0 < node.vertex1 ? node.vertex1 : node.vertex0);
    node.next = freeNode_;
    freeNode_ = i;
    --pairCount_;
    i = next;
  }
  list = {0, -1};
}

int32_t EdgeTable::FindNode(int32_t a, int32_t b) {
  if (!Valid(a) || !Valid(b)) return -1;
  // Either argument order finds the pair, since the key is always ordered.
  const int32_t* node = a < b ? index_.Find(a, b) : index_.Find(b, a);
  return node ? *node : -1;
}

int EdgeTable::AddPair(int32_t a, int32_t b) {
  if (!Valid(a) || !Valid(b)) return 0;
  const int32_t lower = a < b ? a : b;
  const int32_t higher = a < b ? b : a;
  bool added = false;
  // Inserts a -1 placeholder; when the pair already exists in either order, nothing changes and 1
  // is returned.
  int32_t* slot = index_.Insert(lower, higher, -1, &added);
  if (!slot) return 0;
  if (!added) return 1;
  int32_t i = freeNode_;
  if (i >= 0) {
    freeNode_ = nodes_[i].next;
  } else if (nodeCount_ < nodeCapacity_ || GrowNodes(nodeCapacity_ < 8 ? 8 : int64_t(nodeCapacity_) * 2)) {
    i = nodeCount_++;
  } else {
    // Removing the placeholder keeps the index from naming a node that was never made.
    index_.Remove(lower, higher);
    return 0;
  }
  EdgeList& list = lists_[a];
  nodes_[i] = {-1, a, b, list.first};
  list.first = i;
  ++list.nodeCount;
  ++pairCount_;
  *slot = i;
  return 1;
}

int32_t EdgeTable::GetValue(int32_t a, int32_t b) {
  const int32_t i = FindNode(a, b);
  return i >= 0 ? nodes_[i].value : -1;
}

int EdgeTable::SetValue(int32_t a, int32_t b, int32_t value) {
  const int32_t i = FindNode(a, b);
  if (i < 0) return 0;
  nodes_[i].value = value;
  return 1;
}

int EdgeTable::Contains(int32_t a, int32_t b) { return FindNode(a, b) >= 0 ? 1 : 0; }
