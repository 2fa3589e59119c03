// The tables behind the hard-edge split: the pair index, the edge table, the
// int lists and the face groups, each against a plain version of itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "model/edge_table.h"
#include "model/face_groups.h"
#include "model/pair_index.h"
#include "model/scene_model.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

// ---- PairIndex ----------------------------------------------------------------

TEST(PairIndex, AgreesWithAMapThroughInsertsAndRemovals) {
  // The fixed seed makes every run replay the same sequence of inserts, removals and lookups, so a
  // failure reproduces.
  std::mt19937 random(3);
  PairIndex index;
  std::map<std::pair<int32_t, int32_t>, int32_t> plain;
  for (int step = 0; step < 20000; ++step) {
    // A small key space, so that probe runs collide and removals shift them.
    const int32_t a = int32_t(random() % 40);
    const int32_t b = int32_t(random() % 40);
    const auto key = std::make_pair(a, b);
    // Half of the steps insert, a quarter remove and a quarter look up. With keys drawn from 40 by
    // 40 values, both hits and misses stay common.
    switch (random() % 4) {
      case 0:
      case 1: {
        bool added = false;
        // Insert reports through added whether the pair was new and returns the slot of the stored
        // value. For a pair already present it must keep the old value rather than write step,
        // which the map's emplace mirrors.
        int32_t* value = index.Insert(a, b, step, &added);
        ASSERT_NE(value, nullptr);
        const bool fresh = plain.emplace(key, step).second;
        EXPECT_EQ(added, fresh);
        EXPECT_EQ(*value, plain[key]);
        break;
      }
      case 2:
        // Removing an absent pair must change nothing, and the size check below catches any drift
        // in the count.
        index.Remove(a, b);
        plain.erase(key);
        break;
      default: {
        const int32_t* value = index.Find(a, b);
        const auto it = plain.find(key);
        ASSERT_EQ(value != nullptr, it != plain.end()) << a << " " << b;
        if (value) {
          EXPECT_EQ(*value, it->second);
        }
      }
    }
    // The size is checked after every step, so a wrong count shows at the step that caused it.
    ASSERT_EQ(index.size(), int64_t(plain.size()));
  }
  // A final sweep confirms every surviving pair, including those inserted long before the last
  // removals.
  for (const auto& [key, value] : plain) {
    const int32_t* found = index.Find(key.first, key.second);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, value);
  }
  // Clear must leave an empty index that answers every lookup with null.
  index.Clear();
  EXPECT_EQ(index.size(), 0);
  EXPECT_EQ(index.Find(1, 2), nullptr);
}

TEST(PairIndex, NegativeValuesAndFailedGrowth) {
  PairIndex index;
  // A pair with a negative member is refused: no slot is returned, and Find and Remove on such a
  // pair do nothing.
  EXPECT_EQ(index.Insert(-1, 0, 5), nullptr);
  EXPECT_EQ(index.Insert(0, -1, 5), nullptr);
  EXPECT_EQ(index.Find(-1, 0), nullptr);
  index.Remove(-1, 0);
  // This entry is in place before allocations start failing, so the test can show that it survives
  // them.
  ASSERT_NE(index.Insert(1, 2, 7), nullptr);
  {
    FailAllocation fail(1);
    // Enough entries to need more room: the failing one is refused, the
    // others stay.
    int32_t refused = 0;
    // Inserts the pairs (10, 0) to (10, 63) with value i, and counts each null return as one
    // refusal.
    for (int32_t i = 0; i < 64; ++i) refused += index.Insert(10, i, i) ? 0 : 1;
    EXPECT_GE(refused, 1);
  }
  EXPECT_EQ(*index.Find(1, 2), 7);
  // (1, 2) and (2, 1) are different pairs.
  EXPECT_EQ(index.Find(2, 1), nullptr);
}

// ---- EdgeTable -------------------------------------------------------------------

// The table as lists only: a pair is searched in the lists of both its
// vertices, new nodes go in front.
struct PlainEdgeTable {
  // The value starts at -1 for a new node, and vertex0 and vertex1 keep the order in which the
  // pair was added.
  struct Node {
    int32_t value, vertex0, vertex1;
  };
  std::vector<std::vector<Node>> lists;

