// The exporter on small documents built in the stand-in host: sampling,
// numbering and bones, the conversion of the object tree, meshes, UVs,
// texture tags, weights, materials, lights and cameras, and host data that
// does not hold together.
#include <cstring>

#include "tests/host/export/export_fixture.h"

namespace {

using Exporter = ExportFixture;

// Copies n values from a raw model array into a vector, so that EXPECT_EQ can compare a whole
// corner or UV index list at once and print both lists when they differ.
std::vector<int32_t> Ints(const int32_t* values, int32_t n) { return std::vector<int32_t>(values, values + n); }

// The name of each mesh in model order; the tests use it to see which objects became meshes and in
// which walk order.
std::vector<std::u16string> MeshNames(const SceneModel& m) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < m.meshCount; ++i) out.emplace_back(m.meshes[i].name);
  return out;
}

// The material index of each polygon in polygon order; the cases expect -1 where no texture tag
// gave the polygon a material.
std::vector<int32_t> PolygonMaterials(const ModelMesh& mesh) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < mesh.polygonCount; ++i) out.push_back(mesh.polygons[i].material);
  return out;
}

// The u of UV set s at each polygon's first corner entry (before the
// reversal: the running index of corner 0, now the last corner).
std::vector<float> FirstCornerU(const ModelMesh& mesh, int32_t s) {
  std::vector<float> out;
  for (int32_t i = 0; i < mesh.polygonCount; ++i) {
    const ModelPolygon& p = mesh.polygons[i];
    // Corners are stored reversed, so the host's corner 0 is the last entry. For example, the
    // triangle below is stored as {2, 1, 0}, and entry 2 is the host's corner 0.
    out.push_back(mesh.uvSets[s].coords[p.uvChannels[s].uvIndices[p.cornerCount - 1]].u);
  }
  return out;
}

// ---- sampling ------------------------------------------------------------------

struct SamplingCase {
  // One case of the sampling table: samples is the expected key count per track, firstTime and
  // lastTime are the times of the first and last keys in seconds, and rate is the frame rate
  // written to the file.
  const char* what;
  Int32 fps;
  DocumentTime min, max;
  int32_t samples;
  // The "frame rate 0" case expects a rate of 30 and a single sample, so a zero document rate is
  // never written as is.
  float firstTime, lastTime, rate;
};

// The maximum frame itself is never sampled. From 0 to 3 s at 30 fps that gives frames 0 to 89: 90
// keys, the last at 89/30 s. From 1 s to 2 s at 25 fps it gives frames 25 to 49: 25 keys. An empty
// or reversed range gives one key at the minimum.
TEST_F(Exporter, SampledFramesAndKeyTimes) {
  const SamplingCase cases[] = {
      {"0 to 3 s at 30 fps: frame 90 not sampled", 30, {0, 1}, {3, 1}, 90, 0.0f, 89.0f / 30.0f, 30.0f},
      {"minimum equal to maximum", 30, {2, 1}, {2, 1}, 1, 2.0f, 2.0f, 30.0f},
      {"frame rate 0", 0, {0, 1}, {3, 1}, 1, 0.0f, 0.0f, 30.0f},
      {"minimum 1 s at 25 fps", 25, {1, 1}, {2, 1}, 25, 1.0f, 49.0f / 25.0f, 25.0f},
      {"maximum before minimum", 30, {2, 1}, {1, 1}, 1, 2.0f, 2.0f, 30.0f},
  };
  Node* o = Obj(OBJECT_NULL, u"Mover");
  // x goes from 0 to 100 over 10 s, so at any sampled time t within these ranges x is 10 * t.
  PositionXTrack(o, {{0, 0}, {10, 100}});
  for (const SamplingCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetRange(c.fps, c.min, c.max);
    // The current time is set to 7 s, outside every case's range, so the check after the export
    // shows that the exporter moved the document to its first frame.
    doc->SetTime(DocumentTime{7, 1});
    ExportedScene s;
    // The animation flag is on. Export answers 1 when the model was filled.
    ASSERT_EQ(Export(s.file, true), 1);
    ASSERT_EQ(s.model().animationCount, 1);
    const ModelAnimation& a = s.model().animations[0];
    EXPECT_EQ(a.frameRate, c.rate);
    ASSERT_EQ(a.trackCount, 1);
    const AnimTrack& t = a.tracks[0];
    ASSERT_EQ(t.positionKeyCount, c.samples);
    // Each sampled frame gives one position, one rotation and one scale key, so the three counts
    // match.
    EXPECT_EQ(t.rotationKeyCount, c.samples);
    EXPECT_EQ(t.scaleKeyCount, c.samples);
    EXPECT_FLOAT_EQ(t.positionKeys[0].time, c.firstTime);
    EXPECT_FLOAT_EQ(t.positionKeys[c.samples - 1].time, c.lastTime);
    // Position x moves 10 units per second; the key holds the placement of
    // that frame.
    EXPECT_NEAR(t.positionKeys[c.samples - 1].position.x, 10.0f * c.lastTime, 1e-4f);
    // The document stands at its first frame afterwards.
    const DocumentTime now = doc->GetTime();
    // Frames are compared, not seconds, so that rounding of the stored time cannot fail the check.
    // With fps 0 the expected time is 0 s.
    EXPECT_EQ(DocumentTimeFrame(now, c.fps), DocumentTimeFrame(c.min, c.fps));
    EXPECT_EQ(DocumentTimeSeconds(now), c.fps > 0 ? DocumentTimeSeconds(c.min) : 0.0);
  }
}

