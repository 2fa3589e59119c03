// Host data that does not hold together, records the model cannot make, and
// the operations no filter calls: each with the smallest document that
// shows it.
#include <string>

#include "model/counted_array.h"
#include "platform/platform.h"
#include "standin/files.h"
#include "tests/host/export/export_fixture.h"
#include "tests/support/alloc_failure.h"

namespace {

using ExportFaults = ExportFixture;

std::vector<int32_t> Materials(const ModelMesh& mesh) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < mesh.polygonCount; ++i) out.push_back(mesh.polygons[i].material);
  return out;
}

std::vector<std::vector<int32_t>> Corners(const ModelMesh& mesh) {
  std::vector<std::vector<int32_t>> out;
  for (int32_t i = 0; i < mesh.polygonCount; ++i) {
    const ModelPolygon& p = mesh.polygons[i];
    out.emplace_back(p.cornerVertices, p.cornerVertices + p.cornerCount);
  }
  return out;
}

bool AllUvZero(const ModelMesh& mesh, int32_t set) {
  for (int32_t i = 0; i < mesh.uvSets[set].coordCount; ++i)
    if (mesh.uvSets[set].coords[i].u != 0 || mesh.uvSets[set].coords[i].v != 0) return false;
  return true;
}

// A selection whose only range the host refuses (it starts past the last
// polygon) assigns nothing: polygon 0 keeps no material and no UVs are made.
TEST_F(ExportFaults, ARefusedSelectionRangeAssignsNothing) {
  Node* m = Material(MATERIAL_STANDARD, u"Red");
  Node* o = Strip(u"Strip", 2);
  SelectionTag(o, u"Far", {5, 6});
  TextureTag(o, m, 3, u"Far");
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  const ModelMesh& mesh = s.model().meshes[0];
  EXPECT_EQ(Materials(mesh), (std::vector<int32_t>{-1, -1}));
  EXPECT_TRUE(AllUvZero(mesh, 0));
}

// A selection naming polygons past the end: the range is cut to the
// polygons there are.
TEST_F(ExportFaults, ASelectionPastTheEndIsCutToThePolygons) {
  Node* m = Material(MATERIAL_STANDARD, u"Red");
  Node* o = Strip(u"Strip", 3);
  SelectionTag(o, u"Part", {1, 2, 3, 4, 50});
  TextureTag(o, m, 3, u"Part");
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  EXPECT_EQ(Materials(s.model().meshes[0]), (std::vector<int32_t>{-1, 0, 0}));
}