  // A vertex outside 0 to lists.size() - 1 turns every operation into a miss or a refusal.
  bool Valid(int32_t v) const { return v >= 0 && v < int32_t(lists.size()); }
  // Searches list a, then list b, matching the pair in either orientation, so (2, 0) finds a node
  // added as (0, 2) in list 0.
  Node* Find(int32_t a, int32_t b) {
    if (!Valid(a) || !Valid(b)) return nullptr;
    for (int32_t list : {a, b}) {
      for (Node& n : lists[list]) {
        if ((n.vertex0 == a && n.vertex1 == b) || (n.vertex0 == b && n.vertex1 == a)) return &n;
      }
    }
    return nullptr;
  }
  // Returns 1 whether the pair is new or already present, and 0 only when a vertex is out of
  // range. A new node goes at the front of list a, never of list b.
  int Add(int32_t a, int32_t b) {
    if (!Valid(a) || !Valid(b)) return 0;
    if (!Find(a, b)) lists[a].insert(lists[a].begin(), Node{-1, a, b});
    return 1;
  }
};

// Walks each list of the real table from first along next until a negative index. Each list must
// hold the same nodes, in the same front-first order and with the same values, as the plain lists.
void ExpectSameTables(const EdgeTable& table, const PlainEdgeTable& plain) {
  int32_t pairs = 0;
  ASSERT_EQ(table.ListCount(), int32_t(plain.lists.size()));
  for (int32_t v = 0; v < table.ListCount(); ++v) {
    const auto& expected = plain.lists[v];
    EXPECT_EQ(table.List(v).nodeCount, int32_t(expected.size())) << v;
    size_t k = 0;
    // k counts the nodes walked, and the ASSERT_LT stops an overlong list before expected is read
    // past its end.
    for (int32_t i = table.List(v).first; i >= 0; i = table.Node(i).next, ++k) {
      ASSERT_LT(k, expected.size()) << v;
      EXPECT_EQ(table.Node(i).vertex0, expected[k].vertex0);
      EXPECT_EQ(table.Node(i).vertex1, expected[k].vertex1);
      EXPECT_EQ(table.Node(i).value, expected[k].value);
    }
    EXPECT_EQ(k, expected.size()) << v;
    pairs += int32_t(k);
  }
  // PairCount must equal the total number of nodes over all lists.
  EXPECT_EQ(table.PairCount(), pairs);
}

TEST(EdgeTable, SameListsAsPlainSearch) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    // Each round uses from 1 to 12 lists.
    const int32_t n = 1 + int32_t(random() % 12);
    EdgeTable table;
    ASSERT_EQ(table.Init(n), 1);
    PlainEdgeTable plain;
    plain.lists.resize(size_t(n));
    for (int step = 0; step < 300; ++step) {
      // Vertices run from -1 to n, so one value below and one above the valid range keep the
      // refusal paths in use.
      const int32_t a = int32_t(random() % (n + 2)) - 1;
      const int32_t b = int32_t(random() % (n + 2)) - 1;
      switch (random() % 5) {
        case 0:
        case 1:
          ASSERT_EQ(table.AddPair(a, b), plain.Add(a, b));
          break;
        case 2: {
          const int32_t value = int32_t(random() % 100);
          PlainEdgeTable::Node* node = plain.Find(a, b);
          // SetValue returns 1, and writes the value, only when the pair exists in either
          // orientation.
          ASSERT_EQ(table.SetValue(a, b, value), node ? 1 : 0);
          if (node) node->value = value;
          break;
        }
        case 3: {
          PlainEdgeTable::Node* node = plain.Find(a, b);
          // GetValue gives -1 for an absent pair, the same as a fresh node's value. Contains is
          // asked with the vertices swapped, to check that order does not matter.
          ASSERT_EQ(table.GetValue(a, b), node ? node->value : -1);
          ASSERT_EQ(table.Contains(b, a), node ? 1 : 0);
          break;
        }
        default:
          // Clearing happens in only one default step in eight, so lists grow between clears. An
          // out-of-range a must leave the table untouched.
          if (random() % 8 == 0) {
            table.ClearList(a);
            if (plain.Valid(a)) plain.lists[a].clear();
          }
      }
    }
    ExpectSameTables(table, plain);
  }
}