TEST_F(Exporter, WithoutTheAnimationOptionNoAnimationAndTheDocumentAtItsFirstFrame) {
  Obj(OBJECT_NULL, u"A");
  SetRange(25, {1, 1}, {2, 1});
  // The document is set to 1.5 s. The range starts at 1 s, and the check below expects exactly 1 s
  // after an export without animation.
  doc->SetTime(DocumentTime{3, 2});
  ExportedScene s;
  ASSERT_EQ(Export(s.file, false), 1);
  EXPECT_EQ(s.model().animationCount, 0);
  EXPECT_EQ(DocumentTimeSeconds(doc->GetTime()), 1.0);
}

// An empty document still gets one animation when the option is on, with no tracks and no bones.
TEST_F(Exporter, ADocumentWithoutObjectsGivesAnAnimationWithoutTracks) {
  ExportedScene s;
  ASSERT_EQ(Export(s.file, true), 1);
  EXPECT_EQ(s.model().boneCount, 0);
  EXPECT_EQ(s.model().meshCount, 0);
  ASSERT_EQ(s.model().animationCount, 1);
  EXPECT_EQ(s.model().animations[0].trackCount, 0);
}

// A null path or a null document makes the export answer 0.
TEST_F(Exporter, MissingPathOrDocumentDoesNothing) {
  ExportedScene s;
  EXPECT_EQ(ExportDocumentToModel(s.file, nullptr, doc), 0);
  EXPECT_EQ(ExportDocumentToModel(s.file, u"x.tvx", nullptr), 0);
  // The host records no redraw, which shows the document was left untouched.
  EXPECT_TRUE(host.records().redraws.empty());
}

// ---- numbering, walk order and bones -----------------------------------------------

TEST_F(Exporter, EveryObjectGetsAnIdAndABoneInWalkOrder) {
  // Walk order is depth first: A, then its child B, B's child C, A's child D, and finally the
  // top-level cube E.
  Node* a = Obj(OBJECT_NULL, u"A");
  Node* b = Obj(OBJECT_JOINT, u"B", a);
  Node* c = Obj(OBJECT_LIGHT, u"C", b);
  Node* d = Obj(OBJECT_CAMERA, u"D", a);
  Node* e = Cube(u"E");
  a->ml.off = {1, 2, 3};
  b->ml.off = {0, 1, 0};
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  const Node* objects[] = {a, b, c, d, e};
  const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E"};
  // A parent is the index of the parent's bone, and -1 is used at the top level. Here B and D hang
  // below A (bone 0) and C below B (bone 1).
  const int32_t parents[] = {-1, 0, 1, 0, -1};
  ASSERT_EQ(s.model().boneCount, 5);
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const ModelBone& bone = s.model().bones[i];
    // Ids start at 1 in walk order, and each bone's key repeats its object's id.
    EXPECT_EQ(objects[i]->idSlot, i + 1);
    EXPECT_EQ(bone.key, uint64_t(i + 1));
    EXPECT_EQ(std::u16string(bone.name.wide), names[i]);
    // The names are single ASCII letters, so the narrow name is that one character.
    EXPECT_STREQ(bone.name.narrow, std::string(names[i], names[i] + 1).c_str());
    EXPECT_EQ(bone.parent, parents[i]);
    // Only B, the joint object, is flagged as a joint.
    EXPECT_EQ(bone.isJoint, i == 1 ? 1 : 0);
  }
  // Local placement in the model's space, the global host matrix as given.
  const ModelBone& jb = s.model().bones[1];
  // B's transform holds its local offset (0, 1, 0), while hostMatrix holds the global offset: A's
  // (1, 2, 3) plus B's (0, 1, 0) gives (1, 3, 3).
  EXPECT_EQ(jb.transform.origin.x, 0.0f);
  EXPECT_EQ(jb.transform.origin.y, 1.0f);
  EXPECT_EQ(jb.hostMatrix[0], 1.0);
  EXPECT_EQ(jb.hostMatrix[1], 3.0);
  EXPECT_EQ(jb.hostMatrix[2], 3.0);
  // A's offset z of 3 is mirrored to -3 in the model's space.
  EXPECT_EQ(s.model().bones[0].transform.origin.z, -3.0f);
}