// Point indices outside the points: the corner is left out, or the polygon
// when fewer than three corners remain; UVs still reach the right corners.
TEST_F(ExportFaults, PointIndicesOutsideThePointsAreLeftOut) {
  Node* o = Poly(u"Bad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                 {{0, 1, 2, 3}, {0, 1, 9, 3}, {0, -1, 7, 7}, {-5, 1, 2, 2}, {3, 2, 1, 0}});
  UvwTag(o, 5, 10);
  Node* m = Material(MATERIAL_STANDARD, u"Red");
  SelectionTag(o, u"Last", {4});
  TextureTag(o, m, 6, u"Last");
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  const ModelMesh& mesh = s.model().meshes[0];
  // Host polygons 0, 1 (as a triangle) and 4; corners reversed.
  EXPECT_EQ(Corners(mesh), (std::vector<std::vector<int32_t>>{{3, 2, 1, 0}, {3, 1, 0}, {0, 1, 2, 3}}));
  EXPECT_EQ(Materials(mesh), (std::vector<int32_t>{-1, -1, 0}));
  ASSERT_EQ(mesh.uvSets[0].coordCount, 11);
  // Host polygon 1 keeps its corners 0, 1 and 3 (v = 0, 1, 3); polygon 4
  // takes the tag's entry 4.
  const ModelPolygon& tri = mesh.polygons[1];
  std::vector<float> v;
  for (int32_t k = 0; k < 3; ++k) v.push_back(mesh.uvSets[0].coords[tri.uvChannels[0].uvIndices[k]].v);
  EXPECT_EQ(v, (std::vector<float>{3, 1, 0}));
  EXPECT_EQ(mesh.uvSets[0].coords[mesh.polygons[2].uvChannels[0].uvIndices[3]].u, 14.0f);
}

// A UVW tag of fewer or more polygons than the object.
TEST_F(ExportFaults, UvwTagsOfAnotherPolygonCount) {
  for (Int32 entries : {0, 1, 3, 8}) {
    SCOPED_TRACE(entries);
    while (docNode->firstObject) standin::FreeNode(A(), docNode->firstObject);
    Node* o = Strip(u"Strip", 3);
    UvwTag(o, entries, 1);
    ExportedScene s;
    ASSERT_EQ(Export(s.file), 1);
    const ModelMesh& mesh = s.model().meshes[0];
    for (int32_t j = 0; j < 3; ++j) {
      const ModelPolygon& p = mesh.polygons[j];
      const float u = mesh.uvSets[0].coords[p.uvChannels[0].uvIndices[3]].u;
      EXPECT_EQ(u, j < entries ? float(1 + j) : 0.0f) << j;
    }
  }
}

// A weight tag with weights for points the object does not have.
TEST_F(ExportFaults, WeightsPastThePointsAreLeftOut) {
  Node* joint = Obj(OBJECT_JOINT, u"J");
  Node* o = Poly(u"Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 2}});
  Node* tag = Tag(o, TAG_WEIGHTS, u"Weights");
  tag->joints.push_back({joint, {0.5, 0.5, 0.5, 1, 1, 1}, {}, 0});
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  const ModelMesh& mesh = s.model().meshes[0];
  ASSERT_EQ(mesh.vertexCount, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(mesh.vertices[i].weightCount, 1);
}

// A material the model cannot take ends the material pass and is lost
// content; nothing is written into a record that was not made.
TEST_F(ExportFaults, AMaterialThatCannotBeMadeEndsTheMaterialPass) {
  Material(MATERIAL_STANDARD, u"Red");
  Material(MATERIAL_STANDARD, u"Blue");
  ExportedScene s;
  ExportContext ctx(s.file, doc);
  int32_t result;
  {
    FailAllocation fail(1);
    result = ExportMaterials(ctx, doc->GetFirstMaterial());
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s.model().materialCount, 0);
  EXPECT_TRUE(ctx.contentLost);
}

// Every allocation of the material pass failing in turn: the pass makes
// every material with its layers, or marks the loss.
TEST_F(ExportFaults, EveryMaterialOrLayerThatCannotBeMadeIsLostContent) {
  Channel(Material(MATERIAL_STANDARD, u"Red"), CHANNEL_COLOR, true, u"red.png");
  Node* both = Material(MATERIAL_STANDARD, u"Both");
  Channel(both, CHANNEL_ALPHA, true, u"alpha.png");
  Channel(both, CHANNEL_SPECULARCOLOR, true, u"shine.png");
  int lost = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ExportedScene s;
    ExportContext ctx(s.file, doc);
    bool pending;
    {
      FailAllocation fail(n);
      ExportMaterials(ctx, doc->GetFirstMaterial());
      pending = ModelAllocationFailurePending();
    }
    const SceneModel& m = s.model();
    const bool whole = m.materialCount == 2 && m.materials[0].FindLayer(0) && m.materials[1].FindLayer(1) &&
                       m.materials[1].FindLayer(3);
    EXPECT_NE(whole, ctx.contentLost);
    lost += ctx.contentLost ? 1 : 0;
    if (pending) break;
  }
  EXPECT_GE(lost, 5);  // two materials, two layer tables, three layers
}

// An animation the model cannot take: the animation pass is skipped, the
// loss is marked and the document stands at its first frame.
TEST_F(ExportFaults, AnAnimationThatCannotBeMadeSkipsTheSampling) {
  Obj(OBJECT_NULL, u"A");
  SetRange(30, {1, 1}, {2, 1});
  ExportedScene s;
  ExportContext ctx(s.file, doc);
  host.SetActiveDocument(docNode);
  host.records().redraws.clear();
  {
    FailAllocation fail(1);
    ExportAnimation(ctx, DocumentTime{1, 1});
  }
  host.SetActiveDocument(nullptr);
  EXPECT_EQ(s.model().animationCount, 0);
  EXPECT_EQ(host.records().redraws.size(), 0u);
  EXPECT_EQ(s.file.nodeIndex, 0);
  EXPECT_TRUE(ctx.contentLost);
}

// Every allocation of the animation pass failing in turn (the animation, its
// tracks, each growth of a key list): the pass samples every frame, or marks
// the loss and samples no further frame; the document ends at `saved`.
TEST_F(ExportFaults, ATrackOrKeyThatCannotBeAppendedEndsTheSampling) {
  Node* a = Obj(OBJECT_NULL, u"A");
  Obj(OBJECT_NULL, u"B", a);
  SetRange(10, {0, 1}, {2, 1});
  const DocumentTime saved{1, 10};
  int lost = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ExportedScene s;
    ExportContext ctx(s.file, doc);
    doc->SetTime(saved);  // as the export leaves it before the pass
    host.SetActiveDocument(docNode);
    host.records().redraws.clear();
    bool pending;
    {
      FailAllocation fail(n);
      ExportAnimation(ctx, saved);
      pending = ModelAllocationFailurePending();
    }
    host.SetActiveDocument(nullptr);
    EXPECT_EQ(DocumentTimeSeconds(doc->GetTime()), 0.1);
    const SceneModel& m = s.model();
    bool whole = m.animationCount == 1 && m.animations[0].trackCount == 2;
    for (int32_t t = 0; whole && t < 2; ++t) {
      const AnimTrack& track = m.animations[0].tracks[t];
      whole = track.positionKeyCount == 20 && track.rotationKeyCount == 20 && track.scaleKeyCount == 20;
    }
    EXPECT_NE(whole, ctx.contentLost);
    if (ctx.contentLost) {
      ++lost;
      // The frame that lost a key is the last one evaluated (and then
      // `saved`).
      const int32_t keys =
          m.animationCount == 1 && m.animations[0].trackCount > 0 ? m.animations[0].tracks[0].positionKeyCount : 0;
      EXPECT_LE(host.records().redraws.size(), size_t(keys) + 2);
    }
    if (pending) break;
  }
  EXPECT_GE(lost, 4);
}

// Every model allocation of an export failing in turn: the export answers 1
// with every bone and key, or 0; a bone lost before the animation pass
// leaves the animation unsampled.
TEST_F(ExportFaults, AnExportThatLostContentAnswers0) {
  Obj(OBJECT_NULL, u"A");
  SetRange(10, {0, 1}, {1, 1});
  int lost = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ExportedScene s;
    int32_t result;
    bool pending;
    {
      FailAllocation fail(n);
      result = Export(s.file, true);
      pending = ModelAllocationFailurePending();
    }
    const SceneModel& m = s.model();
    const AnimTrack* track =
        m.animationCount == 1 && m.animations[0].trackCount == 1 ? m.animations[0].tracks : nullptr;
    const bool whole = m.boneCount == 1 && track && track->positionKeyCount == 10 && track->rotationKeyCount == 10 &&
                       track->scaleKeyCount == 10;
    EXPECT_EQ(result, whole ? 1 : 0);
    if (m.boneCount == 0) {
      EXPECT_EQ(m.animationCount, 0);
    }
    lost += result == 0 ? 1 : 0;
    if (pending) break;
  }
  EXPECT_GE(lost, 3);  // the bone, the animation, a key list
}