TEST(EdgeTable, SizesAndFailures) {
  EdgeTable table;
  // Init accepts only a positive count. Zero or a negative count returns 0 and leaves no lists, so
  // the AddPair after it is refused.
  EXPECT_EQ(table.Init(0), 0);
  EXPECT_EQ(table.Init(-3), 0);
  EXPECT_EQ(table.AddPair(0, 0), 0);  // no lists
  ASSERT_EQ(table.Init(3), 1);
  EXPECT_EQ(table.AddPair(0, 2), 1);
  // The reversed pair is found and reported as present without adding a second node, so PairCount
  // stays 1.
  EXPECT_EQ(table.AddPair(2, 0), 1);  // present
  EXPECT_EQ(table.PairCount(), 1);
  // A pair made of a vertex and itself is allowed, and Contains finds it.
  EXPECT_EQ(table.AddPair(1, 1), 1);  // a vertex with itself
  EXPECT_EQ(table.Contains(1, 1), 1);
  table.Clear();
  ASSERT_EQ(table.Init(8), 1);
  {
    // The pair whose node or index entry cannot be had is not added; the
    // others are.
    FailAllocation fail(1);
    int32_t added = 0;
    // The 8 vertices give 28 pairs with a below b, and with one allocation failing, 27 of them get
    // in.
    for (int32_t a = 0; a < 8; ++a) {
      for (int32_t b = a + 1; b < 8; ++b) {
        const int result = table.AddPair(a, b);
        // Contains must agree with each result, so a refused pair leaves nothing half-added
        // behind.
        EXPECT_EQ(table.Contains(a, b), result);
        added += result;
      }
    }
    EXPECT_EQ(added, 27);
    EXPECT_EQ(table.PairCount(), 27);
  }
  // After Clear there are no lists, and lookups on former pairs return -1.
  table.Clear();
  EXPECT_EQ(table.ListCount(), 0);
  EXPECT_EQ(table.GetValue(0, 2), -1);
}

// ---- IntList ---------------------------------------------------------------------

TEST(IntList, AppendFindAndUnique) {
  // count and values start at zero and null, and the list grows from nothing on the first Append.
  IntList list{0, nullptr};
  EXPECT_EQ(list.Find(3), -1);
  for (int32_t v : {5, 3, 5, 9}) ASSERT_NE(list.Append(v), nullptr);
  EXPECT_EQ(list.count, 4);
  // Find returns the first index of a value, so 5 is found at 0, not at its duplicate at 2.
  EXPECT_EQ(list.Find(5), 0);
  EXPECT_EQ(list.Find(9), 3);
  // AddUnique returns null and leaves count unchanged when the value is already there. Otherwise
  // it appends the value and returns the new slot.
  EXPECT_EQ(list.AddUnique(3), nullptr);
  int32_t* added = list.AddUnique(7);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(*added, 7);
  EXPECT_EQ(list.count, 5);
  {
    FailAllocation fail(1);
    // Growing may need a new block; either way the list stays whole.
    for (int32_t v = 100; v < 120; ++v) list.Append(v);
  }
  // The element written before the failing appends keeps its place and its value.
  EXPECT_EQ(list.values[4], 7);
  // Free releases the block and resets both fields.
  list.Free();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.values, nullptr);
}

// ---- face groups -------------------------------------------------------------------

struct ScopedSet : FaceGroupSet {
  // Value-initialises the base so its counts are zero and its pointers null, and frees on scope
  // exit so a failed ASSERT still releases the groups.
  ScopedSet() : FaceGroupSet{} {}
  ~ScopedSet() { Free(); }
};

// Copies each group's faces in stored order, empty groups included, so tests can compare order as
// well as content.
std::vector<std::vector<int32_t>> GroupsOf(const FaceGroupSet& set) {
  std::vector<std::vector<int32_t>> out;
  for (int32_t g = 0; g < set.groupCount; ++g) {
    const IntList& faces = set.groups[g].faces;
    out.emplace_back(faces.values, faces.values + faces.count);
  }
  return out;
}

