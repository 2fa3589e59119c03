// The table of undirected vertex pairs from which the edge list is built.
//
// The table has one list per vertex. A pair is stored once, in the list of
// the vertex it was first added from, with its two indices in the order of
// that first addition; a list holds its pairs newest first, and walking the
// lists in vertex order gives the edge order. Each pair carries an int32
// value, -1 until it is set. Lookups go through a hash of the pair, so they
// cost O(1) whatever the degree of the vertices.
#pragma once

#include <cstdint>

#include "model/pair_index.h"

// One stored pair. `next` is the index of the next (older) node of the same
// list, -1 at its end.
struct EdgeNode {
  int32_t value;
  int32_t vertex0;
  int32_t vertex1;
  int32_t next;
};

struct EdgeList {
  int32_t nodeCount;
  int32_t first;  // the newest node, -1 when empty
};

class EdgeTable {
 public:
  EdgeTable() = default;
  ~EdgeTable();
  EdgeTable(const EdgeTable&) = delete;
  EdgeTable& operator=(const EdgeTable&) = delete;

  // n empty lists, the old ones freed; 0 for n of 0 or less or a failed
  // allocation (the table is then empty).
  int Init(int32_t n);
  // Makes room for n pairs, so that adding them allocates nothing more;
  // 0 when memory cannot be had (the table is as it was).
  int Reserve(int32_t n);
  // Frees every list and node.
  void Clear();
  // Frees the nodes of list v.
  void ClearList(int32_t v);

  // 1 when the pair (a, b) was added or is present in either order; 0 when a
  // or b is not a valid vertex index or no node can be had.
  int AddPair(int32_t a, int32_t b);
  // The pair's value; -1 when it is absent or an index is out of range.
  int32_t GetValue(int32_t a, int32_t b);
  // 1 when the pair was found (its value set), else 0.
  int SetValue(int32_t a, int32_t b, int32_t value);
  // 1 when the pair is present.
  int Contains(int32_t a, int32_t b);

  // The number of pairs in the table.
  int32_t PairCount() const { return pairCount_; }
  int32_t ListCount() const { return listCount_; }
  const EdgeList& List(int32_t v) const { return lists_[v]; }
  const EdgeNode& Node(int32_t i) const { return nodes_[i]; }

 private:
  bool Valid(int32_t v) const { return v >= 0 && v < listCount_; }
  // Room for n nodes in all; false when memory cannot be had.
  bool GrowNodes(int64_t n);
  // The node of the pair, or -1.
  int32_t FindNode(int32_t a, int32_t b);

  int32_t listCount_ = 0;
  EdgeList* lists_ = nullptr;
  int32_t nodeCount_ = 0;  // nodes made, free ones included
  int32_t nodeCapacity_ = 0;
  EdgeNode* nodes_ = nullptr;  // a model block
  int32_t freeNode_ = -1;      // freed nodes, linked through `next`
  int32_t pairCount_ = 0;
  PairIndex index_;  // (lower vertex, higher vertex) -> node
};