// Names of more than 254 characters are cut to their first 254 whole
// characters, in both halves of a name.
TEST_F(ExportFaults, LongNamesAreCutTo254WholeCharacters) {
  const std::u16string ascii(300, u'a');
  const std::u16string accented(300, u'\u00e9');
  const std::u16string exact(254, u'b');
  for (const std::u16string& name : {ascii, accented, exact}) {
    SCOPED_TRACE(name.size());
    while (docNode->firstObject) standin::FreeNode(A(), docNode->firstObject);
    Obj(OBJECT_NULL, name.c_str());
    ExportedScene s;
    ASSERT_EQ(Export(s.file), 1);
    ASSERT_EQ(s.model().boneCount, 1);
    EXPECT_EQ(std::u16string(s.model().bones[0].name.wide), name.substr(0, 254));
    EXPECT_NE(s.model().bones[0].name.narrow[0], 0);
  }
}

// Texture paths: one that fits a name (254 characters, narrow form within
// 259 bytes) is kept whole; a longer one keeps its last component, or
// nothing when that does not fit either. Never a path cut inside a
// directory or a file name.
TEST_F(ExportFaults, LongTexturePathsKeepTheirLastComponent) {
  std::u16string deep = u"C:\\";
  for (int i = 0; i < 20; ++i) deep += u"directory_name\\";
  // 213 characters; in UTF-8 266 bytes.
  std::u16string accented = u"/home";
  for (int i = 0; i < 13; ++i) accented += u"/r\u00e9pertoire_\u00e9\u00e0\u00fc";
  accented += u"/brique_\u00e9.png";
  const std::u16string at254 = u"C:\\" + std::u16string(241, u'd') + u"\\brick.png";
  const std::u16string at255 = u"C:\\" + std::u16string(242, u'd') + u"\\brick.png";
  const bool utf8 = plat::AnsiCodePage() == 65001;
  struct Case {
    const char* what;
    std::u16string path;
    std::u16string stored;
  };
  const Case cases[] = {
      {"a short path: whole", u"C:\\textures\\brick.png", u"C:\\textures\\brick.png"},
      {"254 characters: whole", at254, at254},
      {"255 characters: the file name", at255, u"brick.png"},
      {"312 characters: the file name", deep + u"brick.png", u"brick.png"},
      {"forward slashes", u"/" + std::u16string(300, u'd') + u"/stone.tga", u"stone.tga"},
      {"narrow form over 259 bytes (UTF-8): the file name", accented, utf8 ? u"brique_\u00e9.png" : accented},
      {"a file name of 254 characters", deep + std::u16string(250, u'n') + u".png",
       std::u16string(250, u'n') + u".png"},
      {"a file name of 255 characters: nothing", deep + std::u16string(251, u'n') + u".png", u""},
      {"a long path ending in a separator: nothing", deep, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (docNode->firstMaterial) standin::FreeNode(A(), docNode->firstMaterial);
    Channel(Material(MATERIAL_STANDARD, u"Brick"), CHANNEL_COLOR, true, c.path);
    ExportedScene s;
    ASSERT_EQ(Export(s.file), 1);
    ASSERT_EQ(s.model().materials[0].layerCount, 1);
    const NameString& stored = s.model().materials[0].layers[0]->body.file.fileName;
    EXPECT_EQ(std::u16string(stored.wide), c.stored);
    char narrow[kNameCapacity];
    ASSERT_NE(plat::Utf16ToAnsi(c.stored.c_str(), narrow, kNameCapacity), 0);
    EXPECT_STREQ(stored.narrow, narrow);
  }
}

// Bones whose parent index lies outside the list are placed as roots; the
// weights by count skip polygon objects past the last mesh.
TEST_F(ExportFaults, OperationsNoFilterCallsStayWithinTheirArrays) {
  Node* j = Obj(OBJECT_JOINT, u"J");
  Node* o = Strip(u"S", 1);
  Node* tag = Tag(o, TAG_WEIGHTS, u"Weights");
  tag->joints.push_back({j, {1, 1, 1, 1}, {}, 0});
  Strip(u"T", 1);
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  s.model().bones[1].parent = 7;
  s.model().bones[1].hostMatrix[0] = 4;  // offset x
  ComputeBoneLocalTransforms(s.model());
  EXPECT_EQ(s.model().bones[1].transform.origin.x, 4.0f);

  ExportContext ctx(s.file, doc);
  ctx.nextObjectId = 1;  // mesh 1 for S, mesh 2 (none) for T
  AssignWeightsByCount(ctx, doc->GetFirstObject());
  EXPECT_EQ(ctx.nextObjectId, 3);
  EXPECT_EQ(s.model().meshes[1].skinned, 1);
  EXPECT_EQ(s.model().meshes[1].vertices[0].weightCount, 1);
}

// ---- the operations no filter calls ---------------------------------------------

TEST_F(ExportFaults, TrackComponentNames) {
  struct Case {
    Int32 first, firstType, second, secondType;
    const char* name;
  };
  const Case cases[] = {
      {903, 23, 1000, 19, "positionX"}, {903, 23, 1002, 19, "positionZ"}, {904, 23, 1001, 19, "rotationY"},
      {905, 23, 1000, 19, "scaleX"},    {905, 23, 1002, 19, "scaleZ"},    {906, 23, 1000, 19, "UNKNOWN"},
      {903, 23, 1003, 19, "UNKNOWN"},   {903, 19, 1000, 19, "UNKNOWN"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(TrackComponentName(DescID(DescLevel{c.first, c.firstType, 0}, DescLevel{c.second, c.secondType, 0})),
                 c.name);
  EXPECT_STREQ(TrackComponentName(DescID(903)), "UNKNOWN");
  Node* a = Obj(OBJECT_NULL, u"A");
  PositionXTrack(a, {{0, 0}, {1, 1}});
  PositionXTrack(Obj(OBJECT_NULL, u"B", a), {{0, 0}, {1, 1}, {2, 0}});
  EXPECT_EQ(WalkTrackComponents(doc->GetFirstObject()), 5);
}

TEST_F(ExportFaults, JointRestMatricesAndBoneLocalTransforms) {
  Node* root = Obj(OBJECT_JOINT, u"Root");
  Node* tip = Obj(OBJECT_JOINT, u"Tip", root);
  Node* o = Strip(u"Skin", 1);
  Node* tag = Tag(o, TAG_WEIGHTS, u"Weights");
  JointRestState rootRest{};
  rootRest.globalMatrix = Matrix{{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  JointRestState tipRest{};
  tipRest.globalMatrix = Matrix{{0, 3, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  tag->joints.push_back({root, {1, 1, 1, 1}, rootRest, 0});
  tag->joints.push_back({tip, {0, 0, 0, 0}, tipRest, 0});
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  CopyJointRestMatrices(s.model(), doc, doc->GetFirstObject(), true);
  EXPECT_EQ(s.model().bones[0].hostMatrix[1], 1.0);
  EXPECT_EQ(s.model().bones[1].hostMatrix[1], 3.0);
  ComputeBoneLocalTransforms(s.model());
  EXPECT_EQ(s.model().bones[1].transform.origin.y, 2.0f);

  PressWeightTagCommand(doc->GetFirstObject(), true);
  ASSERT_EQ(tag->messages.size(), 1u);
  EXPECT_EQ(tag->messages[0], (std::pair<Int32, Int32>{MSG_DESCRIPTION_COMMAND, 2001}));
  EXPECT_EQ(host.records().events.size(), 1u);
}

TEST_F(ExportFaults, ConvertedDocumentCopies) {
  Node* m = Material(MATERIAL_STANDARD, u"Red");
  Node* a = Strip(u"A", 1);
  TextureTag(a, m, 6);
  Obj(OBJECT_NULL, u"B");
  BaseDocument* copy = ConvertDocumentCopy(doc);
  ASSERT_NE(copy, nullptr);
  const Node* c = reinterpret_cast<const Node*>(copy);
  ASSERT_NE(c, docNode);
  ASSERT_NE(c->firstObject, nullptr);
  EXPECT_EQ(c->firstObject->name, u"A");
  EXPECT_EQ(c->firstObject->next->name, u"B");
  EXPECT_EQ(c->firstObject->next->next, nullptr);
  // The copy's texture tag refers to the copy's material.
  EXPECT_EQ(TagOf(c->firstObject, TAG_TEXTURE)->material, c->firstMaterial);
  BaseDocument::Free(copy);

  host.faults().commands.insert(MCOMMAND_CONVERT);
  EXPECT_EQ(ConvertDocumentCopy(doc), nullptr);
  host.faults() = standin::Faults{};
  EXPECT_EQ(ConvertDocumentCopy(nullptr), nullptr);
}

// The bitmap of a channel's bitmap shader as a 24-bit file beside its
// texture: rows bottom-up, blue, green, red, padded to 4 bytes.
TEST_F(ExportFaults, ChannelBitmapsAsBmpFiles) {
  ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  const std::u16string written = scratch.File(u"wall_OUT.BMP");
  Node* m = Material(MATERIAL_STANDARD, u"Wall");
  standin::ChannelHandle* c = m->channels[CHANNEL_COLOR];
  c->shaderType = 5833;
  c->hasBitmap = true;
  c->bitmapWidth = 2;
  c->bitmapHeight = 2;
  c->bitmapPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Channel(m, CHANNEL_COLOR, true, scratch.path() + u"wall.png");
  BaseMaterial* mat = doc->GetFirstMaterial();
  ExportedScene s;
  EXPECT_EQ(ExportTextureChannelBmp(s.file, mat, doc, CHANNEL_COLOR), 1);
  std::string bytes;
  ASSERT_TRUE(standin::ReadWholeFile(written, bytes));
  ASSERT_EQ(bytes.size(), 54u + 16u);
  EXPECT_EQ(bytes.substr(54), std::string("\x09\x08\x07\x0c\x0b\x0a\0\0\x03\x02\x01\x06\x05\x04\0\0", 16));

  struct Case {
    const char* what;
    std::function<void()> set;
    int32_t result;
    int renders;
  };
  const Case cases[] = {
      {"another shader: only its render state", [&] { c->shaderType = 1011; }, 1, 1},
      {"no shader", [&] { c->shaderType = 0; }, 0, 0},
      {"no bitmap", [&] { c->hasBitmap = false; }, 0, 0},
      {"an empty bitmap", [&] { c->bitmapHeight = 0; }, 0, 0},
      {"the channel switched off", [&] { c->on = false; }, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c->shaderType = 5833;
    c->hasBitmap = true;
    c->bitmapHeight = 2;
    c->on = true;
    c->renderInits = c->renderFrees = 0;
    k.set();
    EXPECT_EQ(ExportTextureChannelBmp(s.file, mat, doc, CHANNEL_COLOR), k.result);
    EXPECT_EQ(c->renderInits, k.renders);
    EXPECT_EQ(c->renderFrees, k.renders);
  }
}

}  // namespace

namespace {

// A deep tree is walked list by list with its own stack of levels (which
// grows past its first 16): 3000 nulls, each below the last, with a cube and
// a light at the bottom, export as one bone per object, the cube's mesh and
// the light, and the walk goes on with the top level's next object. (The
// stand-in host computes a global matrix through every ancestor, so a
// document deep enough to exhaust the call stack would take it minutes.)
TEST_F(ExportFaults, ADeepObjectTreeIsWalkedWithoutACallPerLevel) {
  constexpr int kDepth = 3000;
  Node* parent = nullptr;
  for (int i = 0; i < kDepth; ++i) parent = Obj(OBJECT_NULL, u"Null", parent);
  Cube(u"Cube", parent);
  Obj(OBJECT_LIGHT, u"Light", parent);
  Cube(u"Top");
  ExportedScene s;
  ASSERT_EQ(Export(s.file), 1);
  EXPECT_EQ(s.model().boneCount, kDepth + 3);
  ASSERT_EQ(s.model().meshCount, 2);
  EXPECT_EQ(s.model().meshes[0].vertexCount, 8);
  EXPECT_EQ(s.model().meshes[1].vertexCount, 8);
  EXPECT_EQ(s.model().lightCount, 1);
}

}  // namespace