// The joining as plain passes over the group pairs, with the edge list and
// the corner edges given.
template <typename Edges, typename CornerEdges>
void PlainMerge(std::vector<std::vector<int32_t>>& groups, const Edges& edges, int32_t edgeCount,
                CornerEdges cornerEdges) {
  // Looks only at the corner edges of faces in gi. An edge joins when it is in range, is not
  // flagged 0x10, and names a face of gj other than a on either side. Because only gi's corners
  // are read, connected(gi, gj) can hold while connected(gj, gi) does not.
  auto connected = [&](const std::vector<int32_t>& gi, const std::vector<int32_t>& gj) {
    for (int32_t a : gi) {
      for (int32_t e : cornerEdges(a)) {
        if (e < 0 || e >= edgeCount || (edges[e].flags & 0x10)) continue;
        for (int32_t d : gj) {
          if (d != a && (edges[e].polygon0 == d || edges[e].polygon1 == d)) return true;
        }
      }
    }
    return false;
  };
  // Passes repeat until one finds no join, because folding j into i can link i to a group that was
  // skipped earlier in the pass.
  bool joined = true;
  while (joined) {
    joined = false;
    for (size_t i = 0; i < groups.size(); ++i) {
      for (size_t j = i + 1; j < groups.size(); ++j) {
        // Emptied groups are skipped, and the later group always folds into the earlier one.
        if (groups[i].empty() || groups[j].empty() || !connected(groups[i], groups[j])) continue;
        for (int32_t f : groups[j]) {
          // Faces already in group i are not added twice. For example, groups {0}, {1}, {2} with a
          // soft edge between faces 0 and 2 end as {0, 2}, {1}, {}.
          if (std::find(groups[i].begin(), groups[i].end(), f) == groups[i].end()) groups[i].push_back(f);
        }
        groups[j].clear();
        joined = true;
      }
    }
  }
}

// Random polygons, edges and groups: edges with random sides and flags, so
// the joins are often one-sided, as on meshes where more than two polygons
// meet at an edge or neighbours disagree about its direction.
struct RandomFaces {
  ScopedModel model;
  std::vector<std::vector<int32_t>> groups;

  // `large`: more groups and joins than a vertex usually has.
  RandomFaces(std::mt19937& random, bool uv, bool large) {
    // There are from 3 to 12 polygons, or from 3 to 122 when large is set.
    const int32_t polygons = 3 + int32_t(random() % (large ? 120 : 10));
    const int32_t edges = 1 + int32_t(random() % (large ? 150 : 12));
    model.AllocMeshes(1);
    ModelMesh& mesh = model.meshes[0];
    mesh.AllocPolygons(polygons);
    for (int32_t p = 0; p < polygons; ++p) {
      ModelPolygon& polygon = mesh.polygons[p];
      polygon.AllocCorners(3 + int32_t(random() % 3));
      for (int32_t c = 0; c < polygon.cornerCount; ++c) {
        // Corner edge indices range from -1 to edges, one past each end of the edge array, so the
        // range check is exercised.
        const int32_t e = int32_t(random() % (edges + 2)) - 1;
        (uv ? polygon.uvChannels[1].uvEdgeIndices[c] : polygon.cornerEdges[c]) = e;
      }
    }
    // One side in four is -1, meaning no polygon on that side. The rest name any polygon, possibly
    // the corner's own.
    auto side = [&] { return random() % 4 == 0 ? -1 : int32_t(random() % polygons); };
    if (uv) {
      // Two sets are allocated but only set 1 is filled, so the set index passed to the merge is
      // not simply 0.
      model.AllocUvSets(2);
      model.uvSets[1].AllocEdges(edges);
      for (int32_t e = 0; e < edges; ++e) {
        // One edge in three carries the 0x10 flag that blocks joining.
        model.uvSets[1].edges[e] = UvEdge{random() % 3 == 0 ? 0x10u : 0u, e, 0, 0, side(), side(), -1, -1, -1, -1, 0};
      }
    } else {
      model.AllocEdges(edges);
      for (int32_t e = 0; e < edges; ++e) {
        model.edges[e].flags = random() % 3 == 0 ? 0x10 : 0;
        model.edges[e].polygon0 = side();
        model.edges[e].polygon1 = side();
      }
    }
    // Faces in groups of up to three, some groups empty, some faces absent.
    groups.resize(size_t(1 + random() % (large ? 90 : 9)));
    for (int32_t p = 0; p < polygons; ++p) {
      // Four polygons in five land in a random group, and the fifth is left out of every group.
      if (random() % 5 != 0) groups[random() % groups.size()].push_back(p);
    }
  }
};

