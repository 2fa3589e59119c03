/*
 * Tests BuildGroupMaterialLists, which gives group i the materials named by mesh i's polygons, in
 * ascending order, each with its polygon count. Fixed cases cover out-of-range materials, empty
 * meshes and groups without a mesh. Further cases cover the missing meshes, groups or materials
 * that make it fail, and a failed allocation. A seeded random run compares every group with
 * ReferenceMembers, a plain scan of every material.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "model/scene_model.h"
#include "tests/model/model_builder.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using Model = ScopedModel;
using Members = std::vector<std::pair<int32_t, int32_t>>;  // (material, polygons)

Members MembersOf(const ModelGroup& group) {
  Members out;
  // A group without a list compares equal to an empty one.
  if (!group.members) return out;
  for (int32_t e = 0; e < group.memberCount; ++e) {
    out.push_back({group.members[e].material, group.members[e].polygonCount});
  }
  return out;
}

// The plain definition: for group i, every material k in ascending order that
// a polygon of mesh i names, with the number of those polygons.
Members ReferenceMembers(const SceneModel& m, int32_t g) {
  Members out;
  // Groups past the last mesh get an empty list.
  if (g >= m.meshCount) return out;
  const ModelMesh& mesh = m.meshes[g];
  // Only materials 0 to materialCount - 1 are counted, so -1 or any larger index never appears.
  for (int32_t k = 0; k < m.materialCount; ++k) {
    int32_t n = 0;
    for (int32_t p = 0; p < mesh.polygonCount; ++p) n += mesh.polygons[p].material == k ? 1 : 0;
    if (n > 0) out.push_back({k, n});
  }
  return out;
}

// meshes[i] lists the materials of mesh i's polygons.
void Build(Model& m, const std::vector<std::vector<int32_t>>& meshes, int32_t groups, int32_t materials) {
  ASSERT_EQ(m.AllocMeshes(int32_t(meshes.size())), 1);
  for (size_t i = 0; i < meshes.size(); ++i) {
    // Every polygon is a triangle on vertices 0, 1 and 2 in group 0; only the material varies.
    for (int32_t k : meshes[i]) AddPolygon(m.meshes[i], {0, 1, 2}, 0, k);
  }
  ASSERT_EQ(m.AllocGroups(groups), 1);
  ASSERT_EQ(m.AllocMaterials(materials), 1);
}

TEST(BuildGroupMaterialLists, GroupIListsTheMaterialsOfMeshIInAscendingOrder) {
  Model m;
  // With 4 materials, mesh 0's -1 and 9 are dropped, leaving 0 once, 1 once and 3 three times.
  // Group 2 has an empty mesh, and group 3 has no mesh, so its old two-member list is removed.
  Build(m, {{3, 1, 3, -1, 9, 0, 3}, {2, 2}, {}}, 4, 4);
  ASSERT_EQ(m.groups[3].AllocMembers(2), 1);  // an old list goes
  EXPECT_EQ(m.BuildGroupMaterialLists(), 1);
  EXPECT_EQ(MembersOf(m.groups[0]), (Members{{0, 1}, {1, 1}, {3, 3}}));
  EXPECT_EQ(MembersOf(m.groups[1]), (Members{{2, 2}}));
  for (int g : {2, 3}) {
    EXPECT_EQ(m.groups[g].memberCount, 0) << g;
    EXPECT_EQ(m.groups[g].members, nullptr) << g;
  }
}

TEST(BuildGroupMaterialLists, PolygonGroupIndicesDoNotMatterOnlyTheMesh) {
  // All polygons in mesh 0, naming groups 0, 1 and 2.
  Model m;
  // One empty mesh, filled below with polygons whose group indices differ.
  Build(m, {{}}, 3, 3);
  AddPolygon(m.meshes[0], {0, 1, 2}, 0, 2);
  AddPolygon(m.meshes[0], {0, 1, 2}, 1, 0);
  AddPolygon(m.meshes[0], {0, 1, 2}, 2, 2);
  EXPECT_EQ(m.BuildGroupMaterialLists(), 1);
  EXPECT_EQ(MembersOf(m.groups[0]), (Members{{0, 1}, {2, 2}}));
  EXPECT_EQ(m.groups[1].members, nullptr);
  EXPECT_EQ(m.groups[2].members, nullptr);
}

TEST(BuildGroupMaterialLists, NeedsMeshesGroupsAndMaterials) {
  struct Case {
    const char* name;
    void (SceneModel::*drop)();
  } cases[] = {{"no meshes", &SceneModel::FreeMeshes},
               {"no materials", &SceneModel::FreeMaterials},
               {"no groups", &SceneModel::FreeGroups}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Build(m, {{0}}, 1, 1);
    ASSERT_EQ(m.groups[0].AllocMembers(3), 1);
    (m.*c.drop)();
    // Without any one of the three, the call returns 0, and group 0 keeps its old three-member
    // list where groups still exist.
    EXPECT_EQ(m.BuildGroupMaterialLists(), 0);
    if (m.groups) {
      EXPECT_EQ(m.groups[0].memberCount, 3);
    }
  }
}

TEST(BuildGroupMaterialLists, AFailedListLeavesThatGroupAndTheRestWithout) {
  // Raises the index of the failing allocation until the call succeeds, so every allocation it
  // makes is failed once.
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE(failing);
    Model m;
    Build(m, {{0, 1}, {1}, {2, 0}}, 3, 3);
    int32_t result;
    {
      FailAllocation fail(failing);
      result = m.BuildGroupMaterialLists();
    }
    int32_t complete = 0;  // groups with their whole list, from group 0 on
    // Groups are filled in order; after a failure, every later group must be left without a list.
    while (complete < 3 && m.groups[complete].members) {
      EXPECT_EQ(MembersOf(m.groups[complete]), ReferenceMembers(m, complete));
      ++complete;
    }
    for (int32_t g = complete; g < 3; ++g) EXPECT_EQ(m.groups[g].members, nullptr) << g;
    if (result == 1) {
      EXPECT_EQ(complete, 3);
      break;
    }
    EXPECT_LT(complete, 3);
  }
}

TEST(BuildGroupMaterialLists, AgreesWithScanningEveryMaterialOfEveryGroup) {
  // Seed 11 makes the rounds repeatable.
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    const int32_t materials = 1 + int32_t(random() % 12);
    const int32_t groups = 1 + int32_t(random() % 6);
    std::vector<std::vector<int32_t>> meshes(1 + random() % 6);
    for (auto& mesh : meshes) {
      const int polygons = int(random() % 30);
      // The values run from -1 to materials + 1, so out-of-range materials appear too.
      for (int p = 0; p < polygons; ++p) mesh.push_back(int32_t(random() % (materials + 3)) - 1);
    }
    Model m;
    Build(m, meshes, groups, materials);
    ASSERT_EQ(m.BuildGroupMaterialLists(), 1);
    for (int32_t g = 0; g < groups; ++g) {
      EXPECT_EQ(MembersOf(m.groups[g]), ReferenceMembers(m, g)) << round << " group " << g;
    }
  }
}

}  // namespace