// ---- the object tree ----------------------------------------------------------------

TEST_F(Exporter, ConversionBranches) {
  struct Case {
    const char* what;
    std::function<void(ExportFixture&)> build;
    std::string fault;
    std::vector<std::u16string> meshes;
    int32_t lights;
    // The number of MCOMMAND_CONVERT commands the host recorded during the export.
    int32_t conversions;  // commands 245 run
  };
  const Case cases[] = {
      {"a null with two polygon children: two meshes from two copies",
       [](ExportFixture& f) {
         // A null is not converted itself: each polygon child is copied and converted on its own,
         // which gives two conversions.
         Node* n = f.Obj(OBJECT_NULL, u"Null");
         f.Cube(u"P1", n);
         f.Cube(u"P2", n);
       },
       "",
       {u"P1", u"P2"},
       0,
       2},
      {"a polygon child of a polygon object: one conversion gives both",
       [](ExportFixture& f) { f.Cube(u"Child", f.Cube(u"Parent")); },
       "",
       {u"Parent", u"Child"},
       0,
       1},
      {"a light below a polygon object",
       [](ExportFixture& f) { f.Obj(OBJECT_LIGHT, u"Lamp", f.Cube(u"Body")); },
       "",
       {u"Body"},
       1,
       1},
      {"a failing command: no geometry",
       [](ExportFixture& f) { f.Cube(u"Child", f.Cube(u"Parent")); },
       "245",
       {},
       0,
       2},
      {"a copy that fails: the children are walked as below a null",
       [](ExportFixture& f) { f.Cube(u"Child", f.Cube(u"Parent")); },
       "copy@1",
       {u"Child"},
       0,
       1},
      {"joints and skins are passed over, their polygon children converted",
       [](ExportFixture& f) { f.Cube(u"Skinned", f.Obj(OBJECT_JOINT, u"Root")); },
       "",
       {u"Skinned"},
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (docNode->firstObject) standin::FreeNode(A(), docNode->firstObject);
    // Each case builds its objects in a document that the previous line has just emptied.
    c.build(*this);
    host.faults() = standin::Faults{};
    // The "245" fault makes every convert command fail; the case still expects two conversion
    // attempts, and no mesh.
    if (c.fault == "245") host.faults().commands.insert(MCOMMAND_CONVERT);
    // The fault is placed on the next copy the host makes after all earlier cases, so the first
    // copy of this export fails wherever the counter stands.
    if (c.fault == "copy@1") standin::AddAllocationFault(host.faults(), "copy@" + std::to_string(CopiesSoFar() + 1));
    // Old command records are cleared, so that only this export's conversions are counted.
    host.records().commands.clear();
    ExportedScene s;
    ASSERT_EQ(Export(s.file), 1);
    // Faults are reset right after the export so that they cannot reach the next case.
    host.faults() = standin::Faults{};
    EXPECT_EQ(MeshNames(s.model()), c.meshes);
    EXPECT_EQ(s.model().lightCount, c.lights);
    int32_t conversions = 0;
    for (const auto& command : host.records().commands) conversions += command.command == MCOMMAND_CONVERT;
    EXPECT_EQ(conversions, c.conversions);
  }
}

// ---- meshes ---------------------------------------------------------------------------

TEST_F(Exporter, ACubeInWorldSpaceWithReversedCornersAndMirroredZ) {
  Node* n = Obj(OBJECT_NULL, u"Holder");
  // The holder is at id 1 and the cube at id 2, so the mesh key is 2. Points are written in world
  // space: point 0 (-1, -1, -1) becomes (9, 19, 29), then z is mirrored to -29.
  n->ml.off = {10, 20, 30};
  Cube(u"Cube", n);
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  ASSERT_EQ(s.model().meshCount, 1);
  const ModelMesh& mesh = s.model().meshes[0];
  EXPECT_EQ(mesh.key, 2u);
  ASSERT_EQ(mesh.vertexCount, 8);
  EXPECT_EQ(mesh.vertices[0].position.x, 9.0f);
  EXPECT_EQ(mesh.vertices[0].position.y, 19.0f);
  EXPECT_EQ(mesh.vertices[0].position.z, -29.0f);
  // Point 6 (1, 1, 1) lies at world z 31, which becomes -31.
  EXPECT_EQ(mesh.vertices[6].position.z, -31.0f);
  ASSERT_EQ(mesh.polygonCount, 6);
  // Two UV sets are written even without a UVW tag, each with one entry per corner: 6 quads times
  // 4 gives 24.
  ASSERT_EQ(mesh.uvSetCount, 2);
  EXPECT_EQ(mesh.uvSets[0].coordCount, 24);
  EXPECT_EQ(mesh.uvSets[1].coordCount, 24);
  const std::vector<int32_t> hostCorners[] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                              {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  for (int32_t j = 0; j < 6; ++j) {
    const ModelPolygon& p = mesh.polygons[j];
    ASSERT_EQ(p.cornerCount, 4);
    std::vector<int32_t> reversed(hostCorners[j].rbegin(), hostCorners[j].rend());
    EXPECT_EQ(Ints(p.cornerVertices, 4), reversed) << j;
    // UV entries run 4j to 4j+3 over polygon j's corners, then are reversed together with the
    // corners.
    const std::vector<int32_t> uv = {4 * j + 3, 4 * j + 2, 4 * j + 1, 4 * j};
    EXPECT_EQ(Ints(p.uvChannels[0].uvIndices, 4), uv) << j;
    EXPECT_EQ(Ints(p.uvChannels[1].uvIndices, 4), uv) << j;
    // With no texture tag, every polygon keeps material -1.
    EXPECT_EQ(p.material, -1);
  }
  EXPECT_EQ(mesh.skinned, 0);
}

TEST_F(Exporter, ATriangleTakesThreeCornersAndThreeUvEntries) {
  // A quad whose last two indices repeat is written as a triangle of three corners.
  Node* o = Poly(u"Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 2}});
  UvwTag(o, 1, 0.5);
  // Two UVW tags fill two UV sets, in tag order: u 0.5 in set 0 and u 7 in set 1.
  UvwTag(o, 1, 7.0);
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  const ModelMesh& mesh = s.model().meshes[0];
  ASSERT_EQ(mesh.polygonCount, 1);
  const ModelPolygon& p = mesh.polygons[0];
  ASSERT_EQ(p.cornerCount, 3);
  EXPECT_EQ(Ints(p.cornerVertices, 3), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(Ints(p.uvChannels[0].uvIndices, 3), (std::vector<int32_t>{2, 1, 0}));
  ASSERT_EQ(mesh.uvSets[0].coordCount, 3);
  // Corner k's v is k: corners 0, 1, 2 of the tag; the fourth is not used.
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(mesh.uvSets[0].coords[k].u, 0.5f);
    EXPECT_EQ(mesh.uvSets[0].coords[k].v, float(k));
    EXPECT_EQ(mesh.uvSets[1].coords[k].u, 7.0f);
    EXPECT_EQ(mesh.uvSets[0].coords[k].reserved, 0u);
  }
}

// ---- texture tags ---------------------------------------------------------------------

TEST_F(Exporter, TextureTagMaterialsAndGeneratedUvs) {
  struct Case {
    const char* what;
    std::function<void(ExportFixture&, Node* o, Node* m1, Node* m2)> tags;
    std::vector<int32_t> materials;
    std::vector<std::u16string> refs;
    std::vector<float> firstCornerU;  // set 0, each polygon's first corner
  };
  // Generated UVs: corner k is (x, y) of the point it names; the first
  // corner of strip polygon j is point 2j at x = j.
  const Case cases[] = {
      {"UVW projection, no restriction: every polygon, no UVs generated",
       [](ExportFixture& f, Node* o, Node* m1, Node*) { f.TextureTag(o, m1, 6); },
       {0, 0, 0, 0, 0, 0, 0, 0, 0},
       {u"Red"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"the same with a UVW tag: set 0 from the tag",
       [](ExportFixture& f, Node* o, Node* m1, Node*) {
         f.TextureTag(o, m1, 6);
         f.UvwTag(o, 9, 100);
       },
       {0, 0, 0, 0, 0, 0, 0, 0, 0},
       {u"Red"},
       {100, 101, 102, 103, 104, 105, 106, 107, 108}},
      {"two unrestricted tags: the second decides, two references in tag order",
       [](ExportFixture& f, Node* o, Node* m1, Node* m2) {
         f.TextureTag(o, m1, 6);
         f.TextureTag(o, m2, 6);
       },
       {1, 1, 1, 1, 1, 1, 1, 1, 1},
       {u"Red", u"Blue"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"unrestricted, another projection: UVs generated for all",
       [](ExportFixture& f, Node* o, Node* m1, Node*) { f.TextureTag(o, m1, 3); },
       {0, 0, 0, 0, 0, 0, 0, 0, 0},
       {u"Red"},
       {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"restricted to polygons 2 to 4 and 7: material and generated UVs there only",
       [](ExportFixture& f, Node* o, Node* m1, Node* m2) {
         f.TextureTag(o, m2, 6);
         f.SelectionTag(o, u"Other", {0});
         f.SelectionTag(o, u"Part", {2, 3, 4, 7});
         f.TextureTag(o, m1, 3, u"Part");
       },
       {1, 1, 0, 0, 0, 1, 1, 0, 1},
       {u"Blue", u"Red"},
       {0, 0, 2, 3, 4, 0, 0, 7, 0}},
      {"restricted with UVW projection: no UVs generated",
       [](ExportFixture& f, Node* o, Node* m1, Node*) {
         f.SelectionTag(o, u"Part", {1});
         f.TextureTag(o, m1, 6, u"Part");
       },
       {-1, 0, -1, -1, -1, -1, -1, -1, -1},
       {u"Red"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a restriction naming no selection tag assigns nothing",
       [](ExportFixture& f, Node* o, Node* m1, Node*) {
         f.SelectionTag(o, u"Part", {1});
         f.TextureTag(o, m1, 3, u"Missing");
       },
       {-1, -1, -1, -1, -1, -1, -1, -1, -1},
       {u"Red"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"the first of two selection tags of one name",
       [](ExportFixture& f, Node* o, Node* m1, Node*) {
         f.SelectionTag(o, u"Part", {5});
         f.SelectionTag(o, u"Part", {1});
         f.TextureTag(o, m1, 6, u"Part");
       },
       {-1, -1, -1, -1, -1, 0, -1, -1, -1},
       {u"Red"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a texture tag without material counts but assigns nothing",
       [](ExportFixture& f, Node* o, Node*, Node*) { f.TextureTag(o, nullptr, 6); },
       {-1, -1, -1, -1, -1, -1, -1, -1, -1},
       {},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Red is created first and Blue second, so their model indices are 0 and 1, as the key check
  // below relies on.
  Node* m1 = Material(MATERIAL_STANDARD, u"Red");
  Node* m2 = Material(MATERIAL_STANDARD, u"Blue");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (docNode->firstObject) standin::FreeNode(A(), docNode->firstObject);
    // A strip of 9 quads has 20 points. Polygon j's first corner is point 2j at x = j, so a
    // generated u there is j.
    Node* o = Strip(u"Strip", 9);
    c.tags(*this, o, m1, m2);
    ExportedScene s;
    ASSERT_EQ(Export(s.file), 1);
    ASSERT_EQ(s.model().meshCount, 1);
    const ModelMesh& mesh = s.model().meshes[0];
    EXPECT_EQ(PolygonMaterials(mesh), c.materials);
    std::vector<std::u16string> refs;
    for (int32_t i = 0; i < mesh.materialRefCount; ++i) {
      refs.emplace_back(mesh.materialRefs[i].name);
      // Each material reference's key finds the model material of the same name.
      EXPECT_EQ(s.model().FindMaterialByKey(mesh.materialRefs[i].key), refs.back() == u"Red" ? 0 : 1);
    }
    EXPECT_EQ(refs, c.refs);
    EXPECT_EQ(FirstCornerU(mesh, 0), c.firstCornerU);
  }
}

// Expected materials from meshes[2] on: Middle 1, Own 0, OwnChild 0, Empty -1, EmptyChild -1, Deep
// 1, Alone -1.
TEST_F(Exporter, TheAncestorRuleLooksOnlyWithinTheConversionResult) {
  Node* m1 = Material(MATERIAL_STANDARD, u"Red");
  Node* m2 = Material(MATERIAL_STANDARD, u"Blue");
  // A converted top object with a texture tag and a child without any.
  Node* top = Strip(u"Top", 2);
  TextureTag(top, m2, 6);
  Node* child = Strip(u"Child", 2, top);
  // A Phong tag is not a texture tag, so Child still takes its material from Top.
  Tag(child, TAG_PHONG, u"Phong");
  // Deeper in the result: the nearest ancestor with texture tags decides,
  // also after a subtree that had its own.
  Node* middle = Strip(u"Middle", 1, child);
  Node* own = Strip(u"Own", 1, middle);
  TextureTag(own, m1, 6);
  Strip(u"OwnChild", 1, own);
  Node* withoutMaterial = Strip(u"Empty", 1, middle);
  // A texture tag without a material still counts as a texture tag, so Empty and its child get -1
  // rather than Top's Blue.
  TextureTag(withoutMaterial, nullptr, 6);
  Strip(u"EmptyChild", 1, withoutMaterial);
  Strip(u"Deep", 1, middle);
  // A polygon object below a textured null: its copy stands alone.
  Node* holder = Obj(OBJECT_NULL, u"Holder");
  // The null's texture tag does not reach Alone, whose polygons stay at -1.
  TextureTag(holder, m1, 6);
  Strip(u"Alone", 2, holder);
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  ASSERT_EQ(MeshNames(s.model()), (std::vector<std::u16string>{u"Top", u"Child", u"Middle", u"Own", u"OwnChild",
                                                               u"Empty", u"EmptyChild", u"Deep", u"Alone"}));
  // Child takes Blue from Top for both polygons but lists no material reference of its own.
  EXPECT_EQ(PolygonMaterials(s.model().meshes[1]), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(s.model().meshes[1].materialRefCount, 0);
  const int32_t expected[] = {1, 1, 1, 0, 0, -1, -1, 1, -1};
  for (int32_t i = 2; i < 9; ++i) EXPECT_EQ(s.model().meshes[i].polygons[0].material, expected[i]) << i;
  EXPECT_EQ(PolygonMaterials(s.model().meshes[8]), (std::vector<int32_t>{-1, -1}));
}

// ---- weights -----------------------------------------------------------------------------

TEST_F(Exporter, WeightsInJointOrderWithTheJointsBones) {
  Node* root = Obj(OBJECT_JOINT, u"Root");
  Node* tip = Obj(OBJECT_JOINT, u"Tip", root);
  Node* body = Strip(u"Body", 3);
  // This joint has no id and no bone because it is in no document. Its weights of 1 on every point
  // must not reach the mesh; vertex 3 having no weights shows this.
  Node* stray = standin::NewObject(A(), OBJECT_JOINT);  // in no document: no bone
  Node* tag = Tag(body, TAG_WEIGHTS, u"Weights");
  tag->joints.push_back({root, {1, 1, 0.5, 0, 0, 0.25, 0, 0}, {}, 0});
  tag->joints.push_back({stray, {1, 1, 1, 1, 1, 1, 1, 1}, {}, 0});
  // Point 5 holds 0.25 for Root and 0.75 for Tip. Weights keep the joint order of the tag, zero
  // weights are left out, and each weight names the joint's bone index.
  tag->joints.push_back({tip, {0, 0, 0.5, 0, 0, 0.75, 0, 0}, {}, 0});
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  const ModelMesh& mesh = s.model().meshes[0];
  EXPECT_EQ(mesh.skinned, 1);
  ASSERT_EQ(mesh.vertexCount, 8);
  EXPECT_EQ(mesh.vertices[3].weightCount, 0);
  ASSERT_EQ(mesh.vertices[5].weightCount, 2);
  EXPECT_EQ(mesh.vertices[5].weights[0].bone, 0);
  EXPECT_EQ(mesh.vertices[5].weights[0].weight, 0.25f);
  EXPECT_EQ(mesh.vertices[5].weights[1].bone, 1);
  EXPECT_EQ(mesh.vertices[5].weights[1].weight, 0.75f);
  ASSERT_EQ(mesh.vertices[0].weightCount, 1);
  EXPECT_EQ(mesh.vertices[0].weights[0].bone, 0);
  // The stray joint is freed here because it was never linked into the document.
  standin::FreeNode(A(), stray);
}

// ---- materials, lights, cameras ----------------------------------------------------

TEST_F(Exporter, MaterialsWithTheirLayers) {
  struct Layer {
    int32_t key;
    std::u16string file;
    uint32_t flags;
  };
  struct Case {
    const char* what;
    std::function<Node*(ExportFixture&)> build;
    Rgba diffuse;
    std::vector<Layer> layers;
  };
  // The colour stored in the colour channel; it becomes the diffuse when that channel is on.
  const Vector brick{0.5, 0.25, 0.125};
  // The layer key is the slot: 0 colour, 1 alpha, 2 bump or normal, 3 specular colour. A normal
  // texture takes slot 2 with flags 0x10003 and wins over a bump texture; every other layer has
  // 0x10001.
  const Case cases[] = {
      {"colour and normal textures",
       [&](ExportFixture& f) {
         Node* m = f.Material(MATERIAL_STANDARD, u"ColourNormal");
         Channel(m, CHANNEL_COLOR, true, u"c.png", &brick);
         Channel(m, CHANNEL_NORMAL, true, u"n.png");
         return m;
       },
       {0.5f, 0.25f, 0.125f, 1},
       {{0, u"c.png", 0x10001}, {2, u"n.png", 0x10003}}},
      {"bump and normal: the normal texture only",
       [&](ExportFixture& f) {
         Node* m = f.Material(MATERIAL_STANDARD, u"BumpNormal");
         Channel(m, CHANNEL_BUMP, true, u"b.png");
         Channel(m, CHANNEL_NORMAL, true, u"n.png");
         return m;
       },
       {0, 0, 0, 1},
       {{2, u"n.png", 0x10003}}},
      {"every channel: colour, alpha, bump, specular colour in their slots",
       [&](ExportFixture& f) {
         Node* m = f.Material(MATERIAL_STANDARD, u"All");
         Channel(m, CHANNEL_COLOR, true, u"c.png", &brick);
         Channel(m, CHANNEL_ALPHA, true, u"a.png");
         Channel(m, CHANNEL_BUMP, true, u"b.png");
         Channel(m, CHANNEL_SPECULARCOLOR, true, u"s.png");
         return m;
       },
       {0.5f, 0.25f, 0.125f, 1},
       {{0, u"c.png", 0x10001}, {1, u"a.png", 0x10001}, {2, u"b.png", 0x10001}, {3, u"s.png", 0x10001}}},
      {"colour channel switched off: white, no colour layer",
       [&](ExportFixture& f) {
         Node* m = f.Material(MATERIAL_STANDARD, u"Off");
         Channel(m, CHANNEL_COLOR, false, u"c.png", &brick);
         Channel(m, CHANNEL_ALPHA, false, u"a.png");
         return m;
       },
       {1, 1, 1, 1},
       {}},
      {"another material type: name, key and white",
       [&](ExportFixture& f) { return f.Material(5800, u"Other"); },
       {1, 1, 1, 1},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (docNode->firstMaterial) standin::FreeNode(A(), docNode->firstMaterial);
    Node* m = c.build(*this);
    ExportedScene s;
    ASSERT_EQ(Export(s.file), 1);
    ASSERT_EQ(s.model().materialCount, 1);
    const ModelMaterial& mat = s.model().materials[0];
    EXPECT_EQ(std::u16string(mat.name.wide), m->name);
    // A material's key is the address of its host node.
    EXPECT_EQ(mat.key, uint64_t(reinterpret_cast<uintptr_t>(m)));
    EXPECT_EQ(mat.diffuse.r, c.diffuse.r);
    EXPECT_EQ(mat.diffuse.g, c.diffuse.g);
    EXPECT_EQ(mat.diffuse.b, c.diffuse.b);
    EXPECT_EQ(mat.diffuse.a, 1.0f);
    ASSERT_EQ(mat.layerCount, int32_t(c.layers.size()));
    for (size_t i = 0; i < c.layers.size(); ++i) {
      const MaterialLayer* layer = mat.layers[i];
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(layer->key, c.layers[i].key);
      // Every layer in these cases is of kind 1.
      EXPECT_EQ(layer->kind, 1);
      EXPECT_EQ(layer->flags, c.layers[i].flags);
      EXPECT_EQ(std::u16string(layer->body.file.fileName.wide), c.layers[i].file);
    }
  }
}

TEST_F(Exporter, LightKindsAndConeAngles) {
  struct Case {
    Int32 type;
    double inner, outer;
    int32_t kind;
    float innerDegrees, outerDegrees;
  };
  // Only type 1 takes its cone angles from the data, turned from radians to degrees (0.2 rad gives
  // 11.459 degrees). Negative angles, and every other type, give 10 and 20. Types 1 and 2 give
  // kind 2, types 3 and 6 give kind 1, and the rest give kind 0.
  const Case cases[] = {
      {1, 0.5, 0.4, 2, 28.64789f, 23.918312f},  // outer + 1 when inner is above outer
      {1, 0.2, 0.4, 2, 0.2f * 57.29578f, 0.4f * 57.29578f},
      {1, -1, -1, 2, 10, 20},
      {2, 0.5, 0.9, 2, 10, 20},
      {3, 0.5, 0.9, 1, 10, 20},
      {6, 0, 0, 1, 10, 20},
      {0, 0, 0, 0, 10, 20},
      {8, 0, 0, 0, 10, 20},
      {42, 0, 0, 0, 10, 20},
  };
  for (const Case& c : cases) {
    // All lights share one name and the same placement; they are matched to the cases by their
    // walk order.
    Node* o = Obj(OBJECT_LIGHT, u"Lamp");
    // The offset z of 3 comes out as -3. The axes of this matrix are not written: the model's axes
    // and rotation stay zero.
    o->ml = Matrix{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    SetInt(o, 90002, c.type);
    SetVector(o, 90000, {0.25, 0.5, 0.75});
    SetFloat(o, 90010, c.inner);
    SetFloat(o, 90011, c.outer);
  }
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  ASSERT_EQ(s.model().lightCount, int32_t(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].type);
    const ModelLight& l = s.model().lights[i];
    EXPECT_EQ(l.kind, cases[i].kind);
    EXPECT_FLOAT_EQ(l.innerConeAngle, cases[i].innerDegrees);
    EXPECT_FLOAT_EQ(l.outerConeAngle, cases[i].outerDegrees);
    // The intensity is 1 whatever the data holds.
    EXPECT_EQ(l.intensity, 1.0f);
    EXPECT_EQ(l.color.g, 0.5f);
    EXPECT_EQ(l.color.a, 1.0f);
    EXPECT_EQ(std::u16string(l.name.wide), u"Lamp");
    EXPECT_EQ(l.transform.origin.z, -3.0f);
    const NodeTransform& t = l.transform;
    for (float v : {t.xAxis.x, t.xAxis.y, t.xAxis.z, t.yAxis.x, t.yAxis.y, t.yAxis.z, t.zAxis.x, t.zAxis.y, t.zAxis.z,
                    t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w})
      EXPECT_EQ(v, 0.0f);
  }
}

TEST_F(Exporter, CamerasFieldOfViewInDegrees) {
  Node* c = Obj(OBJECT_CAMERA, u"Eye");
  // 1008 holds the angle in radians: pi/2 must come out as 90 degrees.
  SetFloat(c, 1008, 3.14159265358979 / 2);
  c->ml.off = {0, 0, 5};
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  ASSERT_EQ(s.model().cameraCount, 1);
  const ModelCamera& cam = s.model().cameras[0];
  EXPECT_NEAR(cam.fieldOfView, 90.0f, 1e-4f);
  // Near and far clip are fixed at 1 and 1000.
  EXPECT_EQ(cam.nearClip, 1.0f);
  EXPECT_EQ(cam.farClip, 1000.0f);
  // The offset z of 5 is mirrored to -5, and the rotation stays zero.
  EXPECT_EQ(cam.transform.origin.z, -5.0f);
  EXPECT_EQ(cam.transform.rotation.w, 0.0f);
  EXPECT_EQ(std::u16string(cam.name.narrow, cam.name.narrow + 3), u"Eye");
}

}  // namespace