TEST(FaceGroupSet, MergeConnectedSameAsPlainPasses) {
  std::mt19937 random(5);
  int joinedSome = 0;
  for (int round = 0; round < 3000; ++round) {
    // The trace tags any failure with its round number, so the round can be replayed from the
    // fixed seed.
    SCOPED_TRACE(round);
    // Every third round takes the UV path, and every tenth round uses the large sizes.
    const bool uv = round % 3 == 2;
    RandomFaces faces(random, uv, round % 10 == 0);
    ScopedSet set;
    ASSERT_EQ(set.InitGroups(int32_t(faces.groups.size())), 1);
    for (size_t g = 0; g < faces.groups.size(); ++g) {
      for (int32_t f : faces.groups[g]) set.groups[g].faces.Append(f);
    }
    std::vector<std::vector<int32_t>> expected = faces.groups;
    const ModelMesh& mesh = faces.model.meshes[0];
    // Reads the same per-corner array that the merge under test reads: the UV channel 1 edge
    // indices or the plain corner edges.
    auto cornerEdges = [&](int32_t a) {
      const ModelPolygon& p = mesh.polygons[a];
      const int32_t* e = uv ? p.uvChannels[1].uvEdgeIndices : p.cornerEdges;
      return std::vector<int32_t>(e, e + p.cornerCount);
    };
    if (uv) {
      PlainMerge(expected, faces.model.uvSets[1].edges, faces.model.uvSets[1].edgeCount, cornerEdges);
      ASSERT_EQ(set.MergeUvConnected(faces.model, 1), 1);
    } else {
      PlainMerge(expected, faces.model.edges, faces.model.edgeCount, cornerEdges);
      ASSERT_EQ(set.MergeConnected(faces.model), 1);
    }
    // The same faces in every group; a joined group lists its own faces
    // first, then those of the groups it took, in group order.
    std::vector<std::vector<int32_t>> got = GroupsOf(set);
    // Only membership is compared, so the face order inside a group does not have to match
    // PlainMerge's order.
    for (size_t g = 0; g < expected.size(); ++g) {
      std::sort(expected[g].begin(), expected[g].end());
      std::sort(got[g].begin(), got[g].end());
    }
    ASSERT_EQ(got, expected);
    // faces.groups were filled in ascending face order and are already sorted, so any difference
    // means a join happened.
    joinedSome += expected != faces.groups ? 1 : 0;
  }
  // More than a third of the rounds must join something, so the comparison is not passing on
  // mostly unchanged input.
  EXPECT_GT(joinedSome, 1000);
}

TEST(FaceGroupSet, JoinedGroupOrderAndFailure) {
  // Two triangles sharing a soft edge 0, a third alone.
  ScopedModel m;
  m.AllocMeshes(1);
  m.meshes[0].AllocPolygonsWithCorners(3);
  m.AllocEdges(1);
  // Edge 0 has face 2 on one side and face 0 on the other, and it is reached from face 0's corner
  // 1 and face 2's corner 0.
  m.edges[0].polygon0 = 2;
  m.edges[0].polygon1 = 0;
  m.meshes[0].polygons[0].cornerEdges[1] = 0;
  m.meshes[0].polygons[2].cornerEdges[0] = 0;
  ScopedSet set;
  ASSERT_EQ(set.InitGroups(3), 1);
  set.groups[0].faces.Append(0);
  set.groups[1].faces.Append(1);
  set.groups[2].faces.Append(2);
  {
    FailAllocation fail(1);
    // With an allocation failing, the merge reports 0 and leaves the groups as they were.
    EXPECT_EQ(set.MergeConnected(m), 0);
  }
  EXPECT_EQ(GroupsOf(set), (std::vector<std::vector<int32_t>>{{0}, {1}, {2}}));
  ASSERT_EQ(set.MergeConnected(m), 1);
  // Group 2 folds into the lower-numbered group 0 and is left empty.
  EXPECT_EQ(GroupsOf(set), (std::vector<std::vector<int32_t>>{{0, 2}, {1}, {}}));
  // A hard edge keeps them apart.
  set.MoveGroup(2, 0);
  EXPECT_EQ(GroupsOf(set), (std::vector<std::vector<int32_t>>{{}, {1}, {0, 2}}));
  m.edges[0].flags = 0x10;
  // Both faces now share group 2 and edge 0 is flagged 0x10, so the merge succeeds and changes
  // nothing.
  ASSERT_EQ(set.MergeConnected(m), 1);
  EXPECT_EQ(GroupsOf(set), (std::vector<std::vector<int32_t>>{{}, {1}, {0, 2}}));
}

TEST(FaceGroupSet, MoveGroupAndFindGroup) {
  ScopedSet set;
  // InitGroups refuses a count of zero, and FindGroup on a set with no groups gives -1.
  EXPECT_EQ(set.InitGroups(0), 0);
  EXPECT_EQ(set.FindGroup(1), -1);
  ASSERT_EQ(set.InitGroups(3), 1);
  for (int32_t f : {4, 5}) set.groups[0].faces.Append(f);
  // Append keeps duplicates, so group 1 holds 6 twice.
  for (int32_t f : {5, 6, 6}) set.groups[1].faces.Append(f);
  set.groups[0].copy = 10;
  set.groups[1].copy = 11;
  set.groups[1].uvCopy = 21;
  EXPECT_EQ(set.FindGroup(5), 10);  // the first group holding it
  // FindGroup returns the copy field of the group rather than its index, while FindUvGroup returns
  // uvCopy.
  EXPECT_EQ(set.FindGroup(6), 11);
  EXPECT_EQ(set.FindUvGroup(6), 21);
  EXPECT_EQ(set.FindGroup(7), -1);
  // MoveGroup(0, 1) adds group 1's faces to group 0, skipping 5 and the second 6 because they are
  // already there, and then empties group 1.
  EXPECT_EQ(set.MoveGroup(0, 1), 1);
  EXPECT_EQ(GroupsOf(set), (std::vector<std::vector<int32_t>>{{4, 5, 6}, {}, {}}));
  // Moving a group into itself, or moving from the out-of-range group 7, reports 1 and changes
  // nothing.
  EXPECT_EQ(set.MoveGroup(0, 0), 1);
  EXPECT_EQ(set.MoveGroup(0, 7), 1);
  set.groups[2].faces.Append(8);
  {
    FailAllocation fail(1);
    // A failing move reports 0 and leaves both groups as they were.
    EXPECT_EQ(set.MoveGroup(0, 2), 0);
  }
  EXPECT_EQ(GroupsOf(set), (std::vector<std::vector<int32_t>>{{4, 5, 6}, {}, {8}}));
  // The set's own faces list and copyCount are filled too, to check that Free resets them as well
  // as the groups.
  set.faces.Append(4);
  set.copyCount = 2;
  set.Free();
  EXPECT_EQ(set.groupCount, 0);
  EXPECT_EQ(set.faces.count, 0);
  EXPECT_EQ(set.copyCount, 0);
}

TEST(VertexFaceTable, InitAndClear) {
  VertexFaceTable table;
  // Init refuses zero, and a positive count creates that many sets with no groups.
  EXPECT_EQ(table.Init(0), 0);
  ASSERT_EQ(table.Init(4), 1);
  EXPECT_EQ(table.count, 4);
  EXPECT_EQ(table.sets[3].groupCount, 0);
  table.sets[1].faces.Append(2);
  table.sets[1].InitGroups(2);
  ASSERT_EQ(table.Init(2), 1);  // the old sets are freed
  EXPECT_EQ(table.sets[1].faces.count, 0);
  // Clear releases the sets, resets count and leaves sets null.
  table.Clear();
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.sets, nullptr);
}

}  // namespace
